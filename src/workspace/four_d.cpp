/*
 * Builds surfaces in 4-space from a knot, by spinning its arc about a plane or by suspending it
 * between two poles, and keeps their projections for drawing. Command words become three angles,
 * make_rotation_4d combines them into one matrix, and a build then fills and projects the
 * segments. Spun segments keep their 4-D corners, so new angles need only a reprojection; a
 * changed plane, twist, style, bead count or step count makes build_spun_surface sweep the arc
 * again. Suspension segments hold only projected points and are refilled at each change. The
 * rotation must be current before anything is projected.
 */
#include "workspace/four_d.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"
#include "render/colour_modes.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/redraw_check.h"
#include "workspace/four_d_panel.h"
#include "workspace/four_d_projection.h"
#include "workspace/spin_plane.h"
#include "workspace/spun_movie.h"
#include "workspace/spun_slicing.h"
#include "workspace/spun_surface_exports.h"
#include "workspace/spun_surface_files.h"
#include "workspace/twist_spin.h"

// Each axis is stored as a bit: 8, 4, 2 and 1 stand for axes 0, 1, 2 and 3. The first pair, {8,
// 1}, is therefore the plane of axes 0 and 3.
int rotation_planes[3][2] = {{8, 1}, {4, 2}, {2, 1}};
// Radians; the array below holds the same angles in degrees, and the two must be brought into step
// whenever either is written.
double rotation_theta[3] = {0, 0, 0};
double rotation_theta_degrees[3] = {0, 0, 0};
// Stored by columns: the entry at a given row and column is at 4 * column + row.
double rotation_4d[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

OwnedArray<SpinSegment4d> spin_segments;
// Records in use, filled from the front; the capacity below is what was allocated, and the sweep
// stops when the two meet.
int spin_segment_count = 0;
int spin_segment_capacity = 0;
OwnedArray<Segment4d> suspension_segments;
int suspension_bead_count = 0;

int shown_object_4d = 0;
int suspension_shown = 0;
int surface_shown = 0;
// A loaded surface does not come from the current knot, so the checks on components, plane and
// steps are waived for it.
int surface_loaded_from_file = 0;
// Forces a full sweep at the next build even if the memo matches; cleared once the sweep is done.
int respin_needed = 0;
// Added to the hue after each arc edge in styles 1 to 3; at 0 the surface has a single colour.
double spin_hue_step = 0.0;
int draw_style_4d = 1;
Vec3 axis_tips_4d[4];
Vec3 poles_4d[2];
int spin_on = 0;
double spin_increments_4d[3] = {0, 0, 0};
int spin_movie_on = 0;
double spin_time_factor = 1.0;

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// What the last full spin was made from; a build with the same inputs only reprojects.
struct SpinMemo {
  bool set = false;
  int bead_count = -1;
  int steps = -1;
  Vec3 origin, normal;
  int twist = 0, twist_a = 0, twist_b = 0;
  int style = -1;
};
SpinMemo memo;
bool storage_made = false;  // the memo's bead count and step count describe spin_segments

PackedColour current_segment_colour = 0;
double current_hue = 0.0;
// Clock reading at the last tincr step; the next one turns the angles by the time passed since.
double previous_timed_step = -102.2;

// Forms a times b for matrices stored by columns. The result is gathered in r first, so out may be
// the same array as a or b.
void matrix_product(double* out, const double* a, const double* b) {
  double r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * k + row] * b[4 * c + k];
      r[4 * c + row] = s;
    }
  for (int i = 0; i < 16; ++i) out[i] = r[i];
}

// The factor 1.1 puts the tips a little beyond the suspension's poles, which lie at p4dw.
void project_axis_tips() {
  const double t = 1.1 * par::p4dw;
  project_4d_point(axis_tips_4d[0], t, 0, 0, 0);
  project_4d_point(axis_tips_4d[1], 0, t, 0, 0);
  project_4d_point(axis_tips_4d[2], 0, 0, t, 0);
  project_4d_point(axis_tips_4d[3], 0, 0, 0, t);
}

