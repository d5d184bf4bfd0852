// The proximity map's own window (cells in heat colours, zoomed, panned and turned with the
// mouse, a marker moved with the mouse or the keys to read one bead pair) and the `map`
// command that opens it and sets every option of the map.
#pragma once
#include "core/command_args.h"

extern int map_window_id;
extern int map_on_top;
extern int map_used;
struct MapViewTransform {
  double x_offset = 0.0, y_offset = 0.0;  // in cells
  double scale = 1.0;
  double angle = 0.0;  // degrees
};
extern MapViewTransform map_view;

// The shell points these at the Command Window's keyboard (Esc in the map window) and at the
// control panel's refresh (the sliders follow a drag).
extern void (*map_escape_key)(unsigned char key, int x, int y);
extern void (*map_panel_refresh)();
// The shell points this at the builder of the control panel's map page; every `map` command
// calls it (the builder makes the page once, and only with graphics).
extern void (*map_panel_builder)();

void open_map_window(int width, int height, int count);
void redraw_map_window();
// The marker's cell moves to the largest (up) or smallest value among its nine neighbours.
void climb_map_marker(bool upward);
// The key and mouse handling of the window, callable without GLUT for tests.
void map_keyboard(unsigned char key, int x, int y);
void map_special_key(int key, int x, int y);
void map_mouse(int button, int state, int x, int y);
void map_motion(int x, int y);

// The angle of a rotation drag dx pixels long from the angle at the press: whole degrees
// in 0..360 (an angle rounding up to 360 stays 360), snapped down to a multiple of 15.
double snapped_map_angle(double at_press, double dx);

// The marked bead pair in the view, inside the model transform: the two segments (edges) or
// beads (beads, angle, lattice) in green, and in red the line between their closest points
// (not for lattice distances).
void draw_marked_map_pair();

void map_command(CommandArgs& a);
void register_map_commands();
