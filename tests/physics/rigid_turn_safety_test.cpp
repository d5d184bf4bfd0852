// The safe test after a crankshaft turn keeps every answer of the whole-link test: mangle's safe
// passes, made with the test of the changed pairs only, keep and refuse exactly the passes that
// the whole-link test keeps and refuses, on a tight link of a knot, an open strand through it
// and a ring, with self-avoidance on and off.
#include "physics/rigid_turn_safety.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "../link_builders.h"
#include "construct/bead_edits.h"
#include "core/random_numbers.h"
#include "physics/safe_move.h"

namespace {
using namespace link_builders;
using RigidTurnSafetyTest = RelaxationFixture;

void tight_link() {
  ComponentSpec strand(torus_knot(1, 0, 90, 2.6, 0.0), false);
  for (Vec3& v : strand.beads) v.z = 0.35 * v.x;
  build_link({torus_knot(2, 3, 300, 4.0, 2.0), strand, torus_knot(1, 0, 40, 1.0, 0.0)});
}

// Passes one at a time; `whole` forgets the known link first, so each is the whole-link test.
std::pair<int, std::uint64_t> mangle_run(bool whole, int passes) {
  tight_link();
  EXPECT_EQ(is_position_safe(), 1);
  rigid_turn_safety.forget();
  seed_rand(80);
  int kept = 0;
  for (int k = 0; k < passes; ++k) {
    if (whole) rigid_turn_safety.forget();
    kept += mangle_passes(1, 90.0, 0, 0, 1);
  }
  EXPECT_EQ(is_position_safe(), 1);
  return {kept, positions_digest()};
}

TEST_F(RigidTurnSafetyTest, MangleKeepsExactlyThePassesTheWholeTestKeeps) {
  for (int self : {1, 0}) {
    selfavoid_flags[0] = self;
    const auto fast = mangle_run(false, 400);
    const auto whole = mangle_run(true, 400);
    EXPECT_EQ(fast, whole) << "self-avoidance " << self;
    EXPECT_GT(fast.first, 40);
    EXPECT_LT(fast.first, 390);
  }
  selfavoid_flags[0] = 1;
  rigid_turn_safety.forget();
}

// The known link is the one the test found safe: any change to it (a bead moved by hand, the
// limit changed) is noticed, and the whole test answers again.
TEST_F(RigidTurnSafetyTest, AnyOtherChangeMakesTheLinkUnknown) {
  tight_link();
  ASSERT_TRUE(rigid_turn_safety.test_whole_link());
  EXPECT_TRUE(rigid_turn_safety.knows_current_link());
  bead_positions[5].x += 1e-12;
  EXPECT_FALSE(rigid_turn_safety.knows_current_link());
  bead_positions[5].x -= 1e-12;
  ASSERT_TRUE(rigid_turn_safety.test_whole_link());
  par::close = 0.13;
  EXPECT_FALSE(rigid_turn_safety.knows_current_link());
  par::close = 0.12;
  EXPECT_TRUE(rigid_turn_safety.knows_current_link());
  selfavoid_flags[3] = 0;
  EXPECT_FALSE(rigid_turn_safety.knows_current_link());
  selfavoid_flags[3] = 1;
  rigid_turn_safety.forget();
  EXPECT_FALSE(rigid_turn_safety.knows_current_link());
}
}  // namespace
