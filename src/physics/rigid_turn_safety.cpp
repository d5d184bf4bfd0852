#include "physics/rigid_turn_safety.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/parameters.h"
#include "core/plane_geometry.h"

RigidTurnSafety rigid_turn_safety;

namespace {
template <class T>
bool same_as(const std::vector<T>& kept, const T* now, int n) {
  return kept.size() == static_cast<std::size_t>(n) && (n == 0 || std::memcmp(kept.data(), now, n * sizeof(T)) == 0);
}

// A pair followed this many steps without getting clear is taken to meet.
constexpr int kMostAdvances = 20000;

double axis_distance(const RigidTurn& t, const Vec3& x) {
  Vec3 d;
  subtract_vector(d, x, t.pivot);
  const double u = compute_dot_product(d, t.e1), v = compute_dot_product(d, t.e2);
  return std::sqrt(u * u + v * v);
}

// Widens [lo, hi] to hold the arc that x follows through the whole turn (to `end`): the box of
// its two ends and, around it, the arc's greatest distance from its chord.
void add_arc(const RigidTurn& t, const Vec3& x, const Vec3& end, Vec3& lo, Vec3& hi) {
  const double rho = axis_distance(t, x), a = std::fabs(t.angle);
  const double pad = (a <= M_PI ? rho * (1.0 - std::cos(a / 2)) : 2.0 * rho) * (1.0 + 1e-9);
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::min({lo[k], x[k] - pad, end[k] - pad});
    hi[k] = std::max({hi[k], x[k] + pad, end[k] + pad});
  }
}

// Whether the edge from a to b, turned all the way, keeps more than `keep` from the edge f0 f1
// that stays; speed bounds how fast any point of the moving edge goes, per radian.
bool turn_keeps_apart(const RigidTurn& t, const Vec3& a, const Vec3& b, double speed, const Vec3& f0,
                      const Vec3& f1, double keep) {
  const double total = std::fabs(t.angle), sense = t.angle < 0 ? -1.0 : 1.0;
  double phi = 0.0;
  Vec3 pa = a, pb = b;
  for (int step = 0; step < kMostAdvances; ++step) {
    Vec3 cp, cq;
    const double d = compute_closest_approach(pa, pb, f0, f1, cp, cq);
    if (!(d > keep)) return false;
    // Up to phi + (d - keep) / speed the pair cannot have come nearer than keep.
    if (!(speed > 0.0) || phi + (d - keep) / speed >= total) return true;
    phi += (d - keep) / speed;
    const double c = std::cos(sense * phi), s = std::sin(sense * phi);
    pa = t.turned(a, c, s);
    pb = t.turned(b, c, s);
  }
  return false;
}
}  // namespace

Vec3 RigidTurn::turned(const Vec3& x, double by) const { return turned(x, std::cos(by), std::sin(by)); }

Vec3 RigidTurn::turned(const Vec3& x, double c, double s) const {
  Vec3 d;
  subtract_vector(d, x, pivot);
  const double u = compute_dot_product(d, e1), v = compute_dot_product(d, e2), h = compute_dot_product(d, axis);
  const double u2 = u * c - v * s, v2 = u * s + v * c;
  return Vec3{pivot.x + u2 * e1.x + v2 * e2.x + h * axis.x, pivot.y + u2 * e1.y + v2 * e2.y + h * axis.y,
              pivot.z + u2 * e1.z + v2 * e2.z + h * axis.z};
}

namespace {
void component_fields(std::vector<std::int32_t>& out) {
  out.clear();
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    out.insert(out.end(), {r.first, r.last, r.closed});
  }
}

// Whether the whole-link test compares the edge at a (of component c) with the edge at b (of
// component cb): not when they share a bead, nor inside a component that may pass through itself.
bool compared_pair(int a, int c, int b, int cb) {
  const int na = bead_next[a], nb = bead_next[b];
  if (b == a || b == na || nb == a || nb == na) return false;
  return cb != c || selfavoid_flags[c % 6] != 0;
}
}  // namespace

bool RigidTurnSafety::knows_current_link() const {
  if (!known_ || bead_count != bead_count_ || component_count != component_count_ || par::close != close_) return false;
  for (int k = 0; k < 6; ++k)
    if (selfavoid_flags[k] != selfavoid_[k]) return false;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    if (r.first != components_[3 * c] || r.last != components_[3 * c + 1] || r.closed != components_[3 * c + 2])
      return false;
  }
  const int n = bead_count;
  return n == 0 || (same_as(positions_, &bead_positions[0], n) && same_as(next_, &bead_next[0], n) &&
                    same_as(prev_, &bead_prev[0], n));
}

void RigidTurnSafety::remember() {
  const int n = bead_count;
  bead_count_ = n;
  component_count_ = component_count;
  close_ = par::close;
  for (int k = 0; k < 6; ++k) selfavoid_[k] = selfavoid_flags[k];
  positions_.assign(&bead_positions[0], &bead_positions[0] + n);
  next_.assign(&bead_next[0], &bead_next[0] + n);
  prev_.assign(&bead_prev[0], &bead_prev[0] + n);
  component_fields(components_);
  known_ = true;
}

bool RigidTurnSafety::test_whole_link() {
  known_ = false;
  if (!is_position_safe()) return false;
  remember();
  return true;
}

int RigidTurnSafety::mark_moving_edges(const std::vector<int>& turned) {
  const std::size_t n = static_cast<std::size_t>(bead_count);
  turned_.assign(n, 0);
  for (int b : turned) turned_[b] = 1;
  leave_out_.assign(n, 0);
  int moving = 0;
  for (int c = 0; c < component_count; ++c)
    for (int k = component_table[c].first; k <= last_edge_of_component(c); ++k) {
      leave_out_[k] = turned_[k] || turned_[bead_next[k]];
      moving += leave_out_[k];
    }
  return moving;
}

