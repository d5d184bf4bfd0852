/*
 * Does the geometry under the mouse tools: flexing a bead, casting a view ray, and dragging a
 * grabbed bead or cylinder with its neighbours. A drag begins in edit_move_press, which records
 * the grab and its window depth. Each edit_move_motion then turns the pointer into a displacement
 * in object space and hands it to move_with_influence, which applies the constraint and shifts the
 * beads. The grab lives in file-local state between these calls, so motion without a successful
 * press does nothing.
 */
#include "construct/edit_services.h"

#include <cmath>
#include <vector>

#include "construct/cutting.h"
#include "construct/lines_circles_hopf.h"
#include "construct/select.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "physics/force_terms.h"

EditSettings edit_settings;
Vec3 edit_reference_point;
int edit_reference_on = 0;

namespace {
// What the mover grabbed: the beads it carries with their positions at the press, and the
// window point and depth of the reference.
struct MoverGrab {
  bool active = false;
  int bead = -1;  // the grabbed bead, or the first bead of the grabbed cylinder
  bool cylinder = false;
  int component = -1;
  Vec3 window_start;
  int x0 = 0, y0 = 0;
} grab;
}  // namespace

bool can_flex_bead(int n) {
  if (n < 0 || n >= bead_count) return false;
  const ComponentRecord& r = component_table[component_of_bead(n)];
  // With fewer than three beads, no bead has two distinct neighbours to flex between.
  if (r.last - r.first < 2) return false;
  return r.closed || (n != r.first && n != r.last);
}

bool flex_bead(int n) {
  if (n < 0 || n >= bead_count) {
    complain_with_int("!bad bead number %d", n);
    return false;
  }
  if (!can_flex_bead(n)) {
    complain_with_int("!bead %d cannot be flexed", n);
    return false;
  }
  const Vec3& p = bead_positions[bead_prev[n]];
  const Vec3& q = bead_positions[bead_next[n]];
  Vec3& b = bead_positions[n];
  // This reflects the bead through the midpoint of its neighbours, which swaps the lengths of its
  // two edges; a second flex puts it back. With neighbours (0,0,0) and (2,0,0), a bead at (1,1,0)
  // goes to (1,-1,0).
  b = Vec3{p.x + q.x - b.x, p.y + q.y - b.y, p.z + q.z - b.z};
  knot_changed();
  return true;
}

void cut_at_cylinder(int cylinder) { cut_component_at_bead(cylinder, 1); }

bool construct_unknot(int n, const Vec3& u, const Vec3& v, const Vec3& centre, double r) {
  // build_circle takes its choice between replacing and adding from this global, so it is cleared
  // for the call and restored whether or not the ring was built.
  const int saved = par::new_;
  par::new_ = 0;
  const bool ok = build_circle(n, u, v, centre, r);
  par::new_ = saved;
  return ok;
}

void unproject_mouse_ray(int x, int y, Vec3& point, Vec3& direction) {
  // Window y counts down from the top and object_point wants it counted up: in a window 600 high,
  // y = 10 becomes 590. Depths 0 and 1 then give the near and far ends of the ray.
  const double wy = pick_window_height() - y;
  point = object_point(Vec3{static_cast<double>(x), wy, 0.0});
  const Vec3 far = object_point(Vec3{static_cast<double>(x), wy, 1.0});
  subtract_vector(direction, far, point);
  if (compute_length(direction) > 0) normalize_vector(direction, direction);
}

int pick_bead_nearest_ray(const Vec3& point, const Vec3& direction) {
  int best = 0;
  // Scores are absolute cosines from 0 to 1, so starting at -1 lets the first bead win even with
  // 0, and the strict comparison below keeps the lower index on a tie.
  double best_score = -1.0;
  for (int i = 0; i < bead_count; ++i) {
    Vec3 u;
    subtract_vector(u, bead_positions[i], point);
    if (compute_length(u) > 0) normalize_vector(u, u);
    const double score = std::fabs(compute_dot_product(u, direction));
    if (par::Debug) print_message(format_text("%d:  %f\n", i, score));
    if (score > best_score) {
      best_score = score;
      best = i;
    }
  }
  return best;
}

void set_pull_from_mouse(int x, int y) {
  Vec3 point, direction;
  unproject_mouse_ray(x, y, point, direction);
  if (!(par::pupmode == 1 && pulled_bead >= 0)) pulled_bead = pick_bead_nearest_ray(point, direction);
  mult_vector(pull_vector, direction, bead_pull_state == 1 ? par::pmag : -par::pmag);
}

