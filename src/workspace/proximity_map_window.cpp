/*
 * Shows the proximity map in a GLUT window of its own and carries out the `map` command. The
 * display callback draws the stored table through load_map_transform, while keys and mouse drags
 * change map_marker or map_view and then ask for the map and the 3-D view to be redrawn. A press
 * stores the transform in drag, and the motions that follow are worked out from that stored state.
 * Commands are checked by map_numbers_read before map_command changes a setting, and many end in a
 * recompute, which also posts the window's redisplay. register_map_commands connects all this to
 * the rest of the program.
 */
#include "workspace/proximity_map_window.h"

#include <GL/glut.h>

#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "command/command_files.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/vectors.h"
#include "render/view_display.h"
#include "render/window_table.h"
#include "workspace/proximity_map.h"

int map_window_id = 0;
int map_on_top = 0;
int map_used = 0;
MapViewTransform map_view;
void (*map_escape_key)(unsigned char key, int x, int y) = nullptr;
void (*map_panel_refresh)() = nullptr;
void (*map_panel_builder)() = nullptr;

namespace {

int window_width = 432, window_height = 432;
// The shorter side in pixels, which spans the whole unit square of the map; panning uses it to
// turn pixels into cells.
double window_side = 432.0;
int shift_rows = 0, shift_columns = 0;

// The drag in progress: 1 zoom, 2 pan, 3 rotate, 4 pick.
struct MapDrag {
  bool dragging = false;
  int kind = 0;
  int x = 0, y = 0;  // press position, y upward
  // Motions start from this copy rather than from the last motion, so rounding and snapping do not
  // add up during a drag.
  MapViewTransform at_press;
  // The matrices and viewport are filled only for a pick, which needs them to turn a pixel back
  // into a cell.
  double modelview[16] = {};
  double projection[16] = {};
  int viewport[4] = {};
};
MapDrag drag;

// Gives 0 while there is no table, which callers test before they index or divide by the size.
int map_n() { return map_values.empty() ? 0 : map_size; }

// GLUT and OpenGL calls act on the current window, so code that selected the map window hands
// control back to the main view with this.
void back_to_view() { make_view_window_current(); }

void redisplay_map_and_view() {
  if (graphics_on && map_window_open) glutPostWindowRedisplay(map_window_id);
  request_view_redisplay();
}

void report_marker() {
  const int n = map_n();
  if (n <= 0) return;
  redisplay_map_and_view();
  print_message(format_text("distance between %s %d and %d is %f\n", map_mode_name(map_mode), map_marker.i,
                            map_marker.j, proximity_value(map_marker.i, map_marker.j)));
}

// The second modulo is needed because % keeps the sign of a negative v: wrap(-1, 10) is (-1 + 10)
// % 10 = 9.
int wrap(int v, int n) { return ((v % n) + n) % n; }

// The map's modelview: the N x N cells fill the unit square, turned and zoomed about its centre.
void load_map_transform(int n) {
  glLoadIdentity();
  const double h = n / 2.0;
  // OpenGL applies these calls to a vertex from the last to the first: the map's centre moves to
  // the origin, is zoomed and turned there, moves back with the offset added, and is shrunk to the
  // unit square. The offset comes after the zoom, so it counts in unzoomed cells.
  glScaled(1.0 / n, 1.0 / n, 1.0);
  glTranslated(h + map_view.x_offset, h + map_view.y_offset, 0.0);
  glRotated(map_view.angle, 0.0, 0.0, 1.0);
  glScaled(map_view.scale, map_view.scale, 1.0);
  glTranslated(-h, -h, 0.0);
}

void display_map_window() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const int n = map_n();
  // Both counts are tested, since the table can outlive a link that has shrunk below the smallest
  // size the map accepts.
  if (n >= 4 && bead_count >= 4) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    load_map_transform(n);
    const HeatColourFunction colour = current_heat_function();
    glBegin(GL_QUADS);
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        double r = 0, g = 0, b = 0;
        // Reads the stored table, so drawing computes no distances; a change of bead positions
        // shows only after a recompute.
        colour(map_values[map_entry_index(i, j, n)], &r, &g, &b);
        glColor3d(r, g, b);
        // The value is the same in either order, so one colour serves cell (i, j) and its mirror
        // image (j, i) across the diagonal.
        glVertex2i(i, j), glVertex2i(i + 1, j), glVertex2i(i + 1, j + 1), glVertex2i(i, j + 1);
        glVertex2i(j, i), glVertex2i(j + 1, i), glVertex2i(j + 1, i + 1), glVertex2i(j, i + 1);
      }
    glEnd();
    if (map_marker.shown) {
      const int i = map_marker.i, j = map_marker.j;
      glColor3d(1, 1, 1);
      glBegin(GL_LINE_LOOP);
      // The height 0.2 puts the outline nearer the eye than the cells, which lie at 0.
      glVertex3d(i, j, 0.2), glVertex3d(i + 1, j, 0.2), glVertex3d(i + 1, j + 1, 0.2), glVertex3d(i, j + 1, 0.2);
      glEnd();
    }
    glPopMatrix();
  }
  glutSwapBuffers();
  back_to_view();
}

