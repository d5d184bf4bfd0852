/*
 * Draws the solid parts of a chain: beads, plain and mitred cylinders, the caps of open tubes, and
 * direction arrows. Beads and arrows are compiled once into display lists and replayed under a
 * matrix per bead, with flags that tell when a list must be rebuilt. Cylinders fill the shared
 * surface_quad from the circle tables and hand it on one quad at a time, so those tables must be
 * filled first, as validate_tube_resolution does. Code that issues GL drawing directly calls
 * flush_quad_batch beforehand to keep queued quads ahead of it.
 */
#include "render/bead_primitives.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/grids_frames.h"
#include "render/knot_scene.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/solid_shapes.h"
#include "render/tube_generator.h"
#include "render/window_table.h"

ArrowSettings arrow_settings;
unsigned int bead_list_id = 0;
int bead_list_valid = 0;

namespace {
int cached_nsegments = -1, cached_ncurve = -1;
// The shape the bead list is built with: slices 0 is a cube. Asked for by `3dop bead`; an
// invalidation (reset) brings back the 15 x 15 sphere.
constexpr int kDefaultBeadSlices = 15, kDefaultBeadStacks = 15;
int bead_slices = kDefaultBeadSlices, bead_stacks = kDefaultBeadStacks;

Vec3 unit(const Vec3& v) {
  double l = compute_length(v);
  return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{};
}
// Entry j of the two circle tables weighs p and q. With p and q perpendicular and equally long,
// the result runs round a circle of that length as j grows.
Vec3 ring_direction(int j, const Vec3& p, const Vec3& q) {
  const double a = tube_circle_tables[0][static_cast<std::size_t>(j)], b = tube_circle_tables[1][static_cast<std::size_t>(j)];
  return {a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z};
}

// The corners of the cylinder from a to b: quad i spans ring directions i and i + 1.
template <class F>
void for_each_cylinder_quad(const Vec3& a, const Vec3& b, double r, F&& f) {
  // Equal end points have no axis, and empty tables no ring, so f is not called at all.
  if (are_vectors_equal(a, b) || tube_circle_tables[0].empty()) return;
  Vec3 axis, p, q;
  subtract_vector(axis, a, b);
  make_perpendicular(p, axis);
  compute_cross_product(q, axis, p);
  p = unit(p);
  q = unit(q);
  mult_vector(p, p, r);
  mult_vector(q, q, r);
  const int n = tube_ring_size();
  for (int i = 0; i < n; ++i) {
    Vec3 d0 = ring_direction(i, p, q), d1 = ring_direction(i + 1, p, q);
    // The corners go round the quad, which lets the outline draw them as a closed loop.
    // surface_quad is shared and overwritten at the next step, so f must use it before returning.
    Vec3* c = surface_quad.corners;
    add_vector(c[0], a, d1);
    add_vector(c[1], a, d0);
    add_vector(c[2], b, d0);
    add_vector(c[3], b, d1);
    surface_quad.normals[0] = surface_quad.normals[3] = unit(d1);
    surface_quad.normals[1] = surface_quad.normals[2] = unit(d0);
    f();
  }
}

// Builds the bead list in the view's context with the shape asked for. Without an open view
// nothing is built: the list stays invalid, and the first bead drawn builds it.
void compile_bead_list() {
  ViewContext in_view;
  if (!in_view.ready()) return;
  // Queued quads must go out before glNewList, or a later flush could record them in the list.
  flush_quad_batch();
  // The name is made once and kept; later shapes are compiled into the same list.
  if (bead_list_id == 0) bead_list_id = glGenLists(1);
  bead_list_valid = 1;
  add_reset_hook(invalidate_bead_list, "resetBeadDlist");
  glNewList(bead_list_id, GL_COMPILE);
  if (bead_slices == 0) {
    glPushMatrix();
    glScaled(0.8660254037844386, 0.8660254037844386, 0.8660254037844386);
    draw_solid_cube();
    glPopMatrix();
  } else {
    draw_solid_sphere(1.0, bead_slices, bead_stacks);
  }
  glEndList();
}

// Dividing by the cosine between a tube line and the cut plane's direction; a cut nearly
// along the tube (a chain folding back on itself) is held to a finite stretch.
double cut_scale(double r, double cosine) {
  constexpr double kLeast = 0.05;
  // Keeps the sign but not the size of a tiny cosine: for r = 0.5, a cosine of 0.01 counts as 0.05
  // and gives 10 instead of 50, and exactly 0 counts as +0.05.
  if (std::fabs(cosine) < kLeast) cosine = cosine < 0 ? -kLeast : kLeast;
  return r / cosine;
}
}  // namespace

