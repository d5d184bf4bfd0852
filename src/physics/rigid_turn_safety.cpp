#include "physics/rigid_turn_safety.h"

#include <cstring>

#include "core/parameters.h"

RigidTurnSafety rigid_turn_safety;

namespace {
template <class T>
bool same_as(const std::vector<T>& kept, const T* now, int n) {
  return kept.size() == static_cast<std::size_t>(n) && (n == 0 || std::memcmp(kept.data(), now, n * sizeof(T)) == 0);
}

void component_fields(std::vector<std::int32_t>& out) {
  out.clear();
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    out.insert(out.end(), {r.first, r.last, r.closed});
  }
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

bool RigidTurnSafety::test_after_turn(const std::vector<int>& turned) {
  using safe_move_detail::edge_too_close;
  const int n = bead_count;
  turned_.assign(static_cast<std::size_t>(n), 0);
  for (int b : turned) {
    if (!safe_move_detail::finite(bead_positions[b])) return test_whole_link();
    turned_[b] = 1;
  }
  // An edge is turned when either end is; hold the larger set in a grid, query the smaller.
  leave_out_.assign(static_cast<std::size_t>(n), 0);
  int turned_edges = 0, edges = 0;
  for (int c = 0; c < component_count; ++c)
    for (int k = component_table[c].first; k <= last_edge_of_component(c); ++k) {
      ++edges;
      leave_out_[k] = turned_[k] || turned_[bead_next[k]];
      turned_edges += leave_out_[k];
    }
  if (turned_edges == 0) return true;
  const bool query_turned = 2 * turned_edges <= edges;
  if (!query_turned)
    for (std::uint8_t& f : leave_out_) f = f ? 0 : 1;
  // Edge starts that are no edges stay out of the grid either way (the index skips them).
  SafeMoveIndex& index = index_;
  if (!index.build(0.0, leave_out_.data())) return test_whole_link();
  // Stamps only grow from query to query, so a scratch of the right size needs no clearing.
  SafeMoveIndex::Scratch& scratch = scratch_;
  if (scratch.stamp.size() != static_cast<std::size_t>(n)) index.ready(scratch);
  const Vec3* pos = &bead_positions[0];
  for (int c = 0; c < component_count; ++c)
    for (int a = component_table[c].first; a <= last_edge_of_component(c); ++a) {
      // The edges of the queried set are those the grid leaves out.
      if (!leave_out_[a]) continue;
      const int na = bead_next[a];
      const Vec3 &pa = pos[a], &pna = pos[na];
      const bool self = selfavoid_flags[c % 6] != 0;
      const bool unsafe = index.any_near(index.cells_of(pa, pna), scratch, [&](int b) {
        const int nb = bead_next[b];
        if (b == a || b == na || nb == a || nb == na) return false;
        if (index.edge_component(b) == c && !self) return false;
        const Vec3 &pb = pos[b], &pnb = pos[nb];
        // As the whole-link test sees the pair: each edge from both its ends against the other.
        return edge_too_close(pa, pna, pb, pnb) || edge_too_close(pna, pa, pb, pnb) ||
               edge_too_close(pb, pnb, pa, pna) || edge_too_close(pnb, pb, pa, pna);
      });
      if (unsafe) return false;
    }
  return true;
}

void RigidTurnSafety::accept_turn(const std::vector<int>& turned) {
  for (int b : turned) positions_[static_cast<std::size_t>(b)] = bead_positions[b];
}
