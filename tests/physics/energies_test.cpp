#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../link_builders.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "physics/energies.h"
#include "physics/force_terms.h"
#include "physics/relaxation_step.h"
#include "physics/rotors.h"

namespace {
using namespace link_builders;

class Energies : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    allocate_beads(5000, 1);
    allocate_components(20, 1);
    clear_store();
    saved_threads_ = relax_thread_count;
  }
  void TearDown() override { relax_thread_count = saved_threads_; }
  int saved_threads_ = 1;
};

double segment_distance(int i, int j) {
  Vec3 cp, cq;
  return compute_closest_approach(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                                  bead_positions[bead_next[j]], cp, cq);
}
double edge_length(int i) { return std::sqrt(compute_squared_distance(bead_positions[i], bead_positions[bead_next[i]])); }

// A trefoil, an open string through it and a ring beside it: rings, an open component and
// pairs between components.
void build_mixed_link() {
  construct_torus_link(2, 3, 700);
  std::vector<Vec3> string, ring = circle(90, 1.2, Vec3{5.0, 0.0, 0.3});
  for (int k = 0; k < 150; ++k) string.push_back(Vec3{-4.0 + 0.05 * k, 0.1, 0.05 * std::sin(0.3 * k)});
  construct_component(string, false);
  construct_component(ring);
}

TEST_F(Energies, QuadraticSumsAreTheSameForEveryThreadCountAndMatchThePairWalk) {
  build_mixed_link();
  double md = 0.0, best = 1e18;
  int bi = -1, bj = -1;
  for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
    const double d = segment_distance(i, j);
    md += edge_length(i) * edge_length(j) / (d * d);
    if (d < best) best = d, bi = i, bj = j;
  });
  relax_thread_count = 1;
  const double md1 = md_energy(), symm1 = symmetric_energy(), min1 = min_cylinder_distance();
  EXPECT_NEAR(md1, md, 1e-10 * md);
  EXPECT_EQ(min1, best);
  EXPECT_EQ(min_distance_pair[0], bi);
  EXPECT_EQ(min_distance_pair[1], bj);
  for (int threads : {2, 3, 4, 8}) {
    relax_thread_count = threads;
    EXPECT_EQ(md_energy(), md1) << threads;
    EXPECT_EQ(symmetric_energy(), symm1) << threads;
    EXPECT_EQ(min_cylinder_distance(), min1) << threads;
    EXPECT_EQ(min_distance_pair[0], bi);
  }
}

TEST_F(Energies, LinksWithoutNonAdjacentPairsGiveTheNoPairsDistance) {
  EXPECT_EQ(min_cylinder_distance(), 1e18);
  EXPECT_EQ(md_energy(), 0.0);
  construct_component(circle(3, 1.0));
  EXPECT_EQ(min_cylinder_distance(), 1e18);
  EXPECT_EQ(min_distance_pair[0], -1);
  EXPECT_EQ(md_energy(), 0.0);
}