void edit_move_press(int state, int kind, int index, int x, int y) {
  if (state != 0) {
    grab.active = false;
    edit_reference_on = 0;
    return;
  }
  // Starting from an empty grab means that a press on nothing, or on an index out of range, leaves
  // the mover inactive.
  grab = MoverGrab{};
  if (index < 0 || index >= bead_count || (kind != kHoverBead && kind != kHoverCylinder)) return;
  grab.bead = index;
  grab.cylinder = kind == kHoverCylinder;
  grab.component = component_of_bead(index);
  Vec3 ref = bead_positions[index];
  if (grab.cylinder) average_vectors(ref, bead_positions[index], bead_positions[bead_next[index]]);
  edit_reference_point = ref;
  edit_reference_on = 1;
  grab.window_start = window_point(ref);
  grab.x0 = x;
  grab.y0 = y;
  grab.active = true;
}

void constrain_displacement(Vec3& d, int constraint) {
  if (constraint == kConstraintNone) return;
  if (constraint & 0xA2) d.x = 0;
  if (constraint & 0x64) d.y = 0;
  if (constraint & 0xC8) d.z = 0;
}

void move_with_influence(int bead, bool cylinder, Vec3 d) {
  if (bead < 0 || bead >= bead_count) return;
  const int c = component_of_bead(bead);
  const ComponentRecord& r = component_table[c];
  const int n = r.last - r.first + 1;
  const bool whole = edit_settings.move_mode == 1;
  // Ring 0 is the grabbed element itself, hence the + 1. With roisize 2 and roidecay 0.5, the
  // beads one and two steps away move by 0.5 d and 0.25 d, and those further off stay.
  const int rings = whole ? n + 1 : par::roisize + 1;
  const double f = whole ? 1.0 : par::roidecay;
  const int constraint = edit_settings.movement_constraint;
  constrain_displacement(d, constraint);
  int back = bead, forth = cylinder ? bead_next[bead] : bead;
  // The budget counts single shifts, so that the two walkers do not move a bead twice where they
  // meet on a closed component. A grabbed bead takes two of them: with 5 beads and bead 0 grabbed,
  // the 6 shifts go to 0, 0, 4, 1, 3, 2. A cylinder starts the walkers on its two different ends
  // and needs only n.
  int budget = cylinder ? n : n + 1;
  // Taken before any shift, because the radius constraint scales the bead back to this distance at
  // the end.
  const double r0 = compute_length(bead_positions[bead]);
  // The grabbed bead is met by both walkers at the first ring: take one share off first.
  if (!cylinder) subtract_vector(bead_positions[bead], bead_positions[bead], d);
  bool back_on = true, forth_on = true, done = false;
  for (int k = 0; k < rings && !done; ++k) {
    if (back_on) {
      add_vector(bead_positions[back], bead_positions[back], d);
      if (!r.closed && back == r.first) back_on = false;
      else back = bead_prev[back];
      if (budget < 2) done = true;
      else --budget;
    }
    if (forth_on && !done) {
      add_vector(bead_positions[forth], bead_positions[forth], d);
      if (!r.closed && forth == r.last) forth_on = false;
      else forth = bead_next[forth];
      if (budget < 2) done = true;
      else --budget;
    }
    mult_vector(d, d, f);
  }
  // Only the grabbed bead is held on its sphere about the origin.
  if (!cylinder && (constraint & kConstraintRadius) && constraint != kConstraintNone) {
    Vec3& p = bead_positions[bead];
    const double l = compute_length(p);
    if (l > 0) mult_vector(p, p, r0 / l);
  }
  par::locdirty = 1;
  par::dirty = 1;
}

void edit_move_motion(int x, int y) {
  // Beads may have been removed since the press, so the stored index is checked again at each
  // event.
  if (!grab.active || grab.bead >= bead_count) return;
  // The reference keeps its depth: it moves in the plane of the screen through it, to where
  // the pointer now is, so each event moves it by what is left against the present positions.
  const Vec3 w{grab.window_start.x + (x - grab.x0), grab.window_start.y - (y - grab.y0), grab.window_start.z};
  const Vec3 to = object_point(w);
  Vec3 now = bead_positions[grab.bead];
  if (grab.cylinder) average_vectors(now, bead_positions[grab.bead], bead_positions[bead_next[grab.bead]]);
  Vec3 d;
  subtract_vector(d, to, now);
  move_with_influence(grab.bead, grab.cylinder, d);
  request_view_redisplay();
}

void reset_edit_settings() {
  edit_settings = EditSettings{};
  edit_reference_on = 0;
  grab = MoverGrab{};
}
