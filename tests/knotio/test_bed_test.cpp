// The builder behind the scripting layer's component calls, and the first axis steps.
#include "knotio/test_bed.h"

#include <gtest/gtest.h>

#include "knot_file_test_support.h"

namespace {
using TestBed = KnotFileTest;

TEST_F(TestBed, TheBuilderKeepsTheStoresLinkAndAddsItsOwn) {
  add_component({Vec3{5, 5, 5}, Vec3{6, 5, 5}, Vec3{6, 6, 5}}, true);
  // Read before the first builder call, because that call names the knot with the current number
  // and then moves the counter on by one.
  const int number = builder_knot_counter;
  build_knot_from_script(0, 0, 0, 1);
  EXPECT_EQ(builder_knot.name, "Knot #" + std::to_string(number));
  EXPECT_EQ(builder_knot_counter, number + 1);
  // Only these four calls with 2 add beads, at (k, k*k, 0). The opening call with 1 and the
  // closing one with 4 | 8 add none, so the total is 3 + 4 = 7.
  for (int k = 0; k < 4; ++k) build_knot_from_script(k, k * k, 0, 2);
  build_knot_from_script(0, 0, 0, 4 | 8);
  ASSERT_EQ(component_count, 2);
  EXPECT_EQ(bead_count, 7);
  EXPECT_TRUE(component_table[1].closed);
  // Index 6 is the last bead built, k = 3, so y is 3 * 3 = 9; the stored triangle keeps indices 0
  // to 2.
  EXPECT_EQ(bead_positions[6].y, 9.0);
}

TEST_F(TestBed, TheFirstAxisStepsStartInsideTheOutline) {
  const Filament outline({Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{4, 1, 0}, Vec3{0, 1, 0}}, 1);
  medial_axis_init();
  EXPECT_EQ(arena_filament.name, "medial axis");
  ASSERT_EQ(extend_axis(outline, false, false), 1);
  ASSERT_EQ(arena_filament.numVertices(), 1);
  EXPECT_EQ(arena_filament.numEdges(), 0);
  const Vec3 p = arena_filament.vertices[0].position;
  // The outline's first corner is the origin, so this is the distance of the first axis point from
  // that corner.
  EXPECT_NEAR(std::hypot(p.x, p.y), 0.2, 1e-12);
  EXPECT_TRUE(outline.encloses(p));
  ASSERT_EQ(extend_axis(outline, true, false), 1);
  EXPECT_EQ(arena_filament.numEdges(), 1);
  // Far outside the outline no candidate lies inside: the step is refused.
  const Filament away({Vec3{10, 10, 0}, Vec3{11, 10, 0}, Vec3{11, 11, 0}}, 1);
  medial_axis_init();
  // Gives the step a vertex to continue from, about 14 units from the triangle's nearest corner.
  arena_filament.addPoint(0, 0, 0);
  EXPECT_EQ(extend_axis(away, true, false), 0);
}
}  // namespace
