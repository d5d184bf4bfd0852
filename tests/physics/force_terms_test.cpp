#include "physics/force_terms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../link_builders.h"
#include "core/random_numbers.h"
#include "physics/pair_sums.h"

namespace {

using namespace link_builders;

class ForceTermsTest : public RelaxationFixture {
 protected:
  static void zero_forces() {
    for (int i = 0; i < bead_count; ++i) bead_forces[i] = Vec3{};
  }
};

TEST_F(ForceTermsTest, RepulsionClampsShortDistancesAndFollowsThePower) {
  // Two lone beads (one-bead components are nobody's ring neighbours).
  build_link({{{Vec3{0, 0, 0}}, true}, {{Vec3{0.05, 0, 0}}, true}});
  zero_forces();
  apply_elec_force();
  // Q is clamped to 0.01 while d keeps its length: 0.05 * 1.5 / 0.01^3.
  EXPECT_NEAR(bead_forces[0].x, -0.05 * 1.5 / 1e-6, 1e-6);
  EXPECT_DOUBLE_EQ(bead_forces[1].x, -bead_forces[0].x);

  bead_positions[1] = Vec3{2, 0, 0};
  zero_forces();
  apply_elec_force();
  EXPECT_NEAR(bead_forces[1].x, 1.5 / 32.0, 1e-15);  // c / d^power, power 5

  par::power = 2.0;  // e = 1.5: a half-integer exponent
  update_force_constants();
  zero_forces();
  apply_elec_force();
  EXPECT_NEAR(bead_forces[1].x, 1.5 / 4.0, 1e-15);
  par::power = 1.7;  // a general exponent through pow
  update_force_constants();
  zero_forces();
  apply_elec_force();
  EXPECT_NEAR(bead_forces[1].x, 1.5 / std::pow(2.0, 1.7), 1e-14);
}

TEST_F(ForceTermsTest, RepulsionSkipsRingNeighboursOnly) {
  // An open chain of three: 0-1 and 1-2 are neighbours, and so are the ends 0 and 2 (ring link).
  build_link({straight_chain(3, 1.0)});
  zero_forces();
  apply_elec_force();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bead_forces[i].x, 0.0);
  build_link({straight_chain(4, 1.0)});
  zero_forces();
  apply_elec_force();
  EXPECT_LT(bead_forces[0].x, 0.0);  // 0 and 2 repel; 0 and 3 are ring neighbours
  EXPECT_NEAR(bead_forces[0].x, -1.5 / 32.0, 1e-15);
}

// The sum runs with the widest vector unit the processor has.
TEST(RepulsionLanes, TheWidestUnitOfThisProcessorIsUsed) {
  __builtin_cpu_init();
  const int widest = __builtin_cpu_supports("avx512f") ? 8 : __builtin_cpu_supports("avx2") ? 4 : 2;
  EXPECT_EQ(repulsion_widest_lane_width(), widest);
  EXPECT_EQ(repulsion_lane_width(), widest);
  force_repulsion_lane_width(2);
  EXPECT_EQ(repulsion_lane_width(), 2);
  force_repulsion_lane_width(0);
  EXPECT_EQ(repulsion_lane_width(), widest);
}

