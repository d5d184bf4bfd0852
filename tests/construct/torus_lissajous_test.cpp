/*
 * Checks the torus and Lissajous constructors together with the wave functions and the torus
 * numbering they come with. set_torus_functions chooses globally which waves the constructors use
 * in place of sine and cosine, so it must be called before constructing. The curves are then
 * judged by their coordinates in the store, measured against par::R_torus and par::d_torus. The
 * wave and numbering tests need no store and run without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "construct/lissajous_knots.h"
#include "construct/torus_knots.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "fresh_store.h"

namespace {
class Constructors : public ::testing::Test {
 protected:
  void SetUp() override { start_with_fresh_store(); }
  // The choice of waves outlives a test. Without this reset, square waves would still be in force
  // in a later test that expects smooth curves.
  void TearDown() override { set_torus_functions(0); }
};

TEST(TorusWaves, TriangleAndSquareAgreeWithSineAtItsExtremes) {
  for (double x : {0.0, M_PI / 2, M_PI, 3 * M_PI / 2}) {
    EXPECT_NEAR(triangle_sin(x), std::sin(x), 1e-12) << x;
    EXPECT_NEAR(triangle_cos(x), std::cos(x), 1e-12) << x;
  }
  EXPECT_NEAR(triangle_sin(M_PI / 4), 0.5, 1e-12);  // a straight line between the extremes
  EXPECT_EQ(square_sin(0.3), 1.0);
  EXPECT_EQ(square_sin(-0.3), -1.0);
  // Zero counts as not positive, so the square wave has no third value.
  EXPECT_EQ(square_sin(0.0), -1.0);  // at a zero of the wave
  EXPECT_EQ(square_cos(0.0), 1.0);
  // The argument is squared, not the result: 1.2 * 1.2 = 1.44.
  EXPECT_NEAR(triangle_sin_of_square(1.2), triangle_sin(1.44), 1e-12);
  EXPECT_NEAR(triangle_cos_of_square(1.2), triangle_cos(1.44), 1e-12);
}

TEST(TorusNumbering, FollowsCrossingNumberThenPThenQ) {
  // The crossing number is q(p - 1) for p <= q. Both (2, 6) and (3, 3) have 6, and the smaller p
  // goes first; (2, 12), (3, 6) and (4, 4) share 12 in the same way.
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 2}, {2, 3}, {2, 4},  {2, 5},  {2, 6},
                                                     {3, 3}, {2, 7}, {2, 8}, {3, 4},  {2, 9},  {2, 10},
                                                     {3, 5}, {2, 11}, {2, 12}, {3, 6}, {4, 4}};
  for (std::size_t n = 1; n <= expected.size(); ++n) {
    int p = 0, q = 0;
    ASSERT_TRUE(nth_torus_type(static_cast<int>(n), &p, &q));
    EXPECT_EQ(std::make_pair(p, q), expected[n - 1]) << "n = " << n;
  }
  // Against the plain enumeration, far beyond the table.
  int n = 1;
  // Index 1 is (1, 1), with no crossings, so n starts at 1 and the loops at crossing number 2. For
  // a given k and p at most one q fits, so walking p upwards gives the required order.
  for (int k = 2; k <= 300; ++k)
    for (int p = 2; p <= k + 1; ++p)
      for (int q = p; q * (p - 1) <= k; ++q)
        if (q * (p - 1) == k) {
          int gp = 0, gq = 0;
          ASSERT_TRUE(nth_torus_type(++n, &gp, &gq));
          ASSERT_EQ(std::make_pair(gp, gq), std::make_pair(p, q)) << "n = " << n;
        }
  // The largest index answers at once instead of walking every pair before it.
  int p = 0, q = 0;
  EXPECT_TRUE(nth_torus_type(2147483647, &p, &q));
  EXPECT_GE(q, p);
  EXPECT_FALSE(nth_torus_type(0, &p, &q));
}

TEST_F(Constructors, SquareWaveTorusSitsOnTheCornersOfASquareTube) {
  ASSERT_TRUE(set_torus_functions(2));
  construct_torus("2", 2, 3, 0, 2, 0, 0, 0, 0);
  ASSERT_EQ(bead_count, 80);
  for (int i = 0; i < bead_count; ++i) {
    const Vec3& p = bead_positions[i];
    const double rho = std::hypot(p.x, p.y);
    // Square waves are either 1 or -1, so both the distance from the z axis and the height are off
    // the core circle by exactly d_torus, one way or the other. That leaves only the four corners
    // of the tube's section.
    EXPECT_NEAR(std::fabs(rho - par::R_torus), par::d_torus, 1e-9) << i;
    EXPECT_NEAR(std::fabs(p.z), par::d_torus, 1e-12) << i;
  }
}

TEST_F(Constructors, TorusLinkComponentsAreTurnedCopies) {
  // The (3, 3) curve repeats after a third of its length, so unturned copies would coincide:
  // copy k is the first component turned by k * 120 degrees about z.
  construct_torus("3", 3, 3, 0, 3, 0, 0, 0, 0);
  ASSERT_EQ(component_count, 3);
  // Each component has 25 beads, stored one after another, so bead i of copy k is at k * 25 + i.
  const int m = 25;
  for (int k = 1; k < 3; ++k) {
    const double a = k * 120.0 * M_PI / 180.0;
    for (int i = 0; i < m; ++i) {
      const Vec3& p = bead_positions[i];
      const Vec3& c = bead_positions[k * m + i];
      EXPECT_NEAR(c.x, std::cos(a) * p.x - std::sin(a) * p.y, 1e-9);
      EXPECT_NEAR(c.y, std::sin(a) * p.x + std::cos(a) * p.y, 1e-9);
      EXPECT_NEAR(c.z, p.z, 1e-9);
    }
  }
}

TEST_F(Constructors, MirrorSignNegatesHeight) {
  construct_torus("2", 2, 3, 0, 2, 0, 0, 0, 0);
  // The unmirrored curve is copied out before the next construction replaces it.
  std::vector<Vec3> plain(bead_positions + 0, bead_positions + bead_count);
  construct_torus("-2", -2, 3, 0, 2, 0, 0, 0, 0);
  for (int i = 0; i < bead_count; ++i) {
    EXPECT_DOUBLE_EQ(bead_positions[i].x, plain[i].x);
    EXPECT_DOUBLE_EQ(bead_positions[i].z, -plain[i].z);
  }
  // Two minus signs cancel, so the heights are those of the plain curve again.
  construct_torus("-2", -2, -3, 0, 2, 0, 0, 0, 0);
  for (int i = 0; i < bead_count; ++i) EXPECT_DOUBLE_EQ(bead_positions[i].z, plain[i].z);
}

TEST_F(Constructors, LissajousBeadsStayInTheirBox) {
  construct_lissajous(3, 2, 5, 0, 5, 0.7, 0.2);
  ASSERT_EQ(bead_count, 80);
  const double R = par::R_torus;
  // At bead 0 the curve parameter is 0, so only the phases remain: 0.7 in x, 0.2 in y and none in
  // z, where the cosine is 1.
  EXPECT_NEAR(bead_positions[0].x, R * std::cos(0.7), 1e-12);
  EXPECT_NEAR(bead_positions[0].y, R * std::cos(0.2), 1e-12);
  EXPECT_NEAR(bead_positions[0].z, R, 1e-12);
  for (int i = 0; i < bead_count; ++i)
    for (double v : {bead_positions[i].x, bead_positions[i].y, bead_positions[i].z}) EXPECT_LE(std::fabs(v), R + 1e-12);
  construct_2lissajous(3, 5, 7, 2, 60, 8, 0.1, 0.7, 0.0);
  ASSERT_EQ(bead_count, 60);
  // The height combines two waves and must still keep within R, not 2R.
  for (int i = 0; i < bead_count; ++i) EXPECT_LE(std::fabs(bead_positions[i].z), R + 1e-12);
}

TEST_F(Constructors, SquareWaveLissajousTakesOnlyCornerValues) {
  ASSERT_TRUE(set_torus_functions(2));
  const double R = par::R_torus;
  construct_lissajous(3, 2, 5, 0, 5, 0.7, 0.2);
  for (int i = 0; i < bead_count; ++i)
    for (double v : {bead_positions[i].x, bead_positions[i].y, bead_positions[i].z})
      EXPECT_EQ(std::fabs(v), R) << i;
  construct_2lissajous(3, 5, 7, 2, 0, 4, 0.1, 0.7, 0.3);
  for (int i = 0; i < bead_count; ++i) {
    const double z = bead_positions[i].z;
    // Two square waves are averaged in z: equal signs give R or -R, opposite signs cancel to 0.
    EXPECT_TRUE(z == R || z == -R || z == 0.0) << i << " " << z;
  }
}
}  // namespace
