#include "physics/relaxation_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "../link_builders.h"
#include "core/glue_clusters.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"
#include "physics/relaxation_driver.h"
#include "physics/safe_move.h"

namespace {

using namespace link_builders;

using RelaxationStepTest = RelaxationFixture;

// Strand A along x at z = 0; strand B along y, its middle bead (7) `height` above A's bead 2.
void crossing_strands(double height) {
  ComponentSpec a = straight_chain(5, 1.0, Vec3{-2, 0, 0});
  ComponentSpec b;
  b.closed = false;
  for (int k = 0; k < 5; ++k) b.beads.push_back(Vec3{0, -2.0 + k, height});
  build_link({a, b});
}

void pull_down(int bead) {
  bead_pull_state = 1;
  pulled_bead = bead;
  pull_vector = Vec3{0, 0, -10};
}

TEST_F(RelaxationStepTest, NothingHappensWhileNoRunIsActive) {
  crossing_strands(0.5);
  par::elecforce = 1;
  relax_running = 0;
  const Vec3 before = bead_positions[7];
  relax_step();
  EXPECT_EQ(par::iteration, 0);
  EXPECT_EQ(std::memcmp(&before, &bead_positions[7], sizeof(Vec3)), 0);
}

// Beads 6 and 9, of two open strands, glued at one place 0.45 above strand A (beads 0 to 4
// along x): their cluster springs pull them towards the beads next to them, 2 below A and off
// to its sides, so that they go down through A unless the test stops them. No repulsion.
void glued_above_a_strand() {
  ComponentSpec b, c;
  b.closed = c.closed = false;
  b.beads = {Vec3{0, -3, -2}, Vec3{0, 0, 0.45}, Vec3{0, 3, -2}};
  c.beads = {Vec3{0.5, -3, -2}, Vec3{0, 0, 0.45}, Vec3{0.5, 3, -2}};
  build_link({straight_chain(5, 1.0, Vec3{-2, 0, 0}), b, c});
  ASSERT_TRUE(allocate_cluster_array());
  bead_clusters[6] = bead_clusters[9] = 1;
  for (int n : {5, 7, 8, 10}) bead_clusters[n] = -1;
  cluster_count = 1;
  par::charge = 0.0;
}

// A bead passes another strand only where the collision mode lets every bead pass: a free bead
// pulled down through bead 2 of strand A, the same bead marked as a glued bead's neighbour, and
// a glue cluster's members, which move as one. The glued beads and their neighbours moved with
// no test before, even through another strand, and glued beads drifted apart.
TEST_F(RelaxationStepTest, CollisionModeDecidesWhetherStrandsMayPass) {
  enum class Beads { kFree, kNeighbour, kGlued };
  struct Case {
    Beads beads;
    int mode;
    bool passes;
  } cases[] = {{Beads::kFree, 1, true},       {Beads::kFree, 2, false},      {Beads::kFree, 4, false},
               {Beads::kNeighbour, 1, true},  {Beads::kNeighbour, 2, false}, {Beads::kNeighbour, 4, false},
               {Beads::kGlued, 1, true},      {Beads::kGlued, 2, false},     {Beads::kGlued, 4, false}};
  for (const Case& c : cases) {
    const int bead = c.beads == Beads::kGlued ? 6 : 7;
    const std::string what = std::to_string(static_cast<int>(c.beads)) + " " + std::to_string(c.mode);
    if (c.beads == Beads::kGlued) {
      glued_above_a_strand();
    } else {
      crossing_strands(0.45);
      pull_down(7);
    }
    if (c.beads == Beads::kNeighbour) {
      ASSERT_TRUE(allocate_cluster_array());
      bead_clusters[7] = -1;
      cluster_count = 1;
    }
    collision_mode = c.mode;
    int stuck = 0;
    for (int s = 0; s < 40; ++s) {
      relax_step();
      stuck += stuck_move_count;
      if (c.beads == Beads::kGlued) {
        ASSERT_EQ(std::memcmp(&bead_positions[6], &bead_positions[9], sizeof(Vec3)), 0) << what << ", step " << s;
      }
    }
    if (c.passes) {
      EXPECT_LT(bead_positions[bead].z, -0.5) << what;
    } else {
      EXPECT_GE(bead_positions[bead].z, 0.12) << what;
      EXPECT_GT(stuck, 0) << what;
      if (c.beads == Beads::kFree) {
        EXPECT_EQ(stuck_move_count, 1) << what;  // one refusal per bead per step
      }
    }
    bead_pull_state = 0;
    drop_clusters();
  }
}

TEST_F(RelaxationStepTest, UpdateLaws) {
  crossing_strands(3.0);
  // Damped with every force off: nothing moves.
  const Vec3 before = bead_positions[7];
  relax_step();
  EXPECT_EQ(std::memcmp(&before, &bead_positions[7], sizeof(Vec3)), 0);
  // Undamped: the bead keeps its velocity.
  force_type = 1;
  bead_velocities[7] = Vec3{0.01, 0, 0};
  relax_step();
  EXPECT_NEAR(bead_positions[7].x, before.x + 0.75 * 0.01, 1e-15);
  // z only: x and y stay whatever the force.
  force_type = 64;
  bead_pull_state = 1;
  pulled_bead = 7;
  pull_vector = Vec3{5, 5, 0.02};
  const Vec3 mid = bead_positions[7];
  relax_step();
  EXPECT_EQ(bead_positions[7].x, mid.x);
  EXPECT_EQ(bead_positions[7].y, mid.y);
  // The whole step is limited first, then its x and y are dropped.
  EXPECT_NEAR(bead_positions[7].z, mid.z + 0.1 * 0.02 / std::sqrt(50.0004), 1e-12);
  // An unknown force type keeps the last law.
  force_type = 3;
  relax_step();
  EXPECT_EQ(position_update_fn, update_position_z_only);
}

TEST_F(RelaxationStepTest, ADampedStepNeverExceedsMaxDr) {
  build_link({torus_knot(2, 3, 60, 1.0, 0.4)});  // crowded: large repulsions
  par::elecforce = par::mechforce = 1;
  collision_mode = 1;
  std::vector<Vec3> before(bead_positions.begin(), bead_positions.begin() + bead_count);
  relax_step();
  double longest = 0.0;
  for (int i = 0; i < bead_count; ++i)
    longest = std::max(longest, compute_vector_distance(before[i], bead_positions[i]));
  EXPECT_LE(longest, par::max_dr * (1 + 1e-12));
  EXPECT_GT(longest, 0.09);
}

TEST_F(RelaxationStepTest, RunStopsAtTheStepTarget) {
  crossing_strands(3.0);
  par::iteration = 3;
  par::ittarget = 5;
  run_relaxation_steps(10);
  EXPECT_EQ(par::iteration, 5);
  EXPECT_EQ(relax_running, 0);
}

// Every pair of edges that share no bead keeps at least `close` apart (the safe-move invariant).
double closest_nonadjacent_pair() {
  double best = 1e300;
  for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
    Vec3 cp, cq;
    best = std::min(best, compute_closest_approach(bead_positions[i], bead_positions[bead_next[i]],
                                                   bead_positions[j], bead_positions[bead_next[j]], cp, cq));
  });
  return best;
}

