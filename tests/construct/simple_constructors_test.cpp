/*
 * Checks the direct constructors for hedgehogs, spools, arcs, chains and circles by measuring the
 * beads they leave in the global store, and the Bezier sampler on plain arrays. Where a
 * constructor draws random numbers, seed_rand is called first so that the result can be repeated.
 * Commands are called without the command line, on argument records that a helper fills in.
 * Several tests build repeatedly and rely on each new link replacing the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "construct/chains_hedgehogs.h"
#include "construct/helices_arcs_spools.h"
#include "construct/lines_circles_hopf.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "core/vectors.h"
#include "fresh_store.h"
#include "physics/force_terms.h"

namespace {
class SimpleConstructors : public ::testing::Test {
 protected:
  void SetUp() override { start_with_fresh_store(); }
};

// Returns a copy, because the next construction overwrites the store.
std::vector<Vec3> positions() { return std::vector<Vec3>(bead_positions + 0, bead_positions + bead_count); }

// Words are stored from index 1 but their values from index 0: for {"500", "10"}, words[1] is
// "500" and ints[0] is 500. Every word is marked as an integer, so a caller passing text must
// correct kinds itself; the numeric value of such a word is 0.
CommandArgs words(std::initializer_list<const char*> list) {
  CommandArgs a;
  for (const char* w : list) {
    a.words[++a.argc] = w;
    a.doubles[a.argc - 1] = std::atof(w);
    a.ints[a.argc - 1] = std::atoi(w);
    a.kinds[a.argc - 1] = kWordInteger;
  }
  return a;
}

void expect_same_beads(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  // Unequal sizes end the comparison here, before the loop could index past the shorter list.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(are_vectors_equal(a[i], b[i])) << "bead " << i;
}

TEST_F(SimpleConstructors, HedgehogEdgesAreUnitStepsThatCloseUp) {
  for (int v : {7, 8, 51}) {
    seed_rand(v);
    construct_hedgehog(v, 1, 0.0);
    ASSERT_EQ(component_count, 1);
    // The steps come in opposite pairs, so an odd count is rounded down: 7 gives 6 beads and 51
    // gives 50.
    ASSERT_EQ(bead_count, v - v % 2);
    EXPECT_EQ(component_table[0].closed, 1);
    const std::vector<Vec3> p = positions();
    Vec3 sum;
    for (std::size_t i = 0; i < p.size(); ++i) {
      Vec3 edge;
      // The index wraps round, so the closing edge from the last bead to the first is measured
      // too.
      subtract_vector(edge, p[(i + 1) % p.size()], p[i]);
      EXPECT_NEAR(compute_length(edge), 1.0, 1e-9) << "edge " << i << " of " << v;
      add_vector(sum, sum, edge);
    }
    EXPECT_NEAR(compute_length(sum), 0.0, 1e-9);
  }
  construct_hedgehog(10, 2, 2.5);
  EXPECT_NEAR(compute_point_distance(bead_positions[0], bead_positions[1]), 2.5, 1e-9);
}

// The hedgehog's steps come in opposite pairs, so an order with a run of whole pairs (a step
// straight back is the shortest) would bring the polygon back to a vertex: no seed gives one.
TEST_F(SimpleConstructors, HedgehogsNeverComeBackToAVertex) {
  for (int seed = 1; seed <= 60; ++seed) {
    seed_rand(seed);
    // Sizes run through the even numbers from 6 (seed 20) to 44 (seed 19). Being even, they are
    // not rounded down, and bead_count must equal v.
    const int v = 6 + 2 * (seed % 20);
    construct_hedgehog(v, 1, 0.0);
    ASSERT_EQ(bead_count, v) << seed;
    for (int i = 0; i < bead_count; ++i)
      for (int j = i + 1; j < bead_count; ++j)
        EXPECT_GT(compute_point_distance(bead_positions[i], bead_positions[j]), 1e-6) << seed << ": " << i << ", " << j;
  }
}

TEST_F(SimpleConstructors, SpoolStepsHaveUnitLengthInsideTheSphereAndWindOneWay) {
  seed_rand(5);
  CommandArgs a = words({"500", "10", "1", "0.1"});
  spool_command(a);
  ASSERT_EQ(bead_count, 500);
  double turned = 0.0;
  for (int i = 0; i < bead_count; ++i) {
    const Vec3& p = bead_positions[i];
    EXPECT_LE(compute_length(p), 10.0 + 1e-9) << "bead " << i;
    // This is the distance from the z axis: the spool keeps a core of radius 1 free as well as
    // staying inside the sphere of radius 10.
    EXPECT_GE(std::hypot(p.x, p.y), 1.0 - 1e-9) << "bead " << i;
    if (i == 0) continue;
    const Vec3& q = bead_positions[i - 1];
    EXPECT_NEAR(compute_point_distance(p, q), 1.0, 1e-9) << "step " << i;
    // The signed angle about z from the previous bead to this one, taken from the cross and dot
    // products. Unlike a difference of two polar angles, it does not jump by a full turn at the
    // negative x axis. All steps positive means one winding direction.
    const double step = std::atan2(q.x * p.y - q.y * p.x, q.x * p.x + q.y * p.y);
    EXPECT_GT(step, 0.0) << "step " << i;
    turned += step;
  }
  EXPECT_GT(turned, 2.0 * M_PI);
}

TEST_F(SimpleConstructors, SeededRandomConstructionsRepeatExactly) {
  const std::vector<std::pair<std::string, void (*)()>> builds = {
      {"unknot random", [] { place_circle(40, "grid", 4, 5, "random", 6, {3.0, 0, 0, 0, 0, 0, 0}); }},
      {"hedgehog", [] { construct_hedgehog(40, 1, 0.0); }},
      {"spool", [] {
         CommandArgs a = words({"300"});
         spool_command(a);
       }}};
  for (const auto& [name, build] : builds) {
    seed_rand(12345);
    build();
    const std::vector<Vec3> first = positions();
    ASSERT_FALSE(first.empty()) << name;
    // This build continues the random sequence without a new seed and must differ. Otherwise the
    // equality checked after reseeding would say nothing about the seed.
    build();
    EXPECT_FALSE(are_vectors_equal(first[1], bead_positions[1])) << name << " draws afresh without a seed";
    seed_rand(12345);
    build();
    SCOPED_TRACE(name);
    expect_same_beads(first, positions());
  }
}

TEST_F(SimpleConstructors, ArcEndsLieOnTheUtilitySphereAndLeaveItAlongTheNormal) {
  utility_sphere_radius = 4.0;
  utility_sphere_centre = Vec3{1.0, 2.0, 3.0};
  CommandArgs a = words({"latitude", "30", "out", "latitude", "-30", "in", "40"});
  // The helper marked all seven words as integers. The two "latitude" words and the directions
  // "out" and "in" are set to text, while 30, -30 and 40 stay numbers.
  a.kinds[0] = a.kinds[2] = a.kinds[3] = a.kinds[5] = kWordText;
  arc_command(a);
  ASSERT_EQ(bead_count, 40);
  const Vec3 c = utility_sphere_centre;
  EXPECT_NEAR(compute_point_distance(bead_positions[0], c), 4.0, 1e-9);
  EXPECT_NEAR(compute_point_distance(bead_positions[39], c), 4.0, 1e-9);
  EXPECT_NEAR(bead_positions[0].z - c.z, 2.0, 1e-9);   // latitude 30 on radius 4
  EXPECT_NEAR(bead_positions[39].z - c.z, -2.0, 1e-9);
  // Leaving outward, the next bead is farther from the centre; arriving inward, the one before
  // the end is farther too.
  EXPECT_GT(compute_point_distance(bead_positions[1], c), 4.0);
  EXPECT_GT(compute_point_distance(bead_positions[38], c), 4.0);
  // The sphere is held in globals, which are set to radius 6 about the origin when the test is
  // done with them.
  utility_sphere_radius = 6.0;
  utility_sphere_centre = Vec3{};
}

TEST(BezierPoints, SampleTheCubicFromFirstToLastControlPoint) {
  const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 1, 0}, p3{3, 3, 3};
  std::vector<Vec3> out(5);
  // A count of 4 means four intervals and so five points, which is why out has room for 5.
  bezier_points(out.data(), 4, p0, p1, p2, p3);
  EXPECT_TRUE(are_vectors_close(out[0], p0));
  EXPECT_TRUE(are_vectors_close(out[4], p3));
  // B(1/2) = (p0 + 3 p1 + 3 p2 + p3) / 8.
  EXPECT_TRUE(are_vectors_close(out[2], Vec3{12.0 / 8, 6.0 / 8, 3.0 / 8}));
  // A negative count writes nothing, and a count of 0 writes the first control point alone.
  Vec3 untouched{9, 9, 9};
  bezier_points(&untouched, -1, p0, p1, p2, p3);
  EXPECT_TRUE(are_vectors_equal(untouched, Vec3{9, 9, 9}));
  bezier_points(&untouched, 0, p0, p1, p2, p3);
  EXPECT_TRUE(are_vectors_equal(untouched, p0));
}

TEST_F(SimpleConstructors, ChainRingsHaveTheChordRadiusAndSitOnTheCentreCircle) {
  construct_chain(12, 9, 0, 0.0, 0.0);
  ASSERT_EQ(component_count, 12);
  // Neighbouring centres on the circle of radius 10 lie 20 sin(pi/12), about 5.18, apart. The ring
  // radius is three quarters of that, about 3.88: more than half the gap, so neighbours can link,
  // but less than the whole.
  const double r = 10.0 * 1.5 * std::sin(M_PI / 12);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& rec = component_table[c];
    ASSERT_EQ(rec.last - rec.first + 1, 9);
    Vec3 centre;
    // The beads are evenly spaced round their ring, so their mean is its centre.
    for (int i = rec.first; i <= rec.last; ++i) add_vector(centre, centre, bead_positions[i]);
    mult_vector(centre, centre, 1.0 / 9);
    EXPECT_NEAR(std::hypot(centre.x, centre.y), 10.0, 1e-9) << "ring " << c;
    EXPECT_NEAR(centre.z, 0.0, 1e-9);
    for (int i = rec.first; i <= rec.last; ++i)
      EXPECT_NEAR(compute_point_distance(bead_positions[i], centre), r, 1e-9) << "ring " << c;
  }
}
}  // namespace
