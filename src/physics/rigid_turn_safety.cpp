#include "physics/rigid_turn_safety.h"

#include <algorithm>
#include <bit>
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

// Widens [lo, hi] to hold the arc that x, at distance rho from the axis, follows through the
// whole turn (to `end`): the box of its two ends and, around it, the arc's greatest distance
// from its chord.
void add_arc(const RigidTurn& t, double rho, const Vec3& x, const Vec3& end, Vec3& lo, Vec3& hi) {
  const double a = std::fabs(t.angle);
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
  moving_.assign(n, 0);
  int moving = 0;
  for (int c = 0; c < component_count; ++c)
    for (int k = component_table[c].first, ek = last_edge_of_component(c); k <= ek; ++k) {
      moving_[k] = turned_[k] || turned_[bead_next[k]];
      moving += moving_[k];
    }
  return moving;
}

bool RigidTurnSafety::test_turn(const RigidTurn& turn, const Vec3* before, const std::vector<int>& turned,
                                bool known) {
  bool safe = false;
  const auto placed = [](int b) { return safe_move_detail::finite(bead_positions[b]); };
  if (known && std::all_of(turned.begin(), turned.end(), placed)) {
    safe = changed_pairs_safe(turn, before, turned, true, true);
  } else {
    // Where it ends first (the cheaper test), then the way there.
    safe = test_whole_link() && changed_pairs_safe(turn, before, turned, false, true);
  }
  if (safe && known)
    for (int b : turned) positions_[static_cast<std::size_t>(b)] = bead_positions[b];
  return safe;
}

namespace {
// The cell of coordinate v, clamped to [0, most] (a truncation is the floor above 0).
inline int axis_cell(double v, double origin, double inv_cell, int most) {
  const double t = (v - origin) * inv_cell;
  if (!(t > 0.0)) return 0;
  if (t >= most) return most;
  return static_cast<int>(t);
}

// The slot of cell (x, y) in a table of mask + 1 slots: 4 x 4 blocks of cells take 16
// consecutive slots at a place hashed from the block, so that the few cells a query meets share
// a few cache lines.
inline std::size_t axis_slot(int x, int y, std::size_t mask) {
  const std::uint64_t h = static_cast<std::uint64_t>(static_cast<std::uint32_t>(x >> 2)) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(y >> 2)) * 0xC2B2AE3D27D4EB4Full;
  return (static_cast<std::size_t>(h >> 32) * 16 + static_cast<std::size_t>((x & 3) | (y & 3) << 2)) & mask;
}

// An edge whose box spans more cells than this is met by every query instead.
constexpr int kMostCellsOfBox = 16;
// Cells at most this many across, so that their coordinates stay well inside an int.
constexpr int kMostCellsAcross = 1 << 24;
}  // namespace

