#include "core/bead_splitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "command/line_executor.h"
#include "core/component_commands.h"
#include "core/construction_protocol.h"
#include "core/glue_clusters.h"
#include "core/knot_store.h"
#include "core/parameters.h"

namespace {
int changes = 0;
void count_change() { ++changes; }

class Beads : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    par::verbose = 1;
    par::zvareset = 0;  // the change notice would zero the velocities followed here
    allocate_beads(400, 1);
    allocate_components(20, 1);
    delete_component(0, "all", 1);
    register_component_commands();
    add_knot_changed_hook(count_change);
    // This floor on its own: the sweep check of a glue belongs to the deformations, which a
    // test of the whole program may have put in this process.
    saved_glue_check_ = glue_move_check_hook;
    glue_move_check_hook = nullptr;
  }
  void TearDown() override { glue_move_check_hook = saved_glue_check_; }
  GlueMoveCheck saved_glue_check_ = nullptr;

  // A component of n beads on a circle (closed) or along x (open); bead k carries velocity
  // (k, 0, 0) and reciprocal mass k + 1 so that the arrays can be followed.
  static int add(int n, bool closed, double radius = 1.0) {
    make_room_for_construction(n, 1, 0);
    for (int k = 0; k < n; ++k) {
      const int b = bead_count + k;
      const double t = 2.0 * M_PI * k / n;
      bead_positions[b] = closed ? Vec3{radius * std::cos(t), radius * std::sin(t), 0.0} : Vec3{double(k), 0.0, 0.0};
      bead_velocities[b] = Vec3{double(b), 0.0, 0.0};
      bead_forces[b] = Vec3{0.0, double(b), 0.0};
      bead_rmass[b] = b + 1.0;
    }
    finish_new_component(n, closed ? 1 : 0);
    return component_count - 1;
  }

  static void expect_contiguous_rings() {
    int first = 0;
    for (int c = 0; c < component_count; ++c) {
      const ComponentRecord& r = component_table[c];
      ASSERT_EQ(r.first, first);
      for (int i = r.first; i <= r.last; ++i) {
        EXPECT_EQ(bead_next[i], i == r.last ? r.first : i + 1);
        EXPECT_EQ(bead_prev[i], i == r.first ? r.last : i - 1);
      }
      first = r.last + 1;
    }
    EXPECT_EQ(first, bead_count);
  }
};

TEST_F(Beads, SplitCarriesEveryPerBeadArray) {
  add(4, false);
  add(10, true);
  split_edges("", 0, 0, 0, 0.0);
  expect_contiguous_rings();
  ASSERT_EQ(bead_count, 7 + 20);
  // Old bead 1 is now bead 2, with its own values; bead 1 is halfway between old 0 and 1.
  EXPECT_DOUBLE_EQ(bead_velocities[2].x, 1.0);
  EXPECT_DOUBLE_EQ(bead_rmass[2], 2.0);
  EXPECT_DOUBLE_EQ(bead_velocities[1].x, 0.5);
  EXPECT_DOUBLE_EQ(bead_forces[1].y, 0.5);
  EXPECT_DOUBLE_EQ(bead_rmass[1], 1.5);
  // The ring's first bead (old 4) follows to 7; the new bead after it blends old 4 and 5.
  EXPECT_DOUBLE_EQ(bead_velocities[7].x, 4.0);
  EXPECT_DOUBLE_EQ(bead_rmass[8], 5.5);
  EXPECT_DOUBLE_EQ(bead_forces[8].y, 4.5);
}

TEST_F(Beads, MontonizeFollowsThePickedBead) {
  add(6, true);
  picked_bead = 3;
  split_edges("", 0, 0, 0, 0.0);
  EXPECT_EQ(picked_bead, 6);
  picked_bead = -1;
}

TEST_F(Beads, InconsistentRingsAreReportedAndTheLinkStays) {
  add(5, true);
  add(5, true);
  const Vec3 p = bead_positions[7];
  // A ring that skips a bead: the walk covers 9 of 10 beads.
  bead_next[6] = 8;
  EXPECT_FALSE(montonize());
  EXPECT_EQ(component_count, 2);
  EXPECT_EQ(bead_count, 10);
  EXPECT_DOUBLE_EQ(bead_positions[7].x, p.x);
  link_all_components();
  // A ring that never returns to its first bead stops instead of walking forever.
  bead_next[9] = 6;
  EXPECT_FALSE(montonize());
  EXPECT_EQ(component_count, 2);
  link_all_components();
  EXPECT_TRUE(montonize());
  expect_contiguous_rings();
}

TEST_F(Beads, RefineCarriesArraysAndKeepsGlue) {
  add(6, true, 2.0);
  add(5, false);
  ASSERT_TRUE(glue_beads("", 1, 4, 2));
  const Vec3 glued = bead_positions[1];
  refine_bezier(2, 0);
  expect_contiguous_rings();
  ASSERT_EQ(bead_count, 12 + 9);
  // Each bead's two points carry its values.
  EXPECT_DOUBLE_EQ(bead_velocities[4].x, 2.0);
  EXPECT_DOUBLE_EQ(bead_velocities[5].x, 2.0);
  EXPECT_DOUBLE_EQ(bead_rmass[5], 3.0);
  // The members sit on their old place at the middle point of their runs.
  EXPECT_EQ(bead_clusters[3], 1);
  EXPECT_EQ(bead_clusters[9], 1);
  EXPECT_DOUBLE_EQ(bead_positions[3].x, glued.x);
  EXPECT_DOUBLE_EQ(bead_positions[9].y, glued.y);
  EXPECT_EQ(bead_clusters[2], -1);
  EXPECT_EQ(bead_clusters[4], -1);
  EXPECT_EQ(bead_clusters[8], -1);
  EXPECT_EQ(bead_clusters[10], -1);
  EXPECT_EQ(bead_clusters[5], 0);
  // The open component's ends stay themselves.
  EXPECT_DOUBLE_EQ(bead_rmass[12], 7.0);
  EXPECT_DOUBLE_EQ(bead_rmass[20], 11.0);
}

