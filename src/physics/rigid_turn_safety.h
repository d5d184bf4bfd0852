// The safe-move test of a whole link after part of one component turned rigidly about a line
// through two of its beads (a crankshaft move). It remembers the last link it found safe: its
// bead positions, rings, components and the settings the test reads. After a turn from that
// link only the pairs of an edge at a turned bead and an edge at none can have changed (the
// turned edges keep their distances to one another, the others did not move), so only those
// are tested, each as the whole-link test tests it (from both ends of both edges): the answer
// is the whole test's, except for a pair inside the turned arc that lies within rounding of
// `close`, which a turn can carry across it and this test does not look at again.
#pragma once
#include <cstdint>
#include <vector>

#include "core/knot_store.h"
#include "core/vectors.h"
#include "physics/safe_move.h"

class RigidTurnSafety {
 public:
  // True when the current link is the one last found safe.
  bool knows_current_link() const;
  // is_position_safe, remembering the link when it is safe.
  bool test_whole_link();
  // The whole-link answer after the beads of `turned` moved by one rigid turn of the link
  // known safe (knows_current_link held just before the turn).
  bool test_after_turn(const std::vector<int>& turned);
  // The known link takes the turned beads' new places (after test_after_turn said safe).
  void accept_turn(const std::vector<int>& turned);
  void forget() { known_ = false; }

 private:
  void remember();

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
