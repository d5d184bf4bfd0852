/*
 * Checks the lattice engine from its direction tables up to whole knots. Most tests turn a step
 * word into points, build a knot whose edges sit both in a linked ring and in an indexed pool,
 * call one operation, and then compare the ring, the pool and the occupancy grid. Those three
 * describe the same knot, so check_lattice_knot returning 0 serves as the common test of
 * agreement. Points are given in knot coordinates; adding the knot's offset gives the lattice
 * site. The fixture resets the lattice size and the generator for each test that uses it.
 */
#include "lattice/lattice_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "lattice/bfacf_methods.h"
#include "lattice/lattice_checks.h"
#include "lattice_test_support.h"

namespace {
using lattice_test::edge_at;
using lattice_test::knot_of;
using lattice_test::points_of;
using LatticeEngine = lattice_test::LatticeTest;

// Directions are indices 0 to 5 into several tables that must agree with each other. Looping over
// each direction catches a reordered entry in one table that the others do not follow.
TEST(LatticeDirections, TablesAgreeWithTheSteps) {
  for (int d = 0; d < 6; ++d) {
    EXPECT_EQ(direction_of_step(kLatticeSteps[d]), d);
    EXPECT_EQ(kLatticeSteps[kOppositeDirection[d]], -kLatticeSteps[d]);
    for (int q : kPerpendicularDirections[d]) EXPECT_TRUE(directions_perpendicular(d, q));
    for (int t = 0; t < 6; ++t) {
      // Quarter turns fix their axis and keep opposite pairs opposite; reflections are involutions.
      EXPECT_EQ(kQuarterTurn[d][kOppositeDirection[t]], kOppositeDirection[kQuarterTurn[d][t]]);
      EXPECT_EQ(kReflection[d][kReflection[d][t]], t);
    }
    EXPECT_EQ(kQuarterTurn[d][d], d);
  }
  // The products follow the right-hand rule with north as +y, east as +x and up as +z: y cross x
  // is -z, hence down. Parallel or opposite directions have no product and give -1.
  EXPECT_EQ(direction_cross_product(kNorth, kEast), kDown);
  EXPECT_EQ(direction_cross_product(kNorth, kWest), kUp);
  EXPECT_EQ(direction_cross_product(kEast, kUp), kSouth);
  EXPECT_EQ(direction_cross_product(kNorth, kSouth), -1);
  // Only unit steps along one axis have a direction. A double step, a diagonal and the zero step
  // each give -1.
  EXPECT_EQ(direction_of_step({2, 0, 0}), -1);
  EXPECT_EQ(direction_of_step({1, 1, 0}), -1);
  EXPECT_EQ(direction_of_step({0, 0, 0}), -1);
  char letter = 0;
  EXPECT_TRUE(lattice_step_letter(&letter, {0, 0, -1}));
  EXPECT_EQ(letter, 'D');
  EXPECT_FALSE(lattice_step_letter(&letter, {0, 2, 0}));
}

// A freshly built knot has its records in ring order, so pool index, id and position along the
// ring coincide. Later freezing can move an edge to another pool index, so code must not rely on
// this match beyond the build.
TEST_F(LatticeEngine, BuildsThePoolInRingOrderAndFillsTheGrid) {
  auto k = knot_of("NNEESSWW", {3, -2, 1});
  ASSERT_TRUE(k);
  EXPECT_EQ(k->edges_in_use, 8);
  EXPECT_EQ(k->first_selectable, 0);
  EXPECT_EQ(k->pool_size, 4096);
  EXPECT_EQ(k->auto_recentre, 1);
  // Half of the 32-site lattice on each axis, so knot coordinate 0 lands on lattice site 16. The
  // knot keeps its given origin, {3, -2, 1}, because it already fits.
  EXPECT_EQ(k->offset, (LatticeIVec3{16, 16, 16}));
  EXPECT_EQ(k->first_component->edge_count, 8);
  const LatticeEdge* e = k->first_component->first;
  for (int i = 0; i < 8; ++i, e = e->next) {
    EXPECT_EQ(e->pool_index, i);
    EXPECT_EQ(e->id, i);
  }
  EXPECT_EQ(count_occupied_sites(k.get()), 8);
  EXPECT_EQ(count_knot_sites_with_value(k.get(), 1), 8);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  EXPECT_EQ(lattice_news_word(k.get()), "NNEESSWW");
  // The point list comes back in knot coordinates, without the offset of 16, so it can be compared
  // directly with the input points.
  EXPECT_EQ(lattice_point_list(k.get()), points_of("NNEESSWW", {3, -2, 1}));
  LatticeIVec3 lo, hi;
  lattice_bounding_box(k.get(), &lo, &hi);
  EXPECT_EQ(lo, (LatticeIVec3{3, -2, 1}));
  EXPECT_EQ(hi, (LatticeIVec3{5, 0, 1}));
  EXPECT_EQ(ring_length(k->first_component->first), 8);
  EXPECT_EQ(count_lattice_corners(k.get()), 4);
  EXPECT_EQ(has_straight_pair(k.get()), 0);
}

TEST_F(LatticeEngine, APathThatDoesNotCloseBecomesOpenWithPinnedEnds) {
  // Five unit steps whose end is not a lattice neighbour of the start.
  const std::vector<LatticeIVec3> path{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 0}};
  auto engine = std::make_unique<LatticeKnot>();
  LatticeComponent* c = add_lattice_component(engine.get());
  // The index wraps, so the sixth edge runs from {3, 2, 0} back to {0, 0, 0}. That is not a unit
  // step, and the build leaves it out: six edges are appended and five remain.
  for (std::size_t i = 0; i < path.size(); ++i) append_lattice_edge(engine.get(), c, path[i], path[(i + 1) % 6]);
  build_lattice_edge_pool(engine.get(), true, 100, {0, 0, 0}, {3, 2, 0});
  LatticeKnot* k = engine.get();
  EXPECT_TRUE(c->is_open());
  EXPECT_EQ(c->edge_count, 5);
  EXPECT_EQ(k->edges_in_use, 5);
  // Both end edges are frozen and take pool indices 0 and 1, which leaves the selectable range
  // starting at 2. The test does not fix which end gets which index.
  EXPECT_EQ(k->first_selectable, 2);
  EXPECT_TRUE(c->first->frozen && c->last->frozen);
  EXPECT_LT(c->first->pool_index, 2);
  EXPECT_LT(c->last->pool_index, 2);
  EXPECT_EQ(count_occupied_sites(k), 6);  // the far end is a knot site too
  EXPECT_EQ(count_knot_sites_with_value(k, 1), 6);

