/*
 * Checks distance, crossing and matrix routines on small inputs whose answers can be worked out by
 * hand. The routines return a number and pass points, parameters or matrices back through their
 * arguments, so the tests check both. Outputs are often filled with an impossible value first,
 * which shows whether a call wrote them. The tests stand alone; the box pretest changes the global
 * par::close and puts it back.
 */
#include "core/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/parameters.h"

namespace {
// One row holds segment p0-p1, segment q0-q1, the expected distance and the expected nearest
// points, cp on the first segment and cq on the second.
struct Approach {
  const char* name;
  Vec3 p0, p1, q0, q1;
  double distance;
  Vec3 cp, cq;
};

TEST(ClosestApproach, Cases) {
  const double r2 = std::sqrt(2.0);
  // Some rows have many equally near pairs, and the table pins one. Side by side, each x from 0.5
  // to 1.5 gives distance 1, yet x = 0.5 is expected, so a different choice among ties fails here.
  const Approach cases[] = {
      {"crossing in space", {-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, 1.0, {0, 0, 0}, {0, 0, 1}},
      {"parallel side by side", {0, 0, 0}, {2, 0, 0}, {0.5, 1, 0}, {1.5, 1, 0}, 1.0, {0.5, 0, 0}, {0.5, 1, 0}},
      {"collinear apart", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, 2.0, {1, 0, 0}, {3, 0, 0}},
      {"parallel offset ends", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, r2, {1, 0, 0}, {2, 1, 0}},
      {"end to interior", {0, 0, 0}, {1, 0, 0}, {2, -1, 0.5}, {2, 1, 0.5}, std::sqrt(1.25), {1, 0, 0}, {2, 0, 0.5}},
      {"intersecting lines, far segments", {0, 0, 0}, {1, 0, 0}, {3, 3, 0}, {3, 4, 0}, std::sqrt(13.0), {1, 0, 0},
       {3, 3, 0}},
      {"collinear overlapping", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, 0.0, {1, 0, 0}, {1, 0, 0}},
      {"touching", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0.0, {1, 0, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    Vec3 cp, cq;
    double d = compute_closest_approach(c.p0, c.p1, c.q0, c.q1, cp, cq);
    EXPECT_NEAR(d, c.distance, 1e-9) << c.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(cp[k], c.cp[k], 1e-9) << c.name;
      EXPECT_NEAR(cq[k], c.cq[k], 1e-9) << c.name;
    }
    // Swapping the segments gives the same distance.
    EXPECT_NEAR(compute_closest_approach(c.q0, c.q1, c.p0, c.p1, cp, cq), c.distance, 1e-9) << c.name;
  }
}

TEST(ClosestApproach, AgreesWithSampling) {
  // Random-looking but fixed segments: the exact answer is never above the sampled one
  // and close to it.
  const Vec3 pts[][4] = {
      {{0.3, -1.2, 0.5}, {1.7, 0.4, -0.2}, {-0.5, 0.9, 1.1}, {2.2, -0.3, 0.8}},
      {{1, 1, 1}, {2, 3, 1}, {0, 0, 0}, {0.5, -2, 3}},
      {{0, 0, 0}, {0, 0, 1}, {0.1, 0.1, 2}, {0.3, -0.2, 5}},
  };
  for (const auto& s : pts) {
    Vec3 cp, cq, sp, sq;
    double d = compute_closest_approach(s[0], s[1], s[2], s[3], cp, cq);
    double ds = sample_closest_approach(s[0], s[1], s[2], s[3], sp, sq, 400);
    // Sampled points lie on the segments, so their distance cannot beat the true minimum; 1e-9
    // only covers rounding.
    EXPECT_LE(d, ds + 1e-9);
    EXPECT_NEAR(d, ds, 0.02);
    // The returned points must themselves lie the returned distance apart.
    double dd = std::sqrt((cp[0] - cq[0]) * (cp[0] - cq[0]) + (cp[1] - cq[1]) * (cp[1] - cq[1]) +
                          (cp[2] - cq[2]) * (cp[2] - cq[2]));
    EXPECT_NEAR(dd, d, 1e-12);
  }
}

TEST(ClosestApproach, DegenerateSegments) {
  Vec3 cp{9, 9, 9}, cq{9, 9, 9};
  const Vec3 p0{0, 0, 0}, p1{1e-6, 0, 0};
  const Vec3 q0{-1, 2, 0}, q1{1, 2, 0};
  // The first segment is only 1e-6 long and must act as a point. The 9s put in beforehand show
  // that cq is really written.
  EXPECT_NEAR(compute_closest_approach(p0, p1, q0, q1, cp, cq), 2.0, 1e-12);
  EXPECT_NEAR(cq[1], 2.0, 1e-12);
  // A second segment of no length is its end too (not a division by zero).
  EXPECT_NEAR(compute_closest_approach(q0, q1, p0, p0, cp, cq), 2.0, 1e-12);
  EXPECT_FALSE(std::isnan(cp[0]));
}

TEST(ClosestApproach, BoxPretest) {
  // The threshold is global. Only EXPECT checks are used below, so a failed one still reaches the
  // line that restores it.
  double saved = par::close;
  par::close = 0.12;
  Vec3 cp{7, 7, 7}, cq{7, 7, 7};
  const Vec3 p0{0, 0, 0}, p1{1, 0, 0};
  const Vec3 far_x[2] = {{1.2, 0, 0}, {2, 0, 0}};
  // The x gap is 1.2 - 1 = 0.2, above 0.12, so the result is the marker 1e6 and cp keeps its 7.
  // The later gap of 0.1 passes and gives the real distance.
  EXPECT_EQ(closest_approach_if_close(p0, p1, far_x[0], far_x[1], cp, cq), 1e6);
  EXPECT_EQ(cp[0], 7.0);
  const Vec3 near_x[2] = {{1.1, 0, 0}, {2, 0, 0}};
  EXPECT_NEAR(closest_approach_if_close(p0, p1, near_x[0], near_x[1], cp, cq), 0.1, 1e-12);
  const Vec3 far_z[2] = {{0, 0, 0.5}, {1, 0, 0.5}};
  EXPECT_EQ(closest_approach_if_close(p0, p1, far_z[0], far_z[1], cp, cq), 1e6);
  par::close = saved;
}

TEST(SegmentIntersection2d, Cases) {
  const Vec3 a0{0, 0, 0}, a1{2, 2, 0}, b0{0, 2, 1}, b1{2, 0, 1};
  Vec3 pt; double s = -1, t = -1;
  // s and t are lengths from each segment's start, not fractions: the crossing (1, 1) lies sqrt(2)
  // from both a0 and b0. The z of 1 on the second segment neither prevents the crossing nor shows
  // in pt.
  ASSERT_EQ(intersect_segments_2d(a0, a1, b0, b1, &pt, &s, &t), 1);
  EXPECT_NEAR(s, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(t, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(pt[0], 1.0, 1e-12);
  EXPECT_NEAR(pt[1], 1.0, 1e-12);
  EXPECT_NEAR(pt[2], 0.0, 1e-12);
  EXPECT_EQ(intersect_segments_2d(a0, a1, b0, b1, nullptr, nullptr, nullptr), 1);

  // Lines cross beyond the second segment: 0, but t is still reported.
  const Vec3 c0{0, 3, 0}, c1{1, 2, 0};
  t = -1;
  // The lines y = x and x + y = 3 meet at (1.5, 1.5), which is 1.5 * sqrt(2) from c0, past the
  // segment's length of sqrt(2).
  EXPECT_EQ(intersect_segments_2d(a0, a1, c0, c1, nullptr, nullptr, &t), 0);
  EXPECT_NEAR(t, 1.5 * std::sqrt(2.0), 1e-12);
  // Parallel, disjoint boxes, zero length.
  const Vec3 d0{0, 1, 0}, d1{2, 3, 0};
  EXPECT_EQ(intersect_segments_2d(a0, a1, d0, d1, nullptr, nullptr, nullptr), 0);
  const Vec3 e0{5, 5, 0}, e1{6, 7, 0};
  EXPECT_EQ(intersect_segments_2d(a0, a1, e0, e1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(intersect_segments_2d(a0, a1, a0, a0, nullptr, nullptr, nullptr), 0);
  // A vertical first segment takes s from the y components.
  const Vec3 v0{1, 0, 0}, v1{1, 2, 0}, h0{0, 0.5, 0}, h1{2, 0.5, 0};
  ASSERT_EQ(intersect_segments_2d(v0, v1, h0, h1, &pt, &s, &t), 1);
  EXPECT_NEAR(s, 0.5, 1e-12);
  EXPECT_NEAR(t, 1.0, 1e-12);
}

TEST(SegmentIntersection2d, DoSegmentsCross) {
  const Vec3 a0{0, 0, 0}, a1{2, 0, 0};
  const Vec3 b0{1, 0, 5}, b1{3, 0, 5};  // collinear, overlapping
  const Vec3 c0{0, 1, 0}, c1{2, 1, 0};  // parallel, apart
  const Vec3 d0{1, -1, 0}, d1{1, 1, 0};
  const Vec3 e0{3, -1, 0}, e1{3, 1, 0};
  // Sharing the stretch from x = 1 to 2 counts as crossing, and the height difference of 5 is
  // ignored.
  EXPECT_EQ(do_segments_cross_2d(a0, a1, b0, b1), 1);
  EXPECT_EQ(do_segments_cross_2d(a0, a1, c0, c1), 0);
  EXPECT_EQ(do_segments_cross_2d(a0, a1, d0, d1), 1);
  // The second segment meets the first one's line at x = 3, past its end at 2.
  EXPECT_EQ(do_segments_cross_2d(a0, a1, e0, e1), 0);
}

TEST(FrameHelpers, InterpolationAndMatrices) {
  const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A quarter turn about z.
  const double rz[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double out[16];
  // The return value is the whole angle between the two matrices, a quarter turn, while out holds
  // only half of it. At fraction 0 the same pair returns 0.
  double angle = interpolate_rotation(out, id, rz, 0.5);
  EXPECT_NEAR(angle, M_PI / 2, 1e-12);
  EXPECT_NEAR(out[0], std::cos(M_PI / 4), 1e-12);
  EXPECT_NEAR(out[1], std::sin(M_PI / 4), 1e-12);
  EXPECT_NEAR(out[10], 1.0, 1e-12);
  EXPECT_EQ(interpolate_rotation(out, id, rz, 0.0), 0.0);
  EXPECT_NEAR(out[0], 1.0, 1e-12);
  interpolate_rotation(out, id, rz, 1.0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i], rz[i], 1e-12) << i;
  // A half turn has no antisymmetric part; it still lands on the target.
  const double rx[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  EXPECT_NEAR(interpolate_rotation(out, id, rx, 1.0), M_PI, 1e-9);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i], rx[i], 1e-9) << i;

  interpolate_frame(out, id, rz, 0.5);
  // Averaging the entries would give (1 + 0) / 2 = 0.5; sqrt(0.5) shows that the axes keep unit
  // length.
  EXPECT_NEAR(out[0], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(out[4], -std::sqrt(0.5), 1e-12);
  EXPECT_EQ(out[15], 1.0);

  double m[16];
  copy_matrix4(m, rz);
  multiply_matrix4_gl(m, rz);  // half turn about z
  EXPECT_NEAR(m[0], -1.0, 1e-12);
  EXPECT_NEAR(m[5], -1.0, 1e-12);
  transpose_matrix3(m);
  copy_matrix4(m, rz);
  transpose_matrix3(m);
  // Transposing only moves entries, so 1 and -1 change places exactly and no tolerance is needed.
  EXPECT_EQ(m[1], -1.0);
  EXPECT_EQ(m[4], 1.0);
}

TEST(SmallHelpers, GcdAndLines) {
  EXPECT_EQ(compute_gcd(12, 18), 6);
  EXPECT_EQ(compute_gcd(7, 0), 7);
  // The smallest int divided by -1 overflows, so a plain remainder step is undefined here. The
  // result keeps its minus sign.
  EXPECT_EQ(compute_gcd(-2147483647 - 1, -1), -1);
  double x, y;
  intersect_lines_slope_form(&x, &y, 1.0, 0.0, -1.0, 2.0);
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(y, 1.0);
  // Storing the template in a function pointer makes the compiler instantiate it with exactly this
  // signature.
  void (*slot)(int, double) = do_nothing<int, double>;
  slot(1, 2.0);
}
}  // namespace