// Keeps the unit square undistorted and centred by widening the range of the longer side. A window
// of 600 by 300 has a = 2 and e = 0.5, so x runs from -0.5 to 1.5 and y from 0 to 1.
void reshape_map_window(int w, int h) {
  // Avoids dividing by zero for a window without height.
  if (h <= 0) h = 1;
  const double a = static_cast<double>(w) / h;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (a < 1.0) {
    const double e = (1.0 / a - 1.0) / 2.0;
    glOrtho(0, 1, -e, 1 + e, -1, 1);
  } else {
    const double e = (a - 1.0) / 2.0;
    glOrtho(-e, 1 + e, 0, 1, -1, 1);
  }
  glMatrixMode(GL_MODELVIEW);
  glViewport(0, 0, w, h);
  window_width = w;
  window_height = h;
  window_side = std::min(w, h);
}

// The open flag and ID are reset even when the ID was invalid or graphics are off, so a later open
// starts afresh. The table itself is kept.
void destroy_map_window() {
  if (!map_window_open) {
    complain("!not opened");
    return;
  }
  if (map_window_id <= 0) {
    complain("!invalid window ID!");
  } else if (graphics_on) {
    glutDestroyWindow(map_window_id);
  }
  map_window_open = 0;
  map_window_id = 0;
  clear_map_marker();
  back_to_view();
}

void recompute() { recompute_proximity_map(); }

// The word list counts the command name but kinds and ints do not, so words[2] and ints[1] are the
// same argument: in `map mode 2` they are "2" and 2. Numbers must equal one of the kMap constants,
// so 3 matches nothing. The result 0 means no match.
int mode_from_word(const CommandArgs& a) {
  const std::string& w = a.words[2];
  if (w == "edges" || w == "cylinders" || (is_number_kind(a.kinds[1]) && a.ints[1] == 1)) return kMapEdges;
  if (w == "beads" || w == "vertices" || (is_number_kind(a.kinds[1]) && a.ints[1] == 2)) return kMapBeads;
  if (w == "lattice" || (is_number_kind(a.kinds[1]) && a.ints[1] == 4)) return kMapLattice;
  if (w == "angle" || (is_number_kind(a.kinds[1]) && a.ints[1] == 8)) return kMapAngle;
  return 0;
}

