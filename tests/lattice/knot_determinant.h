// The determinant of a knot given as a closed polygon, from one generic projection: the
// colouring matrix of the diagram (2 for the over-arc, -1 for each under-arc at every
// crossing) with one row and one column struck out. It is a knot invariant (1 for the unknot,
// 3 for the trefoil), so a lattice knot that keeps it through a run of moves has not passed
// through itself. The value is returned modulo a large prime, as the smaller of d and p - d;
// exact integer elimination would overflow on long knots with many crossings.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/vectors.h"

namespace lattice_test {

inline constexpr int64_t kDeterminantPrime = 1000000007;

inline int64_t power_mod(int64_t b, int64_t e) {
  int64_t r = 1;
  b %= kDeterminantPrime;
  while (e > 0) {
    if (e & 1) r = r * b % kDeterminantPrime;
    b = b * b % kDeterminantPrime;
    e >>= 1;
  }
  return r;
}

inline int64_t determinant_mod(std::vector<std::vector<int64_t>> m) {
  const int n = static_cast<int>(m.size());
  int64_t det = 1;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    while (pivot < n && m[pivot][c] == 0) ++pivot;
    if (pivot == n) return 0;
    if (pivot != c) {
      std::swap(m[pivot], m[c]);
      det = (kDeterminantPrime - det) % kDeterminantPrime;
    }
    det = det * m[c][c] % kDeterminantPrime;
    const int64_t inv = power_mod(m[c][c], kDeterminantPrime - 2);
    for (int r = c + 1; r < n; ++r) {
      if (m[r][c] == 0) continue;
      const int64_t f = m[r][c] * inv % kDeterminantPrime;
      for (int k = c; k < n; ++k)
        m[r][k] = ((m[r][k] - f * m[c][k]) % kDeterminantPrime + kDeterminantPrime) % kDeterminantPrime;
    }
  }
  return det;
}

// One pass of a knot diagram through a crossing, in order along the knot.
struct CrossingPass {
  bool under;
  int crossing;
};

// The determinant from the passes along the knot. Arc k starts at the k-th undercrossing; an
// over-pass lies on the arc of the last undercrossing before it.
inline int64_t determinant_of_passes(const std::vector<CrossingPass>& passes, int crossings) {
  if (crossings == 0) return 1;
  std::vector<int> under_index(static_cast<std::size_t>(crossings)), over_arc(static_cast<std::size_t>(crossings));
  int unders = 0;
  for (const CrossingPass& e : passes)
    if (e.under) under_index[static_cast<std::size_t>(e.crossing)] = unders++;
  if (unders != crossings) return -1;
  int seen = 0;
  for (const CrossingPass& e : passes) {
    if (e.under)
      ++seen;
    else
      over_arc[static_cast<std::size_t>(e.crossing)] = (seen - 1 + unders) % unders;
  }
  std::vector<std::vector<int64_t>> m(static_cast<std::size_t>(crossings),
                                      std::vector<int64_t>(static_cast<std::size_t>(crossings), 0));
  auto add = [&](int row, int col, int64_t v) {
    int64_t& x = m[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    x = ((x + v) % kDeterminantPrime + kDeterminantPrime) % kDeterminantPrime;
  };
  for (int c = 0; c < crossings; ++c) {
    const int k = under_index[static_cast<std::size_t>(c)];
    add(k, over_arc[static_cast<std::size_t>(c)], 2);
    add(k, (k - 1 + unders) % unders, -1);
    add(k, k, -1);
  }
  m.pop_back();
  for (auto& row : m) row.pop_back();
  const int64_t d = m.empty() ? 1 : determinant_mod(m);
  return std::min(d, kDeterminantPrime - d);
}

inline int64_t knot_determinant(const std::vector<Vec3>& points) {
  const int n = static_cast<int>(points.size());
  // A projection direction in no lattice plane, so that no two edges project onto one line.
  const Vec3 u{0.8660254, 0.3535534, -0.3535534}, v{0.1, 0.7071068, 0.7000000}, w{0.49, -0.61, 0.62};
  auto dot = [](const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  struct Event {
    double position;  // edge index + parameter along it
    bool under;
    int crossing;
  };
  std::vector<Event> events;
  int crossings = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const Vec3 &a = points[i], &b = points[(i + 1) % n], &c = points[j], &d = points[(j + 1) % n];
      const double ax = dot(a, u), ay = dot(a, v), bx = dot(b, u), by = dot(b, v);
      const double cx = dot(c, u), cy = dot(c, v), dx = dot(d, u), dy = dot(d, v);
      const double den = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
      if (std::fabs(den) < 1e-12) continue;
      const double s = ((cx - ax) * (dy - cy) - (cy - ay) * (dx - cx)) / den;
      const double t = ((cx - ax) * (by - ay) - (cy - ay) * (bx - ax)) / den;
      if (s <= 0 || s >= 1 || t <= 0 || t >= 1) continue;
      const double depth_i = dot(a, w) + s * (dot(b, w) - dot(a, w));
      const double depth_j = dot(c, w) + t * (dot(d, w) - dot(c, w));
      const bool i_over = depth_i > depth_j;
      events.push_back({i + s, !i_over, crossings});
      events.push_back({j + t, i_over, crossings});
      ++crossings;
    }
  std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.position < y.position; });
  std::vector<CrossingPass> passes;
  for (const Event& e : events) passes.push_back({e.under, e.crossing});
  return determinant_of_passes(passes, crossings);
}

// The determinant of a knot from its DT code: label 2k - 1 and the absolute value of entry k
// name the two passes through crossing k, the entry's sign which of them passes under (the
// other sign convention gives the mirror image, whose determinant is the same). -1 when the
// code names a label outside 1 .. 2n or names one twice.
inline int64_t dt_code_determinant(const std::vector<int>& code) {
  const int n = static_cast<int>(code.size());
  std::vector<CrossingPass> passes(static_cast<std::size_t>(2 * n));
  std::vector<bool> named(static_cast<std::size_t>(2 * n), false);
  for (int k = 0; k < n; ++k) {
    const int odd = 2 * k + 1, even = std::abs(code[static_cast<std::size_t>(k)]);
    if (even < 1 || even > 2 * n || even % 2 != 0 || named[static_cast<std::size_t>(even - 1)]) return -1;
    named[static_cast<std::size_t>(even - 1)] = true;
    const bool odd_under = code[static_cast<std::size_t>(k)] < 0;
    passes[static_cast<std::size_t>(odd - 1)] = {odd_under, k};
    passes[static_cast<std::size_t>(even - 1)] = {!odd_under, k};
  }
  return determinant_of_passes(passes, n);
}

}  // namespace lattice_test
