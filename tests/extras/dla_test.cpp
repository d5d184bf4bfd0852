// Diffusion-limited aggregation: sticking, launching, 2-D walks, repeatable runs, and the
// contact index against the plain scan.
#include "extras/dla.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/random_numbers.h"

namespace {
class Dla : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_dla(0);
    dla.plain_scan = false;
  }
  void TearDown() override {
    reset_dla(0);
    dla.plain_scan = false;
  }
  static void grow(std::int32_t seed, int walkers, int sweeps) {
    reset_dla(0);
    add_dla_segment(Vec3{0, 0, 0}, Vec3{0, 0, 0});
    seed_rand(seed);
    dla.walkers.assign(static_cast<std::size_t>(walkers), Vec3{});
    dla.radius = 0.5;
    for (int i = 0; i < walkers; ++i) launch_dla_walker(i);
    run_dla_steps(sweeps);
  }
};
}  // namespace

TEST_F(Dla, WalkerOnASeedSticksAtOnceAndIsLaunchedOutside) {
  add_dla_segment(Vec3{0, 0, 0}, Vec3{0, 0, 0});
  EXPECT_EQ(dla.radius, 0.0);
  dla.walkers = {Vec3{0, 0, 0}};
  seed_rand(7);
  run_dla_steps(1);
  ASSERT_EQ(dla.segments.size(), 2u);
  const DlaSegment& s = dla.segments[1];
  EXPECT_EQ(s.start.x, 0.0);
  EXPECT_EQ(s.start.z, 0.0);
  EXPECT_LE(compute_length(s.end), dla.stepsize);
  // The radius became that of the new midpoint, and the walker went out to 1.08 of it.
  EXPECT_DOUBLE_EQ(dla.radius, compute_length(s.midpoint));
  EXPECT_NEAR(compute_length(dla.walkers[0]), 1.08 * dla.radius, 1e-12);
}

TEST_F(Dla, TwoDimensionalWalkersStayInThePlane) {
  dla.dla_2d = 1;
  add_dla_segment(Vec3{0, 0, 0}, Vec3{0, 0, 0});
  dla.radius = 1.0;
  seed_rand(11);
  dla.walkers.assign(50, Vec3{});
  for (int i = 0; i < 50; ++i) {
    launch_dla_walker(i);
    EXPECT_EQ(dla.walkers[static_cast<std::size_t>(i)].z, 0.0);
    EXPECT_LE(compute_length(dla.walkers[static_cast<std::size_t>(i)]), 1.08 + 1e-12);
  }
  run_dla_steps(300);
  EXPECT_GT(dla.segments.size(), 1u);
  for (const Vec3& w : dla.walkers) EXPECT_EQ(w.z, 0.0);
  for (const DlaSegment& s : dla.segments) EXPECT_EQ(s.end.z, 0.0);
}

TEST_F(Dla, AFixedSeedReproducesTheAggregateAndTheIndexMatchesThePlainScan) {
  grow(12345, 200, 400);
  const std::vector<DlaSegment> first = dla.segments;
  ASSERT_GT(first.size(), 10u);
  grow(12345, 200, 400);
  ASSERT_EQ(dla.segments.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(dla.segments[i].end.x, first[i].end.x) << i;
  dla.plain_scan = true;
  grow(12345, 200, 400);
  ASSERT_EQ(dla.segments.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(dla.segments[i].start.y, first[i].start.y) << i;
    EXPECT_EQ(dla.segments[i].end.z, first[i].end.z) << i;
  }
}

// Probes all over a grown aggregate, including ties between equal segments, find the same
// contact through the index as through the scan; a changed threshold rebuilds the index.
TEST_F(Dla, ContactsAgreeWithThePlainScanEverywhere) {
  grow(99, 100, 300);
  add_dla_segment(Vec3{5, 5, 5}, Vec3{5.05, 5, 5});
  add_dla_segment(Vec3{5, 5, 5}, Vec3{5.05, 5, 5});  // a tie: the first must win
  for (double threshold : {0.1, 0.3, 0.04}) {
    set_dla_threshold(threshold);
    seed_rand(3);
    int contacts = 0;
    for (int k = 0; k < 4000; ++k) {
      Vec3 p{rand_real(-1.5, 1.5), rand_real(-1.5, 1.5), rand_real(-1.5, 1.5)};
      if (k % 10 == 0) p = Vec3{rand_real(4.9, 5.1), 5.02, 5.01};
      Vec3 q1, q2;
      const int a = find_dla_contact(p, q1);
      const int b = find_dla_contact_plain(p, q2);
      ASSERT_EQ(a, b) << k;
      if (a >= 0) {
        ++contacts;
        EXPECT_EQ(q1.x, q2.x);
        EXPECT_NE(a, static_cast<int>(dla.segments.size()) - 1) << "tie went to the later segment";
      }
    }
    EXPECT_GT(contacts, 0) << threshold;
  }
}

TEST_F(Dla, CompactRelaunchesOnlyWalkersOutsideTheLaunchSphere) {
  add_dla_segment(Vec3{2, 0, 0}, Vec3{2, 0, 0});
  dla.walkers = {Vec3{0.5, 0, 0}, Vec3{0, 2.1, 0}, Vec3{0, 0, 40}};
  seed_rand(5);
  compact_dla_walkers();
  EXPECT_EQ(dla.walkers[0].x, 0.5);
  EXPECT_EQ(dla.walkers[1].y, 2.1);  // inside 1.08 x 2
  EXPECT_NEAR(compute_length(dla.walkers[2]), 1.08 * 2, 1e-12);
  // Without an aggregate there is no sphere to go back to.
  clear_dla_segments();
  dla.walkers = {Vec3{0, 0, 40}};
  compact_dla_walkers();
  EXPECT_EQ(dla.walkers[0].z, 40.0);
}
