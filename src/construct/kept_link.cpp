/*
 * Copies the live part of the global bead and component store into vectors and writes it back on
 * demand. Restoring does nothing unless keep ran first, and it leaves the kept copy intact, so the
 * same state can be put back more than once.
 */
#include "construct/kept_link.h"

#include <algorithm>

#include "core/parameters.h"
#include "knotio/knot_names.h"

void KeptLink::keep() {
  kept_ = true;
  beads_ = bead_count;
  clusters_ = cluster_count;
  positions_.assign(&bead_positions[0], &bead_positions[0] + bead_count);
  velocities_.assign(&bead_velocities[0], &bead_velocities[0] + bead_count);
  forces_.assign(&bead_forces[0], &bead_forces[0] + bead_count);
  rmass_.assign(&bead_rmass[0], &bead_rmass[0] + bead_count);
  cluster_ids_.clear();
  // The glue ids are optional: when the store has none the list stays empty, and put_back then
  // leaves the store's ids alone.
  if (!bead_clusters.empty()) cluster_ids_.assign(&bead_clusters[0], &bead_clusters[0] + bead_count);
  records_.assign(component_table.begin(), component_table.begin() + component_count);
  name_ = knot_name;
  iteration_ = par::iteration;
}

void KeptLink::put_back() const {
  if (!kept_) return;
  // The store only grows while a change runs, so the kept link always fits.
  bool changed = bead_count != beads_ || component_count != static_cast<int>(records_.size());
  for (int b = 0; b < beads_; ++b) {
    const Vec3 &p = bead_positions[b], &q = positions_[static_cast<std::size_t>(b)];
    changed = changed || p.x != q.x || p.y != q.y || p.z != q.z;
    bead_positions[b] = q;
    bead_rmass[b] = rmass_[static_cast<std::size_t>(b)];
    if (!cluster_ids_.empty() && !bead_clusters.empty()) bead_clusters[b] = cluster_ids_[static_cast<std::size_t>(b)];
  }
  for (std::size_t c = 0; c < records_.size(); ++c) {
    // Each record is compared before it is overwritten; afterwards no difference could be seen.
    changed = changed || component_table[c].first != records_[c].first || component_table[c].last != records_[c].last ||
              component_table[c].closed != records_[c].closed;
    component_table[c] = records_[c];
  }
  bead_count = beads_;
  component_count = static_cast<int>(records_.size());
  cluster_count = clusters_;
  if (knot_name != name_) set_knot_name(name_);
  // Relinking follows the restored records and counts because it works from them.
  link_all_components();
  if (changed) knot_changed();
  std::copy(velocities_.begin(), velocities_.end(), bead_velocities.data());
  std::copy(forces_.begin(), forces_.end(), bead_forces.data());
  par::iteration = iteration_;
}
