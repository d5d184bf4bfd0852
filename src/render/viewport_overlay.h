// A flat drawing over the view in window-relative coordinates: a square grid scaled to the
// window, or pen moves, lines, colours and widths whose ends are given from the centre, in
// per cent, or from an edge, so that the drawing follows the window when it is resized.
#pragma once
#include <string>
#include <vector>

struct ViewportObject {
  double a = 0, b = 0, c = 0;
  std::string x_word, y_word;
  unsigned kind = 0;  // 1 moveto, 2 lineto, 3 colour, 4 width
};
extern std::vector<ViewportObject> viewport_objects;
extern int viewport_mode;  // 0 none, 1 grid, 2 draw
extern bool viewport_debug;

// The coordinate of a word in half-pixel units from the centre of a viewport `extent` wide
// (or high): "120", "p50" (per cent across), "<20" and ">20" (pixels from the low or high
// edge). `ok` is false when the word holds no number (it then counts as 0).
double parse_viewport_coordinate(const std::string& word, double extent, bool* ok);
void update_viewport_objects();
void draw_viewport_objects();
void clear_viewport_objects();
void register_vpshow_commands();
