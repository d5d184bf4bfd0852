/*
 * Checks the planar triangulation against geometry worked out independently here, so no expected
 * triangle list is needed. Points are flat x, y pairs and triangles are index triples into them. A
 * separate convex hull supplies the expected triangle count, 2n - 2 - h for n points with h on the
 * hull, and the area that the triangles must add up to. The last test applies the same checks to
 * the exported OBJ text, where the faces must also share one orientation.
 */
#include "extras/delaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../link_builders.h"

namespace {

// Twice the signed area of triangle a, b, c, positive when it turns counterclockwise: (0,0),
// (1,0), (0,1) gives 1.
double cross(const std::vector<double>& p, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  return (p[2 * b] - p[2 * a]) * (p[2 * c + 1] - p[2 * a + 1]) - (p[2 * b + 1] - p[2 * a + 1]) * (p[2 * c] - p[2 * a]);
}

// Monotone-chain hull of the points: its vertex count (no collinear points) and its area.
void hull_of(const std::vector<double>& p, std::size_t& h, double& area) {
  const std::size_t n = p.size() / 2;
  std::vector<std::uint32_t> idx(n);
  for (std::uint32_t i = 0; i < n; ++i) idx[i] = i;
  // The chain needs its points from left to right, with ties in x settled by y.
  std::sort(idx.begin(), idx.end(), [&](std::uint32_t a, std::uint32_t b) {
    return p[2 * a] != p[2 * b] ? p[2 * a] < p[2 * b] : p[2 * a + 1] < p[2 * b + 1];
  });
  // Room for the lower and upper chains together, including the start point, which is stored again
  // at the end.
  std::vector<std::uint32_t> hull(2 * n);
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (k >= 2 && cross(p, hull[k - 2], hull[k - 1], idx[i]) <= 0) --k;
    hull[k++] = idx[i];
  }
  // The walk back starts at the point before the last, which the lower chain already holds. The
  // bound t keeps the pops from eating into that finished chain.
  for (std::size_t i = n - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(p, hull[k - 2], hull[k - 1], idx[i]) <= 0) --k;
    hull[k++] = idx[i];
  }
  // The last entry repeats the first, so it is not counted; hull[h] is still valid and closes the
  // area sum below.
  h = k - 1;
  area = 0;
  for (std::size_t i = 0; i < h; ++i)
    area += p[2 * hull[i]] * p[2 * hull[i + 1] + 1] - p[2 * hull[i + 1]] * p[2 * hull[i] + 1];
  area = std::fabs(area) / 2;
}

// All four corners lie on one circle, so either diagonal is a correct answer and only the number
// of indices is checked.
TEST(DelaunayTriangulation, UnitSquareGivesTwoTriangles) {
  const auto d = triangulate_points({0, 0, 1, 0, 1, 1, 0, 1});
  EXPECT_EQ(delaunay_valid, 1);
  EXPECT_EQ(d.triangles.size(), 6u);
}

TEST(DelaunayTriangulation, DegenerateInputIsNotValid) {
  for (const std::vector<double>& pts : {std::vector<double>{}, std::vector<double>{1, 1}, std::vector<double>{0, 0, 1, 1},
                                         std::vector<double>{0, 0, 1, 1, 2, 2, 3, 3, 5, 5}}) {
    // Set to 1 before each call, so a 0 left by the previous input cannot pass for a result.
    delaunay_valid = 1;
    triangulate_points(pts);
    EXPECT_EQ(delaunay_valid, 0) << pts.size() / 2 << " points";
  }
}

TEST(DelaunayTriangulation, NearDuplicateGetsNoTriangle) {
  // Point 4 repeats point 2 within the epsilon: it must appear in no triangle.
  const auto d = triangulate_points({0, 0, 2, 0, 1, 1.5, 1, -1.5, 1, 1.5 + 1e-17});
  ASSERT_EQ(delaunay_valid, 1);
  EXPECT_EQ(d.triangles.size(), 6u);  // the rhombus of the four distinct points
  // 1.5 + 1e-17 rounds to 1.5 in a double, so points 2 and 4 coincide exactly. The check accepts
  // either one as the survivor, but not both and not neither.
  int used2 = 0, used4 = 0;
  for (std::uint32_t v : d.triangles) used2 += v == 2, used4 += v == 4;
  EXPECT_TRUE((used2 == 0) != (used4 == 0));
}

