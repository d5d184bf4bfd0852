// The safe test after a crankshaft turn keeps every answer of the whole-link test: mangle's safe
// passes, made with the test of the changed pairs only, keep and refuse exactly the passes that
// the whole-link test keeps and refuses, on a tight link of a knot, an open strand through it
// and a ring, with self-avoidance on and off. The sweep test follows a turn all the way: a
// strand in the way of a turn whose ends are both clear of it stops the turn.
#include "physics/rigid_turn_safety.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

// A ring with a handle, beads 1 to 3 at distance 1 from the x axis, which the turn carries
// about that axis (bead 0 and bead 4 on it), and a short rod along x at distance 1 from the
// axis, a quarter turn from the handle (from y towards -z). Half a turn either way ends with
// the handle clear of the rod; only the way through the rod's side meets it.
TEST_F(RigidTurnSafetyTest, TheSweepMeetsWhatLiesOnTheWayNotOnlyAtTheEnds) {
  build_link({ComponentSpec({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}, {5, 0, 0}, {5, 5, 5}, {-1, 5, 5},
                             {-1, 0, 0}}),
              ComponentSpec({{1.5, 0, -1}, {2.5, 0, -1}}, false)});
  const std::vector<int> handle{1, 2, 3};
  const std::vector<Vec3> before(&bead_positions[0], &bead_positions[0] + bead_count);
  struct Case {
    double angle;
    bool clear;
  };
  const Case cases[] = {{M_PI, false}, {-M_PI, true}, {0.25 * M_PI, true}, {0.75 * M_PI, false}, {0.5 * M_PI, false}};
  for (const Case& c : cases) {
    const RigidTurn turn{Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, -1}, Vec3{1, 0, 0}, c.angle};
    // The turn's ends: the handle where the turn leaves it, then back at the start.
    for (int b : handle) bead_positions[b] = turn.turned(before[b], c.angle);
    const bool ends_clear = is_position_safe() != 0;
    for (int b : handle) bead_positions[b] = before[b];
    EXPECT_EQ(rigid_turn_safety.sweep_is_clear(turn, before.data(), handle), c.clear) << c.angle;
    if (std::fabs(c.angle) == M_PI) {
      EXPECT_TRUE(ends_clear) << c.angle;
    }
  }
  // The turn carries points round the axis from y towards -z.
  const RigidTurn quarter{Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, -1}, Vec3{1, 0, 0}, 0.5 * M_PI};
  const Vec3 p = quarter.turned(Vec3{2, 1, 0}, 0.5 * M_PI);
  EXPECT_NEAR(p.x, 2, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(p.z, -1, 1e-12);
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