// A trefoil shaken hard by thermal noise while its springs pull it tight: the strands press on
// one another, many moves are refused, and yet no two edges ever come closer than `close`.
// Since no bead moves farther than max-dr (below 2 close) per move, no strand passes another,
// so the knot type is kept.
TEST_F(RelaxationStepTest, ATorusKnotKeepsTheSafeMoveInvariantThroughout) {
  build_link({torus_knot(2, 3, 80, 4.0, 2.0)});
  ASSERT_EQ(is_position_safe(), 1);
  ASSERT_GE(closest_nonadjacent_pair(), par::close);
  seed_rand(7);
  par::mechforce = 1;
  par::elecforce = 1;
  par::thermalforce = 1;
  par::thfstrength = 2.0;
  par::hooke = 4.0;
  long long refused = 0;
  std::vector<Vec3> before(bead_count);
  for (int s = 0; s < 2500; ++s) {
    if (s == 1500) par::elecforce = 0;  // then let the springs crush it
    std::copy(bead_positions.begin(), bead_positions.begin() + bead_count, before.begin());
    relax_step();
    refused += stuck_move_count;
    for (int i = 0; i < bead_count; ++i)
      ASSERT_LE(compute_vector_distance(before[i], bead_positions[i]), par::max_dr * (1 + 1e-9));
    ASSERT_GE(closest_nonadjacent_pair(), par::close * (1 - 1e-12)) << "step " << s;
  }
  EXPECT_EQ(par::iteration, 2500);
  EXPECT_GT(refused, 20);
  EXPECT_EQ(is_position_safe(), 1);
  par::thfstrength = 0.01;
  par::hooke = 1.0;
}