// The still-link notice asks for the nearest pair only when it lies nearer than `close', and
// takes it from the pairs near each other alone: below its limit the answer is the every-pair
// walk's, value and pair (the walk's first among equals), and at or above it some value not
// below the limit. The links put the nearest pair along a strand, across components, across a
// hairpin of one open strand, and among many equal pairs; a link too small for a grid too.
TEST_F(Energies, TheNearestPairBelowALimitIsTheEveryPairWalks) {
  struct Case {
    const char* name;
    std::vector<ComponentSpec> link;
  };
  std::vector<Vec3> hairpin;
  for (int k = 0; k < 80; ++k) hairpin.push_back(Vec3{0.1 * k, 0.0, 0.0});
  for (int k = 79; k >= 0; --k) hairpin.push_back(Vec3{0.1 * k + 0.03, 0.07, 0.01 * std::sin(0.2 * k)});
  std::vector<Vec3> trefoil = torus_knot(2, 3, 700), string;
  for (int k = 0; k < 150; ++k) string.push_back(Vec3{-4.0 + 0.05 * k, 0.1, 0.05 * std::sin(0.3 * k)});
  const Case cases[] = {
      {"a trefoil, an open string through it and a ring",
       {trefoil, {string, false}, circle(90, 1.2, Vec3{5.0, 0.0, 0.3})}},
      {"a trefoil too fine to move", {torus_knot(2, 3, 3000)}},
      {"two rings nearer each other than their beads", {circle(60, 1.0), circle(60, 1.0, Vec3{0.0, 0.0, 0.004})}},
      {"an open hairpin", {{hairpin, false}}},
      {"two straight chains side by side", {straight_chain(60, 0.1), straight_chain(60, 0.1, Vec3{0.0, 0.05, 0.0})}},
      {"a small ring", {circle(12, 1.0)}},
  };
  for (const Case& c : cases) {
    build_link(c.link);
    const double every = min_cylinder_distance();
    const int pair[2] = {min_distance_pair[0], min_distance_pair[1]};
    for (double limit : {every * 0.5, every * (1 + 1e-12) + 1e-300, every * 2, 0.12, 10.0}) {
      min_distance_pair[0] = min_distance_pair[1] = -1;
      const double near = nearest_edge_distance_below(limit);
      if (every < limit) {
        EXPECT_EQ(near, every) << c.name << ", limit " << limit;
        EXPECT_EQ(min_distance_pair[0], pair[0]) << c.name << ", limit " << limit;
        EXPECT_EQ(min_distance_pair[1], pair[1]) << c.name << ", limit " << limit;
      } else {
        EXPECT_GE(near, limit) << c.name << ", limit " << limit;
      }
    }
  }
}

TEST_F(Energies, RegularPolygonValuesJoinTheirFormulas) {
  EXPECT_EQ(regular_polygon_md(3), 0.0);
  EXPECT_EQ(regular_polygon_md(4), 2.0);
  EXPECT_EQ(regular_polygon_md(12), 18.325663);
  EXPECT_NEAR(regular_polygon_md(19), 30.36, 0.05);
  EXPECT_NEAR(regular_polygon_md(201), 1.6450707307 * 201 - 0.10798721548, 1e-9);
  // The formula of 19..200 and the line beyond meet nearly where they change.
  EXPECT_NEAR(regular_polygon_md(200), regular_polygon_md(201) - 1.645, 0.1);
  // Each table entry is the MD energy of its regular polygon.
  for (int n : {5, 9, 18}) {
    clear_store();
    construct_component(circle(n, 1.0));
    EXPECT_NEAR(md_energy(), regular_polygon_md(n), 1e-5) << n;
  }
}

// ---- Rotors ----
class Rotors : public Energies {
 protected:
  void SetUp() override {
    Energies::SetUp();
    reset_rotors();
    update_force_constants();
  }
  void TearDown() override {
    reset_rotors();
    Energies::TearDown();
  }
  static void expect_at(const Vec3& p, const Vec3& q) {
    EXPECT_NEAR(p.x, q.x, 1e-9);
    EXPECT_NEAR(p.y, q.y, 1e-9);
    EXPECT_NEAR(p.z, q.z, 1e-9);
  }
};

TEST_F(Rotors, ATenPointClosedPathPassesAPointEveryTenStepsAndReturnsAfterAHundred) {
  const std::vector<Vec3> path = circle(10, 2.0);
  construct_component(path);
  add_rotors("R");
  ASSERT_EQ(rotor_list.size(), 1u);
  Rotor& r = rotor_list.front();
  expect_at(r.point, path[0]);
  for (int step = 1; step <= 100; ++step) {
    apply_rotors();
    if (step % 10 == 0) expect_at(r.point, path[static_cast<std::size_t>(step / 10 % 10)]);
  }
  EXPECT_LT(std::min(r.phase, 1.0 - r.phase), 1e-9);
  // Reversed from phase 0 it goes back to 0.99, between the last point and the first.
  r.phase = 0.0;
  r.flags |= kRotorReverse;
  apply_rotors();
  EXPECT_NEAR(r.phase, 0.99, 1e-12);
  Vec3 between;
  interpolate_vector(between, path[9], path[0], 0.9);
  expect_at(r.point, between);
}