// A wire tube of the given radius about the segment a..b: two rings and four lines along it.
void wire_tube(const Vec3& a, const Vec3& b, double radius) {
  Vec3 w, u, v;
  subtract_vector(w, b, a);
  // A segment without length has no direction to build the rings around.
  if (compute_length(w) <= 0) return;
  normalize_vector(w, w);
  make_frame_from_direction(u, v, w);
  constexpr int kSides = 16;
  Vec3 ring[kSides];
  for (int k = 0; k < kSides; ++k) {
    const double t = 2 * M_PI * k / kSides, c = radius * std::cos(t), s = radius * std::sin(t);
    // The ring is stored as offsets from the axis, so one computation serves both ends and the
    // lines between them.
    ring[k] = {c * u.x + s * v.x, c * u.y + s * v.y, c * u.z + s * v.z};
  }
  for (const Vec3* end : {&a, &b}) {
    glBegin(GL_LINE_LOOP);
    for (const Vec3& r : ring) glVertex3d(end->x + r.x, end->y + r.y, end->z + r.z);
    glEnd();
  }
  glBegin(GL_LINES);
  // Steps of 4 out of 16 pick the corners at 0, 90, 180 and 270 degrees.
  for (int k = 0; k < kSides; k += kSides / 4) {
    const Vec3& r = ring[k];
    glVertex3d(a.x + r.x, a.y + r.y, a.z + r.z);
    glVertex3d(b.x + r.x, b.y + r.y, b.z + r.z);
  }
  glEnd();
}

// A wire solid about a bead: an icosahedron, or for lattice distances a dodecahedron, whose
// corners lie at the given radius.
void wire_solid(const Vec3& at, double radius, bool dodecahedron) {
  glPushMatrix();
  glTranslated(at.x, at.y, at.z);
  // GLUT's dodecahedron has its corners at distance sqrt(3) from the centre and its icosahedron at
  // 1, so only the first needs the division.
  const double s = dodecahedron ? radius / std::sqrt(3.0) : radius;
  glScaled(s, s, s);
  if (dodecahedron) glutWireDodecahedron();
  else glutWireIcosahedron();
  glPopMatrix();
}

// A next index outside the beads, or equal to the bead itself, means that no segment starts here.
bool has_segment(int i) { return bead_next[i] >= 0 && bead_next[i] < bead_count && bead_next[i] != i; }

}  // namespace

void draw_marked_map_pair() {
  // The marker is an index pair of the table, so it names the right beads only while the table's
  // size equals the bead count.
  if (!graphics_on || !map_marker.shown || map_size != bead_count) return;
  const int i = map_marker.i, j = map_marker.j;
  if (i < 0 || j < 0 || i >= bead_count || j >= bead_count) return;
  // Saves lighting, texturing, colour and line width, which the lines below change and glPopAttrib
  // restores for the rest of the scene.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glLineWidth(2);
  const Vec3 &a = bead_positions[i], &b = bead_positions[j];
  Vec3 from = a, to = b;
  glColor3d(0, 1, 0);
  if (map_mode == kMapEdges && has_segment(i) && has_segment(j)) {
    const Vec3 &an = bead_positions[bead_next[i]], &bn = bead_positions[bead_next[j]];
    // The factor 1.2 keeps the wire outside a tube of radius cyl_rad, where it would otherwise
    // coincide with the surface.
    wire_tube(a, an, 1.2 * par::cyl_rad);
    wire_tube(b, bn, 1.2 * par::cyl_rad);
    // Moves from and to onto the closest points of the two segments. In the other branch they stay
    // at the bead centres, which are the points measured there.
    compute_closest_approach(a, an, b, bn, from, to);
  } else {
    wire_solid(a, 1.2 * par::bead_radius, map_mode == kMapLattice);
    wire_solid(b, 1.2 * par::bead_radius, map_mode == kMapLattice);
  }
  if (map_mode != kMapLattice) {
    glColor3d(1, 0, 0);
    glBegin(GL_LINES);
    glVertex3d(from.x, from.y, from.z);
    glVertex3d(to.x, to.y, to.z);
    glEnd();
  }
  glPopAttrib();
}