void ensure_bead_list() {
  if (!bead_list_valid) compile_bead_list();
}

// The list holds a bead of unit size at the origin. Translating before scaling keeps the centre at
// point; in the other order the radius would stretch the position too.
void draw_bead_sphere(const Vec3& point, double radius) {
  if (!graphics_on) return;
  ensure_bead_list();
  flush_quad_batch();
  glPushMatrix();
  glTranslated(point.x, point.y, point.z);
  glScaled(radius, radius, radius);
  glCallList(bead_list_id);
  glPopMatrix();
}

// Drops the shape asked for as well as the list, so the next bead drawn compiles the default
// sphere. It makes no GL call and works without an open view.
void invalidate_bead_list() {
  bead_list_valid = 0;
  bead_slices = kDefaultBeadSlices;
  bead_stacks = kDefaultBeadStacks;
}

// Zero slices choose the cube whatever stacks says; otherwise the values are held to 5..60 and
// 6..60, so 100 and 3 become 60 and 6.
void set_bead_sphere_resolution(int slices, int stacks) {
  bead_slices = slices == 0 ? 0 : std::clamp(slices, 5, 60);
  bead_stacks = slices == 0 ? 0 : std::clamp(stacks, 6, 60);
  // The flag is cleared directly because invalidate_bead_list would put back the default shape
  // just overwritten above. The hook is added here too, since compile_bead_list returns before
  // adding it when no view is open.
  bead_list_valid = 0;
  add_reset_hook(invalidate_bead_list, "resetBeadDlist");
  compile_bead_list();
  par::dirty = 1;
}

void draw_component_beads(int c) {
  if (!graphics_on || c < 0 || c >= component_count) return;
  ensure_bead_list();
  flush_quad_batch();
  call_material(1);
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  int last = r.last;
  // Head mode cuts the range short but never beyond the component: with first = 10 and head_count
  // = 5, beads 10 to 16 are drawn.
  if (head_mode) last = std::min(last, r.first + head_count + 1);
  const double s = par::bradius;
  for (int b = r.first; b <= last; ++b) {
    const Vec3& p = bead_positions[b];
    glPushMatrix();
    glTranslated(p.x, p.y, p.z);
    glScaled(s, s, s);
    glCallList(bead_list_id);
    glPopMatrix();
  }
}

void draw_cylinder(const Vec3& a, const Vec3& b, double r) {
  for_each_cylinder_quad(a, b, r, [] { emit_surface_quad(); });
}

void draw_cylinder_outline(const Vec3& a, const Vec3& b, double r) {
  if (!graphics_on) return;
  flush_quad_batch();
  // These lines go straight to GL rather than through emit_surface_quad, hence the flush above.
  for_each_cylinder_quad(a, b, r, [] {
    glBegin(GL_LINE_LOOP);
    for (const Vec3& c : surface_quad.corners) glVertex3dv(c.data());
    glEnd();
  });
}

// Finds the plane that halves the corner at b. For unit vectors f and k along the two edges, f + k
// and f - k are perpendicular, so bend points into the corner, tangent along the path, and bend
// with binormal spans the cut. With a = (-1, 0, 0), b at the origin and c = (0, 1, 0), bend is
// (-0.71, 0.71, 0), tangent (0.71, 0.71, 0) and binormal (0, 0, 1).
void compute_mitre_frame(Vec3& bend, Vec3& binormal, Vec3& tangent, const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 f, k, t;
  f = unit(subtract_vector(t, c, b));
  k = unit(subtract_vector(t, a, b));
  bend = unit(Vec3{(k.x + f.x) / 2, (k.y + f.y) / 2, (k.z + f.z) / 2});
  tangent = unit(Vec3{(f.x - k.x) / 2, (f.y - k.y) / 2, (f.z - k.z) / 2});
  binormal = unit(compute_cross_product(t, tangent, bend));
  if (compute_length_squared(binormal) > 0) return;
  // A straight chain or a zero-length edge: the cut is the plane perpendicular to the
  // chain's direction, spanned by any perpendicular pair.
  if (compute_length_squared(tangent) == 0) tangent = compute_length_squared(f) > 0 ? f : Vec3{-k.x, -k.y, -k.z};
  // With all three points in one place there is no direction to be had, so z stands in and the
  // frame is still usable.
  if (compute_length_squared(tangent) == 0) tangent = kAxisZ;
  make_frame_from_direction(bend, binormal, tangent);
  bend = unit(bend);
  binormal = unit(compute_cross_product(t, tangent, bend));
}

