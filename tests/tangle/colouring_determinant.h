// The determinant of the current link from its colouring matrix, for the tangle tests.
#pragma once
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/knot_store.h"
#include "physics/crossing_engine.h"

// |det| of the colouring matrix with one row and column struck out: arcs run between under
// passes; each crossing gives 2 over - under in - under out.
inline long long colouring_determinant() {
  find_crossings();
  const CrossingDiagram& d = current_diagram;
  const int n = static_cast<int>(d.crossing_list.size());
  if (n == 0) return component_count == 1 ? 1 : 0;
  // Along every component, the under passes in order; the arc number changes after each.
  std::vector<int> arc_after(static_cast<std::size_t>(n), -1), arc_before(static_cast<std::size_t>(n), -1);
  int arcs = 0;
  std::vector<int> free_arc(static_cast<std::size_t>(component_count), -1);
  for (int c = 0; c < component_count; ++c) {
    std::vector<int> unders;
    const int e = last_edge_of_component(c);
    for (int i = component_table[c].first; i <= e; ++i) {
      std::vector<std::pair<double, int>> here;
      for (int r = 0; r < n; ++r)
        if (d.crossing_list[r].under_segment == i) here.push_back({d.crossing_list[r].under_t, r});
      std::sort(here.begin(), here.end());
      for (auto& h : here) unders.push_back(h.second);
    }
    if (unders.empty()) {
      free_arc[c] = arcs++;  // a component passing under nothing is one arc
      continue;
    }
    const int base = arcs;
    for (std::size_t k = 0; k < unders.size(); ++k) {
      arc_after[unders[k]] = base + static_cast<int>(k);
      arc_before[unders[(k + 1) % unders.size()]] = base + static_cast<int>(k);
    }
    arcs += static_cast<int>(unders.size());
  }
  // The arc of each over pass.
  auto arc_of_edge_at = [&](int segment, double t) {
    int best = -1;
    double best_key = -1e300;
    // The last under pass before (segment, t) along its component gives the arc.
    const int c = component_of_bead(segment);
    for (int r = 0; r < n; ++r) {
      const CrossingRecord& x = d.crossing_list[r];
      if (component_of_bead(x.under_segment) != c) continue;
      double key = x.under_segment + x.under_t;
      const double at = segment + t;
      if (key > at) key -= 1e9;
      if (key > best_key) best_key = key, best = r;
    }
    return best < 0 ? -1 : arc_after[best];
  };
  std::vector<std::vector<double>> m(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(arcs), 0));
  for (int r = 0; r < n; ++r) {
    const CrossingRecord& x = d.crossing_list[r];
    int over = arc_of_edge_at(x.over_segment, x.over_t);
    if (over < 0) over = free_arc[component_of_bead(x.over_segment)];
    m[r][over] += 2;
    m[r][arc_before[r]] -= 1;
    m[r][arc_after[r]] -= 1;
  }
  const int size = std::min(n, arcs) - 1;
  if (size <= 0) return 1;
  double det = 1;
  std::vector<std::vector<double>> a(static_cast<std::size_t>(size), std::vector<double>(static_cast<std::size_t>(size)));
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) a[i][j] = m[i + 1][j + 1];
  for (int col = 0; col < size; ++col) {
    int piv = col;
    for (int r = col + 1; r < size; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    if (std::fabs(a[piv][col]) < 1e-9) return 0;
    if (piv != col) std::swap(a[piv], a[col]), det = -det;
    det *= a[col][col];
    for (int r = col + 1; r < size; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int j = col; j < size; ++j) a[r][j] -= f * a[col][j];
    }
  }
  return std::llround(std::fabs(det));
}