bool RigidTurnSafety::measure_about_axis(const RigidTurn& t, const Vec3* before, double& scale) {
  const std::size_t n = static_cast<std::size_t>(bead_count);
  axial_.resize(n);
  radius_.resize(n);
  boxes_.resize(n);
  edge_component_.assign(n, -1);
  bool numbers = true;
  scale = 1.0;
  // Written out: this runs over every bead at every turn, and the vector helpers are calls.
  const Vec3 o = t.pivot, e1 = t.e1, e2 = t.e2, ax = t.axis;
  for (std::size_t k = 0; k < n; ++k) {
    const Vec3& x = before[k];
    scale = std::max({scale, std::fabs(x.x), std::fabs(x.y), std::fabs(x.z)});
    const double dx = x.x - o.x, dy = x.y - o.y, dz = x.z - o.z;
    const Axial a{dx * e1.x + dy * e1.y + dz * e1.z, dx * e2.x + dy * e2.y + dz * e2.z,
                  dx * ax.x + dy * ax.y + dz * ax.z};
    axial_[k] = a;
    radius_[k] = std::sqrt(a.u * a.u + a.v * a.v);
    // A place that is no number (or too large to measure) leaves a distance or a height that is none.
    numbers = numbers && std::isfinite(radius_[k]) && std::isfinite(a.h);
  }
  AxisSummary& m = summary_;
  m = AxisSummary{};
  // The boxes. A segment's distance from the axis is greatest at an end, and least there or at
  // the point of its shadow across the axis nearest the axis.
  for (int c = 0; c < component_count; ++c)
    for (int k = component_table[c].first, ek = last_edge_of_component(c); k <= ek; ++k) {
      const std::size_t i = static_cast<std::size_t>(k), j = static_cast<std::size_t>(bead_next[k]);
      edge_component_[i] = c;
      const Axial &p = axial_[i], &q = axial_[j];
      const double du = q.u - p.u, dv = q.v - p.v, dd = du * du + dv * dv, towards = -(p.u * du + p.v * dv);
      double r0 = std::min(radius_[i], radius_[j]);
      if (towards > 0.0 && towards < dd) {
        const double s = towards / dd, nu = p.u + s * du, nv = p.v + s * dv;
        r0 = std::min(r0, std::sqrt(nu * nu + nv * nv));
      }
      const AxisBox b{r0, std::max(radius_[i], radius_[j]), std::min(p.h, q.h), std::max(p.h, q.h)};
      boxes_[i] = b;
      const double extent = std::max(b.r1 - b.r0, b.h1 - b.h0);
      if (moving_[i]) {
        ++m.moving;
        m.moving_extent += extent;
      } else {
        ++m.staying;
        m.staying_extent += extent;
      }
      m.r_lo = std::min(m.r_lo, b.r0);
      m.r_hi = std::max(m.r_hi, b.r1);
      m.h_lo = std::min(m.h_lo, b.h0);
      m.h_hi = std::max(m.h_hi, b.h1);
    }
  return numbers;
}