// normalise((A' - B) x (A - B')) on the projected corners; a zero vector stays zero.
void segment_normal(SpinSegment4d& s) {
  Vec3 a, b, n;
  subtract_vector(a, s.projected[3], s.projected[1]);
  subtract_vector(b, s.projected[0], s.projected[2]);
  compute_cross_product(n, a, b);
  normalize_vector_at_line(n, n, __LINE__, __FILE__);
  s.normal = n;
  negate_vector(s.back_normal, n);
}

PackedColour opaque_colour(double hue, double saturation, double value) {
  double r, g, b;
  return colour_function(hue, saturation, value, &r, &g, &b) | 0xFF000000u;
}

// The third coordinate is the signed height above the spin plane. It is the only one the sweep
// turns into the fourth dimension, so a point in the plane stays put in an untwisted spin.
Vec3 spin_coordinates(const Vec3& p) {
  Vec3 d;
  subtract_vector(d, p, spin_origin);
  return Vec3{compute_dot_product(d, spin_e1), compute_dot_product(d, spin_e2), compute_dot_product(d, spin_normal)};
}

bool same_vector(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Room for steps x beads records, zero-filled; false after the memory complaint.
bool make_spin_storage(int beads, int steps) {
  // The old block is released before the new one is requested, so the two are not held together.
  // storage_made stays false until the request succeeds, and a failed one is therefore tried again
  // at the next build.
  spin_segments.reset();
  spin_segment_count = 0;
  spin_segment_capacity = 0;
  storage_made = false;
  memo.bead_count = beads;
  memo.steps = steps;
  // New storage is all zeros, so reprojecting it would show nothing; a sweep has to fill it.
  respin_needed = 1;
  if (par::Debug) print_message("Getting memory for SpinSegment4ds.\n");
  // Widened before multiplying, as steps times beads can exceed an int.
  const long long want = static_cast<long long>(steps) * beads;
  // A request over the limit is not attempted and leaves the array empty, which leads to the same
  // complaint as a failed allocation. For a record of 512 bytes the limit would be 4194304 * 64 =
  // 268435456 records.
  if (want > 0 && want <= (1LL << 31) / static_cast<long long>(sizeof(SpinSegment4d)) * 64)
    spin_segments = OwnedArray<SpinSegment4d>::zeroed(static_cast<std::size_t>(want));
  // A request for zero records is no failure: the capacity is then 0 and the function returns
  // true.
  if (want > 0 && spin_segments.empty()) {
    complain("!Can't get memory for SpinSegment4ds.");
    surface_shown = 0;
    return false;
  }
  spin_segment_capacity = static_cast<int>(want);
  storage_made = true;
  if (par::Debug)
    print_message(format_text("Got %d segments (%d bytes).\n", spin_segment_capacity,
                              static_cast<int>(want * static_cast<long long>(sizeof(SpinSegment4d)))));
  return true;
}

void apply_requested_projection() {
  if (requested_projection_4d != projection_4d) set_4d_projection(requested_projection_4d, "", 1);
}

// The walk along the arc from its start bead to its end bead; it never leaves the ring and
// never takes more edges than the ring has, whatever the stored bead numbers are.
void spin_arc() {
  // Without beads the remainders below would divide by zero.
  if (bead_count <= 0) return;
  int b = spin_arc_start, end = spin_arc_end;
  // The second remainder handles negative numbers: with 10 beads, -1 becomes 9 and 23 becomes 3.
  if (b < 0 || b >= bead_count) b = ((b % bead_count) + bead_count) % bead_count;
  if (end < 0 || end >= bead_count) end = ((end % bead_count) + bead_count) % bead_count;
  // The first edge is taken before any comparison with the end bead, so equal start and end beads
  // mean a walk round the whole ring.
  int c = bead_next[b];
  for (int edges = 0; edges < bead_count; ++edges) {
    const Vec3 p = spin_coordinates(bead_positions[b]);
    const Vec3 q = spin_coordinates(bead_positions[c]);
    // Other styles keep the colour 0 set by build_spun_surface; from style 10 up the reprojection
    // supplies the colours.
    if (draw_style_4d >= 1 && draw_style_4d <= 3) {
      current_segment_colour = opaque_colour(current_hue, 1.0, 1.0);
      current_hue += spin_hue_step;
    }
    // An edge with either end inside the ball is turned as a whole, so it stays straight.
    if (bead_inside_twist(b) || bead_inside_twist(c))
      spin_edge_twisted(p, q);
    else
      spin_edge(p, q);
    // Tested after the sweep, so the edge that arrives at the end bead is included.
    if (c == end) break;
    b = c;
    c = bead_next[c];
  }
}
}  // namespace