  for (auto& comp : k->component_records) set_component_fugacity(comp.get(), 0.3);
  const LatticeIVec3 head = c->first->start, tail = c->last->start + c->last->step;
  // The random moves must neither shift the two end points nor let the end edges slip into the
  // selectable range. Checking after each step stops the run at the first move that breaks this.
  for (int i = 0; i < 5000; ++i) {
    bfacf_step(k);
    ASSERT_EQ(c->first->start, head);
    ASSERT_EQ(c->last->start + c->last->step, tail);
    ASSERT_LT(c->first->pool_index, k->first_selectable);
    ASSERT_LT(c->last->pool_index, k->first_selectable);
  }
  // An open chain of n edges touches n + 1 sites, whereas a closed ring touches n. The relation
  // must hold whatever length the moves have reached.
  EXPECT_EQ(count_occupied_sites(k), c->edge_count + 1);
}

// The pool is split at first_selectable: frozen edges lie below it and selectable ones from it
// upwards. Freezing moves an edge into the lower range and raises the boundary, and thawing lowers
// it again, so the flag and the index have to change together.
TEST_F(LatticeEngine, FreezingMovesEdgesBetweenThePoolRanges) {
  auto k = knot_of("NNEESSWW");
  // No edge starts at this point, so the call returns 0 and leaves the boundary where it was.
  EXPECT_EQ(freeze_edge_at_point(k.get(), {7, 7, 7}), 0);
  EXPECT_EQ(k->first_selectable, 0);
  EXPECT_EQ(freeze_edge_at_point(k.get(), {2, 2, 0}), 1);
  LatticeEdge* e = edge_at(k.get(), {2, 2, 0});
  EXPECT_EQ(e->frozen, 1);
  EXPECT_EQ(e->pool_index, 0);
  EXPECT_EQ(k->first_selectable, 1);
  freeze_lattice_edge(k.get(), e);  // already fixed: nothing changes
  EXPECT_EQ(k->first_selectable, 1);
  thaw_lattice_edge(e);
  EXPECT_EQ(k->first_selectable, 0);
  // The knot has a single component, with index 0. Asking for index 1 returns 0 and freezes
  // nothing.
  EXPECT_EQ(freeze_component(k.get(), 1, 1), 0);
  EXPECT_EQ(freeze_component(k.get(), 0, 1), 1);
  EXPECT_EQ(k->first_selectable, 8);
  EXPECT_EQ(freeze_component(k.get(), 0, 0), 1);
  EXPECT_EQ(k->first_selectable, 0);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
}

