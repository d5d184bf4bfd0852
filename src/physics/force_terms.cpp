/*
 * Computes the forces that move the beads during relaxation, mostly by adding each term into the
 * shared bead_forces array, so those terms can be combined in any number. Small vector helpers and
 * the pair forms give the force for one pair, and the apply functions run them over beads, edges
 * or strand ends. The bead pull and the glue cluster term assign a bead's force instead of adding
 * to it, so whatever was summed for that bead before them is lost. The walls and the scenery
 * bounce leave forces alone and change positions or velocities directly.
 */
#include "physics/force_terms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "core/clock.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "physics/pair_sums.h"
#include "physics/relaxation_step.h"

OwnedArray<Vec3> anchor_positions;
int anchor_capacity = 0;
int anchors_set = 0;

int pulled_bead = -1;
int bead_pull_state = 0;
Vec3 pull_vector;

DragState* active_drag = nullptr;
void (*project_drag_target_hook)() = nullptr;
// The times of the previous and the latest apply_drag_force call, in that order; their difference
// sets how far the target moves in pull mode.
double drag_times[2] = {0.0, 0.0};

Vec3 gravity_direction{0.0, -1.0, 0.0};
double utility_sphere_radius = 6.0;
Vec3 utility_sphere_centre;

// hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into 1; a
// machine with 16 threads gets 8.
int relax_thread_count = [] {
  const unsigned hw = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hw, 1u, 8u));
}();

namespace {

// The cubic spring rule: d * (|d|^2 k), nothing inside the dead zone |d| < 0.1.
inline void cubic_spring(const Vec3& d, Vec3& out) {
  const double q = d.x * d.x + d.y * d.y + d.z * d.z;
  // q is the squared length, so 0.01 stands for the 0.1 dead zone and no root is needed. With
  // mech_strength 1, a d of length 0.2 gives q = 0.04 and a force of length 0.008.
  if (q < 0.01) {
    out = Vec3{};
    return;
  }
  const double s = q * mech_strength;
  out = Vec3{d.x * s, d.y * s, d.z * s};
}

inline void repulsion(const Vec3& d, Vec3& out) {
  const double s = repulsion_scale(d.x * d.x + d.y * d.y + d.z * d.z);
  out = Vec3{d.x * s, d.y * s, d.z * s};
}

inline void add_into(Vec3& a, const Vec3& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
}
inline void subtract_from(Vec3& a, const Vec3& b) {
  a.x -= b.x;
  a.y -= b.y;
  a.z -= b.z;
}
inline Vec3 difference(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 scaled(const Vec3& a, double s) { return Vec3{a.x * s, a.y * s, a.z * s}; }

// Only an exactly zero vector is caught, which avoids dividing by zero; it stays zero, so callers
// can scale the result without a check.
inline Vec3 normalised_or_zero(const Vec3& v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0.0) return Vec3{};
  return Vec3{v.x / len, v.y / len, v.z / len};
}

}  // namespace

// Takes the squared distance q and returns the factor for the unnormalised difference vector, so
// the force has size c * |d| / p. For an integer law with n = 2 and q = 4, p is 16, and at
// distance 2 the force is c / 8.
double repulsion_scale(double q) {
  // Below distance 0.1 the divisor stops shrinking, so coinciding beads never cause a division by
  // zero.
  const double Q = q < 0.01 ? 0.01 : q;
  const RepulsionLaw& law = current_repulsion_law();
  double p;
  switch (law.kind) {
    case RepulsionLaw::kInteger:
      if (law.n == 0) {
        p = 1.0;
      } else if (law.n == 3) {
        p = Q * Q * Q;
      } else {
        p = Q;
        for (int i = 1; i < law.n; ++i) p = p * Q;
      }
      break;
    case RepulsionLaw::kHalfInteger:
      p = Q;
      for (int i = 1; i < law.n; ++i) p = p * Q;
      // The loop leaves p at Q even for n = 0, so that case must take the root alone. For n = 2
      // and Q = 4 the result is 16 * 2 = 32, which is 4 to the power 2.5.
      p = law.n == 0 ? std::sqrt(Q) : p * std::sqrt(Q);
      break;
    default:
      p = std::pow(Q, law.e);
      break;
  }
  return law.c / p;
}

// ---- Pair and point forms ----
void cubic_spring_force(const Vec3& a, const Vec3& b, Vec3& out) { cubic_spring(difference(b, a), out); }

void mech_pair_force(int i, int j, Vec3& out) { cubic_spring(difference(bead_positions[j], bead_positions[i]), out); }