// Halves the mask until it reaches 1, counting down from axis 3: mask 8 takes three halvings and
// gives 0. A mask of 0 gives 3 and anything above 8 stops at 0.
int axis_of_mask(int mask) {
  int axis = 3;
  while (mask > 1 && axis > 0) {
    mask >>= 1;
    --axis;
  }
  return axis;
}

// Starts from the identity, whose diagonal entries are the multiples of 5, and overwrites the four
// entries of the chosen plane. With axes i and j the new i coordinate is c * xi + s * xj and the
// new j coordinate c * xj - s * xi.
void make_plane_rotation(double* m, int mask_a, int mask_b, double angle) {
  for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0 : 0.0;
  const int i = axis_of_mask(mask_a), j = axis_of_mask(mask_b);
  const double c = std::cos(angle), s = std::sin(angle);
  m[4 * j + j] = c;
  m[4 * i + i] = c;
  m[4 * j + i] = s;
  m[4 * i + j] = -s;
}

// Formed by direct multiplication with or without graphics: the same product the GL matrix
// stack would give, without a round trip through the driver.
void make_rotation_4d() {
  double r[3][16];
  for (int k = 0; k < 3; ++k) make_plane_rotation(r[k], rotation_planes[k][0], rotation_planes[k][1], rotation_theta[k]);
  double t[16];
  // The product is r[2] * r[1] * r[0], so the rotation in plane 0 acts on a point first. Rotations
  // in different planes do not commute in general, and another order would give another picture.
  matrix_product(t, r[2], r[1]);
  matrix_product(rotation_4d, t, r[0]);
}

// With p4dscm at 1 the last digit of p4dsm is moved into the depth-coloured range, so 3 becomes
// 13; at 2 it is used as it stands. Other values leave the style unchanged.
void update_draw_style_4d() {
  if (par::p4dscm == 1)
    draw_style_4d = (par::p4dsm % 10) + 10;
  else if (par::p4dscm == 2)
    draw_style_4d = par::p4dsm;
}

namespace {
// One edge swept around the spin, twisted by twist_point or not: the rings follow each other
// and every segment starts where the one before it ended.
void sweep_edge(const Vec3& p, const Vec3& q, bool twisted) {
  const int n = par::p4dss;
  if (n <= 0) return;
  const double dt = kTwoPi / n;
  // The sweep starts from the untwisted edge at angle 0 with w = 0; each later segment takes over
  // the far edge of the one before.
  Vec4 a{p.x, p.y, p.z, 0}, b{q.x, q.y, q.z, 0};
  for (int k = 1; k <= n; ++k) {
    // Writing stops at the end of the storage, even if that leaves a ring unfinished.
    if (spin_segment_count >= spin_segment_capacity) return;
    const double t = k * dt, c = std::cos(t), s = std::sin(t);
    Vec3 pt = p, qt = q;
    // The twist is applied to the original points at the full angle t, not added to the previous
    // step, so rounding does not build up round the ring.
    if (twisted) {
      twist_point(pt, p, t);
      twist_point(qt, q, t);
    }
    // Height z becomes (z cos t, z sin t) while x and y stay. With 4 steps, the first is a quarter
    // turn and a point at height 2 goes to third coordinate 0 and fourth coordinate 2.
    const Vec4 a2{pt.x, pt.y, pt.z * c, pt.z * s}, b2{qt.x, qt.y, qt.z * c, qt.z * s};
    SpinSegment4d& g = spin_segments[spin_segment_count++];
    // The corners go round the quadrilateral as A, B, B', A'. segment_normal relies on this order
    // and needs all four projections done first.
    g.corners[0] = a;
    g.corners[1] = b;
    g.corners[2] = b2;
    g.corners[3] = a2;
    for (int m = 0; m < 4; ++m)
      project_4d_point(g.projected[m], g.corners[m].x, g.corners[m].y, g.corners[m].z, g.corners[m].w);
    segment_normal(g);
    g.colour = current_segment_colour;
    g.active = 1;
    a = a2;
    b = b2;
  }
}
}  // namespace