// Draws only the piece from b to c; a and d serve to tilt its two ends. The neighbouring piece
// finds the same cut plane from the same three points, so the pieces meet there without a gap or
// an overlap at the bend.
void draw_joined_cylinder(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double r) {
  const int n = tube_ring_size();
  if (n < 2 || tube_circle_tables[0].empty() || are_vectors_equal(b, c)) return;
  Vec3 axis, u, v, t;
  axis = unit(subtract_vector(t, c, b));
  make_frame_from_direction(u, v, axis);
  Vec3 eb, wb, tb, ec, wc, tc;
  compute_mitre_frame(eb, wb, tb, a, b, c);
  compute_mitre_frame(ec, wc, tc, b, c, d);
  // The two cut frames may be turned against each other about the axis. Picking at each end the
  // ring index that lies closest to u gives side i nearly the same starting direction at both
  // ends, which keeps the quads from twisting along the piece. On a tie the lowest index wins.
  auto best_offset = [&](const Vec3& e, const Vec3& w) {
    int best = 0;
    double best_dot = compute_dot_product(ring_direction(0, e, w), u);
    for (int k = 1; k < n; ++k) {
      double dk = compute_dot_product(ring_direction(k, e, w), u);
      if (dk > best_dot) {
        best_dot = dk;
        best = k;
      }
    }
    return best;
  };
  const int off_c = best_offset(ec, wc), off_b = best_offset(eb, wb);
  auto corner = [&](Vec3& out, const Vec3& centre, const Vec3& e, const Vec3& w, int j, int i) {
    // Indices wrap, so the last quad closes on the first one's corners: with n = 8, an offset of 5
    // and i = 7, index 13 becomes 5 again.
    Vec3 m = ring_direction(j % n, e, w), radial = ring_direction(i % n, u, v);
    // m lies in the slanted cut plane, so it is stretched until its reach along radial is r, which
    // puts the corner on the cylinder's surface. The returned normal is radial rather than m, so
    // shading follows the cylinder and not the cut.
    mult_vector(m, m, cut_scale(r, compute_dot_product(radial, m)));
    add_vector(out, centre, m);
    return radial;
  };
  for (int i = 0; i < n; ++i) {
    Vec3* q = surface_quad.corners;
    surface_quad.normals[0] = corner(q[0], c, ec, wc, off_c + i + 1, i + 1);
    surface_quad.normals[1] = corner(q[1], c, ec, wc, off_c + i, i);
    surface_quad.normals[2] = corner(q[2], b, eb, wb, off_b + i, i);
    surface_quad.normals[3] = corner(q[3], b, eb, wb, off_b + i + 1, i + 1);
    emit_surface_quad();
  }
}

// Feeds the last half edge (end 1) or the start of the first one (end 0) to the tube builder, then
// closes the tube with a flat polygon over the ring saved at the end bead. The path points are
// added even without graphics; only the polygon is skipped.
void draw_tube_end_cap(int end, int c) {
  if (c < 0 || c >= component_count) return;
  const ComponentRecord& rec = component_table[static_cast<std::size_t>(c)];
  // At least 2 steps, so that the loop for end 0, which stops at steps - 2, always reaches k = 0
  // and saves its ring. With ncurve = 10 there are 5 steps, each a tenth of the edge.
  const int steps = par::ncurve < 4 ? 2 : par::ncurve / 2;
  const int n = tube_ring_size();
  auto keep_ring = [n] {
    std::copy_n(tube_ring_buffers[kCurrentPoints].begin(), n, tube_ring_buffers[kSpareRingA].begin());
  };
  Vec3 d, t;
  if (end == 1) {
    const Vec3& l = bead_positions[rec.last];
    const Vec3& p = bead_positions[bead_prev[rec.last]];
    Vec3 m;
    average_vectors(m, p, l);
    mult_vector(d, subtract_vector(t, l, m), 1.0 / steps);
    // The last step passes the bead itself, so rounding in m + k * d cannot leave the tube short
    // of it.
    for (int k = 1; k <= steps; ++k) add_tube_path_point(k == steps ? l : Vec3{m.x + k * d.x, m.y + k * d.y, m.z + k * d.z});
    keep_ring();
  } else {
    const Vec3& f = bead_positions[rec.first];
    const Vec3& s = bead_positions[bead_next[rec.first]];
    Vec3 m;
    average_vectors(m, f, s);
    mult_vector(d, subtract_vector(t, m, f), 1.0 / steps);
    // Starts one step outside the chain, so the ring at the first bead already has a path point
    // before it. With 5 steps k runs from -1 to 3.
    for (int k = -1; k <= steps - 2; ++k) {
      add_tube_path_point(k == 0 ? f : Vec3{f.x + k * d.x, f.y + k * d.y, f.z + k * d.z});
      if (k == 0) keep_ring();
    }
  }
  // A one-bead end has no direction and its ring was never built.
  if (n < 3 || !graphics_on || compute_length_squared(d) == 0) return;
  flush_quad_batch();
  Vec3 normal = unit(d);
  // At the first bead d points into the tube, so the normal is reversed, and the ring is walked
  // backwards below to match.
  if (end == 0) negate_vector_in_place(normal);
  const Vec3* ring = tube_ring_buffers[kSpareRingA].data();
  glBegin(GL_POLYGON);
  glNormal3dv(normal.data());
  for (int j = 0; j < n; ++j) glVertex3dv(ring[end == 1 ? j : n - 1 - j].data());
  glEnd();
}

