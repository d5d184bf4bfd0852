// Knot diagrams as METAFONT characters: the current knot, projected onto the xy plane, is cut
// into bridges between midpoints, and one character of points, pen angles and strokes is
// written to a METAFONT source file, erasing around each over-strand before drawing it again.
// The macros the file calls belong to a METAFONT driver outside the program.
#pragma once
#include <string>

#include "core/command_args.h"

// The code of the last character written, -1 at start.
extern int last_metafont_char;

void write_metafont_char(int int1, const std::string& word1, WordKind kind1, const std::string& word2,
                         const std::string& word3, int count);

void register_metafont_commands();