// The tiled sum equals the plain pair loop within rounding, for every exponent kind, and is the
// same bit for bit for every lane width and thread count; the former row sums (kept for the
// benchmarks) still equal the pair loop exactly.
TEST_F(ForceTermsTest, RepulsionSumsMatchThePairLoop) {
  seed_rand(4321);
  std::vector<ComponentSpec> comps;
  for (int c = 0; c < 3; ++c) {
    ComponentSpec s;
    s.closed = c != 1;
    for (int k = 0; k < 700 + 37 * c; ++k)
      s.beads.push_back(Vec3{rand_real(-8, 8), rand_real(-8, 8), rand_real(-8, 8)});
    comps.push_back(s);
  }
  build_link(comps);
  const int n = bead_count;
  auto start_forces = [&] {
    for (int i = 0; i < n; ++i) bead_forces[i] = Vec3{0.25 * i, -0.5, 1.0 / (i + 1)};
  };
  for (double power : {5.0, 3.0, 2.0, 1.7}) {
    for (bool cutoff : {false, true}) {
      par::power = power;
      par::aelmag = 2.5;
      update_force_constants();
      std::vector<Vec3> expected(n), magnitude(n);
      for (int i = 0; i < n; ++i) expected[i] = Vec3{0.25 * i, -0.5, 1.0 / (i + 1)};
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
          if (i == bead_next[j] || i == bead_prev[j]) continue;
          Vec3 d;
          subtract_vector(d, bead_positions[i], bead_positions[j]);
          const double q = d.x * d.x + d.y * d.y + d.z * d.z;
          if (cutoff && q > par::aelmag * par::aelmag) continue;
          Vec3 f;
          elec_pair_force(i, j, f);
          expected[i].x += f.x, expected[i].y += f.y, expected[i].z += f.z;
          expected[j].x -= f.x, expected[j].y -= f.y, expected[j].z -= f.z;
          for (int k : {i, j})
            magnitude[k].x += std::fabs(f.x), magnitude[k].y += std::fabs(f.y), magnitude[k].z += std::fabs(f.z);
        }
      const auto sum = [&] {
        start_forces();
        if (cutoff)
          apply_aelec_force();
        else
          apply_elec_force();
      };
      std::vector<Vec3> first;
      for (int width : {2, 4, 8}) {
        if (width > repulsion_widest_lane_width()) continue;
        force_repulsion_lane_width(width);
        for (int threads : {1, 2, 7, 15}) {
          relax_thread_count = threads;
          sum();
          if (first.empty()) {
            first.assign(&bead_forces[0], &bead_forces[0] + n);
            // Within rounding of the sizes of what is added.
            for (int i = 0; i < n; ++i) {
              const Vec3 s0{0.25 * i, -0.5, 1.0 / (i + 1)};
              const double tol = 2e-13 * (magnitude[i].x + magnitude[i].y + magnitude[i].z + std::fabs(s0.x) +
                                          std::fabs(s0.y) + std::fabs(s0.z));
              ASSERT_NEAR(bead_forces[i].x, expected[i].x, tol) << "bead " << i << " power " << power;
              ASSERT_NEAR(bead_forces[i].y, expected[i].y, tol) << "bead " << i << " power " << power;
              ASSERT_NEAR(bead_forces[i].z, expected[i].z, tol) << "bead " << i << " power " << power;
            }
          } else {
            ASSERT_EQ(std::memcmp(first.data(), &bead_forces[0], sizeof(Vec3) * n), 0)
                << "power " << power << " cutoff " << cutoff << " threads " << threads << " lanes " << width;
          }
        }
      }
      force_repulsion_lane_width(0);
      force_repulsion_row_path(true);
      relax_thread_count = 3;
      sum();
      force_repulsion_row_path(false);
      ASSERT_EQ(std::memcmp(&expected[0], &bead_forces[0], sizeof(Vec3) * n), 0) << "row path, power " << power;
    }
  }
  relax_thread_count = 4;
}

TEST_F(ForceTermsTest, MechanicalSpringsHaveADeadZoneAndPullTogether) {
  build_link({straight_chain(2, 0.09)});
  zero_forces();
  apply_mech_force();
  EXPECT_EQ(bead_forces[0].x, 0.0);
  build_link({straight_chain(2, 2.0)});
  zero_forces();
  apply_mech_force();
  EXPECT_DOUBLE_EQ(bead_forces[0].x, 0.05 * 8.0);  // k |d|^3 along the edge
  EXPECT_DOUBLE_EQ(bead_forces[1].x, -0.05 * 8.0);
}

TEST_F(ForceTermsTest, AnharmonicSpringsRestAtTheSpringLength) {
  struct Case {
    double length;
    int sign;  // of the force on bead 0 along x
  } cases[] = {{1.4, 0}, {2.0, 1}, {1.0, -1}};
  for (const Case& c : cases) {
    build_link({straight_chain(2, c.length)});
    zero_forces();
    apply_amech_force();
    const double fx = bead_forces[0].x;
    if (c.sign == 0)
      EXPECT_NEAR(fx, 0.0, 1e-15);
    else
      EXPECT_NEAR(fx, c.sign * 0.05 * std::fabs(c.length - 1.4) * c.length, 1e-15) << c.length;
  }
}

TEST_F(ForceTermsTest, BendingPushesAKinkOutwardsAndLeavesAStraightChain) {
  build_link({straight_chain(3, 1.0)});
  bead_positions[0] = Vec3{-1, 0, 0};
  bead_positions[1] = Vec3{0, 0, 0};
  bead_positions[2] = Vec3{1, 0, 0};
  zero_forces();
  apply_bend_force();
  EXPECT_EQ(bead_forces[1].x, 0.0);
  EXPECT_EQ(bead_forces[1].y, 0.0);
  bead_positions[1] = Vec3{0, 0.5, 0};
  zero_forces();
  apply_bend_force();
  EXPECT_GT(bead_forces[1].y, 0.0);  // away from the neighbours' midpoint
  EXPECT_DOUBLE_EQ(bead_forces[1].y, 0.05 * 0.125);
}