bool RigidTurnSafety::test_turn(const RigidTurn& turn, const Vec3* before, const std::vector<int>& turned,
                                bool known) {
  bool grid_of_fixed = false;
  // Where it ends first (the cheaper test), then the way there.
  const bool ends_safe = known ? test_after_turn(turned, grid_of_fixed) : test_whole_link();
  const bool safe = ends_safe && sweep(turn, before, turned, grid_of_fixed);
  if (safe && known)
    for (int b : turned) positions_[static_cast<std::size_t>(b)] = bead_positions[b];
  return safe;
}

bool RigidTurnSafety::test_after_turn(const std::vector<int>& turned, bool& grid_of_fixed) {
  using safe_move_detail::edge_too_close;
  for (int b : turned)
    if (!safe_move_detail::finite(bead_positions[b])) return test_whole_link();
  // An edge is turned when either end is; hold the larger set in a grid, query the smaller.
  const int turned_edges = mark_moving_edges(turned);
  if (turned_edges == 0) return true;
  int edges = 0;
  for (int c = 0; c < component_count; ++c) edges += last_edge_of_component(c) - component_table[c].first + 1;
  const bool query_turned = 2 * turned_edges <= edges;
  if (!query_turned)
    for (std::uint8_t& f : leave_out_) f = f ? 0 : 1;
  // Edge starts that are no edges stay out of the grid either way (the index skips them).
  SafeMoveIndex& index = index_;
  if (!index.build(0.0, leave_out_.data())) return test_whole_link();
  // A grid of the edges that stay serves the sweep of this turn too.
  grid_of_fixed = query_turned;
  SafeMoveIndex::Scratch& scratch = scratch_;
  index.ready(scratch);
  const Vec3* pos = &bead_positions[0];
  for (int c = 0; c < component_count; ++c)
    for (int a = component_table[c].first; a <= last_edge_of_component(c); ++a) {
      // The edges of the queried set are those the grid leaves out.
      if (!leave_out_[a]) continue;
      const int na = bead_next[a];
      const Vec3 &pa = pos[a], &pna = pos[na];
      const bool unsafe = index.any_near(index.cells_of(pa, pna), scratch, [&](int b) {
        if (!compared_pair(a, c, b, index.edge_component(b))) return false;
        const Vec3 &pb = pos[b], &pnb = pos[bead_next[b]];
        // As the whole-link test sees the pair: each edge from both its ends against the other.
        return edge_too_close(pa, pna, pb, pnb) || edge_too_close(pna, pa, pb, pnb) ||
               edge_too_close(pb, pnb, pa, pna) || edge_too_close(pnb, pb, pa, pna);
      });
      if (unsafe) return false;
    }
  return true;
}

bool RigidTurnSafety::sweep(const RigidTurn& turn, const Vec3* before, const std::vector<int>& turned,
                            bool grid_of_fixed) {
  if (turned.empty() || turn.angle == 0.0) return true;
  double scale = 1.0;
  for (int c = 0; c < component_count; ++c)
    for (int k = component_table[c].first; k <= component_table[c].last; ++k)
      for (int ax = 0; ax < 3; ++ax) scale = std::max(scale, std::fabs(before[k][ax]));
  // Half of `close`: the ends of the turn keep all of it, and so the pairs that come nearest
  // on the way are looked at closely; never below what rounding could hide.
  const double keep = std::max(0.5 * par::close, 1e-9 * scale);
  SafeMoveIndex& index = index_;
  // The edges that move are left out of the grid, which holds those that stay: where the test
  // after the turn left them, or built over them now.
  if (!grid_of_fixed) mark_moving_edges(turned);
  const bool grid = grid_of_fixed || index.build(0.0, leave_out_.data());
  if (grid) index.ready(scratch_);
  const Vec3* pos = &bead_positions[0];
  const double c_end = std::cos(turn.angle), s_end = std::sin(turn.angle);
  for (int c = 0; c < component_count; ++c) {
    for (int a = component_table[c].first; a <= last_edge_of_component(c); ++a) {
      if (!leave_out_[a]) continue;
      const int na = bead_next[a];
      const Vec3 &pa = before[a], &pna = before[na];
      const double speed = std::max(axis_distance(turn, pa), axis_distance(turn, pna));
      Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
      add_arc(turn, pa, turn.turned(pa, c_end, s_end), lo, hi);
      add_arc(turn, pna, turn.turned(pna, c_end, s_end), lo, hi);
      auto meets = [&](int b, int cb) {
        if (!compared_pair(a, c, b, cb)) return false;
        const Vec3 &f0 = pos[b], &f1 = pos[bead_next[b]];
        // An edge whose box keeps more than `keep` off the box of the sweep is clear of it.
        for (int k = 0; k < 3; ++k)
          if (std::min(f0[k], f1[k]) > hi[k] + keep || std::max(f0[k], f1[k]) < lo[k] - keep) return false;
        return !turn_keeps_apart(turn, pa, pna, speed, f0, f1, keep);
      };
      bool unsafe = false;
      if (grid) {
        const auto meets_held = [&](int b) { return meets(b, index.edge_component(b)); };
        unsafe = index.any_near(index.cells_of(lo, hi), scratch_, meets_held);
      } else {
        for (int d = 0; d < component_count && !unsafe; ++d)
          for (int b = component_table[d].first; b <= last_edge_of_component(d) && !unsafe; ++b)
            unsafe = !leave_out_[b] && meets(b, d);
      }
      if (unsafe) return false;
    }
  }
  return true;
}
