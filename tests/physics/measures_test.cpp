#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../link_builders.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "physics/average_crossing_number.h"
#include "physics/crossing_engine.h"
#include "physics/geometric_measures.h"
#include "physics/principal_axes.h"

namespace {
using namespace link_builders;

class Measures : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    allocate_beads(5000, 1);
    allocate_components(20, 1);
    clear_store();
    acn_threads = 0;
  }
  void TearDown() override { acn_threads = 0; }
};

// The exact sums pair by pair in the iterator's order: the reference of the threaded sum.
void reference_sums(double& acn, double& writhe) {
  double absolute = 0.0, signed_sum = 0.0;
  for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
    double omega = 0.0;
    const int s = exact_pair_term(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                                  bead_positions[bead_next[j]], &omega);
    absolute += omega;
    signed_sum += s * omega;
  });
  acn = absolute / (2 * M_PI);
  writhe = signed_sum / (2 * M_PI);
}

TEST_F(Measures, ExactAcnIsTheSameForEveryThreadCountAndMatchesThePairSum) {
  construct_torus_link(3, 4, 1200);
  double acn = 0, writhe = 0;
  reference_sums(acn, writhe);
  acn_threads = 1;
  const double one = compute_exact_acn(), one_writhe = acn_signed_sum;
  for (int threads : {2, 3, 8}) {
    acn_threads = threads;
    EXPECT_EQ(compute_exact_acn(), one);
    EXPECT_EQ(acn_signed_sum, one_writhe);
  }
  EXPECT_NEAR(one, acn, 1e-9 * acn);
  EXPECT_NEAR(one_writhe, writhe, 1e-9 * std::fabs(writhe));
  // A T(3, 4) on a fat torus: ACN above its 8 crossings, writhe of the same sign as the diagram's.
  EXPECT_GT(one, 8.0);
  EXPECT_LT(one_writhe, -6.0);
}

TEST_F(Measures, PlanarCircleHasNoAverageCrossingsByAnyMethod) {
  construct_component(circle(40, 3.0));
  EXPECT_NEAR(compute_exact_acn(), 0.0, 1e-12);
  EXPECT_NEAR(compute_gauss_acn(), 0.0, 1e-12);
  EXPECT_NEAR(compute_acn_split(4), 0.0, 1e-12);
  EXPECT_NEAR(acn_signed_sum, 0.0, 1e-12);
  EXPECT_EQ(count_projection_crossings(kAxisZ), 0);
  EXPECT_EQ(compute_acn_split(17), 0.0);
}

TEST_F(Measures, GaussIntegralOfAHopfLinkIsItsLinkingNumber) {
  construct_torus_link(2, 2, 800);
  find_crossings();
  // The diagram's signed crossings between the components: twice the linking number.
  int between = 0;
  for (const CrossingRecord& r : current_diagram.crossing_list)
    if (component_of_bead(r.over_segment) != component_of_bead(r.under_segment)) between += r.sign;
  free_crossing_list();
  EXPECT_EQ(between, -2);
  // The split form between components approaches 2 Lk / (2 pi) * 2 pi = 2 Lk as writhe.
  compute_link_acn_split(4);
  EXPECT_NEAR(acn_signed_sum, -2.0, 0.05);
}

TEST_F(Measures, ExactPairTermOfTwoFarEdgesIsSmallAndSigned) {
  double omega = 0.0;
  const int s = exact_pair_term({0, 0, 0}, {1, 0, 0}, {0.5, -0.5, 1}, {0.5, 0.5, 1}, &omega);
  EXPECT_GT(omega, 0.0);
  EXPECT_NE(s, 0);
  // Swapping the direction of one edge flips the sign only.
  double flipped = 0.0;
  EXPECT_EQ(exact_pair_term({0, 0, 0}, {1, 0, 0}, {0.5, 0.5, 1}, {0.5, -0.5, 1}, &flipped), -s);
  EXPECT_NEAR(flipped, omega, 1e-12);
}

TEST_F(Measures, CountAlongADirectionUsesTheGridForLargeLinks) {
  seed_rand(11);
  std::vector<Vec3> points;
  for (int k = 0; k < 300; ++k) points.push_back(Vec3{rand_real(-5, 5), rand_real(-5, 5), rand_real(-5, 5)});
  construct_component(points);
  const Vec3 d{0.3, -0.4, 0.866};
  const int grid = count_projection_crossings(d);
  par::Debug = 1;  // the traced form tests every pair
  testing::internal::CaptureStdout();
  const int every = count_projection_crossings(d);
  testing::internal::GetCapturedStdout();
  par::Debug = 0;
  EXPECT_EQ(grid, every);
  EXPECT_GT(grid, 100);
}

TEST_F(Measures, PrincipalAxesOfALineAndARing) {
  for (int k = -2; k <= 2; ++k) construct_component({{double(k), 0, 0}}, false);
  Vec3 first, second;
  const double ratio = find_principal_axes(first, second, 0, bead_count - 1, Vec3{});
  EXPECT_NEAR(std::fabs(first.y), 1.0, 1e-12);   // moments (0, S, S): y first,
  EXPECT_NEAR(std::fabs(second.z), 1.0, 1e-12);  // z second (lower index first)
  EXPECT_TRUE(std::isinf(ratio));
  clear_store();
  construct_component(circle(24, 2.0, Vec3{1, 1, 1}));
  find_principal_axes(first, second, 0, bead_count - 1, Vec3{1, 1, 1});
  EXPECT_NEAR(std::fabs(first.z), 1.0, 1e-9);
  double a[9] = {3, 0, 0, 0, 1, 0, 0, 0, 2}, d[3], v[9];
  int rotations = -1;
  EXPECT_TRUE(jacobi_eigensystem(a, 3, d, v, &rotations));
  EXPECT_EQ(rotations, 0);
  double b[9] = {2, 1, 0, 1, 2, 0, 0, 0, 5};
  EXPECT_TRUE(jacobi_eigensystem(b, 3, d, v, &rotations));
  EXPECT_NEAR(d[0] + d[1], 4.0, 1e-12);
  EXPECT_NEAR(std::fabs(d[0] - d[1]), 2.0, 1e-12);
}

TEST_F(Measures, LengthsAnglesAndThickness) {
  construct_component(circle(12, 1.0));
  double ratio = 0, average = 0, total = 0;
  edge_length_stats(false, 0, &ratio, &average, &total);
  EXPECT_NEAR(ratio, 1.0, 1e-12);
  EXPECT_NEAR(average, total / 12, 1e-12);
  EXPECT_NEAR(total_length(), 24 * std::sin(M_PI / 12), 1e-12);
  EXPECT_NEAR(bead_angle(0), 150.0, 1e-9);
  clear_store();
  // Two parallel edges one apart (in a ring), and a straight bead.
  construct_component({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
  EXPECT_NEAR(bead_angle(1), 180.0, 1e-12);
  EXPECT_NEAR(compute_thickness(), 1.0, 1e-12);
  clear_store();
  // Two edges on one line with a gap: skipped by the overlap rule, nothing qualifies.
  construct_component({{0, 0, 0}, {1, 0, 0}}, false);
  construct_component({{2, 0, 0}, {3, 0, 0}}, false);
  EXPECT_EQ(compute_thickness(), 1e18);
  Vec3 max, min;
  knot_bounding_box(max, min);
  EXPECT_EQ(max.x, 3.0);
  EXPECT_EQ(min.x, 0.0);
  EXPECT_NEAR(knot_diameter(), 3.0, 1e-12);
}

}  // namespace