// A long trefoil shaken by noise and pulled tight by its springs, so that moves are refused all
// along it, relaxed for 60 steps on the given threads; returns the moves refused.
long long relax_shaken_trefoil(int threads, unsigned seed) {
  build_link({torus_knot(2, 3, 900, 10.0, 5.0)});
  seed_rand(seed);
  par::mechforce = 1;
  par::elecforce = 1;
  par::thermalforce = 1;
  par::thfstrength = 8.0;
  par::hooke = 40.0;
  par::max_dr = 0.3;
  update_force_constants();
  relax_thread_count = threads;
  long long refused = 0;
  for (int s = 0; s < 60; ++s) {
    relax_step();
    refused += stuck_move_count;
  }
  return refused;
}

// A step is the same bit for bit whatever the thread count: the shaken trefoil on 1, 3 and 8
// threads (one thread tests the beads one after another, more test them in parallel and then
// check the answers in order). The figure is the one-thread step's; it changes only with the
// order in which the repulsion sum adds its terms.
TEST_F(RelaxationStepTest, AStepIsTheSameForEveryThreadCount) {
  const int threads_before = relax_thread_count;
  for (int threads : {1, 3, 8}) {
    EXPECT_GT(relax_shaken_trefoil(threads, 80), 500) << threads;
    EXPECT_EQ(positions_digest(), 17696043420985292785u) << threads << " threads";
    EXPECT_EQ(is_position_safe(), 1);
  }
  relax_thread_count = threads_before;
  par::thfstrength = 0.01;
  par::hooke = 1.0;
}

// The threaded step builds its move grid while the repulsion sum runs. Whatever moves beads after
// the sum and before the moves (here a rotor hook that shakes a stretch of the ring by more than
// a move's reach, as glued beads and a script's force may) has the grid built again, and the
// step still ends as one thread ends it.
int shake_turn = 0;
void shake_a_stretch() {
  const double dx = (shake_turn++ % 2 == 0) ? 0.7 : -0.7;
  for (int b = 0; b < 40; ++b) bead_positions[b].x += dx;
}
bool shaking() { return true; }

TEST_F(RelaxationStepTest, BeadsMovedAfterTheSumEndAsOnOneThread) {
  const int threads_before = relax_thread_count;
  const RelaxationHooks hooks_before = relax_hooks;
  relax_hooks.rotors_on = shaking;
  relax_hooks.apply_rotors = shake_a_stretch;
  std::uint64_t one_thread = 0;
  for (int threads : {1, 8}) {
    shake_turn = 0;
    relax_shaken_trefoil(threads, 81);
    if (threads == 1)
      one_thread = positions_digest();
    else
      EXPECT_EQ(positions_digest(), one_thread);
  }
  relax_hooks = hooks_before;
  relax_thread_count = threads_before;
  par::thfstrength = 0.01;
  par::hooke = 1.0;
}

