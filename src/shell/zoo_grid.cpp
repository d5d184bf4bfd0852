/*
 * Fills the view with a grid of knots and loads the one that is clicked. open_knot_zoo checks the
 * request, computes the layout and enters kModeZooLoad; load_next_zoo_cell then adds one knot per
 * call. When the grid is full or a mouse button is released, finish_zoo_loading keeps the pixels
 * as a picture and enters kModeZooPick, where pick_zoo_cell turns a click into a cell and loads
 * its knot. These steps share zoo_grid, which holds the layout, each cell's number and the
 * settings to give back, while zoo_variant decides how a number becomes a knot.
 */
#include "shell/zoo_grid.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <string>

#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "construct/torus_knots.h"
#include "knotio/knot_loading.h"
#include "physics/catalogue.h"
#include "render/knot_scene.h"
#include "render/special_modes.h"
#include "render/view_rotation.h"
#include "render/window_table.h"
#include "shell/interaction_modes.h"
#include "shell/monitor_overlay.h"
#include "shell/preferences.h"
#include "tangle/fraction_zoos.h"

ZooGrid zoo_grid;
// 0 takes knots from the catalogue, 1 torus knots, 2 fractions; the three opening functions below
// set it.
int zoo_variant = 0;

namespace {
// Random zoos draw different numbers from 1 up to these limits, so a random grid with more cells
// could never be filled.
constexpr int kCatalogueKnots = 384;
constexpr int kRandomTorusKnots = 160;

// Searches just the first `upto` entries: later ones may still hold numbers of an earlier zoo.
bool held(int n, int upto) {
  return std::find(zoo_grid.cell_list.begin(), zoo_grid.cell_list.begin() + upto, n) != zoo_grid.cell_list.begin() + upto;
}

void load_catalogue_knot(int n) {
  std::string name;
  if (get_knot_table_name(n, nullptr, nullptr, nullptr, &name)) load_knot_file(name, std::string(), 1);
}

// Draws into the viewport already set for the cell, without swapping, so cells gather in the back
// buffer until finish_zoo_loading shows them. The scale is applied inside the translation, so
// vscale does not change the offset.
void draw_cell_now() {
  glPushMatrix();
  glTranslated(par::trx, par::try_, par::trz);
  glScaled(par::vscale, par::vscale, par::vscale);
  draw_knot_scene();
  glPopMatrix();
  // The label goes on unlit; the next cell is lit again.
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  draw_monitor_overlay(true);
}

// The whole grid as the buffer holds it now.
void keep_zoo_picture(GLenum buffer) {
  ZooGrid& z = zoo_grid;
  // Four bytes a pixel: an 800 x 600 window takes 1920000. A negative size counts as 0 and leaves
  // the picture empty, which draw_zoo_grid_frame reports as nothing to draw.
  z.picture.assign(4 * static_cast<std::size_t>(std::max(z.window_width, 0)) * static_cast<std::size_t>(std::max(z.window_height, 0)), 0);
  if (z.picture.empty()) return;
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(buffer);
  glReadPixels(0, 0, z.window_width, z.window_height, GL_RGBA, GL_UNSIGNED_BYTE, z.picture.data());
}

// Layout 3 is none of the special layouts, so open_knot_zoo takes the square's size as passed.
void open_solver_fraction_zoo(int first, int size) { open_fraction_zoo(first, size, size, 3); }
}  // namespace

void open_catalogue_zoo(int first, int rows, int cols, int layout) {
  // The variant must be set before the call, since the size limits depend on it.
  zoo_variant = 0;
  open_knot_zoo(first, rows, cols, layout);
}
void open_torus_zoo(int first, int rows, int cols, int layout) {
  zoo_variant = 1;
  open_knot_zoo(first, rows, cols, layout);
}
void open_fraction_zoo(int first, int rows, int cols, int layout) {
  zoo_variant = 2;
  open_knot_zoo(first, rows, cols, layout);
}