void open_map_window(int width, int height, int count) {
  if (!graphics_on) return;
  // Without sizes the window is 432 by 432, and a single number gives a square.
  if (count < 1) width = height = 432;
  else if (count < 2) height = width;
  if (std::min(width, height) < 5) {
    complain("!not good values for window dimensions");
    return;
  }
  // Places the window 20 pixels from the right and bottom of the screen: 432 by 432 on a screen of
  // 1920 by 1080 gives x = 1468 and y = 628.
  const int x = screen_width(0) - width - 20, y = screen_height(0) - height - 20;
  // An open window is resized and moved instead of creating a second one, and its zoom and angle
  // stay.
  if (map_window_open) {
    complain("!already opened, resizing");
    glutSetWindow(map_window_id);
    glutReshapeWindow(width, height);
    glutPositionWindow(x, y);
    back_to_view();
    return;
  }
  clear_map_marker();
  window_width = width;
  window_height = height;
  glutInitWindowPosition(x, y);
  glutInitWindowSize(width, height);
  // Creating the window makes it current, and the callbacks below attach to the current window, so
  // they must be set before back_to_view. The position and size set above apply only to windows
  // created afterwards.
  map_window_id = glutCreateWindow("Skeinora Proximity Map");
  glutDisplayFunc(display_map_window);
  glutReshapeFunc(reshape_map_window);
  glutKeyboardFunc(map_keyboard);
  glutSpecialFunc(map_special_key);
  glutMouseFunc(map_mouse);
  glutMotionFunc(map_motion);
  // Angle and scale start afresh with a new window, while the offsets keep their values.
  map_view.angle = 0.0;
  map_view.scale = 1.0;
  glDisable(GL_LIGHTING);
  glClearColor(0, 0, 0, 1);
  map_window_open = 1;
  back_to_view();
}

void redraw_map_window() {
  if (!map_window_open || !graphics_on) return;
  glutPostWindowRedisplay(map_window_id);
  if (map_on_top) {
    // Raising works on the current window, so the map has to be selected first.
    glutSetWindow(map_window_id);
    glutPopWindow();
  }
  back_to_view();
}

void climb_map_marker(bool upward) {
  const int n = map_n();
  if (n <= 0) return;
  int best_i = map_marker.i, best_j = map_marker.j;
  double best = 0.0;
  bool first = true;
  for (int di = -1; di <= 1; ++di)
    for (int dj = -1; dj <= 1; ++dj) {
      const int i = wrap(map_marker.i + di, n), j = wrap(map_marker.j + dj, n);
      const double v = proximity_value(i, j);
      // The first cell is taken whatever its value, which gives the comparison a real start. The
      // test is strict, so among equal values the cell scanned first wins.
      if (first || (upward ? v > best : v < best)) {
        best = v;
        best_i = i;
        best_j = j;
        first = false;
      }
    }
  // The marker changes only after the scan, because the loops take their neighbours from it.
  // Neighbours wrap round, so a marker at the border can cross to the opposite side.
  map_marker.i = best_i;
  map_marker.j = best_j;
}

double snapped_map_angle(double at_press, double dx) {
  double a = at_press + dx + 3600.0;
  // Brings the angle into one turn before snapping. A press angle of 30 with dx = -50 gives 3580,
  // then 3580 - 9 * 360 = 340, and the snap yields 330.
  a = std::round(a - 360.0 * std::floor(a / 360.0));
  return 15.0 * std::floor(a / 15.0);
}

void map_keyboard(unsigned char key, int x, int y) {
  switch (key) {
    case 27:
      if (map_escape_key) map_escape_key(key, x, y);
      return;
    case ' ':
      report_marker();
      return;
    case ',':
    case '<':
      map_special_key(GLUT_KEY_PAGE_DOWN, x, y);
      return;
    case '.':
    case '>':
      map_special_key(GLUT_KEY_PAGE_UP, x, y);
      return;
    case 'm':
      // Steps through the modes 1, 2, 4, 8 and back to 1: mode 4 has bit 2, so the next is 1 << 3
      // = 8. Going through the command gives the key the same recompute and marker reset as a
      // typed `map mode`.
      run_command_line(format_text("map mode %d", 1 << ((map_mode_bit(map_mode) + 1) % 4)));
      return;
    default:
      complain_about_view_typing();
  }
}