// Where no grid can be built (here an infinite closeness, which refuses every move) the threaded
// phase tests the beads in order through the plain scan, each move proposed once: with the
// undamped law, whose proposal advances the velocity, 1 and 8 threads end alike.
TEST_F(RelaxationStepTest, WithoutAGridTheThreadedPhaseProposesEachMoveOnce) {
  const int threads_before = relax_thread_count;
  std::vector<Vec3> velocities;
  std::uint64_t start = 0;
  for (int threads : {1, 8}) {
    build_link({torus_knot(2, 3, 600, 10.0, 5.0)});
    start = positions_digest();
    par::mechforce = 1;
    force_type = 1;
    par::close = std::numeric_limits<double>::infinity();
    relax_thread_count = threads;
    long long refused = 0;
    for (int s = 0; s < 3; ++s) {
      relax_step();
      refused += stuck_move_count;
    }
    EXPECT_EQ(refused, 3 * bead_count) << threads;
    EXPECT_EQ(positions_digest(), start) << threads;
    if (velocities.empty()) {
      velocities.assign(&bead_velocities[0], &bead_velocities[0] + bead_count);
      double speed = 0.0;
      for (const Vec3& v : velocities) speed += std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
      EXPECT_GT(speed, 0.0);
    } else {
      ASSERT_EQ(std::memcmp(velocities.data(), &bead_velocities[0], sizeof(Vec3) * bead_count), 0);
    }
  }
  relax_thread_count = threads_before;
  force_type = 2;
}

// The linking number of components 0 and 1 from their crossings in the x-y projection.
int linking_number_01() {
  int twice = 0;
  const ComponentRecord& A = component_table[0];
  const ComponentRecord& B = component_table[1];
  for (int i = A.first; i <= A.last; ++i)
    for (int j = B.first; j <= B.last; ++j) {
      const Vec3& a0 = bead_positions[i];
      const Vec3& a1 = bead_positions[bead_next[i]];
      const Vec3& b0 = bead_positions[j];
      const Vec3& b1 = bead_positions[bead_next[j]];
      const double ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
      const double det = ax * by - ay * bx;
      if (det == 0.0) continue;
      const double wx = b0.x - a0.x, wy = b0.y - a0.y;
      const double u = (wx * by - wy * bx) / det, v = (wx * ay - wy * ax) / det;
      if (u < 0.0 || u >= 1.0 || v < 0.0 || v >= 1.0) continue;
      const double za = a0.z + u * (a1.z - a0.z), zb = b0.z + v * (b1.z - b0.z);
      // The sign of (over x under) . z; det is (a x b) . z.
      twice += (za > zb ? 1 : -1) * (det > 0.0 ? 1 : -1);
    }
  return twice / 2;
}

// A Hopf link crushed by its springs and shaken by noise stays linked: its linking number, a
// topological invariant, never changes while the safe-move test guards every move. With
// collisions allowed the same run unlinks it.
TEST_F(RelaxationStepTest, AHopfLinkStaysLinked) {
  for (int mode : {4, 1}) {
    ComponentSpec a = torus_knot(1, 0, 40, 2.0, 0.0);
    ComponentSpec b;
    for (const Vec3& p : a.beads) b.beads.push_back(Vec3{p.x + 2.0, 0.0, p.y});
    build_link({a, b});
    ASSERT_EQ(std::abs(linking_number_01()), 1);
    seed_rand(11);
    collision_mode = mode;
    par::mechforce = 1;
    par::thermalforce = 1;
    par::thfstrength = 3.0;
    par::hooke = 6.0;
    bool changed = false;
    for (int s = 0; s < 1500 && !changed; ++s) {
      relax_step();
      changed = std::abs(linking_number_01()) != 1;
    }
    EXPECT_EQ(changed, mode == 1) << "collision mode " << mode;
  }
  par::thfstrength = 0.01;
  par::hooke = 1.0;
}

}  // namespace
