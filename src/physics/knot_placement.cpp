#include "physics/knot_placement.h"

#include <cmath>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "physics/geometric_measures.h"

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

void centre_knot() {
  if (bead_count <= 0) return;
  const Vec3 c = knot_box_centre();
  translate_knot_by(Vec3{-c.x, -c.y, -c.z});
  knot_changed();
}

void jitter_beads(double amount) {
  for (int i = 0; i < bead_count; ++i)
    for (int k = 0; k < 3; ++k) bead_positions[i][k] += rand_real(-amount, amount);
  knot_changed();
}

void translate_to_cubic_lattice() {
  if (bead_count < 1) return;
  const Vec3 p = bead_positions[0];
  translate_knot_by(Vec3{std::round(p.x) - p.x, std::round(p.y) - p.y, std::round(p.z) - p.z});
}

void translate_knot_to_lattice() {
  if (bead_count <= 0) return;
  translate_to_cubic_lattice();
  knot_changed();
}