// Arrow keys move the marker by one cell and wrap at the borders. Other keys leave it in place,
// but its distance is still reported.
void map_special_key(int key, int x, int y) {
  const int n = map_n();
  if (n <= 0) return;
  switch (key) {
    case GLUT_KEY_LEFT: map_marker.i = wrap(map_marker.i - 1, n); break;
    case GLUT_KEY_RIGHT: map_marker.i = wrap(map_marker.i + 1, n); break;
    case GLUT_KEY_UP: map_marker.j = wrap(map_marker.j + 1, n); break;
    case GLUT_KEY_DOWN: map_marker.j = wrap(map_marker.j - 1, n); break;
    case GLUT_KEY_PAGE_UP: climb_map_marker(true); break;
    case GLUT_KEY_PAGE_DOWN: climb_map_marker(false); break;
    default: break;
  }
  report_marker();
}

void map_mouse(int button, int state, int x, int y) {
  if (map_values.empty()) return;
  if (state == GLUT_UP) {
    drag.dragging = false;
    drag.kind = 0;
    return;
  }
  drag.at_press = map_view;
  drag.x = x;
  // GLUT counts y from the top, while the drag and gluUnProject count from the bottom.
  drag.y = window_height - y;
  drag.dragging = true;
  const int mods = graphics_on ? glutGetModifiers() : 0;
  // The button is tested together with the modifiers, so the right button zooms whatever is held.
  // The modifiers are compared as a whole: Shift with Ctrl matches neither.
  if (button == GLUT_RIGHT_BUTTON || mods == GLUT_ACTIVE_SHIFT) {
    drag.kind = 1;
  } else if (button == GLUT_MIDDLE_BUTTON || mods == GLUT_ACTIVE_CTRL) {
    drag.kind = 2;
  } else if (mods == GLUT_ACTIVE_ALT) {
    drag.kind = 3;
  } else {
    drag.kind = 4;
    if (graphics_on && map_window_open) {
      glutSetWindow(map_window_id);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      // Rebuilds the transform used for drawing just to read it, and the pop below restores the
      // matrix. The size is at least 1 because load_map_transform divides by it.
      load_map_transform(std::max(map_n(), 1));
      glGetDoublev(GL_MODELVIEW_MATRIX, drag.modelview);
      glPopMatrix();
      glGetDoublev(GL_PROJECTION_MATRIX, drag.projection);
      glGetIntegerv(GL_VIEWPORT, drag.viewport);
    }
  }
  // Runs one motion at the press point, so a plain click already picks a cell. Zoom and pan see no
  // movement here, but a rotation snaps at once: an angle of 20 becomes 15.
  map_motion(x, y);
}