// A spring with rest length spring_length: beyond it bead i is drawn towards j, and below it the
// sign flips. Because d is not normalised, the force also grows with the distance: with rest
// length 1, distance 3 and amfpower 2, x is 2 and the force is 6 * mech_strength.
void amech_pair_force(int i, int j, Vec3& out) {
  const Vec3 d = difference(bead_positions[j], bead_positions[i]);
  const double x = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - par::spring_length;
  const double ax = std::fabs(x);
  // A power of 2 would mean pow(ax, 1), so ax is used directly and the costly call is saved.
  const double magnitude = par::amfpower == 2.0 ? ax : std::pow(ax, par::amfpower - 1.0);
  out = scaled(d, (x < 0.0 ? -mech_strength : mech_strength) * magnitude);
}

void elec_pair_force(int i, int j, Vec3& out) { repulsion(difference(bead_positions[i], bead_positions[j]), out); }

// The difference runs from the point to each bead. A bead lying on the point adds nothing, since
// its difference vector is zero.
void elec_force_at_point(Vec3& out, const Vec3& point) {
  Vec3 sum{}, f;
  for (int i = 0; i < bead_count; ++i) {
    repulsion(difference(bead_positions[i], point), f);
    add_into(sum, f);
  }
  out = sum;
}

double elec_potential_between(const Vec3& a, const Vec3& b) {
  const Vec3 d = difference(a, b);
  const double q = d.x * d.x + d.y * d.y + d.z * d.z;
  return charge_strength / std::sqrt(q < 0.01 ? 0.01 : q);
}

// Finds the force that edge a-b exerts on the ends of edge c-d, fE on c and fF on d, from the line
// joining their midpoints. It is one-sided: the reaction on a-b needs a second call with the edges
// swapped. The outputs are cleared first, so the early returns leave zero forces.
double symm_force_kernel(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec3& fE, Vec3& fF,
                         bool want_value) {
  fE = Vec3{};
  fF = Vec3{};
  Vec3 m1, m2;
  average_vectors(m1, a, b);
  average_vectors(m2, c, d);
  const Vec3 r = difference(m2, m1);
  const double rho = compute_length(r);
  // Coinciding midpoints (a two-bead ring against itself) give no direction to act along.
  if (rho == 0.0) return 0.0;
  const Vec3 rhat = scaled(r, 1.0 / rho);
  const Vec3 delta = difference(b, a);
  const double mag_delta = compute_length(delta);
  const Vec3 delta_hat = normalised_or_zero(delta);
  const Vec3 phi = difference(d, c);
  const double mag_phi = compute_length(phi);
  const Vec3 phi_hat = normalised_or_zero(phi);
  const double cos_alpha = compute_dot_product(delta_hat, rhat);
  // When a-b points almost straight at the other midpoint, its sine is below 0.01 and the pair
  // counts as nothing. The test also keeps the root below from seeing a negative number through
  // rounding.
  if (1.0 - cos_alpha * cos_alpha < 0.0001) return 0.0;
  const double sin_alpha = std::sqrt(1.0 - cos_alpha * cos_alpha);
  // With both edges of length 1, midpoints 2 apart and a-b at right angles to the joining line, K
  // is syfmag / 4.
  const double K = mag_phi * mag_delta * sin_alpha * par::syfmag / (rho * rho);
  const Vec3 t = scaled(rhat, par::sytmag * K / rho);
  // Both ends get the same push, which shifts edge c-d without turning it.
  add_into(fE, t);
  add_into(fF, t);
  double cos_beta = compute_dot_product(phi_hat, rhat);
  const bool trace = par::Debug >= 1001;
  if (trace) {
    std::printf("rhat = %.11f %.11f %.11f\nrho = %.11f\n", rhat.x, rhat.y, rhat.z, rho);
    std::printf("cos_alpha = %.11f, sin_alpha = %.11f,             \ndot (dc_hat, rhat) = %.11f\nmag_dc = %.11f, mag_fe = %.11f\n",
                cos_alpha, sin_alpha, cos_beta, mag_phi, mag_delta);
    std::printf("dc = %.11f %.11f %.11f,  mag_dc = %.11f\n", phi.x, phi.y, phi.z, mag_phi);
    std::printf("K = %.11f\n", K);
    std::printf("rhat = %.11f %.11f %.11f\n", rhat.x, rhat.y, rhat.z);
    std::printf("fe = %.11f %.11f %.11f\n", t.x, t.y, t.z);
  }
  // The turning part is proportional to cos_beta, so it is skipped when c-d is practically
  // perpendicular to the joining line.
  if (std::fabs(cos_beta) >= 1e-5) {
    Vec3 up, T;
    compute_cross_product(up, rhat, phi_hat);
    if (cos_beta < 0.0) {
      // The sign change and the swapped cross product cancel out, so the product of T and cos_beta
      // is the same as without them.
      cos_beta = -cos_beta;
      compute_cross_product(T, up, phi_hat);
    } else {
      compute_cross_product(T, phi_hat, up);
    }
    if (trace) {
      std::printf("up = %.11f %.11f %.11f\n", up.x, up.y, up.z);
      std::printf("cos_beta = %.11f\n", cos_beta);
      std::printf("that = %.11f %.11f %.11f\n", T.x, T.y, T.z);
    }
    // T vanishes when c-d lies along the joining line, and then there is no direction to turn it
    // in.
    if (!is_near_zero_vector(T)) {
      const Vec3 w = scaled(normalised_or_zero(T), K * cos_beta * par::syrmag);
      // Opposite pushes on the two ends form a couple, with no net force on the edge. With K and
      // syrmag positive it turns c-d towards the joining line.
      add_into(fF, w);
      subtract_from(fE, w);
    } else if (par::Debug) {
      std::printf("found zero `that', cos_beta = %f\n", cos_beta);
    }
  }
  // The 0.01 applies to the forces only; the returned value is not scaled by it.
  fE = scaled(fE, 0.01);
  fF = scaled(fF, 0.01);
  if (trace) {
    std::printf("forceE = %.11f %.11f %.11f\n", fE.x, fE.y, fE.z);
    std::printf("forceF = %.11f %.11f %.11f\n", fF.x, fF.y, fF.z);
  }
  if (!want_value) return 0.0;
  // cos_beta may have had its sign flipped above, but only its square matters here.
  const double s2 = 1.0 - cos_beta * cos_beta;
  return s2 < 1e-5 ? 0.0 : K * std::sqrt(s2);
}

