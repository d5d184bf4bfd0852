// The tangle calculator's stack in the view window (interaction mode 4): every tangle of the
// stack in a cell of a k x k grid, the top one bottom right, drawn as cylinders and beads and
// labelled with its place on the stack.
#pragma once

// The Tangle Calculator page's enter and leave hooks, and its operator buttons.
void enter_tangle_calculator_mode();
void leave_tangle_calculator_mode();
void press_tangle_operator(int character);
void tangle_calc_display_function();
// The stack's frame, drawn and not shown (imgout reads it).
bool draw_tangle_calc_frame();