void map_motion(int x, int y_down) {
  const int n = map_n();
  if (n < 4 || !drag.dragging || drag.kind == 0) return;
  const int y = window_height - y_down;
  const double dx = x - drag.x, dy = y - drag.y;
  switch (drag.kind) {
    // Dragging 102.2 pixels to the right doubles the scale, and the same distance to the left
    // halves it.
    case 1: map_view.scale = drag.at_press.scale * std::pow(2.0, dx / 102.2); break;
    case 2:
      // Pixels become cells through the shorter side: with n = 100 and a side of 400, 40 pixels
      // move the map by 10 cells. The offset lies outside the zoom, so the map follows the pointer
      // at any scale.
      map_view.x_offset = drag.at_press.x_offset + n * dx / window_side;
      map_view.y_offset = drag.at_press.y_offset + n * dy / window_side;
      break;
    case 3: map_view.angle = snapped_map_angle(drag.at_press.angle, dx); break;
    case 4: {
      double ox = 0, oy = 0, oz = 0;
      if (graphics_on)
        gluUnProject(x, y, 0.0, drag.modelview, drag.projection, drag.viewport, &ox, &oy, &oz);
      // The whole part of the map coordinate is the cell, so 12.7 is cell 12. Points outside the
      // map go to the nearest border cell, and without graphics the pick is cell (0, 0).
      map_marker.i = std::clamp(static_cast<int>(std::trunc(ox)), 0, n - 1);
      map_marker.j = std::clamp(static_cast<int>(std::trunc(oy)), 0, n - 1);
      map_marker.shown = true;
      if (par::Debug) std::fprintf(stderr, "%d %d %f %f\n", x, y, ox, oy);
      break;
    }
    default: break;
  }
  redisplay_map_and_view();
  if (map_panel_refresh) map_panel_refresh();
}

// The numbers of the option, read before the map or its settings change.
bool map_numbers_read(const CommandArgs& a) {
  const std::string& opt = a.words[1];
  double v = 0;
  int n = 0;
  // Index 0 is the option itself, so argument k is missing when k >= argc. A missing optional
  // number passes, and the value read is dropped, since map_command takes it from a.
  auto real = [&](int k, const char* what) { return k >= a.argc || real_argument(a, k, what, &v); };
  auto whole = [&](int k, const char* what) { return k >= a.argc || integer_argument(a, k, INT_MIN, INT_MAX, what, &n); };
  auto form = [&](int most, const char* usage) { return no_more_arguments(a, most + 1, usage); };
  if (opt == "open") return whole(1, "a width") && whole(2, "a height") && form(2, "map open [W [H]]");
  if (opt == "distance" || match_option(opt, "cldistance")) return real(1, "a distance") && form(1, "map cldistance [D]");
  if (opt == "nbeads") return whole(1, "a bead limit") && form(1, "map nbeads [N]");
  if (opt == "angle" || opt == "scale") return real(1, opt == "angle" ? "an angle" : "a scale") && form(1, ("map " + opt + " [X]").c_str());
  if (opt == "ontop") return whole(1, "an on or off switch") && form(1, "map ontop [0|1]");
  if (opt == "offset")
    return argument_given(a, 2, "an offset") && real(1, "an offset") && real(2, "an offset") && form(2, "map offset X Y");
  if (opt == "shift")
    return argument_given(a, 2, "a shift") && whole(1, "a shift") && whole(2, "a shift") && form(2, "map shift ROWS COLUMNS");
  if (opt == "cmode" || match_option(opt, "heatmap")) return whole(1, "a heatmap") && form(1, "map heatmap [0 to 4]");
  if (opt == "mode") return form(1, "map mode edges|beads|lattice|angle");
  if (opt == "close" || opt == "demo" || opt == "untran") return form(0, ("map " + opt).c_str());
  if (opt == "panel") return windows_needed("map panel") && form(0, "map panel");
  // Options not listed pass, and map_command either handles them or complains.
  return true;
}

