/*
 * Shifts the beads of the global store by a common or a random offset and calls knot_changed once
 * after the loop.
 */
#include "construct/knot_placement.h"

#include <algorithm>

#include "core/knot_store.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"

namespace {
void translate_beads(const Vec3& d) {
  for (int i = 0; i < bead_count; ++i) {
    bead_positions[i].x += d.x;
    bead_positions[i].y += d.y;
    bead_positions[i].z += d.z;
  }
  knot_changed();
}
}  // namespace

void knot_bounding_box(Vec3* max, Vec3* min) {
  Vec3 hi{}, lo{};
  // Starting from bead 0 and not from zero keeps the origin out of the box of a link that lies far
  // from it.
  if (bead_count > 0) hi = lo = bead_positions[0];
  for (int i = 1; i < bead_count; ++i)
    for (int k = 0; k < 3; ++k) {
      hi[k] = std::max(hi[k], bead_positions[i][k]);
      lo[k] = std::min(lo[k], bead_positions[i][k]);
    }
  if (max) *max = hi;
  if (min) *min = lo;
}

void centre_knot() {
  if (bead_count <= 0) return;
  Vec3 hi, lo;
  knot_bounding_box(&hi, &lo);
  // A box from 2 to 6 in x gives an offset of -4 and ends as -2 to 2.
  translate_beads(Vec3{-(hi.x + lo.x) / 2, -(hi.y + lo.y) / 2, -(hi.z + lo.z) / 2});
}

void jitter_beads(double amount) {
  for (int i = 0; i < bead_count; ++i)
    for (int k = 0; k < 3; ++k) bead_positions[i][k] += rand_real(-amount, amount);
  knot_changed();
}

void translate_knot_to_lattice() {
  if (bead_count <= 0) return;
  const Vec3& p = bead_positions[0];
  // The offset is complete before bead 0, which p refers to, is moved.
  translate_beads(Vec3{round_to_int(p.x) - p.x, round_to_int(p.y) - p.y, round_to_int(p.z) - p.z});
}
