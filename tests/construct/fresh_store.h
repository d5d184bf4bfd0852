// A fresh store for tests that build links: default parameters, quiet, room for 2000 beads in
// 20 components, nothing in it, the circular torus cross-section.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "construct/torus_knots.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/parameters.h"

inline void start_with_fresh_store() {
  initialize_parameters();
  par::verbose = 0;
  allocate_beads(2000, 1);
  allocate_components(20, 1);
  delete_component(0, "all", 1);
  set_torus_functions(0);
}

// Appends the points as one component (unit masses), as a constructor would.
inline void add_component(const std::vector<Vec3>& points, bool closed) {
  const int n = static_cast<int>(points.size());
  ASSERT_TRUE(make_room_for_construction(n, 1, 0));
  for (int k = 0; k < n; ++k) {
    bead_positions[bead_count + k] = points[static_cast<std::size_t>(k)];
    bead_rmass[bead_count + k] = 1.0;
  }
  ASSERT_TRUE(finish_new_component(n, closed ? 1 : 0));
}
