// The safe-move test: the link must never pass through itself. A bead may take a proposed
// position only when the new edge between that position and one neighbour keeps at least the
// parameter `close` from every other edge considered.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/command_args.h"
#include "core/knot_store.h"
#include "core/vectors.h"

// One flag per component class (index mod 6): 0 lets a component pass through itself.
extern int selfavoid_flags[6];

// 1 when the edge from p to the current position of bead j keeps at least `close` from every
// other edge: those of component c unless its class's flag is 0 (the edges at i and at j are
// never compared), and every edge of every other component. Edges that meet the tested edge
// at one of its ends are not compared either, as the edges at i and j are not: those from j's
// place (the edges of a bead glued to j), and those from p of a bead glued to i (a glue
// cluster's members move to p together). Reads bead_positions.
int is_safe_move(const Vec3& p, int i, int j, int c);
// 1 when every bead passes the test at its own position (1 with no components).
int is_position_safe();

// A uniform grid over the edges that answers is_safe_move exactly, in close to constant time
// per test for a relaxed link. It stays valid while no bead moves farther than `slack` from
// where it was when the grid was built (and no bead or component is added or removed).
//
// The cells are a few times an edge and a move's reach wide, whatever the size of the link's
// box. A box of few such cells is held as a plain array; a larger one (a long link spread out
// in space, whose box grows as the cube of its length) is held in a table of two to four
// buckets an edge indexed by a hash of the cell, so that the grid's size and a test's cost
// follow the number of edges. Cells that share a bucket only add edges to a query: the test
// itself is exact.
class SafeMoveIndex {
 public:
  // Builds over the current link; with `leave_out`, the edges whose first bead it marks are not
  // held. False (and the index unused) when the link is too small or its geometry does not suit
  // a grid; is_safe_move then serves.
  bool build(double slack, const std::uint8_t* leave_out = nullptr);
  // A grid whose queries meet every held edge that may come within `reach` of a segment, in
  // place of `close`: for searches of near pairs other than the safe-move test, which only
  // any_near serves (the tests compare with `close`).
  bool build_reaching(double reach) { return build_for(0.0, nullptr, reach); }
  bool active() const { return active_; }
  void clear() { active_ = false; }
  int test(const Vec3& p, int i, int j, int c);
  // test_both_with on the current positions (1, 0, or -1 when a position is no number).
  int test_both(const Vec3& p, int i, int j, int j2, int c);

