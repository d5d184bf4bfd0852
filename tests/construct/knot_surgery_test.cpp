// The surgery kit's algorithms on small links built in place: the cut-and-join round trip,
// opening a component at one bead, the crossing points handed on by `cut xings`, the cut modes
// and the bead permutation that carries masses along.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "command/line_executor.h"
#include "construct/bead_order.h"
#include "construct/cutting.h"
#include "construct/deformation.h"
#include "construct/joining.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "fresh_store.h"
#include "physics/average_crossing_number.h"
#include "physics/crossing_engine.h"

namespace {
// Samples a (2, 3) torus curve whose shadow crosses itself where cos 3t = 0. The quarter step
// keeps beads off those places: with n = 60 and no offset, bead 5 would sit at t = pi/6, exactly
// on a crossing.
std::vector<Vec3> trefoil(int n) {
  std::vector<Vec3> p;
  for (int k = 0; k < n; ++k) {
    const double t = 2.0 * M_PI * (k + 0.25) / n;
    const double r = 2.0 + std::cos(3 * t);
    p.push_back(Vec3{r * std::cos(2 * t), r * std::sin(2 * t), std::sin(3 * t)});
  }
  return p;
}

// The x coordinate records each bead's original index, so a test can tell where a bead went.
// Closed, the ring's last edge runs back over all the others, so it suits checks of order and
// position, not of crossings.
std::vector<Vec3> line(int n) {
  std::vector<Vec3> p;
  for (int k = 0; k < n; ++k) p.push_back(Vec3{static_cast<double>(k), 0, 0});
  return p;
}

bool same(const Vec3& a, const Vec3& b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z) < 1e-12; }

// A failed listing gives -1, which no real count can equal.
int crossing_count() {
  std::vector<CrossingPoint> xs;
  bool ok = false;
  list_z_crossings(xs, ok);
  return ok ? static_cast<int>(xs.size()) : -1;
}

class KnotSurgery : public ::testing::Test {
 protected:
  void SetUp() override {
    start_with_fresh_store();
    register_bead_order_commands();
    register_cutting_commands();
    register_joining_commands();
  }
};

TEST_F(KnotSurgery, CutIntoPiecesThenJoinAllGivesTheRingBack) {
  const std::vector<Vec3> before = trefoil(100);
  add_component(before, true);
  const int crossings = crossing_count();
  const double writhe = compute_space_writhe();
  // Pins the starting diagram, so that the comparison after the join cannot pass on two failed
  // counts of -1.
  ASSERT_EQ(crossings, 3);
  execute_command_line("cut pieces 4");
  ASSERT_EQ(component_count, 4);
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(component_table[static_cast<std::size_t>(c)].closed);
  execute_command_line("join all");
  ASSERT_EQ(component_count, 1);
  ASSERT_EQ(bead_count, 100);
  EXPECT_TRUE(component_table[0].closed);
  // The same ring of points, read from some bead in one of the two directions.
  int start = -1;
  for (int b = 0; b < 100; ++b)
    if (same(bead_positions[b], before[0])) start = b;
  ASSERT_GE(start, 0);
  // The neighbour after the start tells which way the joined ring runs.
  const int dir = same(bead_positions[(start + 1) % 100], before[1]) ? 1 : -1;
  // Adding 100 before the second remainder keeps the index from going negative: start 2, dir -1
  // and k = 5 give -3, then 97.
  for (int k = 0; k < 100; ++k) EXPECT_TRUE(same(bead_positions[((start + dir * k) % 100 + 100) % 100], before[static_cast<std::size_t>(k)])) << k;
  EXPECT_EQ(crossing_count(), crossings);
  EXPECT_NEAR(compute_space_writhe(), writhe, 1e-9);
}

TEST_F(KnotSurgery, CutComponentAtBeadOpensRingsAndSplitsStrings) {
  add_component(line(10), true);
  const Vec3 after = bead_positions[4];
  // The cut falls between bead 3 and the next one, so old bead 4 becomes bead 0 and old bead 3
  // becomes bead 9.
  cut_component_at_bead(3, 1);
  ASSERT_EQ(component_count, 1);
  EXPECT_FALSE(component_table[0].closed);
  EXPECT_TRUE(same(bead_positions[0], after));
  EXPECT_TRUE(same(bead_positions[9], Vec3{3, 0, 0}));

  start_with_fresh_store();
  add_component(line(5), false);
  cut_component_at_bead(4, 1);  // already open there
  cut_component_at_bead(7, 1);  // no such bead
  cut_component_at_bead(2, 0);  // no argument
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(component_table[0].last, 4);
  // The same rule on a string splits it: beads 0 to 1 and beads 2 to 4.
  cut_component_at_bead(1, 1);
  ASSERT_EQ(component_count, 2);
  EXPECT_EQ(component_table[0].last, 1);
  EXPECT_EQ(component_table[1].first, 2);
  EXPECT_EQ(component_table[1].last, 4);
  // Opening the two-bead string leaves two one-bead leftovers, which are reaped.
  cut_component_at_bead(0, 1);
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 3);
  // With both leftovers gone, the old beads 2 to 4 move down to 0 to 2.
  EXPECT_TRUE(same(bead_positions[0], Vec3{2, 0, 0}));
}