TEST_F(LatticeEngine, ArcDistancesAndLinks) {
  auto k = make_lattice_knot({points_of("NNEESSWW"), points_of("NESW", {5, 5, 5})});
  ASSERT_TRUE(k);
  EXPECT_EQ(k->component_count, 2);
  EXPECT_EQ(lattice_news_word(k.get()), "unknown");
  // Distance counts edges along the ring by the shorter way round. On this 8-edge ring {1, 0, 0}
  // is 7 edges forwards but 1 backwards, and the opposite corner {2, 2, 0} is 4 either way.
  EXPECT_EQ(arc_distance_between_points(k.get(), {0, 0, 0}, {0, 1, 0}), 1);
  EXPECT_EQ(arc_distance_between_points(k.get(), {0, 0, 0}, {1, 0, 0}), 1);  // backwards round the ring
  EXPECT_EQ(arc_distance_between_points(k.get(), {0, 0, 0}, {2, 2, 0}), 4);
  // Points on different components get one billion, a distance larger than a real arc here. The
  // negative results tell which point was not found: -1 for the first, -2 for the second.
  EXPECT_EQ(arc_distance_between_points(k.get(), {0, 0, 0}, {5, 5, 5}), 1000000000);
  EXPECT_EQ(arc_distance_between_points(k.get(), {9, 9, 9}, {5, 5, 5}), -1);
  EXPECT_EQ(arc_distance_between_points(k.get(), {0, 0, 0}, {9, 9, 9}), -2);
  int dx, dy, dz;
  // The extent spans both components and is a difference of coordinates, not a number of sites: x
  // runs from 0 to 6, giving 6, and z from 0 to 5, giving 5.
  lattice_extent(k.get(), &dx, &dy, &dz);
  EXPECT_EQ(dx, 6);
  EXPECT_EQ(dy, 6);
  EXPECT_EQ(dz, 5);
  // The last argument selects component 1, so the first component keeps its maximum of 2000000000.
  // With -1 below, the limits reach the first component as well.
  set_component_edge_limits(k.get(), 6, 60, 1);
  EXPECT_EQ(k->first_component->max_edges, 2000000000);
  EXPECT_EQ(k->last_component->min_edges, 6);
  set_component_edge_limits(k.get(), 2, 20, -1);
  EXPECT_EQ(k->first_component->max_edges, 20);
}

TEST_F(LatticeEngine, CountsShapesAndPossibleMoves) {
  auto square = knot_of("NESW");
  int m2, z0, p2;
  count_possible_moves(square.get(), &m2, &z0, &p2);
  EXPECT_EQ(m2, 0);
  EXPECT_EQ(z0, 0);
  // Each of the 4 edges has four perpendicular directions, and the inward one is blocked by the
  // square itself. That leaves 3 outward moves per edge, 4 x 3 = 12.
  EXPECT_EQ(p2, 12);
  int straight, u, one, two;
  classify_lattice_edges(square.get(), &straight, &u, &one, &two);
  EXPECT_EQ(u, 4);

  // The 1 x 2 rectangle: two U-shapes (the short sides), four edges with one corner.
  auto rect = knot_of("NNESSW");
  classify_lattice_edges(rect.get(), &straight, &u, &one, &two);
  EXPECT_EQ(straight, 0);
  EXPECT_EQ(u, 2);
  EXPECT_EQ(one, 4);
  EXPECT_EQ(two, 0);
  count_possible_moves(rect.get(), &m2, &z0, &p2);
  EXPECT_EQ(m2, 2);  // each short side can be pulled in
  EXPECT_EQ(z0, 0);  // every corner's far site is already on the knot
  // Every edge may go out in three directions: inwards is never a candidate.
  EXPECT_EQ(p2, 18);
}

