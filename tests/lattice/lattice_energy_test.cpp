/*
 * Checks the energy terms of lattice polygons and the table of critical fugacities. The pair
 * energy adds A exp(-kappa d) / d over pairs of points that are not neighbours along the polygon,
 * with d the taicab distance, and nu more for each pair at distance 1. A, kappa, nu and the corner
 * stiffness are program-wide settings, so a test that changes them sets them back before it ends.
 */
#include "lattice/lattice_energy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/messages.h"
#include "lattice_test_support.h"

namespace {
using lattice_test::knot_of;
using lattice_test::points_of;
using LatticeEnergy = lattice_test::LatticeTest;

TEST_F(LatticeEnergy, PairEnergyOfSmallPolygons) {
  // The unit square has two pairs, the diagonals, each at taxicab distance 2.
  EXPECT_DOUBLE_EQ(lattice_pair_energy(points_of("NESW")), 2 * 0.01 * std::exp(-2 * 0.32) / 2);
  EXPECT_EQ(lattice_pair_energy(points_of("NESW").data(), 1), 0.0);
  // The 1 x 2 rectangle: seven counted pairs, one of them touching across the middle.
  const auto rect = points_of("NNESSW");
  double expected = 0;
  // Starting j at i + 2 skips neighbours along the chain. The contact is the pair 1 and 4, at (0,
  // 1) and (1, 1).
  for (int i = 0; i < 6; ++i)
    for (int j = i + 2; j < 6; ++j) {
      // The closing edge joins these two points; at distance 1 they would otherwise count as a
      // second contact.
      if (i == 0 && j == 5) continue;
      const int d = std::abs(rect[i].x - rect[j].x) + std::abs(rect[i].y - rect[j].y);
      expected += 0.01 * std::exp(-0.32 * d) / d + (d == 1 ? -0.26 : 0.0);
    }
  EXPECT_DOUBLE_EQ(lattice_pair_energy(rect), expected);
  EXPECT_LT(expected, -0.2);  // the rectangle's middle rung is one contact

  set_energy_A(0.5);
  set_energy_kappa(1.0);
  set_energy_nu(0.0);
  EXPECT_EQ(format_energy_parameters(), "A = 0.500000, kappa = 1.000000, nu = 0.000000");
  auto k = knot_of("NESW");
  // Two diagonals at distance 2 give 2 * 0.5 * exp(-2) / 2. The square has no contact, so nu plays
  // no part.
  EXPECT_EQ(describe_lattice_energy(k.get()),
            format_text("A = 0.500000, kappa = 1.000000, nu = 0.000000, E = %f\n", 0.5 * std::exp(-2.0)));
  EXPECT_EQ(describe_lattice_energy(nullptr), "");
  set_energy_A(0.01);
  set_energy_kappa(0.32);
  set_energy_nu(-0.26);
}

TEST(CriticalFugacity, LooksUpTabulatedLengthsAndKnownNames) {
  double z = 0;
  EXPECT_TRUE(lookup_critical_z(56, "3_1", &z));
  EXPECT_DOUBLE_EQ(z, 0.196565332031);
  EXPECT_TRUE(lookup_critical_z(56, "8_21", &z));
  EXPECT_DOUBLE_EQ(z, 0.1176578125);
  EXPECT_TRUE(lookup_critical_z(300, "5_1s", &z));  // a trailing s is dropped
  EXPECT_DOUBLE_EQ(z, 0.211782493672);
  EXPECT_TRUE(lookup_critical_z(100, "4_1", &z));
  EXPECT_DOUBLE_EQ(z, 0.204489135742);
  EXPECT_FALSE(lookup_critical_z(57, "3_1", &z));   // not a tabulated length
  EXPECT_FALSE(lookup_critical_z(400, "3_1", &z));
  EXPECT_FALSE(lookup_critical_z(100, "0_1", &z));  // the unknot is never known
  // A failed lookup overwrites z with 108, so z means something only when the call returned true.
  EXPECT_EQ(z, 108.0);
  EXPECT_FALSE(lookup_critical_z(100, "10_1", &z));
  EXPECT_FALSE(lookup_critical_z(100, "3_1xyz", &z));
  EXPECT_FALSE(lookup_critical_z(105, "9_49", &z));
  // The values grow with the length.
  double z56, z100, z200, z300;
  // A fatal check, because && stops at the first failure and would leave the later values unset
  // for the comparisons.
  ASSERT_TRUE(lookup_critical_z(56, "3_1", &z56) && lookup_critical_z(100, "3_1", &z100) &&
              lookup_critical_z(200, "3_1", &z200) && lookup_critical_z(300, "3_1", &z300));
  EXPECT_LT(z56, z100);
  EXPECT_LT(z100, z200);
  EXPECT_LT(z200, z300);
  EXPECT_EQ(known_z_lengths("3_1"), "56 100 200 300 ");
  EXPECT_EQ(known_z_lengths("5_2"), "56 ");
  EXPECT_EQ(known_z_lengths("0_1"), "");
}

TEST_F(LatticeEnergy, CornerEnergyCountsTurns) {
  lattice_corner_stiffness = 0.5;
  // Equal directions in and out cost nothing; a turn costs the stiffness once.
  EXPECT_EQ(lattice_corner_energy(nullptr, {}, kNorth, kNorth), 0.0);
  EXPECT_EQ(lattice_corner_energy(nullptr, {}, kNorth, kEast), 0.5);
  lattice_corner_stiffness = 0.0;
}

}  // namespace
