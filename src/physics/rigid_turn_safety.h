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
// test_turn asks both, the end first.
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
    return sweep(turn, before, turned, false);
  }

 private:
  void remember();
  // The whole-link answer after the turn of `turned` from the known link. `grid_of_fixed` tells
  // whether the grid was left holding the edges that stay (and leave_out_ marking those that
  // move), as the sweep wants them.
  bool test_after_turn(const std::vector<int>& turned, bool& grid_of_fixed);
  // sweep_is_clear; with `grid_of_fixed`, on the grid test_after_turn left.
  bool sweep(const RigidTurn& turn, const Vec3* before, const std::vector<int>& turned, bool grid_of_fixed);
  // Marks the beads of `turned` in turned_ and the edges that move with them (either end
  // turned) in leave_out_; the number of those edges.
  int mark_moving_edges(const std::vector<int>& turned);

  bool known_ = false;
  int bead_count_ = 0, component_count_ = 0;
  double close_ = 0.0;
  int selfavoid_[6] = {0, 0, 0, 0, 0, 0};
  std::vector<Vec3> positions_;
  std::vector<std::int32_t> next_, prev_;
  std::vector<std::int32_t> components_;   // first, last and closed of each
  std::vector<std::uint8_t> turned_;        // per bead, scratch
  std::vector<std::uint8_t> leave_out_;     // per bead, scratch
  // Kept from test to test, so that their storage is made once.
  SafeMoveIndex index_;
  SafeMoveIndex::Scratch scratch_;
};

// The one mangle uses.
extern RigidTurnSafety rigid_turn_safety;
