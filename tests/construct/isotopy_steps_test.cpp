// Deformations through a family of maps: a family that would take the trefoil through its own
// flat shadow into its mirror is refused with the link as it was (and so is a cable or double
// too wide for it, the relaxation's velocities and step count kept), the swirl of a lattice
// knot (whose edges lie in common planes everywhere) keeps its determinant, and so do moves and
// spreadings of a stick polygon whose strands nearly touch. Surfaces of triangles are embedded
// when their triangles meet only where they share corners.
#include "construct/isotopy_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../lattice/knot_determinant.h"
#include "../link_builders.h"
#include "command/line_executor.h"
#include "construct/homeomorphisms.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "fresh_store.h"
#include "lattice/news_words.h"
#include "shell/register_all.h"

namespace {
class IsotopySteps : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) register_all_commands();
    registered = true;
    start_with_fresh_store();
    allocate_beads(20000, 1);
  }
  void TearDown() override { link_builders::clear_store(); }
  static std::vector<Vec3> beads() { return {&bead_positions[0], &bead_positions[0] + bead_count}; }
};

TEST_F(IsotopySteps, AFamilyThroughTheFlatShadowIsRefusedAndTheLinkStays) {
  add_component(link_builders::torus_knot(2, 3, 60), true);
  const std::vector<Vec3> before = beads();
  const int complaints = complaint_count;
  EXPECT_FALSE(deform_keeping_knot_type([](const Vec3& p, double s) { return Vec3{p.x, p.y, (1 - 2 * s) * p.z}; },
                                        "the mirror"));
  EXPECT_GT(complaint_count, complaints);
  ASSERT_EQ(bead_count, 60);
  const std::vector<Vec3> after = beads();
  for (int b = 0; b < 60; ++b) {
    EXPECT_EQ(after[b].x, before[b].x);
    EXPECT_EQ(after[b].z, before[b].z);
  }
}

