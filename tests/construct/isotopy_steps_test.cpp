// Deformations through a family of maps: a family that would take the trefoil through its own
// flat shadow into its mirror is refused with the link as it was, and the swirl of a lattice
// knot (whose edges lie in common planes everywhere) keeps its determinant.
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
}  // namespace