// ---- Anchors ----
Vec3* ensure_anchor_storage() {
  // Storage is renewed only when the link outgrows it, so a link that gets shorter keeps its
  // anchors.
  if (bead_count > anchor_capacity) {
    if (par::verbose >= 1) print_message("initializing anchors...\n");
    anchor_positions = OwnedArray<Vec3>::zeroed(static_cast<std::size_t>(bead_count));
    if (anchor_positions.empty()) {
      complain("!can't get memory for anchors (this is bad!)");
      anchor_capacity = 0;
      return bead_scratch;
    }
    anchor_capacity = bead_count;
  }
  return anchor_capacity > 0 ? anchor_positions.data() : bead_scratch.data();
}

// Covers the half-open range from `from` up to but not including `to`, clamped to the link. With
// 10 beads, from -2, to 5 and step 2, beads 0, 2 and 4 are anchored; the others keep the anchors
// they had.
void set_anchors_for_beads(int from, int to, int step) {
  Vec3* anchors = ensure_anchor_storage();
  if (!anchors) return;
  if (par::verbose >= 1) print_message("setting anchors...\n");
  if (step < 1) step = 1;
  if (to > bead_count) to = bead_count;
  if (from < 0) from = 0;
  for (int i = from; i < to; i += step) anchors[i] = bead_positions[i];
  anchors_set = 1;
}

void set_anchors_here() { set_anchors_for_beads(0, bead_count, 1); }

// ---- Terms ----
void apply_anchor_force() {
  Vec3* anchors = ensure_anchor_storage();
  if (!anchors) return;
  // With ancauto the first use anchors the beads where they are, so this first call adds no force.
  if (!anchors_set && par::ancauto) set_anchors_here();
  Vec3 f;
  for (int i = 0; i < bead_count; ++i) {
    cubic_spring(difference(anchors[i], bead_positions[i]), f);
    add_into(bead_forces[i], scaled(f, par::ancmag));
  }
}

// Each edge gives its two beads equal and opposite forces, so the term cannot push the link as a
// whole.
void apply_mech_force() {
  Vec3 f;
  for_each_edge_with_ends([&](int i, int, int j, int) {
    cubic_spring(difference(bead_positions[j], bead_positions[i]), f);
    add_into(bead_forces[i], f);
    subtract_from(bead_forces[j], f);
  });
}

void apply_amech_force() {
  Vec3 f;
  for_each_edge_with_ends([&](int i, int, int j, int) {
    amech_pair_force(i, j, f);
    add_into(bead_forces[i], f);
    subtract_from(bead_forces[j], f);
  });
}

