// The control panel's window (slot 1 of the window table): opening and sizing it, its fixed
// coordinate box of panel units, and the drawing of the active widgets in the panel's colours.
// The same drawing serves the panel shown inside the view window.
#pragma once
#include <string>

#include "shell/panel_widgets.h"

extern int cpanel_drawing_enabled;
extern int cpanel_mouse_enabled;
extern double cpanel_angle;  // radians
extern void* cpanel_font;

// Where and how large the panel opens on a screen (not in root mode): x, the chosen width
// (w0, which the coordinate box divides by) and height, and the size used after the limit of
// 428 by 825 pixels.
struct PanelPlacement {
  int x = 0, chosen_width = 0, chosen_height = 0, width = 0, height = 0;
  double xmax = 0, ymax = 0;  // the coordinate box
};
PanelPlacement control_panel_placement(int screen_w, int screen_h, int x_limit);
// The size fix_control_panel_aspect gives a window of W by H pixels; false when it keeps it.
bool panel_aspect_fix(int width, int height, int* new_width, int* new_height);
// The value text of a real slider, as drawn ("  %6.2f" and the like, "%.3g" from 1000000).
std::string slider_value_text(double v);
// Helvetica 10 below 387 pixels, 12 below 517, 18 from there.
void* panel_font_for_width(int width);
void choose_cpanel_font(int width);

void open_control_panel_window(int x_limit);
void reshape_control_panel(int width, int height);
void draw_control_panel();
// Draws the panel's frame into the current (panel) window's back buffer without showing it;
// false when there is nothing to draw. imgout reads the panel through it.
bool draw_cpanel_frame();
void draw_cpanel_widgets();
void set_cpanel_view_size(double width, double height);
void fix_control_panel_aspect();