template <class F>
bool RigidTurnSafety::any_pair_near_axis(double reach, double rounding, F&& f) {
  const AxisSummary& m = summary_;
  const int moving = m.moving, staying = m.staying;
  if (moving == 0 || staying == 0) return false;
  // The grid holds the smaller set; each edge of the other asks it for the boxes near its own.
  const bool hold_moving = moving <= staying;
  const int held = hold_moving ? moving : staying;
  const double margin = reach + rounding;
  // Cells three times a box and the reach wide: a query meets few of them, and the boxes it
  // meets that lie too far are put aside at a few instructions each. Wider when the link would
  // be too many cells across.
  double cell = 3.0 * ((hold_moving ? m.moving_extent : m.staying_extent) / held + 2.0 * margin);
  const double span = std::max(m.r_hi - m.r_lo, m.h_hi - m.h_lo) + 2.0 * margin;
  if (!(cell * kMostCellsAcross > span)) cell = span / kMostCellsAcross * (1.0 + 1e-9);
  if (!(cell > 0.0) || !std::isfinite(cell)) cell = 1.0;
  const double inv = 1.0 / cell, r_origin = m.r_lo - margin, h_origin = m.h_lo - margin;
  const std::size_t slots = std::bit_ceil(static_cast<std::size_t>(std::max(64, 2 * held)));
  const std::size_t mask = slots - 1;
  const auto cells_of = [&](const AxisBox& b, double widen) {
    return CellSpan{axis_cell(b.r0 - widen, r_origin, inv, kMostCellsAcross),
                    axis_cell(b.r1 + widen, r_origin, inv, kMostCellsAcross),
                    axis_cell(b.h0 - widen, h_origin, inv, kMostCellsAcross),
                    axis_cell(b.h1 + widen, h_origin, inv, kMostCellsAcross)};
  };
  const auto cell_count = [](const CellSpan& s) {
    return static_cast<std::size_t>(s.x1 - s.x0 + 1) * static_cast<std::size_t>(s.y1 - s.y0 + 1);
  };
  const auto each_slot = [&](const CellSpan& s, auto&& g) {
    for (int y = s.y0; y <= s.y1; ++y)
      for (int x = s.x0; x <= s.x1; ++x) g(axis_slot(x, y, mask));
  };
  // A counting sort of the held edges by slot, as the safe-move grid sorts its edges: each
  // slot's count, the running sums, then every edge put in front of its slot's end.
  held_.clear();
  held_cells_.clear();
  oversize_.clear();
  slot_start_.assign(slots + 1, 0);
  std::int32_t* const start = slot_start_.data();
  for (int c = 0; c < component_count; ++c)
    for (int k = component_table[c].first, ek = last_edge_of_component(c); k <= ek; ++k) {
      if ((moving_[k] != 0) != hold_moving) continue;
      const CellSpan s = cells_of(boxes_[static_cast<std::size_t>(k)], 0.0);
      held_.push_back(k);
      held_cells_.push_back(s);
      if (cell_count(s) > kMostCellsOfBox)
        oversize_.push_back(k);
      else
        each_slot(s, [&](std::size_t slot) { ++start[slot + 1]; });
    }
  for (std::size_t c = 0; c < slots; ++c) start[c + 1] += start[c];
  slot_edges_.assign(static_cast<std::size_t>(start[slots]), 0);
  std::int32_t* const ends = start + 1;
  for (std::size_t e = held_.size(); e-- > 0;) {
    const CellSpan& s = held_cells_[e];
    if (cell_count(s) <= kMostCellsOfBox)
      each_slot(s, [&](std::size_t slot) { slot_edges_[static_cast<std::size_t>(--ends[slot])] = held_[e]; });
  }
  std::memmove(start, start + 1, sizeof(std::int32_t) * slots);
  start[slots] = static_cast<std::int32_t>(slot_edges_.size());

  if (stamp_.size() != boxes_.size()) {
    stamp_.assign(boxes_.size(), 0);
    query_ = 0;
  }
  std::uint32_t* const stamp = stamp_.data();
  const std::int32_t* const edges = slot_edges_.data();
  for (int c = 0; c < component_count; ++c)
    for (int q = component_table[c].first, eq = last_edge_of_component(c); q <= eq; ++q) {
      if ((moving_[q] != 0) == hold_moving) continue;
      if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
      }
      const std::uint32_t query = query_;
      const AxisBox& qb = boxes_[static_cast<std::size_t>(q)];
      const auto meet = [&](int k) {
        if (stamp[k] == query) return false;
        stamp[k] = query;
        const AxisBox& kb = boxes_[static_cast<std::size_t>(k)];
        const double gap = std::max({kb.r0 - qb.r1, qb.r0 - kb.r1, kb.h0 - qb.h1, qb.h0 - kb.h1});
        if (gap > margin) return false;
        return hold_moving ? f(k, q, gap) : f(q, k, gap);
      };
      for (int k : oversize_)
        if (meet(k)) return true;
      const CellSpan s = cells_of(qb, margin);
      // A box of more cells than there are slots: every held edge, each once.
      if (cell_count(s) > slots) {
        for (int k : held_)
          if (meet(k)) return true;
        continue;
      }
      for (int y = s.y0; y <= s.y1; ++y)
        for (int x = s.x0; x <= s.x1; ++x) {
          const std::size_t slot = axis_slot(x, y, mask);
          for (std::int32_t e = start[slot], end = start[slot + 1]; e < end; ++e)
            if (meet(edges[e])) return true;
        }
    }
  return false;
}

