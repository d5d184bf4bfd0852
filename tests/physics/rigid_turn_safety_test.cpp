// The safe test after a crankshaft turn keeps every answer of the whole-link test: mangle's safe
// passes, made with the test of the changed pairs only, keep and refuse exactly the passes that
// the whole-link test keeps and refuses, on a tight link of a knot, an open strand through it
// and a ring, with self-avoidance on and off. The sweep test follows a turn all the way: a
// strand in the way of a turn whose ends are both clear of it stops the turn.
#include "physics/rigid_turn_safety.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../link_builders.h"
#include "construct/bead_edits.h"
#include "core/plane_geometry.h"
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

// Beads at most `spacing` apart along the path through the corners (closed: back to the first).
std::vector<Vec3> along(const std::vector<Vec3>& corners, double spacing, bool closed) {
  std::vector<Vec3> beads;
  const std::size_t legs = closed ? corners.size() : corners.size() - 1;
  for (std::size_t k = 0; k < legs; ++k) {
    const Vec3 &a = corners[k], &b = corners[(k + 1) % corners.size()];
    const int steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(compute_squared_distance(a, b)) / spacing)));
    for (int s = 0; s < steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      beads.push_back(Vec3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
    }
  }
  if (!closed) beads.push_back(corners.back());
  return beads;
}

// A ring whose handle stands 20 from the x axis between beads on it at x = 0 and x = 10 (the
// rest of the ring keeps out of the handle's way), and a rod along x a quarter turn from the
// handle (from y towards -z). Turned about the axis, the handle sweeps a long arc, 35 long
// before it meets the rod: a turn that ends past the rod has carried the handle through it,
// and ends clear of it all the same. Both the sweep and mangle's test of a turn from the known
// link refuse it; a turn that stops short, or goes the other way, is kept.
TEST_F(RigidTurnSafetyTest, ATurnThatCarriesAStrandThroughAnotherFarFromTheAxisIsRefused) {
  const std::vector<Vec3> ring = along({{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 0, 0}, {13, 0, 0}, {13, -30, 0},
                                        {-3, -30, 0}, {-3, 0, 0}},
                                       0.5, true);
  build_link({ComponentSpec(ring), ComponentSpec(along({{3, 0, -20}, {7, 0, -20}}, 0.5, false), false)});
  std::vector<int> handle;
  for (int b = 1; ring[static_cast<std::size_t>(b)].x != 10 || ring[static_cast<std::size_t>(b)].y != 0; ++b)
    handle.push_back(b);
  ASSERT_GT(handle.size(), 90u);
  const std::vector<Vec3> before(&bead_positions[0], &bead_positions[0] + bead_count);
  struct Case {
    double degrees;
    bool kept;
  };
  const Case cases[] = {{100, false}, {170, false}, {80, true}, {-100, true}, {-170, true}};
  for (const Case& c : cases) {
    const double angle = c.degrees * M_PI / 180.0;
    const RigidTurn turn{Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, -1}, Vec3{1, 0, 0}, angle};
    ASSERT_TRUE(rigid_turn_safety.test_whole_link());
    ASSERT_TRUE(rigid_turn_safety.knows_current_link());
    for (int b : handle) bead_positions[b] = turn.turned(before[static_cast<std::size_t>(b)], angle);
    // Every turn ends clear: a refusal comes from the way there.
    EXPECT_EQ(is_position_safe(), 1) << c.degrees;
    EXPECT_EQ(rigid_turn_safety.sweep_is_clear(turn, before.data(), handle), c.kept) << c.degrees;
    EXPECT_EQ(rigid_turn_safety.test_turn(turn, before.data(), handle, true), c.kept) << c.degrees;
    std::copy(before.begin(), before.end(), &bead_positions[0]);
  }
  rigid_turn_safety.forget();
}

// The sweep against the turn followed in small steps, every moving edge against every edge that
// stays (those the whole-link test compares), on random crankshaft turns of a tight trefoil
// with a ring through it: a turn found clear keeps every pair at least half of `close` apart at
// every step; a turn found to meet brings some pair that near, to within what a step can hide.
TEST_F(RigidTurnSafetyTest, TheSweepFindsEveryPairThatComesNearOnTheWay) {
  build_link({torus_knot(2, 3, 80, 2.0, 0.9), circle(24, 0.75, Vec3{2.0, 0.0, 0.0})});
  // The ring about the core of the knot's torus, in the x-z plane.
  for (int b = 80; b < bead_count; ++b) bead_positions[b] = Vec3{bead_positions[b].x, 0.0, bead_positions[b].y};
  ASSERT_EQ(is_position_safe(), 1);
  const double keep = 0.5 * par::close;
  constexpr int kSteps = 40;
  seed_rand(5);
  int clear = 0, met = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const std::vector<Vec3> before(&bead_positions[0], &bead_positions[0] + bead_count);
    std::vector<int> turned;
    RigidTurn turn;
    mangle_knot_once(120.0 * M_PI / 180.0, &turned, &turn);
    if (turned.empty()) continue;
    std::vector<bool> is_turned(static_cast<std::size_t>(bead_count), false);
    for (int b : turned) is_turned[static_cast<std::size_t>(b)] = true;
    const auto moves = [&](int k) {
      return is_turned[static_cast<std::size_t>(k)] || is_turned[static_cast<std::size_t>(bead_next[k])];
    };
    // The fastest bead's speed (its distance from the axis) bounds what a step can hide.
    double speed = 0.0;
    for (int b : turned) {
      const Vec3& p = before[static_cast<std::size_t>(b)];
      speed = std::max(speed, std::sqrt(compute_squared_distance(p, turn.turned(p, M_PI))) / 2);
    }
    // The nearest two compared edges at any step of the turn.
    double nearest = 1e300;
    std::vector<Vec3> at(before);
    for (int step = 0; step <= kSteps; ++step) {
      for (int b : turned)
        at[static_cast<std::size_t>(b)] = turn.turned(before[static_cast<std::size_t>(b)], turn.angle * step / kSteps);
      for (int c = 0; c < component_count; ++c)
        for (int a = component_table[c].first; a <= last_edge_of_component(c); ++a) {
          if (!moves(a)) continue;
          for (int d = 0; d < component_count; ++d)
            for (int e = component_table[d].first; e <= last_edge_of_component(d); ++e) {
              const int na = bead_next[a], ne = bead_next[e];
              if (moves(e) || e == a || e == na || ne == a || ne == na) continue;
              Vec3 cp, cq;
              nearest = std::min(nearest, compute_closest_approach(at[a], at[na], at[e], at[ne], cp, cq));
            }
        }
    }
    const bool sweep = rigid_turn_safety.sweep_is_clear(turn, before.data(), turned);
    if (sweep) {
      ++clear;
      EXPECT_GE(nearest, keep - 1e-12) << trial;
    } else {
      ++met;
      EXPECT_LE(nearest, keep + speed * std::fabs(turn.angle) / kSteps) << trial;
    }
    // Kept turns stay, so that the next ones start from other places.
    if (!(sweep && is_position_safe())) std::copy(before.begin(), before.end(), &bead_positions[0]);
  }
  EXPECT_GT(clear, 5);
  EXPECT_GT(met, 5);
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
