// The force terms of the relaxation: each adds its contribution to bead_forces from the bead
// positions, the velocities and a few named parameters. The working constants (mech_strength,
// charge_strength, elec_exponent) must be current: relax_step derives them first.
//
// Two rules recur. Cubic spring: a vector d gives d * (|d|^2 * k), zero when |d|^2 < 0.01.
// Repulsion: a vector d gives d * (c / Q^e) with Q = max(|d|^2, 0.01), i.e. magnitude c / |d|^power
// with distances below 0.1 counted as 0.1.
#pragma once
#include <cstdint>

#include "core/knot_store.h"
#include "core/vectors.h"

// ---- Terms called by the step, in the step's order ----
void apply_anchor_force();
void apply_mech_force();
void apply_amech_force();
void apply_thermal_force();
void apply_elec_force();
void apply_aelec_force();
void apply_gravity();
void apply_bend_force();
void apply_end_force();
void apply_tangential_force();
void apply_symm_force();
void apply_bead_pull();
// Replaces F(b) by b's cluster pair forces: springs towards the beads marked with the opposite
// of its id, repulsion from every bead of another value. For a bead whose cluster id is
// positive; the relaxation step moves the cluster's members by it, together.
void apply_glue_cluster_forces(int b);
void apply_drag_force();
void apply_velocity_drag();
// After the move.
void apply_walls();
void apply_scenery_bounce();

// ---- Pair and point forms ----
void mech_pair_force(int i, int j, Vec3& out);   // cubic spring of p(j) - p(i)
void amech_pair_force(int i, int j, Vec3& out);  // anharmonic spring of p(j) - p(i)
void elec_pair_force(int i, int j, Vec3& out);   // repulsion of p(i) - p(j)
void cubic_spring_force(const Vec3& a, const Vec3& b, Vec3& out);  // cubic spring of b - a
// Sum over all beads of the repulsion of p(i) - point.
void elec_force_at_point(Vec3& out, const Vec3& point);
// c / sqrt(max(|a - b|^2, 0.01)).
double elec_potential_between(const Vec3& a, const Vec3& b);
// The symmetric-energy kernel for segment one a..b and segment two c..d: the forces on c and d
// (fE, fF); with want_value, the pair's energy term.
double symm_force_kernel(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec3& fE, Vec3& fF,
                         bool want_value);

// c / Q^e for a squared distance q (Q = max(q, 0.01)), with the exponent's integer and
// half-integer powers multiplied out; every repulsion of the program uses this one form.
double repulsion_scale(double q);

// ---- Anchors ----
extern OwnedArray<Vec3> anchor_positions;
extern int anchor_capacity;
extern int anchors_set;  // cleared whenever the link changes
// Makes the anchor storage hold the current beads ("initializing anchors...").
Vec3* ensure_anchor_storage();
// Anchors every bead at its current position ("setting anchors...").
void set_anchors_here();
// Anchors beads from, from + step, ... below to.
void set_anchors_for_beads(int from, int to, int step);

// ---- Single-bead pull (set by the mouse) ----
extern int pulled_bead;      // -1: none
extern int bead_pull_state;  // 0 no pull, 1 along +pmag, other values -pmag
extern Vec3 pull_vector;

// ---- Mouse drag (state owned by mouse editing; null while nothing is dragged) ----
// The drag target is the spare bead, bead_positions[bead_capacity].
struct DragState {
  int dragged_bead = -1;
  int pull_mode = 0;      // q or w held: the target moves along the view ray
  double pull_sign = 1.0;
  Vec3 ray_direction;     // the stored view-ray direction
};
extern DragState* active_drag;
extern void (*project_drag_target_hook)();  // recomputes the target's window coordinates
extern double drag_times[2];                // previous and current drag step clock times

// ---- Scene values the terms read (set by the 3-D options) ----
extern Vec3 gravity_direction;       // unit vector, (0, -1, 0) after start-up and reset
extern double utility_sphere_radius;  // 6.0
extern Vec3 utility_sphere_centre;    // origin

// The pair sums may split the bead range over this many threads (1: none). The per-bead sum
// order does not depend on it, so results are the same for every value.
extern int relax_thread_count;
