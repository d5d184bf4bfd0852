// A fresh store for tests that build links: the fresh global state (../fresh_state.h) with
// room for 2000 beads in 20 components, quiet, the circular torus cross-section.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "../fresh_state.h"
#include "construct/torus_knots.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/parameters.h"

inline void start_with_fresh_store() {
  reset_global_state();
  par::verbose = 0;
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
