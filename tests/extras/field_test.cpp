// Field lines: the seed lattices, the three tracers' maths and the magnetic field of polygons.
#include "extras/field.h"

#include <gtest/gtest.h>

#include <cmath>

#include "construct/lorenz_orbits.h"
#include "core/knot_store.h"
#include "core/parameters.h"

namespace {
class FieldLines : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    allocate_beads(2000, 1);
    allocate_components(50, 1);
    delete_component(0, "all", 1);
    reset_field_lines();
  }
  void TearDown() override {
    reset_field_lines();
    delete_component(0, "all", 1);
  }
  // A closed regular polygon of n beads on the circle of radius r in the plane z = 0.
  static void add_polygon(int n, double r) {
    ComponentRecord& rec = component_table[static_cast<std::size_t>(component_count)];
    rec.first = bead_count;
    rec.last = bead_count + n - 1;
    rec.closed = 1;
    for (int k = 0; k < n; ++k)
      bead_positions[bead_count++] = Vec3{r * std::cos(2 * M_PI * k / n), r * std::sin(2 * M_PI * k / n), 0};
    ++component_count;
    link_component(component_count - 1);
    knot_changed();
  }
};
}  // namespace

TEST_F(FieldLines, GridAndCubicSeedCountsAndCorners) {
  for (int n : {1, 2, 4, 8}) {
    field_lines.ncells = n;
    field_lines.tracer_method = kGridSeeds;
    const auto grid = field_seeds();
    EXPECT_EQ(grid.size(), static_cast<std::size_t>((n + 1) * (n + 1))) << n;
    field_lines.tracer_method = kCubicSeeds;
    EXPECT_EQ(field_seeds().size(), static_cast<std::size_t>((n + 1) * (n + 1) * (n + 1))) << n;
  }
  field_lines.ncells = 1;
  field_lines.gsize = 3;
  field_lines.tracer_method = kGridSeeds;
  const auto corners = field_seeds();
  const Vec3 want[4] = {{-3, -3, 0}, {-3, 3, 0}, {3, -3, 0}, {3, 3, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(corners[static_cast<std::size_t>(k)].x, want[k].x);
    EXPECT_EQ(corners[static_cast<std::size_t>(k)].y, want[k].y);
    EXPECT_EQ(corners[static_cast<std::size_t>(k)].z, 0.0);
  }
  field_lines.tracer_method = kCubicSeeds;
  const auto cube = field_seeds();
  ASSERT_EQ(cube.size(), 8u);
  // k innermost: the second seed differs from the first in z only.
  EXPECT_EQ(cube[1].x, -3.0);
  EXPECT_EQ(cube[1].y, -3.0);
  EXPECT_EQ(cube[1].z, 3.0);
  for (const Vec3& p : cube) EXPECT_TRUE(std::fabs(p.x) == 3 && std::fabs(p.y) == 3 && std::fabs(p.z) == 3);
  // No custom location stored: nothing to trace.
  field_lines.tracer_method = kCustomSeeds;
  EXPECT_TRUE(field_seeds().empty());
}

TEST_F(FieldLines, StandardMapsStayInTheirSquare) {
  std::vector<Vec3> f, b;
  field_lines.npoints = 2000;
  for (int type : {kStandardMap, k3dStandardMap}) {
    field_lines.field_type = type;
    for (double poff : {0.0, 1.7, -5.0}) {
      field_lines.poff = poff;
      field_lines.toff = -poff / 3;
      for (const Vec3& seed : {Vec3{-10, -10, 0}, Vec3{9.999, 3.3, 4}, Vec3{0.5, -7.25, -20}}) {
        trace_field_line(seed, f, b);
        ASSERT_EQ(f.size(), 2001u);
        EXPECT_TRUE(b.empty());
        for (std::size_t i = 1; i < f.size(); ++i) {
          ASSERT_GE(f[i].x, -10.0);
          ASSERT_LT(f[i].x, 10.0);
          ASSERT_GE(f[i].y, -10.0);
          ASSERT_LT(f[i].y, 10.0);
          ASSERT_EQ(f[i].z, type == kStandardMap ? 0.0 : seed.z);
        }
      }
    }
  }
  // With no kick the momentum stays and the angle advances by it: a seed at (0, 0) maps to
  // p = pi, theta = pi + pi, so its next y is -10 again and x stays 0.
  field_lines.field_type = kStandardMap;
  field_lines.poff = field_lines.toff = 0;
  field_lines.K = 0;
  field_lines.npoints = 1;
  trace_field_line(Vec3{0, 0, 0}, f, b);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_NEAR(f[1].x, 0.0, 1e-12);
  EXPECT_NEAR(f[1].y, -10.0, 1e-12);
}

TEST_F(FieldLines, LorenzLinesFollowTwentyEulerStepsPerVertex) {
  double* sigma = lorenz_slider_target(3);
  ASSERT_NE(sigma, nullptr);
  const double s = *sigma, bb = *lorenz_slider_target(4), r = *lorenz_slider_target(5);
  field_lines.npoints = 50;
  field_lines.deltat = 0.002;
  std::vector<Vec3> f, b;
  trace_field_line(Vec3{1, 2, 3}, f, b);
  ASSERT_EQ(f.size(), 51u);
  double x = 1, y = 2, z = 3;
  for (std::size_t i = 0; i < f.size(); ++i) {
    EXPECT_DOUBLE_EQ(f[i].x, x) << i;
    EXPECT_DOUBLE_EQ(f[i].y, y) << i;
    EXPECT_DOUBLE_EQ(f[i].z, z) << i;
    for (int k = 0; k < 20; ++k) {
      const double nx = x + (y - x) * s * 0.002, ny = y + 0.002 * (x * (r - z) - y), nz = z + 0.002 * (x * y - bb * z);
      x = nx, y = ny, z = nz;
    }
  }
  // npoints 1: two vertices, one step.
  field_lines.npoints = 1;
  trace_field_line(Vec3{1, 2, 3}, f, b);
  EXPECT_EQ(f.size(), 2u);
}

TEST_F(FieldLines, MagneticStepOnThePolygonAxisAndFiniteLinesFromBeads) {
  for (int n : {3, 4, 7, 12}) {
    delete_component(0, "all", 1);
    const double R = 2.5;
    add_polygon(n, R);
    field_lines.field_type = kMagneticField;
    field_lines.npoints = 1;
    field_lines.step = 0.02;
    std::vector<Vec3> f, b;
    field_lines.lines_drawn = field_lines.points_drawn = 0;
    trace_field_line(Vec3{0, 0, 0}, f, b);
    ASSERT_EQ(f.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    const double want = 0.02 * 2 * n * std::tan(M_PI / n) / R;
    EXPECT_NEAR(std::fabs(f[1].z), want, 1e-12) << n;
    EXPECT_NEAR(f[1].x, 0.0, 1e-12);
    EXPECT_NEAR(b[1].z, -f[1].z, 1e-15);
    EXPECT_EQ(field_lines.lines_drawn, 1);
    EXPECT_EQ(field_lines.points_drawn, 2);
  }
  // Every bead seed lies on the lines of its two edges: those give nothing, the rest a finite field.
  field_lines.npoints = 20;
  field_lines.tracer_method = kBeadSeeds;
  std::vector<Vec3> f, b;
  for (const Vec3& seed : field_seeds()) {
    trace_field_line(seed, f, b);
    for (const Vec3& p : f) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    for (const Vec3& p : b) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
  // Far out on the axis the loop's field falls off as a dipole's.
  const Vec3 near = magnetic_field(Vec3{0, 0, 50}), far = magnetic_field(Vec3{0, 0, 100});
  EXPECT_NEAR(near.z / far.z, 8.0, 0.05);
}
