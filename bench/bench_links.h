// The links the benchmarks measure, placed straight into the knot store.
#pragma once
#include <cmath>
#include <vector>

#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/parameters.h"

// A trefoil of n beads with edges of about 0.8, the spacing of a relaxed link, at rest.
inline void place_bench_trefoil(int n) {
  if (bead_capacity < n) allocate_beads(n, 1);
  if (component_capacity < 4) allocate_components(4, 1);
  const double R = n * 0.8 / 15.7, r = R / 2;
  for (int k = 0; k < n; ++k) {
    const double t = 2.0 * M_PI * k / n;
    const double rho = R + r * std::cos(3 * t);
    bead_positions[k] = Vec3{rho * std::cos(2 * t), rho * std::sin(2 * t), r * std::sin(3 * t)};
    bead_velocities[k] = bead_forces[k] = Vec3{};
  }
  component_count = 1;
  component_table[0] = ComponentRecord{};
  component_table[0].first = 0;
  component_table[0].last = n - 1;
  component_table[0].closed = 1;
  bead_count = n;
  link_all_components();
  knot_changed();
  par::verbose = 0;
}

// The bead positions of the (p, q) torus knot with n beads.
inline std::vector<Vec3> bench_torus_knot_points(int p, int q, int n) {
  std::vector<Vec3> points;
  for (int m = 0; m < n; ++m) {
    const double t = 2.0 * M_PI * (m + 0.25) / n, r = 2.0 + std::cos(q * t);
    points.push_back({r * std::cos(p * t), r * std::sin(p * t), std::sin(q * t)});
  }
  return points;
}

// The points as the only component of the store (room for 25,000 beads made once, more when
// the points need it).
inline void place_bench_component(const std::vector<Vec3>& points) {
  static bool ready = false;
  if (!ready) {
    initialize_parameters();
    allocate_beads(25000, 1);
    allocate_components(10, 1);
    ready = true;
  }
  if (component_count > 0) delete_component(0, "all", 1);
  if (bead_capacity < static_cast<int>(points.size())) allocate_beads(static_cast<int>(points.size()), 1);
  make_room_for_construction(static_cast<int>(points.size()), 1, 0);
  append_new_component(points.data(), static_cast<int>(points.size()), 1);
}
