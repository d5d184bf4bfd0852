#include "physics/safe_move.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/argument_values.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "physics/relaxation_step.h"

int selfavoid_flags[6] = {1, 1, 1, 1, 1, 1};

namespace safe_move_detail {
bool edge_too_close(const Vec3& p, const Vec3& pj, const Vec3& a, const Vec3& b) {
  Vec3 cp, cq;
  return closest_approach_if_close(p, pj, a, b, cp, cq) < par::close;
}

bool meets_tested_end(int k, int n, const Vec3& a, const Vec3& b, const Vec3& p, const Vec3& pj, int i) {
  if (same_place(a, pj) || same_place(b, pj)) return true;
  if (!glued_or_beside(i)) return false;
  const int g = bead_clusters[i];
  return g > 0 && ((bead_clusters[k] == g && same_place(a, p)) || (bead_clusters[n] == g && same_place(b, p)));
}
}  // namespace safe_move_detail

namespace {
using namespace safe_move_detail;

// Edge k comes within `close` of the tested edge from p to bead j's place pj (for Glued, other
// than where it meets that edge at an end).
template <bool Glued>
inline bool edge_too_close(const Vec3& p, const Vec3& pj, int i, int k) {
  const int n = bead_next[k];
  const Vec3 &a = bead_positions[k], &b = bead_positions[n];
  return safe_move_detail::edge_too_close(p, pj, a, b) && !(Glued && meets_tested_end(k, n, a, b, p, pj, i));
}

// The plain scan of is_safe_move (Glued as for the grid's walk).
template <bool Glued>
int scan_safe_move(const Vec3& p, int i, int j, int c) {
  const Vec3 pj = bead_positions[j];
  if (c >= 0 && c < component_count && selfavoid_flags[c % 6]) {
    const int first = component_table[c].first, e = last_edge_of_component(c);
    for (int k = first; k <= e; ++k) {
      if (touches_tested_edge(k, i, j)) continue;
      if (edge_too_close<Glued>(p, pj, i, k)) return 0;
    }
  }
  for (int other = 0; other < component_count; ++other) {
    if (other == c) continue;
    const int first = component_table[other].first, e = last_edge_of_component(other);
    for (int k = first; k <= e; ++k)
      if (edge_too_close<Glued>(p, pj, i, k)) return 0;
  }
  return 1;
}

// A plain scan costs less than building a grid below this many beads.
constexpr int kGridThreshold = 48;

}  // namespace

int is_safe_move(const Vec3& p, int i, int j, int c) {
  return glued_or_beside(i) ? scan_safe_move<true>(p, i, j, c) : scan_safe_move<false>(p, i, j, c);
}

bool SafeMoveIndex::build(double slack, const std::uint8_t* leave_out) {
  return build_for(slack, leave_out, par::close);
}

