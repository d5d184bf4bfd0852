// How a frame of the view is composed from the scene (`dfunc`): once (normal), as a ring of
// rotated copies (symmetry), flattened onto the plane z = 0, or as glowing layers added on top
// of each other; and the one-off affine map that stretches a four-bead link onto a square.
#pragma once
#include <string>

// 0 normal, 1 glowing, 2 symmetry, 3 per-component styles, 4 flatten.
extern int display_function_mode;
// Copies drawn by the symmetry mode (0 draws nothing) and their mirroring: 0 none, 1 each
// copy also mirrored in x, 2 also turned by 180 degrees about y.
extern int symmetry_count;
extern int symmetry_mirror;
// Layers of the glowing frame, 2 to 222 when set by `dfunc`.
extern int glow_layers;
// The view window's display callback: display_view_window or display_glowing_view.
extern void (*view_display_callback)();

// The body of `dfunc`: n and m are the integer values of arguments 2 and 3.
void set_display_function(const std::string& word, int n, int m, int argc);
// Installs the scene function and the display callback that belong to the mode.
void install_display_function();
void draw_symmetric_scene();
void draw_flattened_scene();
// The glowing frame drawn and shown; draw_glowing_frame draws it without showing it (false
// when nothing was drawn).
void display_glowing_view();
bool draw_glowing_frame();
// 0 captures the map from the four beads of the link, non-zero applies it to every bead.
void apply_affine_square_map(int apply);

void register_display_function_commands();