// Recentring changes only the offset and the grid, so knot coordinates read the same before and
// after. It returns 0 when done and 1 when it refuses.
TEST_F(LatticeEngine, RecentringKeepsKnotCoordinatesAndCentresTheLatticePosition) {
  auto k = knot_of("NNEESSWW", {8, 8, 8});
  const auto before = lattice_point_list(k.get());
  EXPECT_EQ(recentre_lattice_knot(k.get()), 0);
  EXPECT_EQ(lattice_point_list(k.get()), before);
  // The knot spans 8 to 10 in x and y and only 8 in z, so its middle is {9, 9, 8}. Subtracting
  // that from the lattice middle of 16 gives the offset {7, 7, 8}.
  EXPECT_EQ(k->offset, (LatticeIVec3{16 - 9, 16 - 9, 16 - 8}));
  EXPECT_EQ(count_occupied_sites(k.get()), 8);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  EXPECT_EQ(recentre_lattice_knot(nullptr), 1);
  k->allowed_extent = {1, 1, 1};  // a knot wider than the allowed extent is refused
  EXPECT_EQ(recentre_lattice_knot(k.get()), 1);
}

TEST_F(LatticeEngine, KnotSiteAndCornerMarking) {
  auto k = knot_of("NNEESSWW");
  // With the knot's sites set to 3 the occupied count falls to 0, because that count takes in only
  // sites holding 1.
  set_knot_sites(k.get(), 3);
  EXPECT_EQ(count_knot_sites_with_value(k.get(), 3), 8);
  EXPECT_EQ(count_occupied_sites(k.get()), 0);
  fill_knot_sites(k.get());
  // All four corners of this 2 x 2 square share the completing site {1, 1, 0}. It holds 2
  // afterwards, so the occupied count stays at 8.
  set_corner_sites(k.get(), 2);  // the completing site of a corner lies inside the square
  EXPECT_EQ(k->site(LatticeIVec3{1, 1, 0} + k->offset), 2);
  EXPECT_EQ(count_occupied_sites(k.get()), 8);
  clear_lattice_knot_sites(k.get());
  EXPECT_EQ(count_occupied_sites(k.get()), 0);
}

// A refusal is a null pointer, not a partly built knot. Unlike the pool build above, which turns a
// path that does not close into an open chain, this constructor rejects it.
TEST_F(LatticeEngine, MakeRefusesWhatIsNotAPolygon) {
  // The first step is two units long.
  EXPECT_EQ(make_lattice_knot({{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}}), nullptr);
  // Each listed step is a unit step, but the closing one from {1, 1, 0} to {0, 0, 0} is a
  // diagonal.
  EXPECT_EQ(make_lattice_knot({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}), nullptr);
  EXPECT_EQ(make_lattice_knot({points_of("NESW")}, 3), nullptr);  // more edges than pool records
  EXPECT_EQ(make_lattice_knot({points_of("NESW"), points_of("NESW", {1, 0, 0})}), nullptr);  // shared sites
  EXPECT_EQ(make_lattice_knot({points_of("NESWNESW")}), nullptr);  // round the square twice
  const std::string wide = "E" + std::string(31, 'N') + "W" + std::string(31, 'S');
  EXPECT_EQ(make_lattice_knot({points_of(wide)}), nullptr);  // 31 steps tall: more than the lattice less its margin
  // A knot outside the margin is centred rather than placed off the grid.
  auto far = make_lattice_knot({points_of("NESW", {100, 0, 0})});
  ASSERT_TRUE(far);
  EXPECT_EQ(check_lattice_knot(far.get()), 0);
}

// The expected text fixes the column order and the ring links: prev and next hold edge ids and
// wrap round, so edge 0 has prev 3 and edge 3 has next 0.
TEST_F(LatticeEngine, WritesTheEdgeCsv) {
  auto k = knot_of("NESW");
  const std::string path = ::testing::TempDir() + "lattice_edges.csv";
  ASSERT_TRUE(write_lattice_csv(k.get(), path.c_str()));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "ID, component, xstart, ystart, zstart, direction, locpool, prev, next, tclasp, parsite\n"
            "0, 0, 0, 0, 0, North, 0, 3, 1, -1, -1\n"
            "1, 0, 0, 1, 0, East, 1, 0, 2, -1, -1\n"
            "2, 0, 1, 1, 0, South, 2, 1, 3, -1, -1\n"
            "3, 0, 1, 0, 0, West, 3, 2, 0, -1, -1\n");
  std::remove(path.c_str());
  // A path that cannot be opened makes the writer return false.
  EXPECT_FALSE(write_lattice_csv(k.get(), "/nonexistent-dir/x.csv"));
}

}  // namespace
