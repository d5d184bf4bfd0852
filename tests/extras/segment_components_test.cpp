/*
 * Adds two-bead open components to the global knot store through the segment test functions and
 * reads bead_positions and component_table back to check lengths, a shared end point and the
 * behaviour at full capacity. The fixture empties the store around each of these tests, so
 * component and bead counts can be compared as absolute numbers. A separate table test compares
 * the bounded Ackermann evaluation with known values and with the plain recursion.
 */
#include "extras/segment_components.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "physics/force_terms.h"

namespace {

class SegmentComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    allocate_beads(20, 1);
    allocate_components(6, 1);
    delete_component(0, "all", 1);
  }
  void TearDown() override { delete_component(0, "all", 1); }
};

double distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(SegmentComponents, FanSegmentsHaveLengthOneAndShareTheirAnchorOnTheSphere) {
  for (int k = 0; k < 4; ++k) fan_segment_test(40);
  ASSERT_EQ(component_count, 4);
  // Bead 1 is the last bead of the first segment, so the loop compares the end of each later
  // segment with the end of the first.
  const Vec3 anchor = bead_positions[1];
  EXPECT_NEAR(distance(anchor, utility_sphere_centre), utility_sphere_radius, 1e-9);
  for (int c = 0; c < 4; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    EXPECT_EQ(r.last, r.first + 1);
    EXPECT_EQ(r.closed, 0);
    EXPECT_NEAR(distance(bead_positions[r.first], bead_positions[r.last]), 1.0, 1e-9);
    EXPECT_NEAR(distance(bead_positions[r.last], anchor), 0.0, 1e-12);
  }
}

TEST_F(SegmentComponents, NothingIsAddedWhenTheStoreIsFull) {
  // Room for as many as the smaller of the two limits, then no more, and no change.
  const int room = std::min(bead_capacity / 2, component_capacity);
  // Each segment takes two beads and one component: capacities of exactly 20 and 6 would give
  // min(10, 6) = 6 segments and 12 beads. The three extra calls must change neither count.
  for (int k = 0; k < room + 3; ++k) cone_segment_test(0);
  EXPECT_EQ(component_count, room);
  EXPECT_EQ(bead_count, 2 * room);
  EXPECT_LE(bead_count, bead_capacity);
}

TEST(Ackermann, BoundedEvaluationMatchesSmallValuesAndRefusesHugeOnes) {
  struct Case {
    int m, n;
    bool ok;
    int value;
  };
  // A(4, 1) is 65533, less than the 100000000 passed below, yet it is refused, so that argument is
  // not simply a ceiling on the result.
  const Case cases[] = {{0, 0, true, 1}, {1, 5, true, 7}, {2, 3, true, 9},   {3, 3, true, 61},
                        {4, 0, true, 13}, {4, 1, false, 0}, {4, 2, false, 0}, {-1, 2, true, 0}};
  for (const Case& c : cases) {
    int value = -7;
    EXPECT_EQ(compute_ackermann_bounded(c.m, c.n, 100000000, &value), c.ok) << c.m << ", " << c.n;
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.m << ", " << c.n;
    if (c.m >= 0) {
      EXPECT_EQ(value, compute_ackermann(c.m, c.n));
    }
  }
}

}  // namespace