TEST_F(ForceTermsTest, EndAttractionDrawsOpenEndsTogether) {
  build_link({straight_chain(3, 1.0, Vec3{0, 0, 0}), straight_chain(3, 1.0, Vec3{0, 1, 0})});
  zero_forces();
  apply_end_force();
  // With par0 0 only the repulsion-strength attraction acts: c at distance 1.
  // Bead 3 meets bead 0 at distance 1 (c = 1.5) and bead 2 at sqrt 5; bead 5 lies level with it.
  EXPECT_NEAR(bead_forces[3].y, -1.5 - 1.5 / 125.0, 1e-12);
  EXPECT_NEAR(bead_forces[0].y, 1.5 + 1.5 / 125.0, 1e-12);
  EXPECT_EQ(bead_forces[1].x, 0.0);  // inner beads are untouched
  EXPECT_EQ(bead_forces[1].y, 0.0);
}

TEST_F(ForceTermsTest, PlaneWallMirrorsPositionAndVelocity) {
  build_link({{{Vec3{0, -10.5, 0}}, true}});
  bead_velocities[0] = Vec3{0, -1, 0};
  par::walindex = 1;
  par::walvalue = -10.0;
  apply_walls();
  EXPECT_DOUBLE_EQ(bead_positions[0].y, -9.5);
  EXPECT_DOUBLE_EQ(bead_velocities[0].y, 1.0);
}

TEST_F(ForceTermsTest, SphereWallHoldsOnlyBeadsWithMass) {
  build_link({{{Vec3{10, 0, 0}, Vec3{0, 10, 0}}, true}});
  bead_rmass[0] = 1.0;
  bead_rmass[1] = 0.0;
  par::walindex = 101;
  apply_walls();
  EXPECT_NEAR(bead_positions[0].x, utility_sphere_radius - 0.01, 1e-12);
  EXPECT_DOUBLE_EQ(bead_positions[1].y, 10.0);
}

TEST_F(ForceTermsTest, GlueClustersAttractOppositesAndRepelOthers) {
  build_link({{{Vec3{0, 0, 0}}, true}, {{Vec3{2, 0, 0}}, true}, {{Vec3{-2, 0, 0}}, true}});
  ASSERT_TRUE(allocate_cluster_array());
  bead_clusters[0] = 1;
  bead_clusters[1] = -1;  // attracted
  bead_clusters[2] = 2;   // repelled
  cluster_count = 2;
  bead_forces[0] = Vec3{5, 5, 5};  // replaced
  apply_glue_cluster_forces(0);
  // Spring towards +x (k 8 = 0.4) and repulsion from -2 (also towards +x); the relaxation step
  // moves the cluster by it, so the bead stays where it is here.
  EXPECT_GT(bead_forces[0].x, 0.05 * 8.0);
  EXPECT_EQ(bead_forces[0].y, 0.0);
  EXPECT_EQ(bead_forces[0].z, 0.0);
  EXPECT_EQ(bead_positions[0].x, 0.0);
  bead_clusters[2] = 1;  // same cluster: ignored; only the attraction is left
  apply_glue_cluster_forces(0);
  EXPECT_NEAR(bead_forces[0].x, 0.05 * 8.0, 1e-12);
  for (int i = 0; i < 3; ++i) bead_clusters[i] = 0;
  cluster_count = 0;
}

TEST_F(ForceTermsTest, SymmetricKernelIgnoresAlignedSegmentsAndCoincidingMidpoints) {
  Vec3 fE, fF;
  // Segment one along the line between the midpoints.
  EXPECT_EQ(symm_force_kernel(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{3, -0.5, 0}, Vec3{3, 0.5, 0}, fE, fF, true), 0.0);
  EXPECT_EQ(fE.x, 0.0);
  // A two-bead ring: both segments share their midpoint.
  EXPECT_EQ(symm_force_kernel(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 0}, fE, fF, true), 0.0);
  EXPECT_TRUE(std::isfinite(fE.x) && std::isfinite(fF.x));
  // Perpendicular segments side by side: a push apart and a finite energy term.
  const double e = symm_force_kernel(Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{2, 0, 0}, Vec3{2, 0, 1}, fE, fF, true);
  EXPECT_GT(fE.x, 0.0);
  EXPECT_GT(e, 0.0);
}

TEST_F(ForceTermsTest, ThermalNoiseIsRepeatableFromASeed) {
  build_link({straight_chain(5, 1.0)});
  seed_rand(99);
  zero_forces();
  apply_thermal_force();
  const Vec3 first = bead_forces[2];
  EXPECT_LE(compute_length(first), par::thfstrength);
  seed_rand(99);
  zero_forces();
  apply_thermal_force();
  EXPECT_EQ(std::memcmp(&first, &bead_forces[2], sizeof(Vec3)), 0);
}

}  // namespace
