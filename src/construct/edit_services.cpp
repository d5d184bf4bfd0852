#include "construct/edit_services.h"

#include <cmath>
#include <vector>

#include "construct/cutting.h"
#include "construct/lines_circles_hopf.h"
#include "construct/select.h"
#include "core/complain.h"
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
  std::vector<int> beads;
  std::vector<Vec3> start;
  Vec3 window_start;
  int x0 = 0, y0 = 0;
} grab;
}  // namespace

bool can_flex_bead(int n) {
  if (n < 0 || n >= bead_count) return false;
  const ComponentRecord& r = component_table[component_of_bead(n)];
  if (r.last - r.first < 2) return false;
  return r.closed || (n != r.first && n != r.last);
}

bool flex_bead(int n) {
  if (!can_flex_bead(n)) {
    complain_with_int("!bead %d cannot be flexed", n);
    return false;
  }
  const Vec3& p = bead_positions[bead_prev[n]];
  const Vec3& q = bead_positions[bead_next[n]];
  Vec3& b = bead_positions[n];
  b = Vec3{p.x + q.x - b.x, p.y + q.y - b.y, p.z + q.z - b.z};
  knot_changed();
  return true;
}

void cut_at_cylinder(int cylinder) { cut_component_at_bead(cylinder, 1); }

bool construct_unknot(int n, const Vec3& u, const Vec3& v, const Vec3& centre, double r) {
  const int saved = par::new_;
  par::new_ = 0;
  const bool ok = build_circle(n, u, v, centre, r);
  par::new_ = saved;
  return ok;
}

void unproject_mouse_ray(int x, int y, Vec3& point, Vec3& direction) {
  const double wy = pick_window_height() - y;
  point = object_point(Vec3{static_cast<double>(x), wy, 0.0});
  const Vec3 far = object_point(Vec3{static_cast<double>(x), wy, 1.0});
  subtract_vector(direction, far, point);
  if (compute_length(direction) > 0) normalize_vector(direction, direction);
}

int pick_bead_nearest_ray(const Vec3& point, const Vec3& direction) {
  int best = 0;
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
  grab = MoverGrab{};
  if (index < 0 || index >= bead_count || (kind != kHoverBead && kind != kHoverCylinder)) return;
  grab.beads.push_back(index);
  if (kind == kHoverCylinder) grab.beads.push_back(bead_next[index]);
  for (int b : grab.beads) grab.start.push_back(bead_positions[b]);
  Vec3 ref = bead_positions[index];
  if (kind == kHoverCylinder) average_vectors(ref, bead_positions[index], bead_positions[bead_next[index]]);
  edit_reference_point = ref;
  edit_reference_on = 1;
  grab.window_start = window_point(ref);
  grab.x0 = x;
  grab.y0 = y;
  grab.active = true;
}

void edit_move_motion(int x, int y) {
  if (!grab.active) return;
  // The reference keeps its depth: it moves in the plane of the screen through it.
  const Vec3 w{grab.window_start.x + (x - grab.x0), grab.window_start.y - (y - grab.y0), grab.window_start.z};
  const Vec3 to = object_point(w);
  Vec3 delta;
  subtract_vector(delta, to, edit_reference_point);
  for (std::size_t k = 0; k < grab.beads.size(); ++k) add_vector(bead_positions[grab.beads[k]], grab.start[k], delta);
  knot_changed();
}

void reset_edit_settings() {
  edit_settings = EditSettings{};
  edit_reference_on = 0;
  grab = MoverGrab{};
}