void spin_edge(const Vec3& p, const Vec3& q) { sweep_edge(p, q, false); }
void spin_edge_twisted(const Vec3& p, const Vec3& q) { sweep_edge(p, q, true); }

// For a spun surface only the bead and step counts are compared, so moving beads without changing
// their number does not make it out of date here.
bool spun_surface_current() {
  if (shown_object_4d != 2 || !surface_shown) return false;
  return surface_loaded_from_file || (memo.set && memo.bead_count == bead_count && memo.steps == par::p4dss);
}

// For a surface that was not loaded from a file, the next build then takes new storage and sweeps
// the arc again.
void forget_spun_surface_inputs() {
  memo.set = false;
  storage_made = false;
}

// Works from the stored 4-D corners, so it costs no sweep and also serves a surface loaded from a
// file. Normals are made anew because they belong to the projected corners.
void reproject_spun_surface() {
  for (int i = 0; i < spin_segment_count; ++i) {
    SpinSegment4d& g = spin_segments[i];
    double d[4];
    for (int m = 0; m < 4; ++m)
      project_4d_point_depth(g.projected[m], d[m], g.corners[m].x, g.corners[m].y, g.corners[m].z, g.corners[m].w);
    segment_normal(g);
    // Below style 10 the colours given during the sweep do not depend on depth and are kept.
    if (draw_style_4d < 10) continue;
    if (!curve_hue_map_on) {
      // The fade comes from the first corner's depth alone, the hue from the sum of all four. A
      // segment faded below 0.1 is marked inactive.
      const double v = depth_fade_value(d[0]);
      g.colour = opaque_colour(par::p4dhue + par::p4dhmult * (d[0] + d[1] + d[2] + d[3]), par::p4dsat, v);
      g.active = v >= 0.1 ? 1 : 0;
    } else {
      g.colour = opaque_colour(curve_hue_of_depth(d[0]), par::p4dsat, 1.0);
    }
  }
}

// Returns 1 with a surface ready to draw, or 0 after a complaint about the knot, the step count or
// memory.
int build_spun_surface() {
  if (component_count != 1 && !surface_loaded_from_file) {
    complain("!Spinning only implemented for proper knots.");
    return 0;
  }
  // This one only warns; the build goes on with whatever plane is set.
  if (!spin_plane_positioned && !surface_loaded_from_file)
    complain("!Spin plane not positioned! \n         Results are unpredictable.");
  // A spin needs at least one step per turn; anything less would size the storage negative.
  if (par::p4dss < 1 && !surface_loaded_from_file) {
    complain("!4dss must be at least 1.");
    return 0;
  }
  shown_object_4d = 2;
  make_rotation_4d();
  update_draw_style_4d();
  apply_requested_projection();
  // One record for each step of each bead's edge: 40 steps and 30 beads need 1200.
  const int want = par::p4dss * bead_count;
  if (!surface_loaded_from_file &&
      (!storage_made || memo.bead_count != bead_count || memo.steps != par::p4dss || spin_segment_capacity < want)) {
    if (!make_spin_storage(bead_count, par::p4dss)) return 0;
  }
  project_axis_tips();
  current_segment_colour = 0;
  // The style is compared as well because styles 1 to 3 get their colours during the sweep, and a
  // reprojection could not supply them.
  const bool unchanged = memo.set && same_vector(spin_origin, memo.origin) && same_vector(spin_normal, memo.normal) &&
                         par::tsn == memo.twist && par::tsba == memo.twist_a && par::tsbb == memo.twist_b &&
                         draw_style_4d == memo.style;
  bool respin = true;
  // With equal inputs, or with a loaded surface, a sweep happens only if respin_needed asks for
  // it, as after new storage was made. Any changed input sets the flag itself.
  if (unchanged || surface_loaded_from_file) {
    respin = respin_needed != 0;
  } else {
    respin_needed = 1;
  }
  if (respin && surface_loaded_from_file && spin_segment_capacity < want) {
    // A loaded surface too small for a respin of the current knot is replaced first.
    if (!make_spin_storage(bead_count, par::p4dss)) return 0;
  }
  if (respin) {
    // The sweep appends, so the count must go back to 0 or the new surface would follow the old
    // one.
    spin_segment_count = 0;
    memo.set = true;
    memo.origin = spin_origin;
    memo.normal = spin_normal;
    memo.style = draw_style_4d;
    memo.twist = par::tsn;
    memo.twist_a = par::tsba;
    memo.twist_b = par::tsbb;
    // Cleared even when tsn is 0, so that a plain spin does not inherit an earlier twist.
    twist_state.active = false;
    if (par::tsn != 0 && component_count == 1) prepare_twist_spinning();
    if (par::Debug) print_message("\nRespinning ... ");
    current_hue = 0.0;
    if (component_count == 1) spin_arc();
    respin_needed = 0;
    if (par::Debug) print_message("Done.\n\n");
    // Depth colours are made by the reprojection; without it the first picture of a
    // depth-coloured surface would be black.
    if (draw_style_4d >= 10) reproject_spun_surface();
  } else {
    reproject_spun_surface();
  }
  knot_drawing_mode = drawing_bits::kFourD;
  suspension_shown = 0;
  surface_shown = 1;
  par::dirty = 1;
  special_mode &= ~kSpecialLabels;
  if (graphics_on && draw_style_4d == 0) set_backface_culling(1);
  return 1;
}

