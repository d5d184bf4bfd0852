/*
 * Checks the map from the square to the disc at fixed points, by its symmetry and by its slope at
 * the origin, then the series by its leading terms.
 */
#include "construct/conformal_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
TEST(ConformalMap, ThreeImagesToSixDigits) {
  struct Row {
    double a, b, x, y;
  };
  // Swapping a and b here only flips the sign of y.
  for (const Row& r : {Row{0.5, 0, 0.327945, 0.327953}, Row{1, 0, 0.661167, 0.662224}, Row{0, 1, 0.661167, -0.662224}}) {
    double x = 0, y = 0;
    square_to_disc(x, y, r.a, r.b);
    EXPECT_NEAR(x, r.x, 5e-7) << r.a << " " << r.b;
    EXPECT_NEAR(y, r.y, 5e-7) << r.a << " " << r.b;
  }
}

// A point and its negative share one image, whose x is not negative.
TEST(ConformalMap, OppositePointsMeetAndTheOriginStaysANumber) {
  for (const auto& [a, b] : {std::pair{0.3, 0.7}, std::pair{-0.9, 0.2}, std::pair{0.01, -0.04}}) {
    double x1, y1, x2, y2;
    square_to_disc(x1, y1, a, b);
    square_to_disc(x2, y2, -a, -b);
    EXPECT_DOUBLE_EQ(x1, x2);
    EXPECT_DOUBLE_EQ(y1, y2);
    EXPECT_GE(x1, 0.0);
  }
  // Starting from 1 shows that the call writes both results.
  double x = 1, y = 1;
  square_to_disc(x, y, 0, 0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  // Near the origin the map is K e^(i pi/4) z / 2 up to the sign of the root.
  square_to_disc(x, y, 1e-4, 0);
  EXPECT_NEAR(std::hypot(x, y), 1.854074677 * 1e-4 / 2, 1e-10);
}

TEST(ConformalMap, SeriesStartsWithTheInverseSquare) {
  const Complex p = weierstrass_series(Complex{0.1, 0});
  EXPECT_NEAR(p.real(), 100.0 + 0.00158367705168545 * 0.01 + 3.880791916685714e-5 * 1e-4, 1e-11);
  EXPECT_NEAR(p.imag(), 0.0, 1e-12);
}
}  // namespace
