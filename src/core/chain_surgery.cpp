/*
 * Three ways to rebuild a chain of points, all working through a small view of its edges that
 * hides whether the last one returns to point 0. The new points are collected in a local vector
 * and moved into `out` at the end, so a refusal leaves `out` as it was. Resampling walks the chain
 * by arc length, refining cuts it edge by edge, and merging keeps the first point of each run. The
 * last two add the far end of an open chain separately.
 */
#include "core/chain_surgery.h"

#include <cmath>
#include <utility>

#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
// The edges of a chain of m points.
struct Edges {
  // Held by reference, so the vector must outlive the view.
  const std::vector<Vec3>& points;
  bool closed;
  // An open chain of one point has 0 edges and an empty one -1, so loops up to the count do
  // nothing.
  int count() const {
    const int m = static_cast<int>(points.size());
    return closed ? m : m - 1;
  }
  const Vec3& start(int e) const { return points[static_cast<std::size_t>(e)]; }
  // The remainder takes a closed chain's last edge back to point 0: with 4 points, edge 3 ends at
  // point 0.
  const Vec3& end(int e) const { return points[(static_cast<std::size_t>(e) + 1) % points.size()]; }
  double length(int e) const { return compute_point_distance(start(e), end(e)); }
  Vec3 direction(int e) const {
    Vec3 d, u{};
    subtract_vector(d, end(e), start(e));
    normalize_vector(u, d);
    return u;
  }
};
}  // namespace

double chain_length(const std::vector<Vec3>& points, bool closed) {
  const Edges chain{points, closed};
  double total = 0.0;
  for (int e = 0; e < chain.count(); ++e) total += chain.length(e);
  return total;
}

ChainRebuild resample_chain(const std::vector<Vec3>& points, bool closed, double length, long long most_edges,
                            std::vector<ChainPoint>& out) {
  // Written as a negation so that a NaN length is turned away too.
  if (!(length > 0)) return ChainRebuild::kUnchanged;
  const Edges chain{points, closed};
  const int edges = chain.count();
  const double total = chain_length(points, closed);
  // The added 0.5 makes the later cast round to the nearest count: total 10 and length 3 give
  // 3.83, so n is 3.
  const double wanted = total / length + 0.5;
  // A closed chain needs three points to stay a ring.
  if (!(wanted >= 1) || (closed && wanted < 3)) {
    complain("!too few edges!");
    return ChainRebuild::kUnchanged;
  }
  // Tested before the cast to int, because a tiny length can make `wanted` infinite.
  if (wanted >= static_cast<double>(most_edges) + 1.0) return ChainRebuild::kTooLarge;
  const int n = static_cast<int>(wanted);
  // Slightly short steps leave room for rounding: with total 10 and n 3 the points fall near
  // 3.33332, 6.66665 and 9.99997 along the chain.
  const double step = total / n - 1e-5;
  std::vector<ChainPoint> result{{0, 0.0, points.front()}};
  int k = 0;           // the edge the walk is on
  double along = 0.0;  // how far along it
  for (int i = 1; i <= n; ++i) {
    double left = step;
    bool past_end = false;
    // One step may cross several short edges. A step ending exactly on a point stays on the edge
    // before it, with t equal to 1.
    while (left > chain.length(k) - along) {
      left -= chain.length(k) - along;
      along = 0.0;
      if (++k == edges) {
        past_end = true;
        break;
      }
    }
    if (past_end) {
      // Rounding carried the walk beyond the chain: its last point is the nearest one on it.
      if (par::verbose > 1) print_message("hit the end!\n");
      // The walk is parked at the far end, so a further step runs off again and gives the same
      // point.
      k = edges - 1;
      along = chain.length(k);
      result.push_back({k, 1.0, chain.end(k)});
      continue;
    }
    along += left;
    ChainPoint p{k, 0.0, {}};
    const double edge_length = chain.length(k);
    // An edge without length would divide zero by zero; its first point stands for the whole edge.
    p.t = edge_length > 0 ? along / edge_length : 0.0;
    point_toward(p.position, chain.start(k), chain.end(k), along);
    result.push_back(p);
  }
  // The closed chain's last edge ends at its first point.
  if (closed) result.pop_back();
  out = std::move(result);
  return ChainRebuild::kDone;
}

ChainRebuild refine_chain(const std::vector<Vec3>& points, bool closed, int n, long long most_edges,
                          std::vector<ChainPoint>& out) {
  const Edges chain{points, closed};
  const int edges = chain.count();
  if (n < 2 || edges < 1) return ChainRebuild::kUnchanged;
  // Multiplied as long long, since the product of two ints could overflow before the comparison.
  if (static_cast<long long>(n) * edges > most_edges) return ChainRebuild::kTooLarge;
  std::vector<ChainPoint> result;
  result.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(edges) + 1);
  for (int e = 0; e < edges; ++e) {
    // Each edge gives its first point and n - 1 inner ones; its second point comes from the next
    // edge. Four open points with n 3 give 9 points and then the far end, 10 in all.
    result.push_back({e, 0.0, chain.start(e)});
    for (int k = 1; k < n; ++k) {
      ChainPoint p{e, static_cast<double>(k) / n, {}};
      interpolate_vector(p.position, chain.start(e), chain.end(e), p.t);
      result.push_back(p);
    }
  }
  if (!closed) result.push_back({edges - 1, 1.0, chain.end(edges - 1)});
  out = std::move(result);
  return ChainRebuild::kDone;
}

ChainRebuild merge_chain(const std::vector<Vec3>& points, bool closed, double angle, std::vector<ChainPoint>& out) {
  print_message(format_text("merging angle less than %f\n", angle));
  const Edges chain{points, closed};
  const int edges = chain.count();
  std::vector<ChainPoint> result;
  int s = 0;
  while (s < edges) {
    result.push_back({s, 0.0, chain.start(s)});
    // Turns are measured from the run's first edge, not the previous one, so a slow bend still
    // breaks up. With an angle of 10 and edges turning 4 degrees each, edges at 0, 4 and 8 join
    // and the one at 12 starts a new run.
    const Vec3 d0 = chain.direction(s);
    int j = s + 1;  // the run's first edge always belongs to it
    for (; j < edges; ++j) {
      // Rounding can lift the dot product of two parallel unit vectors just above 1, where acos
      // gives NaN.
      const double turn = std::acos(compute_dot_product(d0, chain.direction(j))) * 180.0 / M_PI;
      if (turn > angle) break;  // a NaN counts as within the angle
    }
    s = j;
  }
  // Counted before the far end of an open chain is added, so this is the number of edges, not of
  // points.
  const int merged = static_cast<int>(result.size());
  if (merged < 3 && !(!closed && merged == 2)) {
    complain("!too much merging went on!");
    return ChainRebuild::kUnchanged;
  }
  if (merged >= edges) {
    print_message("nothing merged\n");
    return ChainRebuild::kUnchanged;
  }
  print_message(format_text("merged from %lu to %lu edges\n", static_cast<unsigned long>(edges),
                            static_cast<unsigned long>(merged)));
  if (!closed) result.push_back({edges - 1, 1.0, chain.end(edges - 1)});
  out = std::move(result);
  return ChainRebuild::kDone;
}