// A change refused after it began to rebuild the link, and the move test that puts the link back
// whichever its answer, leave the relaxation where it was: its velocities, forces and step count.
TEST_F(IsotopySteps, ARefusedChangeLeavesTheVelocitiesForcesAndStepCount) {
  const auto trefoil = link_builders::torus_knot(2, 3, 60);
  const struct {
    const char* what;
    bool refused;
    std::function<void()> change;
  } cases[] = {
      {"a family through the flat shadow", true,
       [] {
         deform_keeping_knot_type([](const Vec3& p, double s) { return Vec3{p.x, p.y, (1 - 2 * s) * p.z}; },
                                  "the mirror");
       }},
      {"a double too wide for the tube", true, [] { execute_command_line("double 5"); }},
      {"a cable too wide for the tube", true, [] { execute_command_line("cable 5"); }},
      {"the move test", false,
       [&trefoil] {
         std::vector<Vec3> lifted = trefoil;
         for (Vec3& p : lifted) p.z += 0.5;
         polygon_move_keeps_knot_type({trefoil}, {lifted});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    link_builders::clear_store();
    add_component(trefoil, true);
    ASSERT_EQ(par::zvareset, 1);
    for (int b = 0; b < bead_count; ++b) {
      bead_velocities[b] = Vec3{0.01 * b, -1.0, 0.5};
      bead_forces[b] = Vec3{2.0, 0.001 * b, -3.0};
    }
    par::iteration = 4321;
    const std::vector<Vec3> before = beads();
    const int complaints = complaint_count;
    c.change();
    EXPECT_EQ(complaint_count > complaints, c.refused);
    ASSERT_EQ(bead_count, 60);
    EXPECT_EQ(par::iteration, 4321);
    const std::vector<Vec3> after = beads();
    for (int b = 0; b < bead_count; ++b) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(after[b][k], before[b][k]) << b;
      EXPECT_EQ(bead_velocities[b].x, 0.01 * b) << b;
      EXPECT_EQ(bead_velocities[b].y, -1.0) << b;
      EXPECT_EQ(bead_forces[b].y, 0.001 * b) << b;
      EXPECT_EQ(bead_forces[b].z, -3.0) << b;
    }
  }
}

TEST_F(IsotopySteps, SwirlAndSkewKeepTheDeterminantOfALatticeTrefoil) {
  // A trefoil traced on the lattice: 88 steps, self-avoiding.
  std::vector<LatticeIVec3> sites;
  ASSERT_EQ(news_word_points("EDEENDENENUNNUUNWUWWWSWDWSDSWSDSWSDSSESUESEUEUNEUNENNDNWNDNWNDNWDWNWWWUWSUUSSUSESEDSEEDE",
                             sites),
            kNewsPathOk);
  std::vector<Vec3> trefoil;
  for (const LatticeIVec3& p : sites) trefoil.push_back(Vec3{double(p.x), double(p.y), double(p.z)});
  for (const char* change : {"swirl 30", "swirl x 45", "skew z 4", "stretch y 0 2 3"}) {
    SCOPED_TRACE(change);
    link_builders::clear_store();
    add_component(trefoil, true);
    ASSERT_EQ(lattice_test::knot_determinant(beads()), 3);
    execute_command_line(change);
    EXPECT_EQ(lattice_test::knot_determinant(beads()), 3);
  }
}

// The minimal stick 10_100: its strands pass within a hundredth of a stick.
const std::vector<Vec3> kStick10_100{
    {0., 0., 0.},
    {0.9999999999999999, 0., 0.},
    {0.25025317408203634, 0.6617247894902673, 0.},
    {0.08590073137649616, -0.2865914931622944, -0.2714488950663621},
    {0.225196070444289, 0.328672653046371, 0.5044678781149572},
    {0.4853999222371724, 0.08756968372166599, -0.43049913397421674},
    {0.6948680476379834, 0.6204316823737933, 0.3893674373857395},
    {-0.03774921617740326, 0.5293732483746156, -0.28515484271868646},
    {0.7101850493261617, -0.060296929991126846, 0.01961296271974253},
    {0.4375512255320434, 0.8835485041661305, -0.16700588558850374}};

// The places a spreading of the stick's strands once took it to through sliver-thin sweeps:
// those are 8_10, so the move must be refused, the beads staying where they were.
TEST_F(IsotopySteps, AMoveIntoAnotherKnotIsRefusedHoweverThinItsSweeps) {
  const std::vector<Vec3> elsewhere{
      {-0.0117043774646946, 0.00703686096024867, -0.00778776856351806},
      {0.988829843743718, -0.00403898604613066, 0.0116915344889872},
      {0.249113107660708, 0.655216468441905, 0.0153009732848661},
      {0.0846493124394797, -0.297583600783749, -0.261100853433463},
      {0.219621604811908, 0.322543989612231, 0.507033143319979},
      {0.473037890167592, 0.0796692670391676, -0.434676275362405},
      {0.695587467570282, 0.623448692243911, 0.379802412500507},
      {-0.0242344463837153, 0.53723084006549, -0.290932993635797},
      {0.722946472041417, -0.0535248075824258, 0.011302594127321},
      {0.43987137181326, 0.891814916129691, -0.181290882342449}};
  ASSERT_EQ(lattice_test::knot_determinant(kStick10_100), 65);
  ASSERT_EQ(lattice_test::knot_determinant(elsewhere), 27);
  add_component(kStick10_100, true);
  EXPECT_FALSE(move_beads_keeping_knot_type(elsewhere));
  const std::vector<Vec3> after = beads();
  ASSERT_EQ(after.size(), kStick10_100.size());
  for (std::size_t b = 0; b < kStick10_100.size(); ++b)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(after[b][k], kStick10_100[b][k]) << b;
}

// The stick's strands are moved at least the gap asked for apart, without the knot changing.
TEST_F(IsotopySteps, SpreadingTheStrandsKeepsTheKnot) {
  add_component(kStick10_100, true);
  EXPECT_TRUE(spread_strands_keeping_knot_type(0.07, 64));
  EXPECT_GT(bead_count, 10);  // the sticks were split where they were pushed
  EXPECT_EQ(lattice_test::knot_determinant(beads()), 65);
}
// A band of n rings round the z axis (radius 2, half width 0.5): the inner and outer points of
// each ring and two triangles between rings; `half_turns` of the band's own twist (an odd
// number makes a Moebius band, whose sides change places where it closes).
void band(int n, int half_turns, std::vector<Vec3>& points, std::vector<std::array<int, 3>>& triangles) {
  points.clear();
  triangles.clear();
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n, twist = 0.5 * half_turns * t;
    const Vec3 across{0.5 * std::cos(twist) * std::cos(t), 0.5 * std::cos(twist) * std::sin(t), 0.5 * std::sin(twist)};
    const Vec3 c{2 * std::cos(t), 2 * std::sin(t), 0.0};
    points.push_back(Vec3{c.x - across.x, c.y - across.y, c.z - across.z});
    points.push_back(Vec3{c.x + across.x, c.y + across.y, c.z + across.z});
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const bool swap = j == 0 && half_turns % 2 != 0;
    const int a = 2 * i, b = 2 * i + 1, c = 2 * j + (swap ? 1 : 0), d = 2 * j + (swap ? 0 : 1);
    triangles.push_back({a, c, d});
    triangles.push_back({a, d, b});
  }
}

