// Links for rendering tests, built by the store's construction protocol.
#pragma once
#include <cmath>
#include <vector>

#include "core/knot_store.h"

namespace test_links {
// Appends one component through the given points.
inline int add_component(const std::vector<Vec3>& points, bool closed) {
  const int c = component_count;
  ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  r.first = bead_count;
  r.last = bead_count + static_cast<int>(points.size()) - 1;
  r.closed = closed ? 1 : 0;
  r.flags = 0;
  for (std::size_t k = 0; k < points.size(); ++k) bead_positions[bead_count + static_cast<int>(k)] = points[k];
  bead_count += static_cast<int>(points.size());
  ++component_count;
  link_component(c);
  knot_changed();
  return c;
}

// The (p, q) torus knot of n beads on a torus of radii big and small about the z axis.
inline std::vector<Vec3> torus_knot(int p, int q, int n, double big = 2.0, double small = 1.0) {
  std::vector<Vec3> points;
  for (int k = 0; k < n; ++k) {
    double t = 2 * 3.14159265358979323846 * k / n;
    double rr = big + small * std::cos(q * t);
    points.push_back({rr * std::cos(p * t), rr * std::sin(p * t), small * std::sin(q * t)});
  }
  return points;
}

inline std::vector<Vec3> circle(int n, double radius) {
  std::vector<Vec3> points;
  for (int k = 0; k < n; ++k) {
    double t = 2 * 3.14159265358979323846 * k / n;
    points.push_back({radius * std::cos(t), radius * std::sin(t), 0});
  }
  return points;
}

// An empty store with room for n beads.
inline void empty_store(int n = 2000) {
  if (bead_capacity < n) allocate_beads(n, 1);
  if (component_capacity < 22) allocate_components(20, 1);
  delete_component(0, "all", 1);
}
}  // namespace test_links