void apply_thermal_force() {
  Vec3 u;
  for (int i = 0; i < bead_count; ++i) {
    // The direction is drawn before the size; swapping the two draws would change the outcome of a
    // run repeated with the same random sequence.
    random_unit_vector(u);
    const double r = rand_uniform();
    add_into(bead_forces[i], scaled(u, par::thfstrength * r));
  }
}

void apply_elec_force() { add_repulsion_rows(current_repulsion_law(), bead_count, -1.0, relax_thread_count); }

void apply_aelec_force() {
  add_repulsion_rows(current_repulsion_law(), bead_count, par::aelmag * par::aelmag, relax_thread_count);
}

void apply_gravity() {
  const Vec3 g = scaled(gravity_direction, par::grastrength);
  for (int i = 0; i < bead_count; ++i) add_into(bead_forces[i], g);
}

// The force acts along the line from the neighbours' midpoint to the bead, so with mech_strength
// and bencon positive it points away from the midpoint. The neighbours get no counterforce.
void apply_bend_force() {
  Vec3 m, f;
  for (int i = 0; i < bead_count; ++i) {
    average_vectors(m, bead_positions[bead_prev[i]], bead_positions[bead_next[i]]);
    cubic_spring(difference(bead_positions[i], m), f);
    add_into(bead_forces[i], scaled(f, par::bencon));
  }
}

void apply_end_force() {
  Vec3 g, h;
  for (int a = 0; a < component_count; ++a) {
    const ComponentRecord& ra = component_table[a];
    if (ra.closed) continue;
    const int ends_a[2] = {ra.last, ra.first};
    for (int e : ends_a) {
      for (int b = 0; b < component_count; ++b) {
        const ComponentRecord& rb = component_table[b];
        if (rb.closed) continue;
        const int ends_b[2] = {rb.last, rb.first};
        for (int o : ends_b) {
          // Handles a pair of distinct ends once and never pairs an end with itself. Two open
          // strands with ends 0, 4 and 5, 9 give six pairs, the two ends of one strand included.
          if (e <= o) continue;
          cubic_spring(difference(bead_positions[o], bead_positions[e]), g);
          // Only the spring's direction is kept, so its size is par0 at any distance, except
          // inside the dead zone, where the zero vector stays zero.
          g = scaled(normalised_or_zero(g), par::par0);
          add_into(bead_forces[e], g);
          subtract_from(bead_forces[o], g);
          repulsion(difference(bead_positions[e], bead_positions[o]), h);
          subtract_from(bead_forces[e], h);
          add_into(bead_forces[o], h);
        }
      }
    }
  }
}

// Only the first bead of an edge is pushed, towards the second and with size tanmag, whatever the
// edge's length. Nothing balances it, so the link is driven along itself.
void apply_tangential_force() {
  for_each_edge_with_ends([&](int i, int, int j, int) {
    add_into(bead_forces[i], scaled(normalised_or_zero(difference(bead_positions[j], bead_positions[i])), par::tanmag));
  });
}

// Each ordered pair of edges is visited and only edge j receives force; edge i gets its share when
// the roles are swapped. The cost grows with the square of the bead count.
void apply_symm_force() {
  Vec3 fE, fF;
  for (int i = 0; i < bead_count; ++i) {
    const Vec3& a = bead_positions[i];
    const Vec3& b = bead_positions[bead_next[i]];
    for (int j = 0; j < bead_count; ++j) {
      if (j == i) continue;
      symm_force_kernel(a, b, bead_positions[j], bead_positions[bead_next[j]], fE, fF, false);
      add_into(bead_forces[j], fE);
      add_into(bead_forces[bead_next[j]], fF);
    }
  }
}

void apply_bead_pull() {
  if (bead_pull_state == 0) return;
  // This assignment makes the pull the bead's whole force, so terms applied afterwards would add
  // to it again.
  if (pulled_bead >= 0 && pulled_bead < bead_count) bead_forces[pulled_bead] = pull_vector;
}

// Works on one bead only and reads the others without changing their forces. Beads of the same
// cluster do not act on each other.
void apply_glue_cluster_forces(int b) {
  const int g = bead_clusters[b];
  Vec3 s{}, f;
  for (int o = 0; o < bead_count; ++o) {
    const int go = bead_clusters[o];
    if (go == g) continue;
    // Clusters numbered g and -g are joined by the spring, others by the electric law: 3 and -3
    // use the spring, 3 and 5 do not.
    if (g + go == 0)
      mech_pair_force(b, o, f);
    else
      elec_pair_force(b, o, f);
    add_into(s, f);
  }
  bead_forces[b] = s;
}