TEST(DelaunayTriangulation, RandomPointsAreDelaunay) {
  for (int n : {5, 40, 500}) {
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> u(-10, 10);
    std::vector<double> p(2 * static_cast<std::size_t>(n));
    for (double& v : p) v = u(rng);
    const auto d = triangulate_points(p);
    ASSERT_EQ(delaunay_valid, 1);
    std::size_t h = 0;
    double hull_area = 0;
    hull_of(p, h, hull_area);
    const std::size_t t = d.triangles.size() / 3;
    // Euler's formula for a full triangulation: 5 points with 4 on the hull give 10 - 2 - 4 = 4
    // triangles.
    EXPECT_EQ(t, 2 * static_cast<std::size_t>(n) - 2 - h) << n;
    double area = 0;
    for (std::size_t k = 0; k < t; ++k) {
      const std::uint32_t a = d.triangles[3 * k], b = d.triangles[3 * k + 1], c = d.triangles[3 * k + 2];
      // Areas are taken without sign, as the turning direction is not checked here. An overlap or
      // a gap makes the sum miss the hull area.
      area += std::fabs(cross(p, a, b, c)) / 2;
      // Empty circumcircle: no other point strictly inside.
      const double ax = p[2 * a], ay = p[2 * a + 1], bx = p[2 * b], by = p[2 * b + 1], cx = p[2 * c], cy = p[2 * c + 1];
      // Four times the signed area; its sign cancels in the centre (ux, uy), so either vertex
      // order works.
      const double dd = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
      const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / dd;
      const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / dd;
      const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
      for (int q = 0; q < n; ++q) {
        const double dx = p[2 * q] - ux, dy = p[2 * q + 1] - uy;
        // The loop includes the triangle's own corners, which lie on the circle, so the bound is
        // slackened slightly for rounding.
        EXPECT_GE(dx * dx + dy * dy, r2 * (1 - 1e-9)) << "point " << q << " inside triangle " << k;
      }
    }
    EXPECT_NEAR(area, hull_area, 1e-9 * hull_area) << n;
  }
}

TEST(DelaunayTriangulation, ObjReadBackHasEveryTriangleTurningOneWay) {
  // Beads in general position, read back from the OBJ text as a reader of the file sees them.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-5, 5);
  std::vector<Vec3> beads(60);
  for (Vec3& b : beads) b = {u(rng), u(rng), u(rng)};
  link_builders::empty_store();
  link_builders::place_component(beads, true);
  double mult = 0;
  int count = 0;
  std::istringstream in(delaunay_obj_text(&mult, &count));
  std::vector<double> xy;
  std::vector<int> faces;
  std::string tag;
  while (in >> tag) {
    if (tag == "v") {
      double x, y, z;
      in >> x >> y >> z;
      xy.push_back(x);
      xy.push_back(y);
    } else if (tag == "f") {
      for (int k = 0; k < 3; ++k) {
        int v;
        in >> v;
        // OBJ numbers vertices from 1.
        faces.push_back(v - 1);
      }
    }
  }
  ASSERT_EQ(xy.size(), 2 * beads.size());
  std::size_t h = 0;
  double hull_area = 0;
  hull_of(xy, h, hull_area);
  ASSERT_EQ(faces.size() % 3, 0u);
  const std::size_t t = faces.size() / 3;
  EXPECT_EQ(t, 2 * beads.size() - 2 - h);
  EXPECT_EQ(static_cast<std::size_t>(count), t);
  // With x negated where needed every face turns counterclockwise seen from +z.
  double area = 0;
  for (std::size_t k = 0; k < t; ++k) {
    const double a = cross(xy, static_cast<std::uint32_t>(faces[3 * k]), static_cast<std::uint32_t>(faces[3 * k + 1]),
                           static_cast<std::uint32_t>(faces[3 * k + 2])) / 2;
    EXPECT_GT(a, 0) << "face " << k << ", mult " << mult;
    area += a;
  }
  // Both areas use the coordinates as read, but the tolerance is wider than for the in-memory
  // points above.
  EXPECT_NEAR(area, hull_area, 1e-4 * hull_area);
}

}  // namespace
