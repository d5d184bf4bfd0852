// Deformations through a family of maps: a family that would take the trefoil through its own
// flat shadow into its mirror is refused with the link as it was, the swirl of a lattice knot
// (whose edges lie in common planes everywhere) keeps its determinant, and so do moves and
// spreadings of a stick polygon whose strands nearly touch.
#include "construct/isotopy_steps.h"

#include <gtest/gtest.h>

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
}  // namespace