void open_knot_zoo(int first, int rows, int cols, int layout) {
  if (!graphics_on || !make_view_current()) return;
  if (interaction_mode != kModeNormal && interaction_mode != kModeZooLoad && interaction_mode != kModeZooPick) {
    complain("!command not available in this mode");
    return;
  }
  ZooGrid& z = zoo_grid;
  z.random = first < 1;
  // Layouts 0 and 1 give 5 x 5, layout 2 a square of `rows`, and other values keep both counts as
  // passed.
  if (layout == 0) {
    first = 0;
    rows = cols = 5;
  } else if (layout == 1) {
    rows = cols = 5;
  } else if (layout == 2) {
    cols = rows;
  }
  if (rows < 2 || cols < 2) {
    complain("!Number of rows and number of columns in zoo should be greater than 1.");
    return;
  }
  const int cells = rows * cols;
  // The catalogue limit holds for ordered zoos too, the torus limit for random ones: 12 x 12 = 144
  // random torus knots fit, 13 x 13 = 169 are refused. Fraction zoos have no limit here.
  if ((zoo_variant == 0 && cells > kCatalogueKnots) || (zoo_variant == 1 && z.random && cells > kRandomTorusKnots)) {
    complain("!Zoo too large.");
    return;
  }
  // The list grows but does not shrink; a smaller zoo uses its first `cells` entries.
  if (static_cast<int>(z.cell_list.size()) < cells) {
    if (par::Debug) print_message(format_text("zoo allocate %d\n", cells));
    z.cell_list.assign(static_cast<std::size_t>(cells), 0);
  }
  z.first = first, z.rows = rows, z.cols = cols, z.cells = cells;
  set_interaction_mode(kModeZooLoad);
  // Stored before the zoo's own radius and scale replace them; pick_zoo_cell and
  // abandon_zoo_loading put them back.
  z.saved_cyl_rad = par::cyl_rad;
  z.saved_vscale = par::vscale;
  par::cyl_rad = par::cfat;
  par::vscale = 0.35;
  print_message("\n ***** Click any mouse button to terminate loading of zoo.\n");
  par::silent = 1;
  // Stored before the label bit is added, so the end of loading takes the bit away unless it was
  // set already.
  z.saved_special = special_mode;
  if (zoo_show_labels) special_mode |= special_bits::kTextLines;
  delete_component(0, "all", 1);
  undo_armed = 0;
  // glClear obeys the scissor box, which would otherwise limit the clearing to one cell.
  glDisable(GL_SCISSOR_TEST);
  z.window_width = glutGet(GLUT_WINDOW_WIDTH);
  z.window_height = glutGet(GLUT_WINDOW_HEIGHT);
  glViewport(0, 0, z.window_width, z.window_height);
  // Cleared once on each side of the swap, so neither buffer keeps the old picture between the
  // cells.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  z.cell_height = z.window_height / rows;
  z.cell_width = z.window_width / cols;
  // Both directions get the smaller margin. An 800 x 600 window with 5 x 5 cells of 160 x 120 and
  // a zooborder of 0.25 has margins of 15 and 20, so 15 is used and 130 x 90 remains inside.
  z.margin = std::min(static_cast<int>(par::zooborder * z.cell_height / 2), static_cast<int>(par::zooborder * z.cell_width / 2));
  z.inner_width = z.cell_width - 2 * z.margin;
  z.inner_height = z.cell_height - 2 * z.margin;
  z.loaded = 0;
  z.loading = 1;
  if (zoo_clip_cells) glEnable(GL_SCISSOR_TEST);
  rotate_view("identity", 0, 0.0);
}