bool SafeMoveIndex::build_for(double slack, const std::uint8_t* leave_out, double reach) {
  active_ = false;
  const int n = bead_count;
  if (n < kGridThreshold || component_count < 1 || !(slack >= 0.0) || !std::isfinite(slack)) return false;
  Vec3 lo = bead_positions[0], hi = bead_positions[0];
  double length_sum = 0.0;
  int edges = 0;
  edge_component_.assign(static_cast<std::size_t>(n), -1);
  const Vec3* const pos = &bead_positions[0];
  for (int c = 0; c < component_count; ++c) {
    const int first = component_table[c].first, e = last_edge_of_component(c);
    for (int k = first; k <= e; ++k) {
      if (leave_out && leave_out[k]) continue;
      edge_component_[k] = c;
      const Vec3 &a = pos[k], &b = pos[bead_next[k]];
      const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      length_sum += std::sqrt(dx * dx + dy * dy + dz * dz);
      ++edges;
    }
  }
  for (int b = 0; b < n; ++b) {
    const Vec3& p = pos[b];
    if (!finite(p)) return false;
    // As min_vector and max_vector take them.
    lo = Vec3{lo.x < p.x ? lo.x : p.x, lo.y < p.y ? lo.y : p.y, lo.z < p.z ? lo.z : p.z};
    hi = Vec3{hi.x > p.x ? hi.x : p.x, hi.y > p.y ? hi.y : p.y, hi.z > p.z ? hi.z : p.z};
  }
  if (edges == 0) return false;
  if (!std::isfinite(reach)) return false;
  // A little room for rounding, so that the grid never misses a pair the exact test would see.
  const double scale = std::max({1.0, std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x),
                                 std::fabs(hi.y), std::fabs(hi.z)});
  const double eps = 1e-9 * scale;
  insert_margin_ = slack + eps;
  query_margin_ = std::max(reach, 0.0) + eps;
  const double mean_length = length_sum / edges;
  cell_ = mean_length + 2.0 * (insert_margin_ + query_margin_);
  if (!(cell_ > 0.0) || !std::isfinite(cell_)) return false;
  const double pad = insert_margin_ + query_margin_;
  origin_ = Vec3{lo.x - pad, lo.y - pad, lo.z - pad};
  const double extent[3] = {hi.x - lo.x + 2 * pad, hi.y - lo.y + 2 * pad, hi.z - lo.z + 2 * pad};
  // No grid is sized from an extent that is no number: the plain scan answers instead.
  for (double e : extent)
    if (!std::isfinite(e)) return false;
  // Cells about an edge and a move's reach wide, in a plain array of at most four an edge (but
  // 4096 at least) as long as cells up to six times as wide fill the box with no more than
  // that: a compact link, or a small one. A larger box is a link spread out in space, a thin
  // curve through mostly empty cells: a table of two to four slots an edge holds cells twice as
  // wide (fewer cells for a query to visit, and the edges of a cell still few).
  const double most_cells = std::max(4096.0, 4.0 * edges);
  const auto cells_across = [&](double width) {
    double total = 1.0;
    for (double e : extent) total *= std::floor(e / width) + 1.0;
    return total;
  };
  constexpr double kWidestPlainCell = 6.0;
  hashed_ = cells_across(kWidestPlainCell * cell_) > most_cells;
  // (A cell's coordinates fit an int: the margins grow with the coordinates, so that a box is
  // at most some 10^9 cells across.)
  if (hashed_) {
    cell_ *= 2.0;
  } else {
    for (double total = cells_across(cell_); total > most_cells; total = cells_across(cell_))
      cell_ *= std::cbrt(total / most_cells) * 1.01;
  }
  for (int a = 0; a < 3; ++a) dims_[a] = static_cast<int>(std::floor(extent[a] / cell_) + 1.0);
  inv_cell_ = 1.0 / cell_;
  const std::size_t cells = hashed_ ? std::bit_ceil(static_cast<std::size_t>(std::max(2048, 2 * edges)))
                                    : static_cast<std::size_t>(dims_[0]) * dims_[1] * dims_[2];
  mask_ = hashed_ ? cells - 1 : 0;
  cell_start_.assign(cells + 1, 0);
  oversize_.clear();

  // A counting sort of the edges by slot: each slot's count, the running sums (where each slot
  // ends), then every edge put in front of its slot's end, which leaves each slot's start.
  const auto for_each_slot_of = [&](int k, auto&& f) {
    const Cells r = cells_of_edge(bead_positions[k], bead_positions[bead_next[k]]);
    if (!held_in_cells(r)) return false;
    any_cell(r, [&](std::size_t slot) {
      f(slot);
      return false;
    });
    return true;
  };
  std::int32_t* const start = cell_start_.data();
  for (int k = 0; k < n; ++k)
    if (edge_component_[k] >= 0) for_each_slot_of(k, [&](std::size_t cell) { ++start[cell + 1]; });
  for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  cell_edges_.assign(static_cast<std::size_t>(start[cells]), 0);
  std::int32_t* const ends = start + 1;
  // From the last edge down, so that each slot lists its edges in ascending order.
  for (int k = n - 1; k >= 0; --k) {
    if (edge_component_[k] < 0) continue;
    if (!for_each_slot_of(k, [&](std::size_t cell) { cell_edges_[static_cast<std::size_t>(--ends[cell])] = k; }))
      oversize_.push_back(k);
  }
  // What the slots now start at, shifted down by one (slot c began where ends[c] is now).
  std::memmove(start, start + 1, sizeof(std::int32_t) * cells);
  start[cells] = static_cast<std::int32_t>(cell_edges_.size());
  std::reverse(oversize_.begin(), oversize_.end());
  active_ = true;
  return true;
}