void apply_drag_force() {
  // The clock is advanced before the early return, so a drag that starts later does not see all
  // the idle time as one huge step.
  drag_times[0] = drag_times[1];
  drag_times[1] = seconds_since_start();
  if (relax_hooks.set_mouse_edit_mode) relax_hooks.set_mouse_edit_mode(1);
  if (!active_drag || active_drag->dragged_bead < 0 || active_drag->dragged_bead >= bead_count) return;
  // The target lives in the slot just past the bead capacity, so the position array must have room
  // for at least one extra entry.
  Vec3& target = bead_positions[bead_capacity];
  if (active_drag->pull_mode) {
    // Speed is 10 units per second for a ray direction of length 1, whatever the step rate: 0.02
    // seconds moves the target by 0.2.
    add_into(target, scaled(active_drag->ray_direction, (drag_times[1] - drag_times[0]) * 10.0 * active_drag->pull_sign));
    if (project_drag_target_hook) project_drag_target_hook();
  }
  const int d = active_drag->dragged_bead;
  // The pull towards the target is linear, with no dead zone: at distance 3 and dragmag 1 it is
  // about 1.
  subtract_from(bead_forces[d], scaled(scaled(difference(bead_positions[d], target), par::dragmag), 0.33333));
}

void apply_velocity_drag() {
  for (int i = 0; i < bead_count; ++i) subtract_from(bead_forces[i], scaled(bead_velocities[i], par::velmag));
}

namespace {

void plane_wall(int axis) {
  const double w = par::walvalue;
  for (int i = 0; i < bead_count; ++i) {
    double& c = bead_positions[i][axis];
    if (c < w) {
      // Mirrors the bead to the allowed side: with the wall at -5, a coordinate of -5.3 becomes
      // -4.7. The velocity turns with it, so the bead moves away from the wall.
      c = 2.0 * w - c;
      bead_velocities[i][axis] = -bead_velocities[i][axis];
    }
  }
}

void sphere_wall(int kind) {
  const double R = utility_sphere_radius;
  const double R2 = R * R;
  const Vec3& centre = utility_sphere_centre;
  for (int i = 0; i < bead_count; ++i) {
    Vec3& p = bead_positions[i];
    const Vec3 d = difference(p, centre);
    const double q = d.x * d.x + d.y * d.y + d.z * d.z;
    switch (kind) {
      case 101:
        if (bead_rmass[i] != 0.0 && q >= R2 && q > 0.0) {
          const Vec3 u = normalised_or_zero(d);
          // The bead is put 0.01 inside the surface rather than on it, so the same test does not
          // catch it again at once. Beads with zero bead_rmass are not moved, and velocities stay
          // as they are.
          p = Vec3{centre.x + u.x * (R - 0.01), centre.y + u.y * (R - 0.01), centre.z + u.z * (R - 0.01)};
        }
        break;
      case 102:
        // A bead exactly at the centre has no direction to be pushed along.
        if (bead_rmass[i] != 0.0 && q <= R2 && q > 0.0) {
          const Vec3 u = normalised_or_zero(d);
          p = Vec3{centre.x + u.x * (R + 0.01), centre.y + u.y * (R + 0.01), centre.z + u.z * (R + 0.01)};
        }
        break;
      case 103:
        if (q >= R2) bead_velocities[i] = scaled(bead_velocities[i], -1.0);
        break;
      case 104:
        if (q > R2) bead_velocities[i] = scaled(normalised_or_zero(p), -par::par0);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Indices 0 to 2 choose a plane across that axis. Negative ones and 3 to 99 combine the
// velocity-reversing sphere with a plane on axis 2, and 101 to 104 choose a sphere rule. Index 100
// and those above 104 do nothing.
void apply_walls() {
  const int w = par::walindex;
  if (w >= 0 && w <= 2) {
    plane_wall(w);
  } else if (w < 0 || (w >= 3 && w <= 99)) {
    sphere_wall(103);
    plane_wall(2);
  } else if (w >= 101 && w <= 104) {
    sphere_wall(w);
  }
}

// Reverses the whole velocity of a bead found inside the scenery and leaves its position
// unchanged; without the hook the step does nothing.
void apply_scenery_bounce() {
  if (!relax_hooks.point_inside_scenery) return;
  for (int i = 0; i < bead_count; ++i)
    if (relax_hooks.point_inside_scenery(bead_positions[i])) bead_velocities[i] = scaled(bead_velocities[i], -1.0);
}