void load_next_zoo_cell() {
  ZooGrid& z = zoo_grid;
  // A full grid ends through the same path as a click, by passing a button release.
  if (z.loaded >= z.cells) {
    finish_zoo_loading(GLUT_LEFT_BUTTON, GLUT_UP);
    return;
  }
  if (!make_view_current()) return;
  const int k = z.loaded;
  // Cell 0 is at the top left, but GL counts y from the bottom, so the row is flipped: in a 5 x 5
  // grid cell 7 is column 2, row 1, and lies 3 cell heights above the bottom margin.
  const int x = z.margin + z.cell_width * (k % z.cols), y = z.margin + z.cell_height * (z.rows - 1 - k / z.cols);
  if (zoo_clip_cells) glScissor(x, y, z.inner_width, z.inner_height);
  glViewport(x, y, z.inner_width, z.inner_height);
  int n = z.first + k;
  // Draws again until the number is in none of the k cells before; this can end because
  // open_knot_zoo limits the cell count. Fraction zoos count on from `first` even when it is below
  // 1.
  if (z.random && zoo_variant != 2) {
    const int top = zoo_variant == 0 ? kCatalogueKnots : kRandomTorusKnots;
    do n = rand_integer(1, top + 1);
    while (held(n, k));
  }
  z.cell_list[static_cast<std::size_t>(k)] = n;
  std::string label;
  if (zoo_variant == 0) {
    // A number without a catalogue name ends the loading early. This cell is not counted in
    // `loaded`, so finish_zoo_loading overwrites its number with -1.
    if (!get_knot_table_name(n, nullptr, nullptr, nullptr, &label)) {
      finish_zoo_loading(GLUT_LEFT_BUTTON, GLUT_UP);
      return;
    }
    load_knot_file(label, std::string(), 1);
    forget_new_link();
  } else if (zoo_variant == 1) {
    int p = 0, q = 0;
    construct_nth_torus_knot(n, &p, &q);
    forget_new_link();
    label = format_text("K (%d, %d)", p, q);
  } else {
    // The 0 shows the fraction in the grid, where the pick passes 1. Line ends are cut off the
    // returned text so that it fits a one-line label.
    label = show_fraction_zoo_cell(n, 0);
    while (!label.empty() && label.back() == '\n') label.pop_back();
  }
  // Set before the drawing, which puts the label on with the knot.
  if (zoo_show_labels) set_monitor_text(1, label.c_str());
  // With clipping, the usual redisplay does the drawing and the scissor confines it to this cell;
  // without it, the cell is drawn here at once.
  if (zoo_clip_cells)
    request_view_redisplay();
  else
    draw_cell_now();
  ++z.loaded;
}

namespace {
// What the loading set for itself goes back: the scissor, the messages, the label line.
void end_zoo_loading_state() {
  ZooGrid& z = zoo_grid;
  glDisable(GL_SCISSOR_TEST);
  z.loading = 0;
  par::silent = 0;
  // The viewport was still that of the last cell.
  glViewport(0, 0, z.window_width, z.window_height);
  special_mode = z.saved_special;
}
}  // namespace

void finish_zoo_loading(int, int state) {
  ZooGrid& z = zoo_grid;
  // Pressing a button does nothing, its release ends the loading, and a further call after that is
  // ignored because `loading` is already 0.
  if (state != GLUT_UP || !z.loading) return;
  if (!make_view_current()) return;
  end_zoo_loading_state();
  z.loaded = std::min(z.loaded, z.cells);
  // Cells never drawn hold no knot of this zoo: a click there is ignored.
  for (int k = z.loaded; k < z.cells; ++k) z.cell_list[static_cast<std::size_t>(k)] = -1;
  if (zoo_variant == 2)
    print_message(format_text("Click on a knot to set %s values.\n", fraction_zoo_target_words()));
  else
    print_message(" ----> Click on a knot to load it. <----\n");
  // The cells were drawn into the back buffer (or, under their scissors, shown one by one).
  keep_zoo_picture(zoo_clip_cells ? GL_FRONT : GL_BACK);
  set_interaction_mode(kModeZooPick);
  // The picture has to be read before this swap, as the back buffer's contents are undefined
  // afterwards.
  if (!zoo_clip_cells) glutSwapBuffers();
}