TEST_F(Beads, CollapseEndsWithTheChangeNotice) {
  add(7, false);
  par::iteration = 55;
  const int before = changes;
  collapse_edges(1, 0.0);
  EXPECT_EQ(bead_count, 5);
  EXPECT_EQ(changes, before + 1);
  EXPECT_EQ(par::iteration, 0);
  EXPECT_EQ(par::nbeads, 5);
  // The kept beads brought their arrays: old bead 3 is bead 2.
  EXPECT_DOUBLE_EQ(bead_velocities[2].x, 3.0);
  EXPECT_DOUBLE_EQ(bead_rmass[2], 4.0);
  expect_contiguous_rings();
}

TEST_F(Beads, ResamplingCarriesVelocitiesAndMasses) {
  add(8, true, 3.0);
  for (int i = 0; i < bead_count; ++i) {
    bead_velocities[i] = Vec3{1.0, 2.0, 3.0};
    bead_rmass[i] = 0.5;
  }
  execute_command_line("refine nbeads 16");
  ASSERT_EQ(bead_count, 16);
  for (int i = 0; i < bead_count; ++i) {
    EXPECT_DOUBLE_EQ(bead_velocities[i].y, 2.0);
    EXPECT_DOUBLE_EQ(bead_rmass[i], 0.5);
    EXPECT_DOUBLE_EQ(bead_forces[i].y, 0.0);
  }
  expect_contiguous_rings();
}

TEST_F(Beads, PerComponentFields) {
  for (int k = 0; k < 5; ++k) add(3, false);
  multi_valued_cylinders = 0;
  execute_command_line("cyl-rad 0.5 1.0");
  const double radii[5] = {0.5, 1.0, 0.5, 1.0, 0.5};
  for (int c = 0; c < 5; ++c) EXPECT_DOUBLE_EQ(component_table[c].radius, radii[c]);
  EXPECT_EQ(multi_valued_cylinders, 1);
  component_table[2].nseg = 90;
  execute_command_line("ncur 500");
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(component_table[c].ncur, 60);
    EXPECT_LE(component_table[c].nseg, 40);
    EXPECT_GE(component_table[c].nseg, 2);
  }
  set_component_name(component_table[3], "blue");
  execute_command_line("twist blue 2.5");
  EXPECT_DOUBLE_EQ(component_table[3].twist, 2.5);
  EXPECT_EQ(par::itw, 1);
  execute_command_line("nseg 1 7");
  EXPECT_EQ(component_table[0].nseg, 2);
  EXPECT_EQ(component_table[1].nseg, 7);
}

TEST_F(Beads, DeleteAndKeepByName) {
  add(3, false);
  add(4, false);
  add(5, true);
  set_component_name(component_table[1], "mid");
  execute_command_line("keep mid");
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 4);
  add(6, true);
  set_component_name(component_table[1], "ring");
  execute_command_line("delete ring");
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(par::ncomps, 1);
  EXPECT_FALSE(find_component_by_name("last", nullptr));
  EXPECT_TRUE(find_component_by_name("anything", nullptr));
}

TEST_F(Beads, DeletingABeadCarriesLaterArraysAndSparesGlue) {
  add(8, false);
  add(8, true);
  ASSERT_TRUE(glue_beads("", 10, 13, 2));
  EXPECT_TRUE(delete_bead(3));
  EXPECT_EQ(bead_count, 15);
  EXPECT_DOUBLE_EQ(bead_velocities[3].x, 4.0);
  EXPECT_DOUBLE_EQ(bead_rmass[3], 5.0);
  EXPECT_EQ(bead_clusters[9], 1);
  EXPECT_EQ(bead_clusters[12], 1);
  EXPECT_FALSE(delete_bead(9));   // a member
  EXPECT_FALSE(delete_bead(10));  // a marked neighbour
  EXPECT_EQ(bead_count, 15);
  expect_contiguous_rings();
}
}  // namespace

namespace {
TEST_F(Beads, AtMost127Clusters) {
  allocate_beads(1000, 1);
  add(127 * 6 + 6, true, 50.0);
  for (int k = 0; k < 127; ++k) ASSERT_TRUE(glue_beads("", 6 * k + 1, 6 * k + 3, 2)) << k;
  EXPECT_EQ(cluster_count, 127);
  par::verbose = 0;
  EXPECT_FALSE(glue_beads("", 6 * 127 + 1, 6 * 127 + 3, 2));
  // Joining an existing cluster needs no new id, but is refused too once the table is full.
  EXPECT_FALSE(glue_beads("", 1, 6 * 127 + 3, 2));
  EXPECT_EQ(cluster_count, 127);
}
}  // namespace