// No valid setting is negative, so -1 makes the next validation refill the circle tables.
void invalidate_tube_resolution() { cached_nsegments = cached_ncurve = -1; }

// Writes the corrected values back to the parameters and caches those, so a value too large is
// reported once and not at every call. Any ncurve below 2 becomes 1, and nsegments is held between
// 2 and maxnseg. The tables are filled last because they must match the corrected values.
void validate_tube_resolution() {
  if (par::nsegments == cached_nsegments && par::ncurve == cached_ncurve) return;
  if (par::ncurve > maxncur) {
    const int requested = par::ncurve;
    complain(format_text("Absurdly large value (%d) of ncur found, setting ncur to %d.", requested, maxncur));
    print_message(format_text("use the command `3dop maxncur %d' to increase the maximum\n", requested));
  }
  par::ncurve = std::min(par::ncurve, maxncur);
  if (par::ncurve < 2) par::ncurve = 1;
  par::nsegments = std::max(std::min(par::nsegments, maxnseg), 2);
  cached_nsegments = par::nsegments;
  cached_ncurve = par::ncurve;
  fill_tube_circle_tables();
}

void reset_arrow_settings() {
  // The list name survives the reset; otherwise the existing GL list would be lost and a second
  // one made.
  const unsigned int list = arrow_settings.list_id;
  arrow_settings = ArrowSettings{};
  arrow_settings.list_id = list;
}

void build_arrow_list() {
  ViewContext in_view;
  if (!in_view.ready()) return;
  ArrowSettings& s = arrow_settings;
  // Cleared only once the view is ready, so a build attempted without a view is tried again later.
  s.list_stale = 0;
  if (s.list_id == 0) s.list_id = glGenLists(1);
  // Sizes have a fixed part and one that grows with sradius: b0 = 0.2, b1 = 1.5 and sradius = 0.4
  // give a base radius of 0.8. The result is frozen in the list, so a new sradius shows only after
  // list_stale is set.
  const double base = s.b0 + s.b1 * par::sradius;
  glNewList(s.list_id, GL_COMPILE);
  glPushMatrix();
  glTranslated(0, 0, s.o0 + s.o1 * par::sradius);
  draw_solid_cone(base, s.h0 + s.h1 * par::sradius, s.slices, s.stacks);
  if (s.cap) {
    glNormal3d(0, 0, -1);
    glBegin(GL_POLYGON);
    for (int i = 0; i < s.slices; ++i) {
      // The rim starts a quarter turn from the x axis: 4 slices give 90, 180, 270 and 360 degrees.
      double th = 1.5707963267948966 + i * 6.283185307179586 / s.slices;
      glVertex2d(base * std::cos(th), base * std::sin(th));
    }
    glEnd();
  }
  glPopMatrix();
  glEndList();
}

