// The link as it is now, kept so that a change that goes wrong can put it back whole: every
// constructor or deformation that may still fail once it has begun to change the store keeps
// the link first, and a failure leaves it as it was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/knot_store.h"
#include "core/vectors.h"

class KeptLink {
 public:
  // Copies the beads (positions, velocities, forces, masses, glue), the component records and
  // counts, the link's name and the relaxation's step count.
  void keep();
  // Puts all of it back; the store's followers are told when anything differs (and the
  // velocities, forces and step count that telling them resets are put back after it).
  void put_back() const;
  bool kept() const { return kept_; }
  int beads() const { return beads_; }
  const Vec3& velocity(int b) const { return velocities_[static_cast<std::size_t>(b)]; }
  double rmass(int b) const { return rmass_[static_cast<std::size_t>(b)]; }

 private:
  bool kept_ = false;
  int beads_ = 0, clusters_ = 0, iteration_ = 0;
  std::vector<Vec3> positions_, velocities_, forces_;
  std::vector<double> rmass_;
  std::vector<std::int8_t> cluster_ids_;
  std::vector<ComponentRecord> records_;
  std::string name_;
};