// One segment for each bead, each carrying an upper and a lower triangle. Storage is kept while
// the bead count stays the same; the contents are written afresh on each call.
void fill_suspension_4d() {
  if (!suspension_segments.data() || suspension_bead_count != bead_count) {
    suspension_segments.reset();
    suspension_bead_count = 0;
    if (bead_count > 0) {
      suspension_segments = OwnedArray<Segment4d>::zeroed(static_cast<std::size_t>(bead_count));
      if (suspension_segments.empty()) {
        complain("Can't get memory for Segment4ds.");
        suspension_shown = 0;
        return;
      }
    }
    suspension_bead_count = bead_count;
  }
  // The knot lies at fourth coordinate 0 and the poles at plus and minus p4dw, so the two cones
  // meet along the knot.
  project_4d_point(poles_4d[0], 0, 0, 0, par::p4dw);
  project_4d_point(poles_4d[1], 0, 0, 0, -par::p4dw);
  project_axis_tips();
  // Bead numbers, not ring links: consecutive components are joined end to start.
  for (int i = 0; i < bead_count; ++i) {
    const Vec3& p = bead_positions[i];
    const Vec3& q = bead_positions[(i + 1) % bead_count];
    Segment4d& s = suspension_segments[i];
    project_4d_point(s.start, p.x, p.y, p.z, 0);
    project_4d_point(s.end, q.x, q.y, q.z, 0);
    compute_triangle_normal(s.upper_normal, s.start, s.end, poles_4d[0]);
    // Start and end are exchanged against the line above because the other pole lies on the
    // opposite side of the knot.
    compute_triangle_normal(s.lower_normal, s.end, s.start, poles_4d[1]);
    negate_vector(s.upper_back, s.upper_normal);
    negate_vector(s.lower_back, s.lower_normal);
  }
  knot_drawing_mode = drawing_bits::kFourD;
  suspension_shown = 1;
  surface_shown = 0;
  par::dirty = 1;
  if (graphics_on && draw_style_4d == 0) set_backface_culling(1);
}

// Without graphics the object and its rotation are still recorded, but no segments are made.
void build_suspension_4d() {
  shown_object_4d = 1;
  make_rotation_4d();
  if (!graphics_on) return;
  apply_requested_projection();
  fill_suspension_4d();
}