void draw_component_arrows(int c) {
  if (!graphics_on || c < 0 || c >= component_count) return;
  flush_quad_batch();
  if (arrow_settings.list_stale) build_arrow_list();
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  if (r.last < r.first) return;
  const int step = std::max(arrow_settings.every, 1);
  // Counts back from the last bead, which therefore has an arrow whatever the spacing: beads 0 to
  // 9 with a step of 4 give 9, 5 and 1.
  for (int b = r.last; b >= r.first; b -= step) {
    Vec3 dir;
    // An open chain has a neighbour on one side only at its ends, so the single edge there gives
    // the direction. Elsewhere the line between both neighbours does, which follows the curve more
    // smoothly.
    if (!r.closed && b == r.first)
      subtract_vector(dir, bead_positions[bead_next[b]], bead_positions[b]);
    else if (!r.closed && b == r.last)
      subtract_vector(dir, bead_positions[b], bead_positions[bead_prev[b]]);
    else
      subtract_vector(dir, bead_positions[bead_next[b]], bead_positions[bead_prev[b]]);
    dir = unit(dir);
    Vec3 u, v;
    make_frame_from_direction(u, v, dir);
    const Vec3& p = bead_positions[b];
    glPushMatrix();
    glTranslated(p.x, p.y, p.z);
    apply_frame_matrix(u, v, dir);
    glCallList(arrow_settings.list_id);
    glPopMatrix();
  }
}

// Without arguments it prints the settings and changes nothing. The spacing N is used while
// drawing and is not part of the list, so it needs no rebuild; the other options mark the list
// stale, to be compiled at the next draw.
void set_arrow_option(const std::string& word, int n, double x, double y, int argc) {
  ArrowSettings& s = arrow_settings;
  bool stale = true;
  if (argc < 1) {
    stale = false;
  } else if (match_option(word, "base")) {
    s.b0 = x, s.b1 = y;
  } else if (match_option(word, "height")) {
    s.h0 = x, s.h1 = y;
  } else if (match_option(word, "offset")) {
    s.o0 = x, s.o1 = y;
  } else if (match_option(word, "slices")) {
    s.slices = std::clamp(n, 2, 50);
  } else if (match_option(word, "stacks")) {
    s.stacks = std::min(n, 20);
  } else if (match_option(word, "N")) {
    s.every = std::max(n, 1);
    stale = false;
  } else if (match_option(word, "cap")) {
    s.cap = n;
  } else if (match_option(word, "reset") || match_option(word, "init")) {
    reset_arrow_settings();
  }
  // Set after the branches because a reset replaces the whole record, this flag included.
  if (stale) s.list_stale = 1;
  if (argc >= 1) {
    par::dirty = 1;
    return;
  }
  print_message(format_text("b0 = %f, b1 = %f, h0 = %f, h1 = %f, o0 = %f, o1 = %f\nslices = %d, stacks = %d, N = %d ",
                            s.b0, s.b1, s.h0, s.h1, s.o0, s.o1, s.slices, s.stacks, s.every));
  print_message(s.cap ? "cap = true\n" : "cap = false\n");
}

namespace {
constexpr const char* kArrowForms =
    "arrow [base B0 [B1] | height H0 [H1] | offset O0 [O1] | slices N | stacks N | N EVERY | cap on|off | reset]";

void arrow_command(CommandArgs& a) {
  if (a.argc >= 1) {
    int which = 0, whole = 0;
    if (!option_argument(a, 0, {"base", "height", "offset", "slices", "stacks", "N", "cap", "reset", "init"}, &which))
      return;
    double x = 0;
    bool on = false;
    // The numbers read here only check the words; the setter takes its values from a. For base,
    // height and offset the second number is optional, and the limits on the following line count
    // the option word too: 3 words, 2 for a single value, 1 for reset.
    const bool read = which <= 2   ? real_argument(a, 1, "a number", &x) &&
                                       (a.argc < 3 || real_argument(a, 2, "a number", &x)) &&
                                       no_more_arguments(a, 3, kArrowForms)
                      : which == 3 ? integer_argument(a, 1, INT_MIN, INT_MAX, "a number of slices", &whole)
                      : which == 4 ? integer_argument(a, 1, 1, INT_MAX, "a number of stacks", &whole)
                      : which == 5 ? integer_argument(a, 1, INT_MIN, INT_MAX, "a number of beads", &whole)
                      : which == 6 ? switch_argument(a, 1, "cap on|off", &on)
                                   : true;
    if (!read || !no_more_arguments(a, which <= 2 ? 3 : which <= 6 ? 2 : 1, kArrowForms)) return;
  }
  set_arrow_option(a.words[1], a.ints[1], a.doubles[1], a.doubles[2], a.argc);
}
}  // namespace

void register_arrow_commands() { register_command("arrow", arrow_command); }
