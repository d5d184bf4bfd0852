/*
 * Moves the beads of the link, either all together or each by its own small random step. Centring
 * and the lattice shift work out one vector and hand it to translate_knot_by, which marks the
 * positions dirty but announces nothing. The routines that do announce the change, centre_knot,
 * jitter_beads and shift_knot_onto_lattice, call knot_changed once the beads are in place.
 */
#include "physics/knot_placement.h"

#include <cmath>
#include <cstring>

#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "physics/geometric_measures.h"
#include "physics/relaxation_step.h"

bool print_centre_offset = false;

namespace {
// Which coordinates of the box centre an option keeps (the others are not moved).
struct CentreAxes {
  const char* names[2];
  bool keep[3];
};
constexpr CentreAxes kCentreAxes[] = {
    {{"", ""}, {true, true, true}},    {{"xy", "yx"}, {true, true, false}}, {{"yz", "zy"}, {false, true, true}},
    {{"zx", "xz"}, {true, false, true}}, {{"x", "x"}, {true, false, false}},  {{"y", "y"}, {false, true, false}},
    {{"z", "z"}, {false, false, true}},
};
}  // namespace

void translate_knot_by(const Vec3& d) {
  for (int i = 0; i < bead_count; ++i) add_vector(bead_positions[i], bead_positions[i], d);
  par::locdirty = 1;
  par::dirty = 1;
}

Vec3 knot_box_centre() {
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  return Vec3{(hi.x + lo.x) / 2, (hi.y + lo.y) / 2, (hi.z + lo.z) / 2};
}

void (*shift_attached_scenery_hook)(const Vec3& offset) = nullptr;

bool centre_knot_by(const char* option, Vec3* max, Vec3* min) {
  if (!option) {
    complain("!how is NULL");
    return false;
  }
  // An empty link counts as centred: the option is not checked, and max and min stay as the caller
  // left them.
  if (bead_count <= 0) return true;
  const bool mass = std::strcmp(option, "mass") == 0, ends = std::strcmp(option, "ends") == 0;
  const CentreAxes* axes = nullptr;
  for (const CentreAxes& row : kCentreAxes)
    if (std::strcmp(option, row.names[0]) == 0 || std::strcmp(option, row.names[1]) == 0) axes = &row;
  if (!mass && !ends && !axes) {
    complain_with_string("!unknown option `%s'", option);
    return false;
  }
  if (ends)
    for (int c = 0; c < component_count; ++c)
      if (component_table[c].closed) {
        complain("!not valid for closed components");
        return false;
      }
  // Taken before the move, so the new box follows by subtracting q instead of a second pass over
  // the beads.
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  // The snapshot has to hold the old positions, so it comes after the refusals and before the
  // move.
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  Vec3 q{};
  if (mass) {
    for (int i = 0; i < bead_count; ++i) add_vector(q, q, bead_positions[i]);
    mult_vector(q, q, 1.0 / bead_count);
  } else if (ends) {
    for (int c = 0; c < component_count; ++c) {
      add_vector(q, q, bead_positions[component_table[c].first]);
      add_vector(q, q, bead_positions[component_table[c].last]);
    }
    // Each component gives two ends, so two components sum four points and the factor is 0.5 / 2 =
    // 0.25.
    mult_vector(q, q, 0.5 / component_count);
  } else {
    // A box from (2, 0, 1) to (6, 2, 9) gives q = (4, 1, 0) for "xy": the zero leaves z alone.
    for (int k = 0; k < 3; ++k) q[k] = axes->keep[k] ? (hi[k] + lo[k]) / 2 : 0.0;
  }
  translate_knot_by(Vec3{-q.x, -q.y, -q.z});
  if (shift_attached_scenery_hook) shift_attached_scenery_hook(q);
  if (max) subtract_vector(*max, hi, q);
  if (min) subtract_vector(*min, lo, q);
  if (print_centre_offset) {
    print_message(format_text("%f %f %f\n", q.x, q.y, q.z));
    print_centre_offset = false;
  }
  return true;
}

void centre_knot() {
  if (bead_count <= 0) return;
  centre_knot_by("");
  knot_changed();
}

void jitter_beads(double amount) {
  // A random direction and a uniform length below amount, scaled by the bead's reciprocal
  // mass while per-bead masses are in use (a held bead, 0, then stays put).
  for (int i = 0; i < bead_count; ++i) {
    Vec3 u;
    random_unit_vector(u);
    const double s = rand_uniform() * amount * (bead_rmass_on ? bead_rmass[i] : 1.0);
    Vec3& p = bead_positions[i];
    p = Vec3{p.x + u.x * s, p.y + u.y * s, p.z + u.z * s};
  }
  knot_changed();
}

void translate_to_cubic_lattice() {
  if (bead_count < 1) return;
  const Vec3 p = bead_positions[0];
  // Bead 0 at (1.3, -0.5, 2) gives d = (-0.3, -0.5, 0). The other beads reach integers only if
  // they differ from bead 0 by whole numbers.
  const Vec3 d{std::round(p.x) - p.x, std::round(p.y) - p.y, std::round(p.z) - p.z};
  if (compute_length(d) == 0) return;
  translate_knot_by(d);
  if (par::verbose > 1) print_message(format_text("translated by (%f, %f, %f) to cubic lattice\n", d.x, d.y, d.z));
}

void shift_knot_onto_lattice() {
  if (bead_count <= 0) return;
  translate_to_cubic_lattice();
  // Announced even when bead 0 was already on the lattice and nothing moved.
  knot_changed();
}