void SafeMoveIndex::ready(Scratch& s) const {
  if (s.stamp.size() == static_cast<std::size_t>(bead_count)) return;
  s.stamp.assign(static_cast<std::size_t>(bead_count), 0);
  s.query = 0;
}

int SafeMoveIndex::test(const Vec3& p, int i, int j, int c) {
  if (!active_) return is_safe_move(p, i, j, c);
  ready(own_);
  const Vec3* const positions = &bead_positions[0];
  const int r = test_with(p, i, j, c, [positions](int k) -> const Vec3& { return positions[k]; }, own_);
  return r < 0 ? is_safe_move(p, i, j, c) : r;
}

int SafeMoveIndex::test_both(const Vec3& p, int i, int j, int j2, int c) {
  ready(own_);
  const Vec3* const positions = &bead_positions[0];
  return test_both_with(p, i, j, j2, c, [positions](int k) -> const Vec3& { return positions[k]; }, own_);
}

int is_safe_move_with(SafeMoveIndex& index, const Vec3& p, int i, int j, int c) {
  return index.active() ? index.test(p, i, j, c) : is_safe_move(p, i, j, c);
}

int is_position_safe() {
  SafeMoveIndex index;
  index.build(0.0);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    int from = r.first, to = r.last;
    if (!r.closed) {
      const int f = r.first, l = r.last;
      if (!is_safe_move_with(index, bead_positions[f], f, bead_next[f], c)) return 0;
      if (!is_safe_move_with(index, bead_positions[l], l, bead_prev[l], c)) return 0;
      from = bead_next[f];
      to = bead_prev[l];
    }
    for (int b = from; b <= to; ++b) {
      if (!is_safe_move_with(index, bead_positions[b], b, bead_next[b], c)) return 0;
      if (!is_safe_move_with(index, bead_positions[b], b, bead_prev[b], c)) return 0;
    }
  }
  return 1;
}

bool bead_slide_test(int i) {
  if (i < 0 || i >= bead_count) return false;
  const int c = component_of_bead(i);
  const Vec3 saved = bead_positions[i];
  Vec3 m;
  average_vectors(m, bead_positions[bead_next[i]], bead_positions[bead_prev[i]]);
  const double L = compute_vector_distance(m, saved);
  const double step = par::max_dr;
  // A bead already at the midpoint, or a step that would never advance, has nothing to slide.
  if (L > 0.0 && step > 0.0 && std::isfinite(L / step)) {
    Vec3 u;
    subtract_vector(u, m, saved);
    mult_vector(u, u, step / L);
    for (double t = step; t <= L + step; t += step) {
      par::locdirty = 1;
      par::dirty = 1;
      add_vector(bead_positions[i], bead_positions[i], u);
      if (!is_safe_move(bead_positions[i], i, bead_next[i], c) || !is_safe_move(bead_positions[i], i, bead_prev[i], c)) {
        bead_positions[i] = saved;
        return false;
      }
      if (par::animal && graphics_on) draw_view_now();
    }
  }
  if (is_safe_move(m, i, bead_next[i], c) && is_safe_move(m, i, bead_prev[i], c)) return true;
  bead_positions[i] = saved;
  return false;
}

void safe_command(CommandArgs& args) {
  if ((args.argc >= 1 && args.words[1] != "-s" && !unknown_option(args, 0, "safe [-s]")) ||
      !no_more_arguments(args, 1, "safe [-s]"))
    return;
  const bool safe = is_position_safe() != 0;
  if (args.argc >= 1 && args.words[1] == "-s")
    print_message(safe ? "true\n" : "false\n");
  else
    print_message(safe ? "Current position is safe.\n" : "Current position is not safe.\n");
}
