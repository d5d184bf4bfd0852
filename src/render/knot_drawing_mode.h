// The `mode` command: sets and reports the knot drawing mode (core/view_state.h).
#pragma once
#include <cstdint>
#include <string>

#include "core/command_args.h"
#include "core/view_state.h"  // knot_drawing_mode and drawing_bits

// The body of `mode` with at most one argument.
void set_knot_drawing_mode(int value, const std::string& text, int kind, int nargs);
// The report letters of the set bits, in the order s c b p l C D S E q.
std::string describe_knot_drawing_mode();
void mode_command(CommandArgs& a);
void register_knot_drawing_mode_commands();
