/*
 * Checks the 4x4 matrix helpers, the colour conversions and the random generator. Points are
 * carried through a model-view matrix, a projection and a viewport and back again, while singular
 * or degenerate input must make a call return false and leave its output untouched.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/random_numbers.h"
#include "core/view_math.h"
#include "render/colour_modes.h"

TEST(ViewMath, RotationTurnsAsGlRotate) {
  // A quarter turn about z takes x to y.
  Mat4 r = mat_rotation(90, 0, 0, 1);
  EXPECT_NEAR(r[0], 0, 1e-12);
  // The first column, entries 0 to 3, holds the image of x, so its y part is entry 1.
  EXPECT_NEAR(r[1], 1, 1e-12);
  EXPECT_NEAR(r[4], -1, 1e-12);
  EXPECT_DOUBLE_EQ(r[15], 1);
}

TEST(ViewMath, ProjectAndUnprojectAreInverse) {
  double eye[3] = {1, 2, 9}, centre[3] = {0.5, 0, 0}, up[3] = {0, 1, 0};
  Mat4 mv;
  ASSERT_TRUE(mat_lookat(mv, eye, centre, up));
  mv = mat_multiply(mv, mat_multiply(mat_rotation(33, 1, 1, 0), mat_scaling(0.35, 0.35, 0.35)));
  const int viewport[4] = {0, 0, 640, 480};
  // Both kinds are tried because only the perspective one makes the fourth coordinate vary with
  // depth.
  for (const Mat4& p : {mat_perspective(50, 640.0 / 480, 1, 30), mat_ortho(-5, 5, -4, 4, -22, 22)}) {
    for (double x : {-3.0, 0.0, 2.5}) {
      double obj[3] = {x, 1.5 - x, 0.25 * x}, win[3], back[3];
      ASSERT_TRUE(project_point(win, obj, mv, p, viewport));
      ASSERT_TRUE(unproject_point(back, win, mv, p, viewport));
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], obj[k], 1e-9);
    }
  }
}

TEST(ViewMath, LookatRefusesCoincidentEyeAndParallelUp) {
  Mat4 m = mat_identity();
  double eye[3] = {0, 0, 8}, centre[3] = {0, 0, 0}, zup[3] = {0, 0, 1};
  EXPECT_FALSE(mat_lookat(m, eye, eye, zup));
  // The eye looks along z, parallel to up, so no sideways axis can be formed.
  EXPECT_FALSE(mat_lookat(m, eye, centre, zup));
  EXPECT_EQ(m, mat_identity());
}

TEST(ViewMath, SingularMatrixHasNoInverse) {
  Mat4 zero{}, out = mat_identity();
  EXPECT_FALSE(mat_invert(zero, out));
  double w[3] = {1, 1, 0.5}, o[3] = {7, 7, 7};
  const int viewport[4] = {0, 0, 10, 10};
  EXPECT_FALSE(unproject_point(o, w, zero, mat_identity(), viewport));
  EXPECT_EQ(o[0], 7);
}

TEST(ColourModes, PeriodicColourAtHue90) {
  double r, g, b;
  PackedColour c = cmode_colour(90, 1, 1, &r, &g, &b);
  EXPECT_NEAR(r, 1.0, 1e-12);
  EXPECT_NEAR(g, 0.75, 1e-12);
  EXPECT_NEAR(b, 0.25, 1e-12);
  // Red sits in the lowest byte and alpha in the highest; parts are cut, not rounded: 0.25 * 255 =
  // 63.75 gives 63.
  EXPECT_EQ(c, 0xFF000000u + 63u * 65536u + 191u * 256u + 255u);
  // A negative hue is the same colour with whole-number frequencies.
  double r2, g2, b2;
  cmode_colour(90 - 360, 1, 1, &r2, &g2, &b2);
  EXPECT_NEAR(g2, g, 1e-9);
}

TEST(ColourModes, HsvConversion) {
  double r, g, b;
  hsv_colour(120, 1, 1, &r, &g, &b);
  EXPECT_NEAR(r, 0, 1e-4);
  EXPECT_NEAR(g, 1, 1e-4);
  EXPECT_NEAR(b, 0, 1e-4);
  hsv_colour(-60, 1, 0.5, &r, &g, &b);  // as 300: magenta at half value
  EXPECT_NEAR(r, 0.5, 1e-4);
  EXPECT_NEAR(g, 0, 1e-4);
  EXPECT_NEAR(b, 0.5, 1e-4);
}

TEST(Random, MinimalStandardSequence) {
  rand_state = 1;
  rand_uniform();
  EXPECT_EQ(rand_state, 16807);
  rand_uniform();
  // Each step multiplies the state by 16807 modulo 2^31 - 1: 16807 * 16807 = 282475249 is still
  // below the modulus, the next product is not.
  EXPECT_EQ(rand_state, 282475249);
  rand_uniform();
  EXPECT_EQ(rand_state, 1622650073);
  for (int k = 0; k < 1000; ++k) {
    int v = rand_integer(0, 6);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 6);
  }
  // The upper bound is excluded, yet equal bounds return that value.
  EXPECT_EQ(rand_integer(3, 3), 3);
}