// Turns one command into angles and a rebuild. After an option word the angle values begin at
// value[1], because value[0] belongs to the word itself; without one they begin at value[0].
void spin_knot_4d(const std::string& which, const std::string& option_word, char c1, char c2, char c3, int argc,
                  double value1, double value2, double value3, double value4) {
  if (component_count == 0 && !surface_loaded_from_file) return;
  const bool suspending = which == "suspend";
  if (suspending && component_count > 1 && !surface_loaded_from_file)
    complain("A suspended link may self intersect in 4d,\n       but proceeding anyway.");
  const char ck[3] = {c1, c2, c3};
  const double value[4] = {value1, value2, value3, value4};
  bool any_random = false;
  const bool timed_step = !option_word.empty() && match_option(option_word, "tincr");
  if (timed_step) {
    // With a single number, tincr only sets the speed factor; no angle changes and nothing is
    // rebuilt.
    if (argc == 2) {
      spin_time_factor = value2;
      return;
    }
    const double t = seconds_since_start();
    const double dt = t - previous_timed_step;
    // The steps are degrees per second: a step of 30 with factor 1 and 0.5 seconds since the last
    // call turns by 15 degrees.
    for (int k = 0; k < 3; ++k) rotation_theta[k] += spin_time_factor * value[k + 1] * kDegree * dt;
    previous_timed_step = t;
  } else if (!option_word.empty() && match_option(option_word, "incr")) {
    for (int k = 0; k < 3; ++k) rotation_theta[k] += value[k + 1] * kDegree;
  } else {
    // An angle not given keeps its value, as does one given as a backquote. A word starting with r
    // is overwritten by the loop below, so that loop has to come second.
    for (int k = 0; k < 3; ++k)
      if (ck[k] != '`' && argc >= k + 1) rotation_theta[k] = value[k] * kDegree;
    for (int k = 0; k < 3; ++k)
      if (ck[k] == 'r') {
        rotation_theta[k] = rand_real(0.0, kTwoPi);
        any_random = true;
      }
  }
  for (int k = 0; k < 3; ++k) {
    // Keeps each angle within one turn, so long runs of increments do not grow without bound: 370
    // degrees becomes 10 and -30 becomes 330.
    rotation_theta[k] = compute_floor_mod(rotation_theta[k], kTwoPi);
    rotation_theta_degrees[k] = rotation_theta[k] / kDegree;
  }
  if (any_random)
    print_message(format_text("4d rotation angles: theta0 = %.1f, theta1 = %.1f, theta2 = %.1f\n",
                              rotation_theta_degrees[0], rotation_theta_degrees[1], rotation_theta_degrees[2]));
  // Read before the build, so that a higher count afterwards shows that the build complained.
  const long long complaints_before = complaint_count;
  if (suspending)
    build_suspension_4d();
  else
    build_spun_surface();
  // A movie step that complains would complain at every idle call: it ends the movie.
  if (timed_step && complaint_count != complaints_before) end_4d_movie_after_failure();
  // The control panel's 4-D page is refreshed here once it exists.
}

// Changes a plane only when given exactly three values; otherwise it just reports. Axes 0 and 3
// are stored as masks 8 and 1. Refused values leave the planes as they were, and the report
// follows anyway.
void set_4d_rotation_planes(int plane, int a, int b, int argc) {
  if (argc == 3) {
    if (plane < 0 || plane > 2 || a < 0 || a > 3 || b < 0 || b > 3) {
      complain("Improper values.");
    } else {
      rotation_planes[plane][0] = 1 << (3 - a);
      rotation_planes[plane][1] = 1 << (3 - b);
    }
  }
  print_message(format_text("4d rotation planes set to (%d, %d), (%d, %d), (%d, %d).\n",
                            axis_of_mask(rotation_planes[0][0]), axis_of_mask(rotation_planes[0][1]),
                            axis_of_mask(rotation_planes[1][0]), axis_of_mask(rotation_planes[1][1]),
                            axis_of_mask(rotation_planes[2][0]), axis_of_mask(rotation_planes[2][1])));
}

// Shows new angles or colours without sweeping again. The suspension has no stored 4-D points, so
// it is refilled from the beads instead.
void refresh_4d_view() {
  update_draw_style_4d();
  make_rotation_4d();
  if (shown_object_4d == 2) reproject_spun_surface();
  if (shown_object_4d == 1 && graphics_on) fill_suspension_4d();
  par::dirty = 1;
}

void apply_4d_angles() {
  for (int k = 0; k < 3; ++k) rotation_theta_degrees[k] = rotation_theta[k] / kDegree;
  refresh_4d_view();
}

// The wrapped radians are written back as degrees by apply_4d_angles, so a slider value of 370
// comes back as 10.
void apply_4d_angle_sliders() {
  for (int k = 0; k < 3; ++k) rotation_theta[k] = compute_floor_mod(rotation_theta_degrees[k] * kDegree, kTwoPi);
  apply_4d_angles();
}