// Kept at namespace scope because the hook's lambda captures nothing.
std::vector<CutCrossingPoint> handed;
TEST_F(KnotSurgery, CutXingsHandsItsCrossingsOn) {
  add_component(trefoil(60), true);
  handed.clear();
  cut_crossing_points_hook = [](const std::vector<CutCrossingPoint>& p) { handed = p; };
  execute_command_line("cut xings 0.5");
  // Cleared so that cuts in later tests do not write here.
  cut_crossing_points_hook = nullptr;
  EXPECT_EQ(handed.size(), 3u);
  EXPECT_EQ(last_cut_crossing_points.size(), 3u);
  // Three crossings have two strands each, and a ring cut in six places falls into six pieces.
  EXPECT_EQ(component_count, 6);
}

// Mode 0 counts edges with both ends inside, 1 both outside, 2 exactly one inside, 3 at least one
// inside, 4 at least one outside. Mixed edges are tried both ways round, since the order of the
// ends must not matter.
TEST(CutModes, EachModeCountsItsEdges) {
  struct Row {
    int mode;
    bool in_in, in_out, out_out;
  } rows[] = {{0, true, false, false}, {1, false, false, true}, {2, false, true, false}, {3, true, true, false}, {4, false, true, true}};
  for (const Row& r : rows) {
    EXPECT_EQ(edge_counts_under_mode(r.mode, true, true), r.in_in) << r.mode;
    EXPECT_EQ(edge_counts_under_mode(r.mode, true, false), r.in_out) << r.mode;
    EXPECT_EQ(edge_counts_under_mode(r.mode, false, true), r.in_out) << r.mode;
    EXPECT_EQ(edge_counts_under_mode(r.mode, false, false), r.out_out) << r.mode;
  }
}

TEST_F(KnotSurgery, ReversingAndShiftingCarryMassesWithPositions) {
  add_component(line(6), true);
  // The zero mass tags the bead at x = 2. Reversing six beads sends index 2 to 5 - 2 = 3, and the
  // shift by two sends 3 to 5.
  bead_rmass[2] = 0.0;
  reverse_beads("", 0, 1);
  EXPECT_EQ(bead_rmass[3], 0.0);
  EXPECT_TRUE(same(bead_positions[3], Vec3{2, 0, 0}));
  shift_component_beads(2, 0, "", 2);
  EXPECT_EQ(bead_rmass[5], 0.0);
  EXPECT_TRUE(same(bead_positions[5], Vec3{2, 0, 0}));
}

TEST_F(KnotSurgery, ResamplingRefusesAndKeepsTheKnot) {
  add_component(line(10), true);
  // Refused in turn are the count the knot already has, a single bead, a decrease from 10 to 1,
  // and more beads than the store can hold.
  EXPECT_FALSE(resample_knot("", 10));
  EXPECT_FALSE(resample_knot("", 1));
  EXPECT_FALSE(resample_knot("-9", 0));
  EXPECT_FALSE(resample_knot("", bead_capacity + 1));
  EXPECT_EQ(bead_count, 10);
  EXPECT_TRUE(resample_knot("+10", 0));
  EXPECT_EQ(bead_count, 20);
  // Doubling the count puts a new bead halfway along the first edge. Equal spacing by length would
  // give 18 / 20 = 0.9 instead.
  EXPECT_TRUE(same(bead_positions[1], Vec3{0.5, 0, 0}));
}

TEST_F(KnotSurgery, JoiningOpenEndsRefusesBadBeadsAndMerges) {
  add_component(line(3), false);
  add_component(line(3), true);
  add_component(line(3), false);
  // The components hold beads 0 to 2 (open), 3 to 5 (closed) and 6 to 8 (open), so only 0, 2, 6
  // and 8 are free ends.
  EXPECT_FALSE(join_open_ends(1, 6));  // inner bead
  EXPECT_FALSE(join_open_ends(2, 3));  // closed component
  EXPECT_FALSE(join_open_ends(2, 2));
  EXPECT_EQ(component_count, 3);
  EXPECT_TRUE(join_open_ends(2, 6));
  ASSERT_EQ(component_count, 2);
  EXPECT_EQ(component_table[0].last - component_table[0].first + 1, 6);
}

TEST_F(KnotSurgery, DeformationSurvivesARelaxationBetweenStoreAndGo) {
  add_component(line(10), true);
  deform_worker("store", "", 0, 0, 1, 0.0);
  EXPECT_EQ(bead_count, 0);
  std::vector<Vec3> other = line(10);
  for (Vec3& p : other) p.y = 1;
  add_component(other, true);
  // Whatever borrows the store's spare arrays meanwhile cannot reach the stored shape.
  for (int b = 0; b < bead_count; ++b) bead_forces[b] = bead_velocities[b] = Vec3{9, 9, 9};
  deform_worker("go", "", 0, 0, 1, 0.0);
  // Each "go" exchanges the current shape with the stored one: the first brings back y = 0, the
  // second y = 1.
  EXPECT_TRUE(same(bead_positions[3], Vec3{3, 0, 0}));
  deform_worker("go", "", 0, 0, 1, 0.0);
  EXPECT_TRUE(same(bead_positions[3], Vec3{3, 1, 0}));
}
}  // namespace
