// Tube radius functions: the radius of every ring of a smooth tube, from the swelling formula
// or from a small postfix program set by `surface radfunction`, and the per-bead tube colours
// set by `surface colour`.
#pragma once
#include <array>
#include <vector>

#include "core/command_args.h"

// 0 the formula, 1 the program.
extern int radius_function_mode;
// One RGB triple per bead, red -1 for none; empty until the first colour command. It grows
// with the store.
extern std::vector<std::array<double, 3>> bead_colour_cache;
extern int last_coloured_bead;

// Sets tube_radius for the next ring; with a program and per-bead colours, may colour the
// tube material at a new bead.
void evaluate_tube_radius();
void clear_radius_function();
void reset_radius_cache(int free);
// Compiles the words as a radius program (the body of `surface radfunction`); true when a
// program is in force afterwards.
bool compile_radius_program(const std::vector<std::string>& words);
void surface_command(CommandArgs& a);
void register_surface_commands();
