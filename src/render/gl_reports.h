// Reports on the graphics state and the permanent non-proportional scale: `glmatrix`,
// `GLinfo`, `NONPROP` and `chkmouse`.
#pragma once

// Set by GLinfo when the accumulation buffer has more than 7 bits of green; `require
// hwaccbuff` reads it.
extern int hardware_accumulation_buffer;
// The non-proportional scale that every reset gives the view; (1, 1, 1) at start.
extern double permanent_nonprop_scale[3];

void print_gl_info(int argc, const char* word);
void register_gl_report_commands();