void abandon_zoo_loading() {
  ZooGrid& z = zoo_grid;
  // Once the zoo is in pick mode this does nothing; pick_zoo_cell gives the settings back then.
  if (interaction_mode != kModeZooLoad) return;
  // No grid is left to pick from: the tube radius and the view scale of before the zoo come
  // back with the messages, and the view shows the link again.
  if (z.loading && make_view_current()) {
    end_zoo_loading_state();
    par::cyl_rad = z.saved_cyl_rad;
    par::vscale = z.saved_vscale;
  }
  set_interaction_mode(kModeNormal);
  request_view_redisplay();
}

bool draw_zoo_grid_frame() {
  const ZooGrid& z = zoo_grid;
  // A picture that does not match the stored window size would make glDrawPixels read the wrong
  // amount of data, so it is not drawn and display_zoo_grid does not swap.
  if (z.picture.empty() || z.picture.size() != 4 * static_cast<std::size_t>(z.window_width) * static_cast<std::size_t>(z.window_height))
    return false;
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Depth test and blending also act on glDrawPixels and could alter the stored pixels.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glViewport(0, 0, z.window_width, z.window_height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel, so the raster position (0, 0) is the lower left corner, where
  // glReadPixels began.
  glOrtho(0, z.window_width, 0, z.window_height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glRasterPos2i(0, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(z.window_width, z.window_height, GL_RGBA, GL_UNSIGNED_BYTE, z.picture.data());
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
  return true;
}

void display_zoo_grid() {
  if (draw_zoo_grid_frame()) glutSwapBuffers();
}

void pick_zoo_cell(int, int state, int x, int y) {
  ZooGrid& z = zoo_grid;
  if (state != GLUT_UP) return;
  // The release ends the zoo wherever it falls; outside the filled cells no knot is loaded.
  set_interaction_mode(kModeNormal);
  par::Drawing = 1;
  int n = -1;
  // Mouse y counts from the top, as the rows do, so nothing is flipped: with 160 x 120 cells and 5
  // columns, (350, 130) is column 2, row 1, cell 7. Negative positions need their own test because
  // -1 / 160 is 0, and pixels beyond the last whole cell are ignored.
  if (z.cell_width > 0 && z.cell_height > 0 && x >= 0 && y >= 0 && x / z.cell_width < z.cols && y / z.cell_height < z.rows) {
    const int cell = x / z.cell_width + z.cols * (y / z.cell_height);
    if (cell < z.cells) n = z.cell_list[static_cast<std::size_t>(cell)];
  }
  if (zoo_show_labels) set_monitor_text(0, "");
  // Fractions may have number 0, the other zoos start at 1, and -1 marks a cell without a knot.
  if (n >= 0 && !(zoo_variant != 2 && n < 1)) {
    // Complaints about a knot that is not found are off just for this load.
    complain_if_not_found = 0;
    undo_armed = 0;
    if (zoo_variant == 2)
      show_fraction_zoo_cell(n, 1);
    else if (zoo_variant == 1)
      construct_nth_torus_knot(n, nullptr, nullptr);
    else
      load_catalogue_knot(n);
    complain_if_not_found = 1;
  }
  // A fraction pick restores the solver's own saved pair; the other zoos theirs.
  if (zoo_variant != 2) {
    par::cyl_rad = z.saved_cyl_rad;
    par::vscale = z.saved_vscale;
  }
  // The pick gives back the view of before the zoo: it is not fitted to the knot.
  forget_new_link();
  // Undo stayed off while the picked knot was loaded and is armed again once the settings are
  // back.
  undo_armed = 1;
  request_view_redisplay();
}

// The release of any button will do, at any position.
void zoo_load_mouse(int button, int state, int, int) { finish_zoo_loading(button, state); }
void zoo_pick_mouse(int button, int state, int x, int y) { pick_zoo_cell(button, state, x, y); }

void install_zoo_grid() { open_fraction_zoo_hook = open_solver_fraction_zoo; }