namespace {
// The blank for a missing word is neither r nor a backquote, so spin_knot_4d does not treat it as
// a request.
char first_char(const std::string& w) { return w.empty() ? ' ' : w[0]; }

// The angles are numbers, "r" (a random angle) or "`" (the angle kept); incr and tincr take
// numbers only. Everything is read before the angles change.
bool spin_words_read(const CommandArgs& a, const char* which) {
  const std::string& w = a.words[1];
  // The option word counts as an argument itself, which is why four are allowed with it and three
  // without.
  const bool incr = a.argc >= 1 && (match_option(w, "tincr") || match_option(w, "incr"));
  const std::string usage = std::string(which) + " [A0 [A1 [A2]]], " + which + " incr D0 D1 D2 or " + which +
                            " tincr [SCALE | D0 D1 D2]";
  if (!no_more_arguments(a, incr ? 4 : 3, usage.c_str())) return false;
  double v = 0;
  for (int k = incr ? 1 : 0; k < a.argc; ++k) {
    // words[0] is the command, so argument k is words[k + 1] but kinds[k].
    const char c = a.words[static_cast<std::size_t>(k) + 1][0];
    if (!incr && !is_number_kind(a.kinds[static_cast<std::size_t>(k)]) && (c == 'r' || c == '`')) continue;
    if (!real_argument(a, k, incr ? "an angle step in degrees" : "an angle in degrees (or r, or ` to keep it)", &v))
      return false;
  }
  return true;
}

void run_spin_command(CommandArgs& a, const char* which) {
  if (!spin_words_read(a, which)) return;
  spin_knot_4d(which, a.words[1], first_char(a.words[1]), first_char(a.words[2]), first_char(a.words[3]), a.argc,
               a.doubles[0], a.doubles[1], a.doubles[2], a.doubles[3]);
}
void spin_command(CommandArgs& a) { run_spin_command(a, "spin"); }
void suspend_command(CommandArgs& a) { run_spin_command(a, "suspend"); }
// PLANE AXIS AXIS, or nothing to be told the planes; a number out of range is the setter's to refuse.
void saxes_command(CommandArgs& a) {
  // The zeros are only placeholders: with no arguments the setter ignores them and reports the
  // planes.
  int v[3] = {0, 0, 0};
  const char* what[3] = {"a rotation plane (0 to 2)", "an axis (0 to 3)", "an axis (0 to 3)"};
  if (a.argc >= 1) {
    if (!no_more_arguments(a, 3, "saxes PLANE AXIS AXIS")) return;
    for (int k = 0; k < 3; ++k)
      if (!integer_argument(a, k, INT_MIN, INT_MAX, what[k], &v[k])) return;
  }
  set_4d_rotation_planes(v[0], v[1], v[2], a.argc);
}
}  // namespace

void register_4d_commands() {
  scene_hooks.draw_4d_scene = display_4d_scene;
  scene_hooks.draw_spin_plane = draw_spin_plane;
  // Puts back the planes the file starts with: axes (0, 3), (1, 2) and (2, 3), which become masks
  // {8, 1}, {4, 2} and {2, 1}.
  add_reset_step(ResetPlace::kFourD, [] {
    set_4d_drawing_mode("s", "", 1);
    set_4d_rotation_planes(0, 0, 3, 3);
    set_4d_rotation_planes(1, 1, 2, 3);
    set_4d_rotation_planes(2, 2, 3, 3);
    set_4d_projection(0, "persp", 1);
    set_4d_options("axes", "x", "y", "z", "w", 5);
    spin_on = 0;
    spin_movie_on = 0;
    spin_time_factor = 1.0;
  });
  register_spun_movie_commands();
  register_spun_slicing_commands();
  register_command("smovie", [](CommandArgs& a) { no_more_arguments(a, 0, "smovie"); });
  register_spun_surface_file_commands();
  register_command("suspend", suspend_command);
  register_command("spin", spin_command);
  register_spin_plane_commands();
  register_spun_surface_export_commands();
  register_command("saxes,4dplane", saxes_command);
  register_twist_spin_commands();
  register_4d_projection_commands();
}
