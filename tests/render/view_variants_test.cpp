// The geometry behind the extra ways of showing a link, computed on the CPU: the icosahedron
// subdivision, the utility sphere's grid, the stereo camera and the winding rules of the
// filled faces' tessellation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/complain.h"
#include "core/program_mode.h"
#include "render/filled_faces.h"
#include "construct/icosahedron.h"
#include "render/icosahedron_subdivision.h"
#include "render/stereo_display.h"
#include "render/utility_sphere.h"

namespace {
using Triangle = std::array<Vec3, 3>;

// A run as the utility sphere makes it.
IcosSubdivision utility_sphere_run(int level, double seconds = kNoIcosTimeLimit) {
  // Level and time limit vary between tests, while the policy and order stay fixed: a refused or
  // timed-out run complains, and the outward order hands faces over last to first with two corners
  // swapped.
  return {level, IcosLimitPolicy::kRefuseAndComplain, seconds, IcosOrder::kOutward};
}

// Collects copies of the corners in the order they are emitted. The run's result is dropped, so a
// refused run shows up only as a short or empty list; callers therefore check the size first.
std::vector<Triangle> icosphere_triangles(int level) {
  std::vector<Triangle> out;
  subdivide_icosahedron(utility_sphere_run(level), [&](const Vec3& a, const Vec3& b, const Vec3& c) { out.push_back({a, b, c}); });
  return out;
}

double norm(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The tolerance applies to each coordinate separately and is absolute, which suits points of a
// unit sphere.
bool same(const Vec3& a, const Vec3& b) {
  return std::abs(a.x - b.x) < 1e-12 && std::abs(a.y - b.y) < 1e-12 && std::abs(a.z - b.z) < 1e-12;
}

TEST(Icosphere, LevelZeroGivesTheTableFacesWithSecondAndThirdCornerSwapped) {
  const auto t = icosphere_triangles(0);
  ASSERT_EQ(t.size(), 20u);
  // The faces come from the last to the first.
  for (int k = 0; k < 20; ++k) {
    // With k = 0 this is face 19, with k = 19 face 0. Reading f[2] before f[1] below reverses the
    // sense in which each face is traversed.
    const int* f = icosahedron_faces[19 - k];
    EXPECT_TRUE(same(t[static_cast<std::size_t>(k)][0], icosahedron_vertices[f[0]])) << k;
    EXPECT_TRUE(same(t[static_cast<std::size_t>(k)][1], icosahedron_vertices[f[2]])) << k;
    EXPECT_TRUE(same(t[static_cast<std::size_t>(k)][2], icosahedron_vertices[f[1]])) << k;
  }
}

TEST(Icosphere, LevelOneGivesEightyTrianglesOnTheUnitSphere) {
  const auto t = icosphere_triangles(1);
  ASSERT_EQ(t.size(), 80u);
  // The midpoint of an edge lies inside the sphere, so a norm of 1 holds only if new corners are
  // pushed out to the surface.
  for (const Triangle& tri : t)
    for (const Vec3& p : tri) EXPECT_NEAR(norm(p), 1.0, 1e-12);
  // Each level splits a triangle into four: 20 * 4 = 80 at level 1 and 20 * 4^3 = 1280 at level 3.
  EXPECT_EQ(icosphere_triangles(3).size(), 20u * 64u);
}

TEST(Icosphere, AZeroSecondLimitComplainsOnceAndFails) {
  const long long before = complaint_count;
  double estimate = 0;
  int emitted = 0;
  const int ok =
      subdivide_icosahedron(utility_sphere_run(6, 0.0), [&](const Vec3&, const Vec3&, const Vec3&) { ++emitted; }, &estimate);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(complaint_count - before, 1);
  // A complete level 6 run has 20 * 4^6 = 81920 triangles, so a smaller count shows that the run
  // was cut short.
  EXPECT_LT(emitted, 20 * 4096);
  // Compared exactly, so under this limit the estimate must not vary with the speed of the
  // machine.
  EXPECT_EQ(estimate, 108.0);
  // The limit is lifted after the run.
  EXPECT_EQ(icosphere_triangles(1).size(), 80u);
}

TEST(Icosphere, LevelsOutsideZeroToTenAreRefused) {
  const long long before = complaint_count;
  int emitted = 0;
  const IcosTriangleSink count = [&](const Vec3&, const Vec3&, const Vec3&) { ++emitted; };
  EXPECT_FALSE(subdivide_icosahedron(utility_sphere_run(11), count));
  EXPECT_FALSE(subdivide_icosahedron(utility_sphere_run(-1), count));
  // The level is checked before any work: neither call may emit a triangle, and each adds one
  // complaint.
  EXPECT_EQ(emitted, 0);
  EXPECT_EQ(complaint_count - before, 2);
}

// The scenery's runs: faces in table order, any level, and a timeout that stops the run on a
// 64-triangle boundary without a complaint.
TEST(Icosphere, QuietRunsKeepTableOrderAndStopWithoutAComplaint) {
  std::vector<Triangle> t;
  const IcosTriangleSink keep = [&](const Vec3& a, const Vec3& b, const Vec3& c) { t.push_back({a, b, c}); };
  // A negative level is accepted under this policy and gives the 20 undivided faces, where the
  // complaining policy refuses it. The order is left at its default, which is the table's.
  ASSERT_TRUE(subdivide_icosahedron({-3, IcosLimitPolicy::kStopQuietly}, keep));
  ASSERT_EQ(t.size(), 20u);
  for (int k = 0; k < 20; ++k)
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(same(t[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)],
                       icosahedron_vertices[icosahedron_faces[k][c]]))
          << k;
  // The sink appends to this same vector, so it must be emptied before the second run is counted.
  t.clear();
  const long long before = complaint_count;
  double estimate = -1;
  EXPECT_FALSE(subdivide_icosahedron({6, IcosLimitPolicy::kStopQuietly, 0.0}, keep, &estimate));
  EXPECT_EQ(complaint_count, before);
  EXPECT_EQ(t.size(), 64u);
  // The estimate started at -1, so a value of zero or more shows that the quiet stop wrote it too.
  EXPECT_GE(estimate, 0.0);
}

// The lines of the grid as recorded: loops and strips with their points.
struct GridRecord {
  // Entry i tells whether lines[i] is closed; the begin callback extends both vectors together to
  // keep them in step.
  std::vector<bool> loops;
  std::vector<std::vector<Vec3>> lines;
  // The callbacks hold a pointer to this record, so it must outlive the sink and stay in place. A
  // point goes to the last line, so a line must have been begun before its first point.
  SphereLineSink sink() {
    return {[this](bool loop) {
              loops.push_back(loop);
              lines.emplace_back();
            },
            [this](const Vec3& p) { lines.back().push_back(p); }, [] {}};
  }
};

// Degrees from the +z axis, for unit vectors only: a z beyond 1 in size would give NaN.
double colatitude(const Vec3& p) { return std::acos(p.z) * 180 / 3.14159265358979323846; }

TEST(UtilitySphere, CheapoFiveTwelveLaysFiveCirclesAndTwelveMeridians) {
  reset_utility_sphere();
  utility_sphere.latitudes = 5;
  utility_sphere.meridians = 12;
  double c0, dc, dl;
  // The counts are not passed here but come from utility_sphere, so the fields set above must
  // agree with the 5 and 12 given to the drawing call.
  sphere_grid_angles(&c0, &dc, &dl);
  GridRecord r;
  draw_sphere_grid_lines(5, 12, c0, dc, 0, dl, r.sink());
  // Twelve meridians come first, then five circles, which is why circle i is found at 12 + i. A
  // meridian is an open strip with one point per circle.
  ASSERT_EQ(r.lines.size(), 17u);
  for (int j = 0; j < 12; ++j) {
    EXPECT_FALSE(r.loops[static_cast<std::size_t>(j)]);
    EXPECT_EQ(r.lines[static_cast<std::size_t>(j)].size(), 5u);
  }
  // The outer circles keep 10 degrees from the poles, and the four gaps between share the rest:
  // (170 - 10) / 4 = 40.
  const double expected[5] = {10, 50, 90, 130, 170};
  for (int i = 0; i < 5; ++i) {
    const auto& circle = r.lines[static_cast<std::size_t>(12 + i)];
    EXPECT_TRUE(r.loops[static_cast<std::size_t>(12 + i)]);
    ASSERT_EQ(circle.size(), 12u);
    for (const Vec3& p : circle) EXPECT_NEAR(colatitude(p), expected[i], 1e-9);
  }
  reset_utility_sphere();
}

TEST(UtilitySphere, OneCircleSitsAtTheMarginAndItsMeridiansAreSinglePoints) {
  reset_utility_sphere();
  utility_sphere.latitudes = 1;
  double c0, dc, dl;
  sphere_grid_angles(&c0, &dc, &dl);
  // One circle leaves no gap to divide by, so the step is not finite. Even zero times it would be
  // NaN, so the circle must be placed from c0 alone.
  EXPECT_FALSE(std::isfinite(dc));
  GridRecord r;
  draw_sphere_grid_lines(1, 20, c0, dc, 0, dl, r.sink());
  ASSERT_EQ(r.lines.size(), 21u);
  for (int j = 0; j < 20; ++j) EXPECT_EQ(r.lines[static_cast<std::size_t>(j)].size(), 1u);
  for (const auto& line : r.lines)
    for (const Vec3& p : line) EXPECT_NEAR(colatitude(p), 10, 1e-9);
  reset_utility_sphere();
}

TEST(StereoCamera, An800By600WindowGivesTheScreenOfAViewerAt68Centimetres) {
  sidebyside_stereo = 0;
  compute_stereo_camera(800, 600);
  const StereoCamera& c = stereo_camera;
  // Dividing by this turns scene units back into centimetres: 68 cm is the 27.61 units between the
  // eye and the screen.
  const double s = kStereoUnitsPerCm;
  EXPECT_NEAR((c.upper_right.x - c.lower_left.x) / s, 22.08, 0.01);  // 22.087, as the figure is usually quoted
  EXPECT_NEAR((c.upper_right.y - c.lower_left.y) / s, 16.57, 0.01);
  EXPECT_NEAR(c.upper_right.x, 4.48, 0.005);
  EXPECT_NEAR(c.upper_right.y, 3.36, 0.005);
  EXPECT_NEAR(c.upper_right.z, -27.61, 0.005);
  EXPECT_NEAR(c.znear, 5.52, 0.005);
  EXPECT_NEAR(c.separation, 3 * s, 1e-12);
  // Side by side, a window twice as wide holds two such views.
  sidebyside_stereo = 1;
  // Each half is 800 pixels wide, so the right edge must come out at 4.48 again.
  compute_stereo_camera(1600, 600);
  EXPECT_NEAR(stereo_camera.upper_right.x, 4.48, 0.005);
  sidebyside_stereo = 0;
}

TEST(StereoCamera, TheEyesLookThroughOneScreenFromEitherSide) {
  sidebyside_stereo = 0;
  compute_stereo_camera(800, 600);
  Mat4 pl, ml, pr, mr;
  stereo_eye_matrices(0, pl, ml);
  // Copied by value, because the call for the other eye overwrites the shared stereo_frustum.
  const StereoFrustum left = stereo_frustum;
  stereo_eye_matrices(1, pr, mr);
  const StereoFrustum right = stereo_frustum;
  // Mirror images of each other, and off-axis towards the middle.
  EXPECT_NEAR(left.left, -right.right, 1e-12);
  EXPECT_NEAR(left.right, -right.left, 1e-12);
  EXPECT_GT(right.right - right.left, 0);
  // A negative sum puts the middle of the right eye's frustum to the left of its axis, towards the
  // other eye.
  EXPECT_LT(right.left + right.right, 0);
  // The two cameras stand the eye separation apart along x.
  EXPECT_NEAR(ml[12] - mr[12], stereo_camera.separation, 1e-9);
}

// Area of the recorded triangles (triangles, fans and strips).
struct AreaRecord {
  unsigned int type = 0;
  // Only pointers are kept, so the coordinates must stay valid until the primitive ends and
  // finish() reads them.
  std::vector<const double*> points;
  double area = 0;
  // Half the cross product in x and y. The absolute value matters for strips, whose triangles
  // alternate in orientation and would otherwise cancel.
  static double triangle(const double* a, const double* b, const double* c) {
    return std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
  }
  void finish() {
    const std::size_t n = points.size();
    for (std::size_t k = 2; k < n; ++k) {
      // Separate triangles close at k = 2, 5, 8, so six points give two; strips and fans add one
      // for every point from the third on.
      if (type == 0x0004 && k % 3 == 2) area += triangle(points[k - 2], points[k - 1], points[k]);
      if (type == 0x0005) area += triangle(points[k - 2], points[k - 1], points[k]);
      if (type == 0x0006) area += triangle(points[0], points[k - 1], points[k]);
    }
    points.clear();
  }
  TessSink sink() {
    return {[this](unsigned int t) { type = t; }, [this](const double* p) { points.push_back(p); },
            [this] { finish(); }};
  }
};

// Both contours must have four points. The rule stays set in the global settings afterwards, so
// the test resets the tessellation at its end.
double filled_area(int rule, const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  tess_settings.rule = rule;
  AreaRecord r;
  tessellate_contours({{a.data(), 4}, {b.data(), 4}}, {0, 0, 1}, r.sink());
  return r.area;
}

TEST(FilledFaces, TheWindingRuleDecidesWhetherTheOverlapIsFilled) {
  const std::vector<Vec3> first{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  const std::vector<Vec3> second{{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
  const std::vector<Vec3> reversed{{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
  // Each square has area 4 and the overlap 1: the union is 4 + 4 - 1 = 7, and without the overlap
  // 6 remains.
  EXPECT_NEAR(filled_area(0, first, second), 6, 1e-9);   // odd: the overlap stays empty
  EXPECT_NEAR(filled_area(1, first, second), 7, 1e-9);   // non zero: filled when both run alike
  EXPECT_NEAR(filled_area(1, first, reversed), 6, 1e-9);  // and empty when they cancel
  EXPECT_NEAR(filled_area(4, first, second), 1, 1e-9);   // abs >= 2: only the overlap
  // The outlines cross at (2, 1) and (1, 2). Four tessellations have run by now, so the count
  // covers just the last one.
  EXPECT_EQ(tess_combined_vertex_count(), 2);
  reset_tessellation();
}

TEST(FilledFaces, ManyCrossingsGrowTheCombineBufferWithoutMovingIt) {
  // Two combs of thin teeth crossing each other: far more than 1024 intersections.
  std::vector<Vec3> comb_a, comb_b;
  // Each comb has 80 long sides, and every one crosses all 80 of the other: 6400 crossings.
  const int teeth = 40;
  for (int k = 0; k < teeth; ++k) {
    comb_a.push_back({2.0 * k, 0, 0});
    comb_a.push_back({2.0 * k, 100, 0});
    comb_a.push_back({2.0 * k + 1, 100, 0});
    comb_a.push_back({2.0 * k + 1, 0, 0});
    // The half-unit offset keeps these sides off the corners of the first comb at y = 0, so they
    // cross its edges rather than touch its vertices.
    comb_b.push_back({-1, 2.0 * k + 0.5, 0});
    comb_b.push_back({100, 2.0 * k + 0.5, 0});
    comb_b.push_back({100, 2.0 * k + 1.5, 0});
    comb_b.push_back({-1, 2.0 * k + 1.5, 0});
  }
  // These two points lead back beneath the teeth to the first corner, closing the outline.
  comb_a.push_back({2.0 * teeth, -1, 0});
  comb_a.push_back({-0.5, -1, 0});
  comb_b.push_back({-1, 100, 0});
  tess_settings.rule = 0;
  AreaRecord r;
  tessellate_contours({{comb_a.data(), static_cast<int>(comb_a.size())}, {comb_b.data(), static_cast<int>(comb_b.size())}},
                      {0, 0, 1}, r.sink());
  // The recorder holds pointers to crossing vertices until a primitive ends, so the buffer must
  // grow without changing their addresses.
  EXPECT_GT(tess_combined_vertex_count(), 1024);
  EXPECT_GT(r.area, 0);
  reset_tessellation();
}
}  // namespace