  // A query's record of the edges it has met, one per thread.
  struct Scratch {
    std::vector<std::uint16_t> stamp;  // per bead: last query that met its edge (counted modulo 2^16)
    std::uint16_t query = 0;
  };
  // The cells a query box meets; none when the box lies wholly outside the grid.
  struct Cells {
    int lo[3], hi[3];
    bool none;
  };
  // The cells of the box of segment a-b widened by `close` (or the reach it was built for) and a
  // little for rounding.
  Cells cells_of(const Vec3& a, const Vec3& b) const;
  // f(k) for every held edge k that may come within `close` (or the reach) of a segment in those
  // cells, each once; stops at the first f that returns true, and returns true then. (Inlined
  // into its callers: called, the walk reads what f refers to from memory at every edge.)
  template <class F>
  inline __attribute__((always_inline)) bool any_near(const Cells& cells, Scratch& s, F&& f) const;
  // f(slot) for the storage slot (a cell, or the bucket that holds it) of every cell of the box,
  // each slot at least once; stops at the first f that returns true, and returns true then. A
  // box of more cells than there are slots visits every slot once instead.
  template <class F>
  bool any_slot(const Cells& cells, F&& f) const;
  // The test of `test` on positions read through pos(k) (bead_positions by default), with a
  // scratch of the caller's own, so that threads may test at once; -1 when a position is no
  // number (the plain scan decides then).
  template <class Positions>
  int test_with(const Vec3& p, int i, int j, int c, const Positions& pos, Scratch& s) const;
  // Both tests of a bead's move at once, test_with(p, i, j, c) and, with j2 >= 0, that with j2,
  // in one walk through the cells both look at: 1 when both pass, 0 when either fails, -1 when a
  // position is no number (the tests one by one decide then). An edge within `close` of either
  // tested edge lies in the cells of that edge's own query, so the answer is theirs.
  template <class Positions>
  int test_both_with(const Vec3& p, int i, int j, int j2, int c, const Positions& pos, Scratch& s) const;
  // The walk of test_both_with; Glued for a bead in a glue cluster or next to one, whose tested
  // edges meet the edges of the other beads glued at their ends (meets_tested_end), which then
  // do not count. (Two walks, so that the walk of every other bead stays as small as it was.)
  template <bool Glued, class Positions>
  int walk_both(const Vec3& p, int i, int j, int j2, int c, const Positions& pos, Scratch& s) const;
  // The cells that test_both_with looks at for a move to p with the neighbours' places pj and
  // pj2 (pj again when there is no second neighbour).
  Cells cells_of_move(const Vec3& p, const Vec3& pj, const Vec3& pj2) const {
    const auto lo = [](double a, double b, double c) { return std::min(std::min(a, b), c); };
    const auto hi = [](double a, double b, double c) { return std::max(std::max(a, b), c); };
    return cells_of(Vec3{lo(p.x, pj.x, pj2.x), lo(p.y, pj.y, pj2.y), lo(p.z, pj.z, pj2.z)},
                    Vec3{hi(p.x, pj.x, pj2.x), hi(p.y, pj.y, pj2.y), hi(p.z, pj.z, pj2.z)});
  }
  // The edge of bead k's component, -1 when k begins no held edge.
  int edge_component(int k) const { return edge_component_[static_cast<std::size_t>(k)]; }
  // The storage slots: cells, or buckets of cells when hashed.
  std::size_t cell_count() const { return cell_start_.empty() ? 0 : cell_start_.size() - 1; }
  bool hashed() const { return hashed_; }
  // The cells the box of an edge from a to b (widened by the slack) lies in; with a and b where
  // the edge was when the grid was built, the cells that hold it unless it is too large for
  // cells (held_in_cells false), and then every query meets it.
  Cells cells_of_edge(const Vec3& a, const Vec3& b) const;
  static std::size_t box_volume(const Cells& r) {
    return static_cast<std::size_t>(r.hi[0] - r.lo[0] + 1) * static_cast<std::size_t>(r.hi[1] - r.lo[1] + 1) *
           static_cast<std::size_t>(r.hi[2] - r.lo[2] + 1);
  }
  static bool held_in_cells(const Cells& r) {
    int count = 1;
    for (int ax = 0; ax < 3; ++ax) count *= r.hi[ax] - r.lo[ax] + 1;
    return count <= kMaxCellsPerEdge;
  }
  // An edge whose box covers more cells than this is kept on a list that every query scans.
  static constexpr int kMaxCellsPerEdge = 27;
  // Prepares a scratch for this index: stamps for every bead. One of the right size is left as
  // it is: its stamps are of earlier queries, which a later query never takes for its own (they
  // are cleared when the count wraps).
  void ready(Scratch& s) const;

 private:
  bool build_for(double slack, const std::uint8_t* leave_out, double reach);
  // The slot of cell (x, y, z): in the plain array its place; in the table, bricks of 4 x 4 x 4
  // cells take 64 consecutive slots at a place hashed from the brick, so that the few cells an
  // edge or a query meets share a few cache lines.
  static std::size_t hashed_slot(int x, int y, int z, std::size_t mask) {
    const auto part = [](int v, std::uint64_t k) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v >> 2)) * k; };
    const std::uint64_t h = part(x, 0x9E3779B97F4A7C15ull) ^ part(y, 0xC2B2AE3D27D4EB4Full) ^ part(z, 0x165667B19E3779F9ull);
    return (static_cast<std::size_t>(h >> 32) * 64 + static_cast<std::size_t>((x & 3) | (y & 3) << 2 | (z & 3) << 4)) & mask;
  }
  // f(slot of cell x, y, z) for every cell of the box in turn, until f returns true. (The
  // layout is read once: f may call out of line, after which members would be read again.)
  template <class F>
  bool any_cell(const Cells& r, F&& f) const {
    if (hashed_) {
      const std::size_t mask = mask_;
      for (int z = r.lo[2]; z <= r.hi[2]; ++z)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
          for (int x = r.lo[0]; x <= r.hi[0]; ++x)
            if (f(hashed_slot(x, y, z, mask))) return true;
      return false;
    }
    const std::size_t dx = static_cast<std::size_t>(dims_[0]), dy = static_cast<std::size_t>(dims_[1]);
    for (int z = r.lo[2]; z <= r.hi[2]; ++z)
      for (int y = r.lo[1]; y <= r.hi[1]; ++y) {
        const std::size_t row = (static_cast<std::size_t>(z) * dy + static_cast<std::size_t>(y)) * dx;
        for (int x = r.lo[0]; x <= r.hi[0]; ++x)
          if (f(row + static_cast<std::size_t>(x))) return true;
      }
    return false;
  }

  bool active_ = false;
  bool hashed_ = false;
  std::size_t mask_ = 0;  // slots - 1 when hashed (a power of two)
  double cell_ = 1.0, inv_cell_ = 1.0;
  Vec3 origin_;
  int dims_[3] = {0, 0, 0};
  double query_margin_ = 0.0, insert_margin_ = 0.0;
  std::vector<std::int32_t> cell_start_;   // CSR over the slots
  std::vector<std::int32_t> cell_edges_;   // edge numbers (first beads)
  std::vector<std::int32_t> oversize_;     // edges whose boxes span too many cells
  std::vector<std::int32_t> edge_component_;  // per bead: component of its edge, -1 when none
  Scratch own_;                            // the scratch of `test`
};

