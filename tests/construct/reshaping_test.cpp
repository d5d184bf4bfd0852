/*
 * Checks operations that move, refine or examine existing polygons: placement on icosahedron
 * faces, splitting of long edges, crossing marks in the shadow, and the wrap about the y axis.
 * Most tests append polygons to the global bead store through the fixture's helper, run one
 * operation and read the result back from bead_positions. Edge splitting works on a Knot object
 * instead and leaves the store out. The store is cleared before each test, so bead indices count
 * from the first polygon added.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "construct/coordinate_transforms.h"
#include "construct/icosahedron.h"
#include "construct/modifications.h"
#include "construct/warps.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"
#include "fresh_store.h"
#include "knotio/knot_objects.h"

namespace {
class Reshaping : public ::testing::Test {
 protected:
  void SetUp() override { start_with_fresh_store(); }
  // Room has to be made before the component is appended. A failed ASSERT leaves only this helper,
  // not the test that called it.
  static void add(const std::vector<Vec3>& points, int closed) {
    ASSERT_TRUE(make_room_for_construction(static_cast<int>(points.size()), 1, 0));
    ASSERT_TRUE(append_new_component(points.data(), static_cast<int>(points.size()), closed));
  }
};

// Every face is an equilateral triangle of the unit icosahedron, and the face frame the
// placement builds is right-handed with its third axis pointing outward.
TEST_F(Reshaping, IcosahedronFacesAreEquilateralAndPlacementFramesOutward) {
  const double edge = compute_point_distance(icosahedron_vertices[0], icosahedron_vertices[1]);
  for (int f = 0; f < 20; ++f) {
    const int* v = icosahedron_faces[f];
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(compute_point_distance(icosahedron_vertices[v[k]], icosahedron_vertices[v[(k + 1) % 3]]), edge, 1e-12)
          << "face " << f;
    // The origin and the tips of the three unit axes act as a probe. After the placement, bead 0
    // is the frame's origin, and beads 1 to 3 less bead 0 are its axes.
    add({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0);
    transform_knot("icosahedron", f, 2, 0, 0, 0);
    const Vec3 c = bead_positions[0];
    Vec3 e[3];
    for (int k = 0; k < 3; ++k) subtract_vector(e[k], bead_positions[k + 1], c);
    Vec3 cross;
    compute_cross_product(cross, e[0], e[1]);
    // The cross product of the first two axes must equal the third, which a left-handed frame
    // would give with the opposite sign.
    EXPECT_NEAR(compute_point_distance(cross, e[2]), 0, 1e-12) << "face " << f;
    EXPECT_GT(compute_dot_product(e[2], c), 0) << "face " << f;
    EXPECT_NEAR(compute_length(e[0]), 1, 1e-12);
    // The probe is removed so that the next face's probe again starts at bead 0.
    delete_component(0, "all", 1);
  }
}

TEST_F(Reshaping, SplitLongEdgesSplitsOnlyTheLongOnesAndKeepsRingsClosed) {
  Knot k;
  // A ring with edges 2, 0.5, 2 and 0.5. At limit 1 each long edge gets one midpoint, giving 4 + 2
  // = 6 vertices with the new ones at indices 1 and 4; the halves measure exactly 1 and are left
  // whole. At limit 3 nothing is split and the call returns false.
  k.filaments.emplace_back(std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}, {2, 0.5, 0}, {0, 0.5, 0}}, 1);
  k.filaments.emplace_back(std::vector<Vec3>{{0, 0, 5}, {0.5, 0, 5}}, 0);
  EXPECT_FALSE(k.splitLongEdges(3.0));
  EXPECT_TRUE(k.splitLongEdges(1.0));
  ASSERT_EQ(k.filaments[0].numVertices(), 6);
  EXPECT_TRUE(k.filaments[0].closed);
  EXPECT_EQ(k.filaments[0].sanityCheck(), 0);
  EXPECT_EQ(k.filaments[0].vertices[1].position.x, 1.0);
  EXPECT_EQ(k.filaments[0].vertices[4].position.x, 1.0);
  EXPECT_EQ(k.filaments[1].numVertices(), 2);
}

// Above a hundred edges the crossings come from the grid's candidates: the edges they mark must
// be those of testing every non-adjacent pair.
TEST_F(Reshaping, CrossingMarksFromTheGridMatchTheAllPairsScan) {
  seed_rand(7);
  for (int c = 0; c < 3; ++c) {
    std::vector<Vec3> points;
    for (int k = 0; k < 150; ++k) points.push_back({rand_real(-10, 10), rand_real(-10, 10), 0.0});
    // The middle polygon is open, so both kinds of component are covered, with 150 + 149 + 150 =
    // 449 edges in all.
    add(points, c != 1);
  }
  // An edge is named by the bead it starts from, so one mark per bead is enough, and the order in
  // which crossings are listed does not matter.
  std::vector<unsigned char> marks(static_cast<std::size_t>(bead_count), 0);
  for (const ShadowCrossing& x : shadow_crossings(nullptr))
    marks[static_cast<std::size_t>(x.edge_a)] = marks[static_cast<std::size_t>(x.edge_b)] = 1;
  std::vector<unsigned char> expected(static_cast<std::size_t>(bead_count), 0);
  for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
    if (intersect_segments_2d(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                              bead_positions[bead_next[j]], nullptr, nullptr, nullptr))
      expected[static_cast<std::size_t>(i)] = expected[static_cast<std::size_t>(j)] = 1;
  });
  EXPECT_EQ(marks, expected);
}

// The wrap: x once round the ring, z outward; refused when the circumference is not positive.
TEST_F(Reshaping, WrapAroundTheYAxis) {
  add({{0, 1, 0}, {2.5, 2, 0.5}, {5, 3, 0}}, 0);
  ASSERT_TRUE(wrap_around_y_axis("x", 2, 5.0));
  // The ring's circumference is 10. Bead 1 at x = 2.5 makes a quarter turn and lands on the +x
  // side, its height 0.5 added to the radius; bead 2 at x = 5 makes a half turn and lands at z =
  // -r. The y values stay.
  const double r = 10 / (2 * M_PI);
  EXPECT_NEAR(bead_positions[1].x, (r + 0.5) * 1.0, 1e-12);
  EXPECT_NEAR(bead_positions[1].y, 2, 1e-12);
  EXPECT_NEAR(bead_positions[2].z, -r, 1e-12);
  const Vec3 before = bead_positions[2];
  EXPECT_FALSE(wrap_around_y_axis("x", 2, -100.0));
  EXPECT_EQ(bead_positions[2].x, before.x);
}
}  // namespace
