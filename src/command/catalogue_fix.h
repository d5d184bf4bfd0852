// Fixing the orientation of catalogue knots: `cat fix` toggles reflections, a swap of the first
// two components and reversals of their bead order, shows the knot with the chosen operations
// after every change, and writes the chosen set as a number to op/NNN.txt for that knot.
#pragma once
#include <string>

// The chosen operations: 1 refl x, 2 refl y, 4 refl z, 8 swap 0 1, 16 revbeads 0, 32 revbeads 1.
extern int fix_operations;
// The catalogue knot being fixed; 0 while none was chosen.
extern int fix_knot_number;
// The last line built and run to show the knot.
extern std::string last_fix_command;

// The line that shows knot `number` with the operations `ops`.
std::string build_fix_command(int number, int ops);
// One word of `cat fix`: a letter toggles its operation, n chooses a knot, r clears, w writes.
void catalogue_fix(const std::string& word, int number);
// op/NNN.txt in the working directory gets the operations; written whole or not at all.
void write_fix_file();
void register_cat_commands();