// The pieces of the safe-move test that the index's templates share with the plain scan.
namespace safe_move_detail {
// Edges at i and at j never count against the tested edge.
inline bool touches_tested_edge(int k, int i, int j) {
  const int n = bead_next[k];
  return k == i || k == j || n == i || n == j;
}
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool same_place(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// True when the tested edge p..pj passes edge k (its ends at a and b) closer than `close`.
bool edge_too_close(const Vec3& p, const Vec3& pj, const Vec3& a, const Vec3& b);
// Whether edge k (from bead k at a to bead n at b) meets the tested edge from p to pj, of bead
// i moving to p, at an end of it: it starts or ends at pj, or at p on a bead glued to i. Such
// an edge can meet the triangle that the tested edge sweeps only at that corner, or lie in the
// triangle's plane inside its angle, from which a turn of the path too small to see takes it:
// the move passes no strand through it. Asked only of edges found too close, which are few.
bool meets_tested_end(int k, int n, const Vec3& a, const Vec3& b, const Vec3& p, const Vec3& pj, int i);
// Whether bead i is in a glue cluster or next to a member of one.
inline bool glued_or_beside(int i) {
  return cluster_count >= 1 && !bead_clusters.empty() && i >= 0 && i < bead_count && bead_clusters[i] != 0;
}
// The cell of coordinate v, clamped to the grid (a truncation is the floor above 0).
inline int cell_coordinate(double v, double origin, double inv_cell, int dim) {
  const double t = (v - origin) * inv_cell;
  if (!(t > 0.0)) return 0;
  if (t >= dim) return dim - 1;
  return static_cast<int>(t);
}
}  // namespace safe_move_detail

inline SafeMoveIndex::Cells SafeMoveIndex::cells_of_edge(const Vec3& a, const Vec3& b) const {
  Cells r;
  r.none = false;
  for (int ax = 0; ax < 3; ++ax) {
    const double mn = std::min(a[ax], b[ax]) - insert_margin_, mx = std::max(a[ax], b[ax]) + insert_margin_;
    r.lo[ax] = safe_move_detail::cell_coordinate(mn, origin_[ax], inv_cell_, dims_[ax]);
    r.hi[ax] = safe_move_detail::cell_coordinate(mx, origin_[ax], inv_cell_, dims_[ax]);
  }
  return r;
}

inline SafeMoveIndex::Cells SafeMoveIndex::cells_of(const Vec3& a, const Vec3& b) const {
  Cells r;
  r.none = false;
  for (int ax = 0; ax < 3; ++ax) {
    const double mn = std::min(a[ax], b[ax]) - query_margin_, mx = std::max(a[ax], b[ax]) + query_margin_;
    // A query box wholly outside the grid meets no edge that the grid holds.
    if ((mx - origin_[ax]) * inv_cell_ < 0.0 || (mn - origin_[ax]) * inv_cell_ >= dims_[ax]) {
      r.none = true;
      return r;
    }
    r.lo[ax] = safe_move_detail::cell_coordinate(mn, origin_[ax], inv_cell_, dims_[ax]);
    r.hi[ax] = safe_move_detail::cell_coordinate(mx, origin_[ax], inv_cell_, dims_[ax]);
  }
  return r;
}

template <class F>
bool SafeMoveIndex::any_slot(const Cells& cells, F&& f) const {
  if (cells.none) return false;
  if (box_volume(cells) > cell_count()) {
    for (std::size_t slot = 0, n = cell_count(); slot < n; ++slot)
      if (f(slot)) return true;
    return false;
  }
  return any_cell(cells, f);
}

template <class F>
inline __attribute__((always_inline)) bool SafeMoveIndex::any_near(const Cells& cells, Scratch& s, F&& f) const {
  if (++s.query == 0) {
    std::fill(s.stamp.begin(), s.stamp.end(), 0);
    s.query = 1;
  }
  // Plain pointers: f may call out of line, after which members would be read again.
  std::uint16_t* const stamp = s.stamp.data();
  const std::uint16_t query = s.query;
  const std::int32_t* const start = cell_start_.data();
  const std::int32_t* const edges = cell_edges_.data();
  for (int k : oversize_) {
    if (stamp[k] == query) continue;
    stamp[k] = query;
    if (f(k)) return true;
  }
  if (cells.none) return false;
  // The loops are written out for each layout: through function objects the walk costs a
  // quarter more (what they hold is read back from memory after every out-of-line call of f).
  if (!hashed_) {
    const std::size_t dx = static_cast<std::size_t>(dims_[0]), dy = static_cast<std::size_t>(dims_[1]);
    for (int z = cells.lo[2]; z <= cells.hi[2]; ++z)
      for (int y = cells.lo[1]; y <= cells.hi[1]; ++y)
        for (int x = cells.lo[0]; x <= cells.hi[0]; ++x) {
          const std::size_t cell = (static_cast<std::size_t>(z) * dy + static_cast<std::size_t>(y)) * dx + x;
          for (std::int32_t e = start[cell], end = start[cell + 1]; e < end; ++e) {
            const int k = edges[e];
            if (stamp[k] == query) continue;
            stamp[k] = query;
            if (f(k)) return true;
          }
        }
    return false;
  }
  // A box of more cells than there are slots: the edges of every slot, each once.
  if (box_volume(cells) > cell_count()) {
    for (std::int32_t e = start[0], end = start[cell_count()]; e < end; ++e) {
      const int k = edges[e];
      if (stamp[k] == query) continue;
      stamp[k] = query;
      if (f(k)) return true;
    }
    return false;
  }
  const std::size_t mask = mask_;
  for (int z = cells.lo[2]; z <= cells.hi[2]; ++z)
    for (int y = cells.lo[1]; y <= cells.hi[1]; ++y)
      for (int x = cells.lo[0]; x <= cells.hi[0]; ++x) {
        const std::size_t cell = hashed_slot(x, y, z, mask);
        for (std::int32_t e = start[cell], end = start[cell + 1]; e < end; ++e) {
          const int k = edges[e];
          if (stamp[k] == query) continue;
          stamp[k] = query;
          if (f(k)) return true;
        }
      }
  return false;
}

template <class Positions>
int SafeMoveIndex::test_with(const Vec3& p, int i, int j, int c, const Positions& pos, Scratch& s) const {
  return test_both_with(p, i, j, -1, c, pos, s);
}

// Either the index (when built) or the plain scan.
int is_safe_move_with(SafeMoveIndex& index, const Vec3& p, int i, int j, int c);

// The slide test of bead deletion: slides bead i towards its neighbours' midpoint in steps of
// max-dr, each under the safe-move test. True when it reaches the midpoint (the bead stays
// where the slide left it, to be removed); false with the bead put back.
bool bead_slide_test(int i);

// The `safe` command.
void safe_command(CommandArgs& args);

template <class Positions>
int SafeMoveIndex::test_both_with(const Vec3& p, int i, int j, int j2, int c, const Positions& pos, Scratch& s) const {
  return safe_move_detail::glued_or_beside(i) ? walk_both<true>(p, i, j, j2, c, pos, s)
                                              : walk_both<false>(p, i, j, j2, c, pos, s);
}

template <bool Glued, class Positions>
int SafeMoveIndex::walk_both(const Vec3& p, int i, int j, int j2, int c, const Positions& pos, Scratch& s) const {
  using namespace safe_move_detail;
  if (!finite(p)) return -1;
  const bool two = j2 >= 0;
  const Vec3 pj = pos(j), pj2 = two ? pos(j2) : pj;
  if (!finite(pj) || !finite(pj2)) return -1;
  const bool self = c >= 0 && c < component_count && selfavoid_flags[c % 6];
  // The box of both tested edges (they share p) holds the box of each one's query.
  const Cells cells = cells_of_move(p, pj, pj2);
  const std::int32_t* const component = edge_component_.data();
  const std::int32_t* const next = &bead_next[0];
  const bool unsafe = any_near(cells, s, [&](int k) {
    const int n = next[k];
    const bool own = component[k] == c;
    if (own && !self) return false;
    const Vec3 &a = pos(k), &b = pos(n);
    if (!(own && (k == i || k == j || n == i || n == j)) && edge_too_close(p, pj, a, b) &&
        !(Glued && meets_tested_end(k, n, a, b, p, pj, i)))
      return true;
    return two && !(own && (k == i || k == j2 || n == i || n == j2)) && edge_too_close(p, pj2, a, b) &&
           !(Glued && meets_tested_end(k, n, a, b, p, pj2, i));
  });
  return unsafe ? 0 : 1;
}