TEST(TriangleSurfaces, TrianglesMeetOnlyWhereTheyShareCorners) {
  std::vector<Vec3> points;
  std::vector<std::array<int, 3>> triangles;
  for (int half_turns : {0, 1, 3, 4}) {
    band(40, half_turns, points, triangles);
    EXPECT_TRUE(triangles_meet_only_at_shared_corners(points, triangles)) << half_turns << " half turns";
  }
  // The band folded: one ring's points carried across to the far side of the band.
  band(40, 0, points, triangles);
  points[20] = Vec3{2.5, 0.3, 0.2};
  points[21] = Vec3{1.5, 0.3, -0.2};
  EXPECT_FALSE(triangles_meet_only_at_shared_corners(points, triangles));
  // Pairs of triangles: a side in common, a corner in common, none in common.
  struct Pair {
    const char* what;
    std::vector<Vec3> points;
    std::array<int, 3> s, t;
    bool apart;
  };
  const std::vector<Pair> pairs{
      {"a side in common, opened", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0.1}}, {0, 1, 2}, {0, 1, 3}, true},
      {"a side in common, folded at a slant", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}}, {0, 1, 2}, {0, 1, 3}, true},
      {"a side in common, folded flat", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 2, 0}}, {0, 1, 2}, {0, 1, 3}, false},
      {"a corner in common, apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0.5}, {0, -1, 0.5}}, {0, 1, 2}, {0, 3, 4}, true},
      {"a corner in common, the far side through",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 1}, {0.3, 0.3, -1}},
       {0, 1, 2},
       {0, 3, 4},
       false},
      {"a corner in common, overlapping in a plane",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0.2, 0}, {0.2, 1, 0}},
       {0, 1, 2},
       {0, 3, 4},
       false},
      {"none in common, apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 1, 2}, {3, 4, 5}, true},
      {"none in common, one through the other",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.2, -1}, {0.2, 0.2, 1}, {-1, -1, 0.1}},
       {0, 1, 2},
       {3, 4, 5},
       false},
      {"none in common, one inside the other in a plane",
       {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0.5, 0.5, 0}, {1, 0.5, 0}, {0.5, 1, 0}},
       {0, 1, 2},
       {3, 4, 5},
       false},
  };
  for (const Pair& p : pairs)
    EXPECT_EQ(triangles_meet_only_at_shared_corners(p.points, {p.s, p.t}), p.apart) << p.what;
}
}  // namespace
