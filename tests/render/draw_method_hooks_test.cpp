// The draw-method hooks without a display: the gate of "skipping", the quad transforms of the
// broken surfaces and the self-emission colour.
#include "render/draw_method_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../link_builders.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/output_functions.h"

namespace {
int vertices = 0, polygons = 0;
class DrawMethodHooksTest : public testing::Test {
 protected:
  void SetUp() override {
    graphics_on = 0;
    initialize_parameters();
    link_builders::empty_store();
    static const bool registered = (register_draw_method_hook_commands(), true);
    (void)registered;
    saved_gl = gl_primitives;
    saved_surface = surface_primitives;
    saved_transform = quad_transform;
    // The plain GL table, counted.
    gl_primitives.vertex = [](const double*) { ++vertices; };
    gl_primitives.normal = [](const double*) {};
    gl_primitives.begin_polygon = [] { ++polygons; };
    gl_primitives.end_quads = [] {};
    vertices = polygons = 0;
    home_view_matrix = mat_identity();
    breakup_pose = BreakupPose{};
  }
  void TearDown() override {
    gl_primitives = saved_gl;
    surface_primitives = saved_surface;
    quad_transform = saved_transform;
    draw_method_name.clear();
  }
  // A unit square in the plane z = 0, facing +z.
  static void unit_quad() {
    surface_quad.corners[0] = {0, 0, 0};
    surface_quad.corners[1] = {1, 0, 0};
    surface_quad.corners[2] = {1, 1, 0};
    surface_quad.corners[3] = {0, 1, 0};
    for (Vec3& n : surface_quad.normals) n = {0, 0, 1};
  }
  PrimitiveTable saved_gl, saved_surface;
  void (*saved_transform)() = nullptr;
};

void expect_near(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-12) << what;
  EXPECT_NEAR(a.y, b.y, 1e-12) << what;
  EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

TEST_F(DrawMethodHooksTest, SkippingDrawsTheMiddleOfEachCycle) {
  par::i = 2, par::j = 1, par::k = 3;
  set_draw_method("skipping");
  std::vector<int> drawn;
  quad_index = 0;
  for (int q = 0; q < 12; ++q) {
    const int before = vertices, opened = polygons;
    unit_quad();
    emit_surface_quad();
    EXPECT_EQ(vertices - before, polygons - opened == 1 ? 4 : 0) << q;
    if (vertices > before) drawn.push_back(q);
  }
  EXPECT_EQ(drawn, (std::vector<int>{2, 3, 4, 8, 9, 10}));
}

TEST_F(DrawMethodHooksTest, QuadTransforms) {
  par::broff = 0.1;
  select_quad_transform(1);
  unit_quad();
  quad_transform();
  // The normals are summed, not averaged: four times broff along them.
  expect_near(surface_quad.corners[2], {1, 1, 0.4}, "offset");

  // The grid morph at par0 = 1 lays quad (i, ring) on the grid.
  par::broff = 0;
  par::nsegments = 12;
  par::par0 = 1;
  select_quad_transform(2);
  quad_index = 12 * 3 + 5;
  unit_quad();
  quad_transform();
  const BreakupVectors& v = breakup_vectors;
  auto grid = [&](double a, double b) {
    return Vec3{a * v.x_hat.x + b * v.y_hat.x + v.origin.x, a * v.x_hat.y + b * v.y_hat.y + v.origin.y,
                a * v.x_hat.z + b * v.y_hat.z + v.origin.z};
  };
  expect_near(surface_quad.corners[0], grid(5, 3), "grid C0");
  expect_near(surface_quad.corners[2], grid(6, 4), "grid C2");
  par::par0 = 0;
  unit_quad();
  quad_transform();
  expect_near(surface_quad.corners[2], {1, 1, 0}, "par0 = 0 keeps the quad");

  // `breakup r 0 90 0`: a quarter turn about the quad's own e2 (here y). The matrix is read
  // in its stored order, so x goes to +z.
  breakup_pose.angles = {0, 90, 0};
  set_breakup_matrix();
  unit_quad();
  quad_transform();
  expect_near(surface_quad.corners[1], {0, 0, 1}, "turned C1");
  expect_near(surface_quad.corners[3], {0, 1, 0}, "C3 on the axis");
  expect_near(surface_quad.normals[0], {-1, 0, 0}, "turned normal");
}

TEST_F(DrawMethodHooksTest, SelfEmissionFallsOffWithTheSquareOfTheDistance) {
  link_builders::place_component({{0, 0, 2}, {50, 0, 2}, {50, 50, 2}}, true);
  component_table[0].colour = {1.0, 0.5, 0.0};
  par::value = 0.8;
  render_parameters = RenderParameters{};  // linear 0, quadratic 1, ambient 0
  current_component = 0;
  // Only the bead straight above counts noticeably: a quarter of value times its colour.
  const Vec3 c = self_emission_colour({0, 0, 1}, {0, 0, 0});
  EXPECT_NEAR(c.x, 0.8 * 0.25, 2e-3);
  EXPECT_NEAR(c.y, 0.4 * 0.25, 1e-3);
  EXPECT_EQ(c.z, 0.0);
  // Tilted by 60 degrees the cosine halves it (the far beads add almost nothing).
  const Vec3 t = self_emission_colour({std::sqrt(3.0) / 2, 0, 0.5}, {0, 0, 0});
  EXPECT_GT(t.x, 0.0);
  const Vec3 behind = self_emission_colour({0, 0, -1}, {0, 0, 0});
  EXPECT_EQ(behind.x, 0.0) << "beads behind the surface give nothing";
}
}  // namespace
