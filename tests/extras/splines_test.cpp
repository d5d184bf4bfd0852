/*
 * Builds B-splines from control points and knot vectors and checks their open or closed state,
 * evaluation, arc length and the exact text of each refusal. Printed text is captured and compared
 * whole, so a changed or additional message fails a test. The spline list and the counter behind
 * the default names are global, and the fixture clears them before and after each test. The loader
 * test works on a limit instead, which it lowers and then restores itself.
 */
#include "extras/splines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scenery_fixtures.h"

namespace {

using scenery_fixtures::captured;

const std::vector<Vec3> kFour{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
// Eight knots, so the last index q is 7. With degree n = 3 and last control point index K = 3 this
// meets the rule K = q - n - 1, that is 7 - 3 - 1 = 3.
const std::vector<double> kClamped{0, 0, 0, 0, 1, 1, 1, 1};

class Splines : public ::testing::Test {
 protected:
  void SetUp() override { free_all_splines(); }
  void TearDown() override { free_all_splines(); }
};

TEST_F(Splines, ClampedCubicIsOpenAndUnclampedKnotsClosed) {
  std::string out = captured([] { ASSERT_NE(add_bspline(std::nullopt, 3, kFour, 3, kClamped, 7, 0, 1), nullptr); });
  EXPECT_EQ(out, "open degree 3 bspline `spline 1' with 4 control points added\n");
  // This reference is used again after a second spline has been added, so it relies on spline_list
  // keeping its elements in place.
  const BSpline& open = spline_list.back();
  EXPECT_EQ(open.closed, 0);
  // The centre is the mean of the control points: (0 + 1 + 3 + 4) / 4 = 2 and (0 + 2 + 2 + 0) / 4
  // = 1.
  EXPECT_DOUBLE_EQ(open.centre.x, 2.0);
  EXPECT_DOUBLE_EQ(open.centre.y, 1.0);
  out = captured([] { add_bspline(std::nullopt, 3, kFour, 3, {0, 1, 2, 3, 4, 5, 6, 7}, 7, 3, 4); });
  EXPECT_EQ(out, "closed degree 3 bspline `spline 2' with 4 control points added\n");
  EXPECT_EQ(spline_list.back().closed, 1);
  // A clamped curve starts at its first control point; every basis function is 0 at tMax.
  Vec3 p;
  evaluate_bspline(p, open, 0);
  EXPECT_DOUBLE_EQ(p.x, 0);
  evaluate_bspline(p, open, 1);
  EXPECT_DOUBLE_EQ(compute_length(p), 0);
  // The basis functions of the inner span sum to one.
  for (double t : {0.0, 0.25, 0.5, 0.999}) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += bspline_basis(i, 3, kClamped, t);
    EXPECT_NEAR(sum, 1.0, 1e-12) << t;
  }
  free_all_splines();
  captured([] { add_bspline(std::nullopt, 3, kFour, 3, kClamped, 7, 0, 1); });
  EXPECT_EQ(spline_list.back().name, "spline 1");  // the name counter starts again
}

TEST_F(Splines, EveryRefusalLeavesTheListUnchanged) {
  struct Case {
    int n, K, q;
    std::vector<double> knots;
    double tMin, tMax;
    const char* complaint;
  };
  // Each row expects exactly one complaint, so the first rule broken must end the checking. The
  // row of degree 2 has five control points and passes the size rule, 7 - 2 - 1 = 4. Its knots 3
  // and 6 differ (1 < 2), so it is the closer pair, 3 and 5, that gets it refused.
  const std::vector<Case> cases{
      {3, 3, 8, {0, 0, 0, 0, 1, 1, 1, 1, 1}, 0, 1, " *** bad data: K (3) != q (8) - n (3) - 1\n"},
      {3, 3, 7, kClamped, 1, 1, " *** tMin (1.000000) not less than tMax (1.000000)\n"},
      {3, 3, 7, {0, 0, 0, 0, 1, 0.5, 1, 1}, 0, 1, " *** x [4] (1.000000) > x [5] (0.500000)\n"},
      {3, 3, 7, {0, 0, 0, 0, 0, 1, 1, 1}, 0, 1, " *** x [0] (0.000000) >= x [4] (0.000000)\n"},
      {3, 3, 7, {0, 1, 1, 1, 1, 1, 1, 1}, 0, 1, " *** x [3] (1.000000) >= x [7] (1.000000)\n"},
      {2, 4, 7, {0, 0, 0, 1, 1, 1, 2, 2}, 0, 1, " *** x [3] (1.000000) >= x [5] (1.000000)\n"},
      {3, 3, 7, kClamped, -0.5, 1, " *** x [3] (0.000000) > tMin (-0.500000)\n"},
      {3, 3, 7, kClamped, 0, 1.5, " *** tMax (1.500000) > x [4] (1.000000)\n"},
  };
  std::vector<Vec3> five = kFour;
  five.push_back({5, 5, 5});
  for (const Case& c : cases) {
    const std::string out = captured([&] {
      EXPECT_EQ(add_bspline(std::string("x"), c.n, c.K == 4 ? five : kFour, c.K, c.knots, c.q, c.tMin, c.tMax), nullptr);
    });
    EXPECT_EQ(out, c.complaint);
    EXPECT_TRUE(spline_list.empty()) << c.complaint;
  }
  // Refused splines must not use up a default name either.
  EXPECT_EQ(spline_name_counter, 1);
}

TEST_F(Splines, CubicBezierArcLengthMatchesItsIntegral) {
  // With these clamped knots and four control points the cubic B-spline is the Bezier curve on the
  // same points, so the closed formula for the derivative applies.
  captured([] { add_bspline(std::string("bezier"), 3, kFour, 3, kClamped, 7, 0, 1); });
  // |B'(t)| integrated by Simpson's rule on a fine grid.
  auto speed = [](double t) {
    double d[2] = {0, 0};
    // Two coordinates are enough because z is 0 in all of kFour.
    for (int k = 0; k < 2; ++k) {
      const double p0 = kFour[0][k], p1 = kFour[1][k], p2 = kFour[2][k], p3 = kFour[3][k];
      d[k] = 3 * (1 - t) * (1 - t) * (p1 - p0) + 6 * (1 - t) * t * (p2 - p1) + 3 * t * t * (p3 - p2);
    }
    return std::hypot(d[0], d[1]);
  };
  const int m = 20000;
  double integral = speed(0) + speed(1);
  // Simpson's weights are 1 at the ends, 4 at odd and 2 at even points, which needs an even m. The
  // factor h / 3 with h = 1 / m becomes the division by 3m.
  for (int j = 1; j < m; ++j) integral += (j % 2 ? 4 : 2) * speed(static_cast<double>(j) / m);
  integral /= 3.0 * m;
  EXPECT_NEAR(spline_arc_length(spline_list.back()), integral, 1e-3);
}

TEST_F(Splines, LoaderLimitsAndContinuationWords) {
  const int saved = spline_max_size;
  spline_max_size = 10;
  std::string out = captured([] {
    for (int k = 0; k < 13; ++k) add_loader_knot(k == 3 ? "\\" : "1", k);
  });
  // Eleven knots fit (the count may reach the limit), the twelfth is refused; "\" is skipped.
  EXPECT_EQ(out, " *** maximum number of bspline knots (10) exceeded\n");
  out = captured([] {
    for (int k = 0; k < 14; ++k) add_loader_curve_entry(k, "1", k);
  });
  EXPECT_EQ(out, " *** maximum number of control points (10) exceeded\n");
  // The limit is global, so leaving it at 10 would affect later tests in the same process.
  spline_max_size = saved;
}

}  // namespace
