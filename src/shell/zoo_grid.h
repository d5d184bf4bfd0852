// The knot-zoo grid: the view window split into rows x cols small viewports, one knot drawn
// into each cell per idle call (mode 8), then a click loads the knot of a cell (mode 11).
// Three kinds: knots of the catalogue table (1 .. 384), torus knots and links, and the
// tangle solver's Conway-fraction zoos.
#pragma once
#include <cstdint>
#include <vector>

struct ZooGrid {
  int first = 0;  // cell k shows knot first + k
  int random = 0;
  int rows = 0, cols = 0, cells = 0;
  std::vector<int> cell_list;
  int window_width = 0, window_height = 0;
  int cell_width = 0, cell_height = 0, margin = 0, inner_width = 0, inner_height = 0;
  int loaded = 0, loading = 0;
  double saved_cyl_rad = 0, saved_vscale = 0;
  unsigned saved_special = 0;
  // The finished grid as it was shown (RGBA rows from the bottom, window_width across): the
  // pick mode shows it again after an expose, and imgout reads it.
  std::vector<std::uint8_t> picture;
};
extern ZooGrid zoo_grid;
// 0 catalogue, 1 torus knots, 2 Conway fractions.
extern int zoo_variant;

void open_catalogue_zoo(int first, int rows, int cols, int layout);
void open_torus_zoo(int first, int rows, int cols, int layout);
void open_fraction_zoo(int first, int rows, int cols, int layout);
// first < 1: random cells. layout 0: first 0 and 5 x 5; 1: 5 x 5; 2: cols = rows; else as given.
void open_knot_zoo(int first, int rows, int cols, int layout);
void load_next_zoo_cell();
void finish_zoo_loading(int button, int state);
// A key typed while the grid loads ends the loading for good, with the messages back on.
void abandon_zoo_loading();
void pick_zoo_cell(int button, int state, int x, int y);
// GLUT's callback shapes of modes 8 and 11.
void zoo_load_mouse(int button, int state, int x, int y);
void zoo_pick_mouse(int button, int state, int x, int y);
// The finished grid drawn again into the current buffer, not shown; false before a grid was
// finished. The display callback of the pick mode shows it.
bool draw_zoo_grid_frame();
void display_zoo_grid();

// Connects the solver's fraction zoos to the grid.
void install_zoo_grid();
