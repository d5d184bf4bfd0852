// The command `sphere`: shows, shapes, moves and colours the utility sphere.
#pragma once
#include <string>

// w1 and w2 are words 1 and 2; values and ints the numbers of arguments 1 to 4; count the
// number of arguments.
void set_utility_sphere(const std::string& w1, const std::string& w2, const double values[4], const int ints[4],
                        int count);
void register_sphere_commands();

// The " show" check box of the panel's sphere block: a copy of the sphere bit of special_mode.
extern int sphere_panel_show;
// The "Utility sphere" block of a control-panel page at (x, y): its button, the " show" check
// box, the radius and refine thumbwheels (slider thickness t, length l) and the choice of form
// " luxo| cheapo| icos| other" (the last shows nothing).
void build_sphere_panel(int page_mask, int subpanel_mask, double x, double y, double t, double l);
// The change callback of the special-mode check boxes of other pages: the block's " show"
// follows the sphere bit; the view is redrawn when the target changed.
void sync_sphere_button(int old_value, int* target);
// Forgets the block's widgets (the panel's widgets were cleared).
void forget_sphere_panel();