bool RigidTurnSafety::changed_pairs_safe(const RigidTurn& turn, const Vec3* before, const std::vector<int>& turned,
                                         bool ends, bool way) {
  using safe_move_detail::edge_too_close;
  way = way && !turned.empty() && turn.angle != 0.0;
  if (mark_moving_edges(turned) == 0 || !(ends || way)) return true;
  double scale = 1.0;
  const bool boxes = measure_about_axis(turn, before, scale);
  const double close = par::close;
  // Half of `close` on the way: the ends of the turn keep all of it, and so the pairs that come
  // nearest on the way are looked at closely; never below what rounding could hide.
  const double keep = std::max(0.5 * close, 1e-9 * scale);
  // Room for rounding in the boxes about the axis, so that no pair the tests would see is missed.
  const double eps = 1e-9 * scale;
  if (way) arc_made_.assign(static_cast<std::size_t>(bead_count), 0);
  arc_lo_.resize(static_cast<std::size_t>(bead_count));
  arc_hi_.resize(static_cast<std::size_t>(bead_count));
  const double c_end = std::cos(turn.angle), s_end = std::sin(turn.angle);
  const Vec3* pos = &bead_positions[0];
  const auto unsafe_pair = [&](int a, int b, double gap) {
    const int c = edge_component_[static_cast<std::size_t>(a)];
    if (!compared_pair(a, c, b, edge_component_[static_cast<std::size_t>(b)])) return false;
    const int na = bead_next[a], nb = bead_next[b];
    const Vec3 &f0 = pos[b], &f1 = pos[nb];
    if (ends && gap <= close + eps) {
      // As the whole-link test sees the pair: each edge from both its ends against the other
      // (none of which is near when their boxes lie farther apart than `close` on an axis).
      const Vec3 &pa = pos[a], &pna = pos[na];
      bool apart = false;
      for (int k = 0; k < 3 && !apart; ++k) {
        const double amin = std::min(pa[k], pna[k]), amax = std::max(pa[k], pna[k]);
        const double bmin = std::min(f0[k], f1[k]), bmax = std::max(f0[k], f1[k]);
        apart = amax + close < bmin || bmax + close < amin;
      }
      if (!apart && (edge_too_close(pa, pna, f0, f1) || edge_too_close(pna, pa, f0, f1) ||
                     edge_too_close(f0, f1, pa, pna) || edge_too_close(f1, f0, pa, pna)))
        return true;
    }
    if (!way || gap > keep + eps) return false;
    const std::size_t i = static_cast<std::size_t>(a), ni = static_cast<std::size_t>(na);
    const Vec3 &pa = before[a], &pna = before[na];
    if (!arc_made_[i]) {
      arc_lo_[i] = Vec3{1e300, 1e300, 1e300};
      arc_hi_[i] = Vec3{-1e300, -1e300, -1e300};
      add_arc(turn, radius_[i], pa, turn.turned(pa, c_end, s_end), arc_lo_[i], arc_hi_[i]);
      add_arc(turn, radius_[ni], pna, turn.turned(pna, c_end, s_end), arc_lo_[i], arc_hi_[i]);
      arc_made_[i] = 1;
    }
    // An edge whose box keeps more than `keep` off the box of the sweep is clear of it.
    const Vec3 &lo = arc_lo_[i], &hi = arc_hi_[i];
    for (int k = 0; k < 3; ++k)
      if (std::min(f0[k], f1[k]) > hi[k] + keep || std::max(f0[k], f1[k]) < lo[k] - keep) return false;
    return !turn_keeps_apart(turn, pa, pna, std::max(radius_[i], radius_[ni]), f0, f1, keep);
  };
  if (!boxes) {
    // No box can be trusted when a place is no number: every pair.
    for (int c = 0; c < component_count; ++c)
      for (int a = component_table[c].first, ea = last_edge_of_component(c); a <= ea; ++a) {
        if (!moving_[a]) continue;
        for (int d = 0; d < component_count; ++d)
          for (int b = component_table[d].first, eb = last_edge_of_component(d); b <= eb; ++b)
            if (!moving_[b] && unsafe_pair(a, b, 0.0)) return false;
      }
    return true;
  }
  return !any_pair_near_axis(ends ? std::max(close, keep) : keep, eps, unsafe_pair);
}
