// The Get buttons of the tangle solver's equation box (interaction mode 18): the boxed screen
// strings that the solver's eqbox lines make. A button lights up under the pointer, shows
// whether a held press is still on it, and runs its command only when the press that started
// on it is released on it; a press elsewhere, with any button, is a drag that scales the quarters.
#pragma once
#include <string>

struct ScreenString;

// The press and release logic, apart from the window: each step is given the string under
// the pointer (null for none).
void equation_box_hover(ScreenString* under);
// True when the press landed on a button (and so starts no drag).
bool equation_box_press(ScreenString* under);
// False when no button press is held (the motion is the view's drag).
bool equation_box_drag(ScreenString* under);
// The command to run: the pressed button's, when the release is on it; empty otherwise.
std::string equation_box_release(ScreenString* under);
bool equation_box_button_held();

// The GLUT callbacks of the mode.
void equation_box_mouse(int button, int state, int x, int y);
void equation_box_motion(int x, int y);
void equation_box_passive_motion(int x, int y);
// The texts and buttons of the box over the frame (group 1 of the screen strings); nothing
// outside the mode.
void draw_equation_box_buttons();
