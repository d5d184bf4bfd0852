// The safe-move test of a whole link after part of one component turned rigidly about a line
// through two of its beads (a crankshaft move). It remembers the last link it found safe: its
// bead positions, rings, components and the settings the test reads. After a turn from that
// link only the pairs of an edge at a turned bead and an edge at none can have changed (the
// turned edges keep their distances to one another, the others did not move), so only those
// are tested, each as the whole-link test tests it (from both ends of both edges): the answer
// is the whole test's, except for a pair inside the turned arc that lies within rounding of
// `close`, which a turn can carry across it and this test does not look at again.
//
// The end positions alone do not tell whether a turn passed a strand through another on its
// way: sweep_is_clear follows the turn itself, every moving edge against every edge that stays.
// test_turn asks both, in one walk over the pairs.
//
// Those pairs are found in the half-plane of distance from the axis and height along it: a turn
// keeps both for every point it moves, and two points are at least as far apart as their
// images there. So a moving edge can come near a fixed one, at the end of the turn or on the
// way, only when their boxes in that plane come as near; a grid of those boxes gives the few
// candidates of each edge, however far the turn carries it.
#pragma once
#include <cstdint>
#include <vector>

#include "core/knot_store.h"
#include "core/vectors.h"
#include "physics/safe_move.h"

// A rigid turn by `angle` radians about the line through `pivot` along the unit `axis`, in the
// frame of the unit vectors e1 and e2 = e1 x axis (from e1 towards e2).
struct RigidTurn {
  Vec3 pivot, e1, e2, axis;
  double angle = 0.0;
  // x turned by `by` radians of this turn; by the angle whose cosine and sine are c and s.
  Vec3 turned(const Vec3& x, double by) const;
  Vec3 turned(const Vec3& x, double c, double s) const;
};

class RigidTurnSafety {
 public:
  // True when the current link is the one last found safe.
  bool knows_current_link() const;
  // is_position_safe, remembering the link when it is safe.
  bool test_whole_link();
  // Whether the link is safe after the beads of `turned` moved by `turn` from the positions
  // `before` (one per bead): where the turn ends, then all the way there (sweep_is_clear). With
  // `known` (knows_current_link held just before the turn) the end is tested on the changed
  // pairs only, and a safe turn's new places are taken into the known link; without it the
  // whole-link test answers.
  bool test_turn(const RigidTurn& turn, const Vec3* before, const std::vector<int>& turned, bool known);
  void forget() { known_ = false; }
  // Whether the turn, made continuously from the positions `before` (one per bead; the beads of
  // `turned` are those it moves), keeps every edge that moves at least half of `close` from
  // every edge that stays (those the whole-link test compares with it) all the way, so that no
  // strand passes through another. Each pair is followed by conservative advancement: a pair at
  // distance D cannot come nearer before the turn has gone on by D over the speed of the moving
  // edge's farthest point from the axis.
  bool sweep_is_clear(const RigidTurn& turn, const Vec3* before, const std::vector<int>& turned) {
    return changed_pairs_safe(turn, before, turned, false, true);
  }

 private:
  void remember();
  // Whether the changed pairs keep apart: where the turn of `turned` from the known link ends
  // (with `ends`, as the whole-link test sees them) and, with `way`, all the way there.
  bool changed_pairs_safe(const RigidTurn& turn, const Vec3* before, const std::vector<int>& turned, bool ends,
                          bool way);
  // Marks the beads of `turned` in turned_ and the edges that move with them (either end
  // turned) in moving_; the number of those edges.
  int mark_moving_edges(const std::vector<int>& turned);
  // Each bead's place about the turn's axis, from the places `before`, each edge's box there and
  // component, and what the grid is sized from; `scale` the largest coordinate (1 at least).
  // False when a place is no number (no box can be trusted then).
  bool measure_about_axis(const RigidTurn& turn, const Vec3* before, double& scale);
  // f(a, b, gap) for every pair of an edge a that moving_ marks (it moves) and an edge b that
  // it does not, whose boxes about the axis (measure_about_axis) lie within `reach` and
  // `rounding` of each other (gap: how far apart they lie), each pair once, until f returns
  // true; true then.
  template <class F>
  bool any_pair_near_axis(double reach, double rounding, F&& f);

  bool known_ = false;
  int bead_count_ = 0, component_count_ = 0;
  double close_ = 0.0;
  int selfavoid_[6] = {0, 0, 0, 0, 0, 0};
  std::vector<Vec3> positions_;
  std::vector<std::int32_t> next_, prev_;
  std::vector<std::int32_t> components_;   // first, last and closed of each
  std::vector<std::uint8_t> turned_;        // per bead, scratch
  std::vector<std::uint8_t> moving_;        // per bead: its edge moves; scratch
  // Kept from test to test, so that their storage is made once. Per bead: its distance from the
  // axis, and its edge's box about the axis (distance, then height) and component (-1 when it
  // begins no edge).
  struct AxisBox {
    double r0, r1, h0, h1;
  };
  struct Axial {
    double u, v, h;  // across the axis in the turn's frame, and along it, from the pivot
  };
  std::vector<Axial> axial_;
  std::vector<double> radius_;
  std::vector<AxisBox> boxes_;
  std::vector<std::int32_t> edge_component_;
  // How many edges move and stay, the sums of their boxes' sizes, and the boxes' extent.
  struct AxisSummary {
    int moving = 0, staying = 0;
    double moving_extent = 0.0, staying_extent = 0.0;
    double r_lo = 1e300, r_hi = -1e300, h_lo = 1e300, h_hi = -1e300;
  };
  AxisSummary summary_;
  // The grid over the boxes of the smaller set: its edges and the cells of each, edges by slot
  // (counting-sorted), the edges whose boxes span too many cells, and per bead the last query
  // that met its edge.
  struct CellSpan {
    int x0, x1, y0, y1;
  };
  std::vector<std::int32_t> held_;
  std::vector<CellSpan> held_cells_;
  std::vector<std::int32_t> slot_start_, slot_edges_, oversize_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t query_ = 0;
  // Per bead: the box of its moving edge's arc through the whole turn, made on first need.
  std::vector<Vec3> arc_lo_, arc_hi_;
  std::vector<std::uint8_t> arc_made_;
};

// The one mangle uses.
extern RigidTurnSafety rigid_turn_safety;