TEST_F(Rotors, AnOpenPathEndsAtItsLastPointAndAPhaseOfOneTakesTheEnd) {
  construct_component(straight_chain(5, 1.0).beads, false);
  add_rotors("R");
  Rotor& r = rotor_list.front();
  r.phase = 0.5;
  compute_rotor_point(r);
  expect_at(r.point, Vec3{2.0, 0.0, 0.0});
  r.phase = 1.0;  // rounds to the end: the last point, no complaint each step
  compute_rotor_point(r);
  expect_at(r.point, Vec3{4.0, 0.0, 0.0});
}

TEST_F(Rotors, MoveAttachmentsPlaceTheBeadEvenWhenOffAndNotWhenDisabled) {
  construct_component(circle(10, 2.0));
  construct_component(straight_chain(3, 0.5, Vec3{0.0, 0.0, 3.0}).beads, false);
  add_rotors("R");
  Rotor& r = rotor_list.front();
  r.attach_kind = kAttachBead;
  r.attach_index = 10;
  r.flags |= kRotorMove;
  r.flags &= ~kRotorOn;
  r.phase = 0.25;
  compute_rotor_point(r);
  const Vec3 point = r.point;
  apply_rotors();
  expect_at(bead_positions[10], point);
  EXPECT_EQ(r.phase, 0.25);
  EXPECT_EQ(r.attached_bead, 10);
  r.flags &= ~kRotorEnabled;
  bead_positions[10] = Vec3{9.0, 9.0, 9.0};
  apply_rotors();
  expect_at(bead_positions[10], Vec3{9.0, 9.0, 9.0});
  EXPECT_EQ(r.phase, 0.25);
}

TEST_F(Rotors, EveryAttachmentKindActsAndOneToAGoneComponentIsSkipped) {
  construct_component(circle(10, 2.0));
  construct_component(straight_chain(4, 0.5, Vec3{0.0, 0.0, 3.0}).beads, false);
  add_rotors("R");
  Rotor& r = rotor_list.front();
  r.flags &= ~kRotorOn;
  r.flags |= kRotorPull;
  // Pull on the first and on the last bead of component 1: the cubic spring towards the point.
  for (int kind : {kAttachFirstBead, kAttachLastBead}) {
    zero_velocities_and_forces();
    r.attach_kind = kind;
    r.attach_index = 1;
    const int b = kind == kAttachFirstBead ? 10 : 13;
    Vec3 expected;
    cubic_spring_force(bead_positions[b], r.point, expected);
    apply_rotors();
    expect_at(bead_forces[b], expected);
    EXPECT_EQ(r.attached_bead, b);
  }
  // A whole component: pulled bead by bead, then moved so that its centroid is the point.
  zero_velocities_and_forces();
  r.attach_kind = kAttachComponent;
  apply_rotors();
  for (int b = 10; b <= 13; ++b) {
    Vec3 expected;
    cubic_spring_force(bead_positions[b], r.point, expected);
    expect_at(bead_forces[b], expected);
  }
  r.flags = (r.flags & ~kRotorPull) | kRotorMove;
  apply_rotors();
  Vec3 centre;
  for (int b = 10; b <= 13; ++b) add_vector(centre, centre, bead_positions[b]);
  mult_vector(centre, centre, 0.25);
  expect_at(centre, r.point);
  // The component goes: nothing happens and nothing is read beyond the store.
  r.attach_index = 5;
  const Vec3 before = bead_positions[10];
  apply_rotors();
  expect_at(bead_positions[10], before);
  r.attach_kind = kAttachBead;
  r.attach_index = bead_count;
  apply_rotors();
  // An unknown kind disables the rotor and leaves the link alone.
  r.attach_kind = 9;
  apply_rotors();
  EXPECT_FALSE(r.flags & kRotorEnabled);
  EXPECT_EQ(bead_count, 14);
}

TEST_F(Rotors, TheRelaxationStepAppliesThemThroughItsHook) {
  register_rotor_commands();
  construct_component(circle(10, 2.0));
  add_rotors("R");
  relax_running = 1;
  relax_step();
  EXPECT_NEAR(rotor_list.front().phase, 0.01, 1e-12);
  reset_rotors();
  relax_step();
  EXPECT_TRUE(rotor_list.empty());
  relax_running = 0;
}
}  // namespace
