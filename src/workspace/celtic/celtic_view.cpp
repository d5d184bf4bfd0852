// The Celtic designer in the view window: a flat, orthographic picture of the grid and its
// knot in layers, the pointer that puts breaklines on it, the designer's keys, and the page
// entry and exit that hand the view window over and back.
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "command/line_executor.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "render/mouse_view.h"
#include "render/portals.h"
#include "render/redraw_check.h"
#include "render/window_table.h"
#include "workspace/celtic/celtic.h"

// Guards both ends of the page: enter returns early when it is true and leave when it is false, so
// matrix pushes and pops stay paired.
bool celtic_page_showing = false;
// The designer's own zoom, kept between visits: leaving the page stores par::vscale here and
// entering puts it back.
double celtic_scale = 1.5;

namespace {

constexpr int kCelticMode = 17;
double saved_arena_scale = 1.0;
constexpr const char* kCelticPortal = "celtic";
// True while the 'a' key is held down; picks then find whole cells instead of edges.
bool cell_pick_mode = false;
bool dragging = false;
// Reshape keeps both at 1 or more, since the picks divide by them. Until the first reshape,
// simulated clicks work in a 500 x 500 window.
int window_w = 500, window_h = 500;

// The shorter side of the window gets a half extent of 10 and the longer side grows with the
// aspect. A 1000 x 500 window gives 20 by 10, a 500 x 1000 window 10 by 20.
void box_of(double w, double h, double* half_w, double* half_h) {
  const double aspect = h > 0 ? w / h : 1.0;
  *half_w = aspect > 1 ? 10 * aspect : 10;
  *half_h = aspect > 1 ? 10 : 10 / aspect;
}

void colour(const char* word) {
  const std::array<double, 3>& c = celtic_colour(word);
  glColor3d(c[0], c[1], c[2]);
}
void vertex(const Vec3& p) { glVertex3d(p.x, p.y, p.z); }
void line(const Vec3& a, const Vec3& b) {
  vertex(a);
  vertex(b);
}
void outline(const CelticCell& c) {
  glBegin(GL_LINE_LOOP);
  for (const Vec3& p : c.corner) vertex(p);
  glEnd();
}

// Each bit of the mask is a layer. The translations add up, so a layer drawn later lies 0.1 nearer
// the viewer than the one before; nothing here undoes them, and the caller's matrix push and pop
// must.
void draw_layers() {
  const int mask = celtic_show_mask;
  if (mask & 4) {
    glTranslated(0, 0, 0.1);
    colour("t");
    for (const CelticCell& c : celtic_cells) {
      if (!c.active) continue;
      glBegin(GL_LINE_LOOP);
      for (const Vec3& p : c.tert) vertex(p);
      glEnd();
      glBegin(GL_LINES);
      line(c.tert[0], c.tert[2]);
      line(c.tert[1], c.tert[3]);
      for (int k = 0; k < 4; ++k) {
        const int n = c.neighbour[k];
        // Two neighbours would both draw their shared links, so the cell with the lower index does
        // it for the pair.
        if (n < 0 || n < c.index || !celtic_cells[n].active) continue;
        const CelticCell& N = celtic_cells[n];
        // iden[k] is the number that side k of this cell has in the neighbour. Both ends of this
        // side are joined to both ends of that one, four lines in all.
        const int i = c.iden[k], i1 = (c.iden[k] + 1) % 4;
        line(c.tert[k], N.tert[i1]);
        line(c.tert[(k + 1) % 4], N.tert[i]);
        line(c.tert[k], N.tert[i]);
        line(c.tert[(k + 1) % 4], N.tert[i1]);
      }
      for (int k = 0; k < 4; ++k) {
        const int d = c.diagonal[k], n = c.neighbour[k];
        if (d < 0 || n < 0 || !celtic_cells[d].active) continue;
        // The route goes through neighbour n: one side on from the shared side, then the number
        // that side has in the cell beyond, plus one for the vertex. If iden[k] is 3, side 0 of n
        // is read; if its iden is 2, j is 3.
        const int j = (celtic_cells[n].iden[(c.iden[k] + 1) % 4] + 1) % 4;
        line(c.tert[k], celtic_cells[d].tert[j]);
      }
      glEnd();
    }
  }
  if (mask & 2) {
    glTranslated(0, 0, 0.1);
    colour("s");
    for (const CelticCell& c : celtic_cells) {
      if (!c.active) continue;
      outline(c);
      glBegin(GL_LINES);
      for (const Vec3& m : c.mid) line(c.centre, m);
      glEnd();
    }
    const int h = celtic_hovered_cell;
    if (celtic_secondary_hover && h >= 0 && celtic_cells[h].active) {
      const CelticCell& c = celtic_cells[h];
      const int k = c.hover_side;
      // The highlight appears under the same conditions in which a press would toggle the
      // secondary breakline: a neighbour across the side, and no primary break on it.
      if (c.neighbour[k] >= 0 && !c.pbreak[k]) {
        const CelticCell& N = celtic_cells[c.neighbour[k]];
        colour("sh");
        glBegin(GL_LINES);
        line(c.centre, c.mid[k]);
        line(N.centre, N.mid[c.iden[k]]);
        glEnd();
      }
    }
  }
  if (mask & 1) {
    glTranslated(0, 0, 0.1);
    colour("p");
    for (const CelticCell& c : celtic_cells)
      if (c.active) outline(c);
    const int h = celtic_hovered_cell;
    if (h >= 0) {
      const CelticCell& c = celtic_cells[h];
      colour("ph");
      // A side that already has a secondary break is not offered for a primary one. Cell picking
      // does not ask for an active cell, so an inactive one can be outlined too.
      if (celtic_primary_hover && c.active && !c.sbreak[c.hover_side]) {
        glBegin(GL_LINES);
        line(c.corner[c.hover_side], c.corner[(c.hover_side + 1) % 4]);
        glEnd();
      } else if (cell_pick_mode) {
        outline(c);
      }
    }
  }
  if (mask & 8) {
    glTranslated(0, 0, 0.1);
    glBegin(GL_LINES);
    colour("sb");
    for (const CelticCell& c : celtic_cells)
      for (int k = 0; c.active && k < 4; ++k)
        if (c.sbreak[k]) line(c.centre, c.mid[k]);
    colour("pb");
    for (const CelticCell& c : celtic_cells)
      for (int k = 0; c.active && k < 4; ++k)
        if (c.pbreak[k]) line(c.corner[k], c.corner[(k + 1) % 4]);
    glEnd();
  }
  if (mask & 16) {
    glTranslated(0, 0, 0.1);
    for (const CelticPath& p : celtic_paths) {
      glColor3d(p.colour[0], p.colour[1], p.colour[2]);
      // A path still being stepped is open, so its last point must not be joined to its first.
      glBegin(p.closed ? GL_LINE_LOOP : GL_LINE_STRIP);
      for (std::uint32_t i = 0; i < p.count; ++i) vertex(celtic_points[p.first + i].position);
      glEnd();
    }
  }
  if (mask & 32) {
    glTranslated(0, 0, 0.1);
    // The width follows the zoom, so the band keeps its proportion to the grid. It has to be set
    // before glBegin, because GL does not accept a width change inside a begin/end pair.
    glLineWidth(static_cast<float>(5 * par::vscale));
    glBegin(GL_LINES);
    for (const CelticPath& p : celtic_paths) {
      if (!p.closed) continue;
      glColor3d(p.colour[0], p.colour[1], p.colour[2]);
      for (std::uint32_t i = 0; i < p.count; ++i) {
        const CelticPathPoint& a = celtic_points[p.first + i];
        const Vec3& b = celtic_points[p.first + (i + 1) % p.count].position;
        if (a.sign != -1) {
          line(a.position, b);
          continue;
        }
        // An under crossing leaves the middle half of its segment open.
        Vec3 q1, q3;
        // On a segment from x = 0 to x = 4 the pieces drawn are 0 to 1 and 3 to 4.
        interpolate_vector(q1, a.position, b, 0.25);
        interpolate_vector(q3, a.position, b, 0.75);
        line(a.position, q1);
        line(q3, b);
      }
    }
    glEnd();
    glLineWidth(1);
  }
  if (mask & 64) {
    std::vector<Vec3> markers;
    // Both figures start afresh before the loop over the paths, so each frame with this layer on
    // renews them.
    celtic_nugatory = 0;
    celtic_smallest_component = 1000000;
    for (const CelticPath& p : celtic_paths) count_nugatory_crossings(p, &markers);
    glColor3d(0.3, 0.5, 0.7);
    glPointSize(16);
    glBegin(GL_POINTS);
    for (const Vec3& m : markers) vertex(m);
    glEnd();
    glPointSize(1);
  }
}

// Uses the same box as celtic_window_to_grid; if the two differed, the pointer would pick beside
// what is drawn. Leaves the modelview matrix selected, as the drawing code expects.
void apply_projection(int width, int height) {
  double hw = 10, hh = 10;
  box_of(width, height, &hw, &hh);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-hw, hw, -hh, hh, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// The view scale and its twin parameter move together.
void set_view_scale(double s) { par::vscale = par::scale = s; }

// Keeps the four grid layers and replaces whatever knot layers were on: mask 35 (32 + 2 + 1)
// becomes 19.
void show_centre_line() { celtic_show_mask = (celtic_show_mask & 15) + 16; }
void show_interlace() { celtic_show_mask = (celtic_show_mask & 15) + 32; }

}  // namespace

// Undoes the drawing transform in reverse: window to box, then pan, then zoom, with y turned over
// because window rows count from the top. In a 500 x 500 window at scale 1.5 without pan, pointer
// (375, 125) is box point (5, 5) and grid point (3.33, 3.33). A zero scale counts as 1.
Vec3 celtic_window_to_grid(double x, double y, double w, double h) {
  double hw = 10, hh = 10;
  box_of(w, h, &hw, &hh);
  const double s = par::vscale != 0 ? par::vscale : 1.0;
  Vec3 p;
  set_vector(p, ((x / w) * 2 * hw - hw - par::trx) / s, (((h - y) / h) * 2 * hh - hh - par::try_) / s, 0);
  return p;
}

// Edge picking stops at the first side that matches, in cell order, while cell picking runs
// through the whole grid and keeps the last match.
void celtic_hover_pick(const Vec3& p) {
  clear_celtic_hover();
  for (CelticCell& c : celtic_cells) c.hovered = 0;
  for (CelticCell& c : celtic_cells) {
    if (cell_pick_mode) {
      // The cell counts as a band around the line from side 0 to side 2, half as wide to each hand
      // as the distance between the other two midpoints.
      if (is_point_near_segment_2d(c.mid[0], c.mid[2], p, compute_point_distance(c.mid[1], c.mid[3]) / 2))
        celtic_hovered_cell = c.index;
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      // Only layers in view can be hit. For the same side the primary edge wins over the
      // secondary, but a secondary hit on an earlier side ends the search before later sides are
      // tried.
      const bool primary =
          (celtic_show_mask & 1) && is_point_near_segment_2d(c.corner[k], c.corner[(k + 1) % 4], p, c.size);
      const bool secondary =
          !primary && (celtic_show_mask & 2) && is_point_near_segment_2d(c.centre, c.mid[k], p, c.size);
      if (!primary && !secondary) continue;
      c.hovered = 1;
      c.hover_side = k;
      celtic_hovered_cell = c.index;
      celtic_primary_hover = primary;
      celtic_secondary_hover = secondary;
      return;
    }
  }
}

// Acts on the hover state left by the last pick. A side takes a secondary break only without a
// primary one and the reverse, so a press here never puts both on one side. Retracing follows only
// when something was toggled.
void celtic_press_at_hover() {
  const int h = celtic_hovered_cell;
  if (h < 0) return;
  const CelticCell& c = celtic_cells[h];
  const int k = c.hover_side;
  if (celtic_secondary_hover && c.neighbour[k] >= 0 && !c.pbreak[k]) toggle_celtic_sbreak(h, k);
  else if (celtic_primary_hover && !c.sbreak[k]) toggle_celtic_pbreak(h, k);
  else if (cell_pick_mode) toggle_celtic_cell(h);
  else return;
  celtic_auto_retrace();
  request_view_redisplay();
}

void simulated_celtic_click(double x, double y, bool debug) {
  // The designer's view of a window_w x window_h window at its own zoom, centred.
  const double saved_scale = par::vscale, saved_x = par::trx, saved_y = par::try_;
  // With the page closed, par holds the arena's view, so the designer's is borrowed for the pick
  // and the saved values are put back at the end.
  if (!celtic_page_showing) {
    par::vscale = celtic_scale;
    par::trx = par::try_ = 0;
  }
  double hw = 10, hh = 10;
  box_of(window_w, window_h, &hw, &hh);
  const double s = par::vscale != 0 ? par::vscale : 1.0;
  // Projecting (x, -y) gives a GL window row; the pick reads it as a pointer row, from the top.
  const double wx = (x * s + par::trx + hw) / (2 * hw) * window_w;
  // The second flip in celtic_window_to_grid restores the sign. With y = 2, scale 1.5, no pan and
  // 500 rows, wy is 175, which reads back as box height 3 and grid y = 2.
  const double wy = (-y * s + par::try_ + hh) / (2 * hh) * window_h;
  const Vec3 p = celtic_window_to_grid(wx, wy, window_w, window_h);
  if (debug) print_message(format_text("loc (%g, %g, %g)\n", p.x, p.y, p.z));
  celtic_hover_pick(p);
  celtic_press_at_hover();
  celtic_secondary_hover = 0;
  par::vscale = saved_scale;
  par::trx = saved_x;
  par::try_ = saved_y;
}

bool draw_celtic_frame() {
  const std::array<double, 3>& bg = celtic_colour("bg");
  glClearColor(static_cast<float>(bg[0]), static_cast<float>(bg[1]), static_cast<float>(bg[2]), 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  // The pan comes before the scale, so it is measured in box units whatever the zoom; the pick
  // subtracts it before dividing by the scale for the same reason.
  glTranslated(par::trx, par::try_, par::trz);
  glScaled(par::vscale, par::vscale, par::vscale);
  draw_layers();
  glPopMatrix();
  return true;
}

void celtic_display_function() {
  draw_celtic_frame();
  glutSwapBuffers();
}

void celtic_reshape_function(int width, int height) {
  window_w = width > 0 ? width : 1;
  window_h = height > 0 ? height : 1;
  apply_projection(window_w, window_h);
  glViewport(0, 0, window_w, window_h);
}

// A left press uses the side or cell found by the last passive motion, not its own x and y. Other
// buttons go to the view drag.
void celtic_mouse_function(int button, int state, int x, int y) {
  if (button == GLUT_LEFT_BUTTON) {
    if (state == GLUT_DOWN) {
      celtic_press_at_hover();
      request_view_redisplay();
    } else {
      // After a release, another press without moving the pointer finds no secondary edge to
      // toggle.
      celtic_secondary_hover = 0;
    }
    return;
  }
  dragging = state == GLUT_DOWN;
  start_view_drag(button, state, x, y);
}

void celtic_motion_function(int x, int y) {
  if (dragging) default_mouse_motion(x, y);
}

void celtic_passive_motion_function(int x, int y) {
  celtic_hover_pick(celtic_window_to_grid(x, y, window_w, window_h));
  request_view_redisplay();
}

void celtic_keyboard_function(unsigned char key, int, int) {
  switch (key) {
    case 'D': make_celtic_dual(); break;
    case 'K': copy_celtic_to_arena(); break;
    case 'R':
      celtic_auto_trace = !celtic_auto_trace;
      print_message(std::string("Auto complete turned ") + (celtic_auto_trace ? "on.\n" : "off.\n"));
      break;
    case 'a': cell_pick_mode = true; break;
    case 'c': clear_celtic_by_mask(7); break;
    case 'd': clear_celtic_paths(); break;
    // 'k' extends the path by one step and 'n' starts a new one, both shown as a centre line; 'r'
    // traces the whole knot and shows it interlaced.
    case 'k':
      celtic_trace_printing = 1;
      step_celtic_path();
      show_centre_line();
      break;
    case 'n':
      start_celtic_path(true);
      show_centre_line();
      break;
    case 'p':
      if (!celtic_paths.empty()) list_celtic_path(celtic_paths.back());
      break;
    case 'r':
      trace_celtic_knot(nullptr, nullptr);
      show_interlace();
      break;
    case 'x': mirror_celtic_grid(0); break;
    case 'y': mirror_celtic_grid(1); break;
    case 'z':
      // On an empty grid the upper bound would be -1, hence the test.
      if (!celtic_cells.empty()) rotate_celtic_cell(rand_integer(0, static_cast<int>(celtic_cells.size()) - 1));
      break;
    default: break;
  }
  request_view_redisplay();
}

// Key 27 is Escape; it leaves through the command line rather than by calling the exit code
// directly.
void celtic_keyboard_up_function(unsigned char key, int, int) {
  if (key == 'a' || key == 'i') cell_pick_mode = false;
  if (key == 27) execute_command_line("exit force");
}

void enter_celtic_panel() {
  if (celtic_page_showing) return;
  celtic_page_showing = true;
  // The arena stays in sight at the page's foot, at the scale it had when the page opened
  // (the view itself takes the designer's scale).
  if (std::none_of(portals.begin(), portals.end(), [](const Portal& p) { return p.name == kCelticPortal; }))
    add_arena_portal(kCelticPortal, 1, kCelticPanelPage, 80, 4, 75, 75);
  // Must be read before set_view_scale below overwrites it, or leaving would give the arena the
  // designer's zoom.
  saved_arena_scale = par::vscale;
  set_portal_vscale(kCelticPortal, saved_arena_scale);
  request_interaction_mode(kCelticMode);
  celtic_grid_present = 1;
  // A grid from an earlier visit is kept; the default is built only when there is none.
  if (celtic_cells.empty()) build_celtic_grid(4, 2, kCelticRect, 4, 0.0, -1.0);
  execute_command_line("untran");
  set_view_scale(celtic_scale);
  if (graphics_on && make_view_window_current()) {
    // Both stacks are pushed because the reshape call loads its own matrices; leave_celtic_panel
    // pops them.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    int w = 0, h = 0;
    view_window_size(&w, &h);
    celtic_reshape_function(w, h);
    glDisable(GL_LIGHTING);
  }
  check_for_dirt();
  par::dirty = 0;
  request_view_redisplay();
}

void leave_celtic_panel() {
  if (!celtic_page_showing) return;
  celtic_page_showing = false;
  if (graphics_on && make_view_window_current()) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_LIGHTING);
  }
  request_interaction_mode(0);
  // The designer's zoom has to be saved before the next line puts the arena's back.
  celtic_scale = par::vscale;
  set_view_scale(saved_arena_scale);
  request_view_redisplay();
}
