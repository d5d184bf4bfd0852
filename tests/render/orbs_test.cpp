// The orbit step: bead 1 turns once every ST seconds at radius SR x RE, bead 0 TE / TV times
// as often at SR x RV; zero periods or time scale are refused instead of dividing by zero.
#include <gtest/gtest.h>

#include "render/orbs.h"

namespace {
TEST(Orbit, BodiesTurnAtTheirRadiiAndPeriods) {
  OrbitSettings o;
  o.rv = 2;
  o.tv = 1;
  o.re = 4;
  o.te = 3;
  o.sr = 0.5;
  o.st = 8;
  double b0[3], b1[3];
  ASSERT_TRUE(orbit_positions(o, 0.0, b0, b1));
  EXPECT_DOUBLE_EQ(b0[0], 1.0);
  EXPECT_DOUBLE_EQ(b1[0], 2.0);
  // A quarter of ST: bead 1 a quarter turn on, bead 0 three quarter turns (TE / TV = 3).
  ASSERT_TRUE(orbit_positions(o, 2.0, b0, b1));
  EXPECT_NEAR(b1[0], 0.0, 1e-12);
  EXPECT_NEAR(b1[1], 2.0, 1e-12);
  EXPECT_NEAR(b0[0], 0.0, 1e-12);
  EXPECT_NEAR(b0[1], -1.0, 1e-12);
  EXPECT_EQ(b0[2], 0.0);
  for (double OrbitSettings::*zeroed : {&OrbitSettings::tv, &OrbitSettings::te, &OrbitSettings::st}) {
    OrbitSettings z = o;
    z.*zeroed = 0;
    EXPECT_FALSE(orbit_positions(z, 1.0, b0, b1));
  }
}
}  // namespace