void map_command(CommandArgs& a) {
  if (!map_numbers_read(a)) return;
  map_used = 1;
  if (map_panel_builder) map_panel_builder();
  const std::string& opt = a.words[1];
  const int extra = a.argc - 1;
  if (opt == "open") {
    open_map_window(a.ints[1], a.ints[2], extra);
    // Opening the window fills the table at once, so the first drawing has cells to show.
    if (bead_count >= 4) recompute();
  } else if (opt == "close") {
    destroy_map_window();
  } else if (opt == "demo") {
    run_own_script("proximity_map_demo.sks");
  } else if (opt == "distance" || match_option(opt, "cldistance")) {
    if (opt == "distance") complain("!keyword `distance' is deprecated, but I'll allow it this time.  Use `cldist' instead");
    if (extra >= 1) {
      if (a.doubles[1] > 0) {
        map_colours.clip_distance = a.doubles[1];
        // The table does not depend on the clipping distance; the recompute brings the new colours
        // to the window through its redisplay. The distance must be positive because the heat
        // functions divide by it.
        recompute();
      } else {
        complain_with_double("!unfortunate value of %f for clamping distance, ignoring...", a.doubles[1]);
      }
    }
    print_message(format_text("clipping distance is %.2f\n", map_colours.clip_distance));
  } else if (opt == "nbeads") {
    if (extra >= 1) {
      // The map refuses fewer than 4 beads, so a lower limit could never admit a link.
      if (a.ints[1] < 4)
        complain_with_int("!a bead limit of %d is too small, the map needs at least 4 beads", a.ints[1]);
      else
        map_bead_limit = a.ints[1];
    }
    print_message(format_text("Bead limit set to %d\n", map_bead_limit));
  } else if (opt == "angle") {
    if (extra >= 1) map_view.angle = a.doubles[1];
    redraw_map_window();
    print_message(format_text("map angle is %f\n", map_view.angle));
  } else if (opt == "scale") {
    if (extra >= 1) map_view.scale = a.doubles[1];
    redraw_map_window();
    print_message(format_text("map scale is %f\n", map_view.scale));
  } else if (opt == "imgout") {
    write_map_ppm(a.words[2], extra);
  } else if (opt == "ontop") {
    // The switch takes effect when redraw_map_window next runs, which raises the window.
    if (extra >= 1) map_on_top = a.ints[1] != 0;
    print_message("proximity map on top of other windows: ");
    print_message(map_on_top ? "yes\n" : "no\n");
  } else if (opt == "offset") {
    map_view.x_offset = a.doubles[1];
    map_view.y_offset = a.doubles[2];
    recompute();
  } else if (opt == "shift") {
    shift_rows = a.ints[1];
    shift_columns = a.ints[2];
    recompute();
  } else if (opt == "untran") {
    // Puts both offsets, the scale and the angle back to their defaults.
    map_view = MapViewTransform{};
    recompute();
  } else if (opt == "cmode" || match_option(opt, "heatmap")) {
    if (extra >= 1) {
      if (a.ints[1] < 0 || a.ints[1] > 4) {
        complain_with_int("!shocking value of %d for heatmap", a.ints[1]);
      } else {
        map_heatmap = a.ints[1];
        recompute();
      }
    }
    print_message(format_text("current heatmap is %d\n", map_heatmap));
  } else if (opt == "csvout") {
    write_map_csv(a.words[2], extra);
  } else if (opt == "mode") {
    // An unknown word gives 0, and the mode then stays as it was.
    if (const int m = mode_from_word(a))
      map_mode = m;
    else
      complain_with_string("!unknown option %s, use one of: edges/cylinders beads/vertices lattice", a.words[2].c_str());
    print_message(format_text("map mode is `%s'\n", map_mode_name(map_mode)));
    recompute();
    // The marker was chosen by the old kind of distance, so it is dropped, and the view is redrawn
    // without the marked pair.
    clear_map_marker();
    request_view_redisplay();
  } else if (opt == "panel") {
    run_command_line("panel set map");
  } else {
    complain_with_string("!unknown option `%s'", opt.c_str());
  }
}

void register_map_commands() {
  register_command("map", map_command);
  install_proximity_map_hooks();
  add_reset_hook(clear_map_marker, nullptr);
  add_view_scene_drawer(draw_marked_map_pair);
  // Until this is set, recompute_proximity_map finds a null pointer and posts nothing, so the
  // table can be computed without any window code.
  map_window_redisplay = [] {
    if (!graphics_on || !map_window_open) return;
    glutPostWindowRedisplay(map_window_id);
    make_view_window_current();
  };
}
