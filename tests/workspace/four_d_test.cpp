// The 4-D workspace without graphics: plane rotations and their order, the four projections
// and their depths, the depth colouring, the spin plane's frame and arc, and the geometry of
// the spun surface and the suspension.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "four_d_fixture.h"
#include "../link_builders.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/knot_drawing_mode.h"
#include "render/output_functions.h"
#include "workspace/four_d.h"
#include "workspace/four_d_projection.h"
#include "workspace/spin_plane.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

class FourD : public testing::Test {
 protected:
  void SetUp() override {
    saved_graphics = graphics_on;
    reset_4d_workspace_for_test();
  }
  void TearDown() override {
    graphics_on = saved_graphics;
    knot_drawing_mode = drawing_bits::kSmoothTubes;
    link_builders::empty_store();
    for (double& t : rotation_theta) t = 0;
    make_rotation_4d();
  }
  int saved_graphics = 1;
};

void expect_vec(const Vec3& v, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST_F(FourD, PlaneRotationTurnsTheFirstAxisTowardTheSecond) {
  double m[16];
  make_plane_rotation(m, 8, 1, kPi / 2);  // the (x, w) plane
  // x' = cos x + sin w, w' = -sin x + cos w: (1, 0, 0, 0) goes to (0, 0, 0, -1).
  EXPECT_NEAR(m[0], 0, 1e-12);
  EXPECT_NEAR(m[3], -1, 1e-12);   // row w, column x
  EXPECT_NEAR(m[12], 1, 1e-12);   // row x, column w
  EXPECT_EQ(m[5], 1);
  EXPECT_EQ(m[10], 1);
  EXPECT_EQ(axis_of_mask(8), 0);
  EXPECT_EQ(axis_of_mask(4), 1);
  EXPECT_EQ(axis_of_mask(2), 2);
  EXPECT_EQ(axis_of_mask(1), 3);
}

TEST_F(FourD, PlaneZeroActsFirst) {
  set_4d_projection(1, "", 1);
  rotation_theta[0] = kPi / 2;  // (x, w)
  rotation_theta[2] = kPi / 2;  // (z, w)
  make_rotation_4d();
  Vec3 p;
  double depth;
  project_4d_point_depth(p, depth, 1, 0, 0, 0);
  // (x, w) first: (0, 0, 0, -1); then (z, w): z' = sin * w = -1, w' = 0.
  expect_vec(p, 0, 0, -1);
  EXPECT_NEAR(depth, 0, 1e-12);
}

TEST_F(FourD, ProjectionsOfKnownPoints) {
  struct Case {
    const char* word;
    double x, y, z, w;
    Vec3 expected;
    double depth;
  };
  par::p4dsl = 1;
  const Case cases[] = {
      {"orthographic", 1, 2, 3, 4, {1, 2, 3}, 4},
      {"perspective", 1, 2, 3, 20, {2, 4, 6}, 20},  // eye 40, w 20: twice the size
      {"perspective", 1, 2, 3, -40, {0.5, 1, 1.5}, -40},
      {"hopf", 1, 0, 0, 0, {0, 0, 1}, 0},
      {"hopf", 0, 1, 0, 0, {0, 0, -1}, 0},
      {"hopf", 1, 2, 3, 4, {2 * (2 + 12), 2 * (4 - 6), 1 + 9 - 4 - 16}, 4},
      {"test", 1, 2, 3, 20, {2, 4, 6}, 2},  // depth is coordinate 4dsl, before the factor
      {"3", 1, 2, 3, 20, {2, 4, 6}, 20},    // an unknown number maps in perspective
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    testing::internal::CaptureStdout();
    set_4d_projection(std::atoi(c.word), c.word, 1);
    testing::internal::GetCapturedStdout();
    Vec3 p;
    double depth = -999;
    project_4d_point_depth(p, depth, c.x, c.y, c.z, c.w);
    expect_vec(p, c.expected.x, c.expected.y, c.expected.z);
    EXPECT_NEAR(depth, c.depth, 1e-12);
    Vec3 plain;
    project_4d_point(plain, c.x, c.y, c.z, c.w);
    expect_vec(plain, p.x, p.y, p.z);
  }
  EXPECT_EQ(projection_4d, 3);
  // A point level with the eye stays finite.
  set_4d_projection(2, "", 1);
  Vec3 p;
  project_4d_point(p, 1, 0, 0, 40);
  EXPECT_TRUE(std::isfinite(p.x));
}

TEST_F(FourD, DepthFadeAndCurveHueMap) {
  EXPECT_EQ(depth_fade_value(123.0), 1.0);
  par::p4dvalue = 1;
  par::p4dvdepth = 2.0;
  par::p4dv0 = 0.5;
  par::p4dv1 = 0.2;
  EXPECT_EQ(depth_fade_value(2.3), 1.0);
  EXPECT_NEAR(depth_fade_value(2.6), 0.5, 1e-9);
  EXPECT_NEAR(depth_fade_value(1.4), 0.5, 1e-9);
  EXPECT_EQ(depth_fade_value(2.8 + 1e-9), 0.0);
  par::p4dvalue = 0;
  testing::internal::CaptureStdout();
  set_4d_curve_hue_map(4, -10, 10, 0, 240);
  set_4d_curve_hue_map(4, 5, 5, 1, 2);  // refused: the map stays
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(curve_hue_of_depth(-20), 0);
  EXPECT_EQ(curve_hue_of_depth(11), 240);
  EXPECT_NEAR(curve_hue_of_depth(0), 120, 1e-12);
  testing::internal::CaptureStdout();
  set_4d_curve_hue_map(0, 0, 0, 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(curve_hue_map_on, 0);
}

TEST_F(FourD, SpinPlaneFrameIsOrthonormalAndOrientsTheArc) {
  link_builders::place_component(link_builders::circle(12, 5.0), true);
  for (double angle : {0.0, 90.0, 200.0}) {
    SCOPED_TRACE(angle);
    set_spin_plane(0, 6, 3, angle);
    EXPECT_EQ(spin_plane_positioned, 1);
    expect_vec(spin_origin, 0, 0, 0);
    // e2 along the bead line (bead 0 minus bead 6), (e1, e2, n) right-handed.
    expect_vec(spin_e2, 1, 0, 0);
    Vec3 c;
    compute_cross_product(c, spin_e1, spin_e2);
    expect_vec(c, spin_normal.x, spin_normal.y, spin_normal.z);
    EXPECT_NEAR(compute_dot_product(spin_e1, spin_normal), 0, 1e-12);
    EXPECT_NEAR(compute_length(spin_normal), 1, 1e-12);
    // The arc starts at the plane bead whose successor lies on the positive side.
    Vec3 d;
    subtract_vector(d, bead_positions[bead_next[spin_arc_start]], spin_origin);
    EXPECT_GT(compute_dot_product(d, spin_normal), 0);
    EXPECT_EQ(spin_arc_start + spin_arc_end, 6);
  }
  // A quarter turn about the bead line turns the normal by 90 degrees.
  set_spin_plane(0, 6, 3, 0);
  const Vec3 n0 = spin_normal;
  set_spin_plane(0, 6, 3, 90);
  EXPECT_NEAR(compute_dot_product(n0, spin_normal), 0, 1e-12);
  // Any change of the knot forgets the placement.
  knot_changed();
  EXPECT_EQ(spin_plane_positioned, 0);
}

TEST_F(FourD, DraggingMovesBeadsKeepingTheirDistance) {
  link_builders::place_component(link_builders::circle(20, 5.0), true);
  set_spin_plane(3, 8, 2, 0);
  begin_spin_plane_drag(0, 100);
  drag_spin_plane(100 + 4 * 5 + 3);  // five beads on
  EXPECT_EQ(spin_plane_beads[0], 8);
  EXPECT_EQ(spin_plane_beads[1], 13);
  drag_spin_plane(100 - 4 * 4);  // four beads back from the start
  EXPECT_EQ(spin_plane_beads[0], 19);
  EXPECT_EQ(spin_plane_beads[1], 4);
  begin_spin_plane_drag(1, 0);
  drag_spin_plane(-4 * 4);  // the second bead onto the first: moved one on
  EXPECT_EQ(spin_plane_beads[0], 19);
  EXPECT_EQ(spin_plane_beads[1], 0);
  begin_spin_plane_drag(2, 10);
  drag_spin_plane(55);
  EXPECT_EQ(par::p4dspangle, 45);
  finish_spin_plane_drag();
}

// Every corner lies on the circle its bead sweeps: x and y of the spin coordinates kept, (z, w)
// turned by k steps of 2 pi / 4dss.
TEST_F(FourD, SpunSurfaceCornersLieOnTheSpinCircles) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 60, 6.0, 3.0), true);
  set_spin_plane(0, 30, 2, 0);
  ASSERT_EQ(build_spun_surface(), 1);
  int edges = 0;
  for (int b = spin_arc_start; b != spin_arc_end; b = bead_next[b]) ++edges;
  ASSERT_GT(edges, 0);
  ASSERT_EQ(spin_segment_count, 30 * edges);
  const double step = 2 * kPi / 30;
  int b = spin_arc_start;
  for (int e = 0; e < edges; ++e, b = bead_next[b]) {
    Vec3 d;
    subtract_vector(d, bead_positions[b], spin_origin);
    const double px = compute_dot_product(d, spin_e1), py = compute_dot_product(d, spin_e2),
                 pz = compute_dot_product(d, spin_normal);
    for (int k = 1; k <= 30; ++k) {
      const SpinSegment4d& g = spin_segments[30 * e + k - 1];
      const Vec4& a = g.corners[0];
      const Vec4& a2 = g.corners[3];
      EXPECT_NEAR(a.x, px, 1e-9);
      EXPECT_NEAR(a.y, py, 1e-9);
      EXPECT_NEAR(a2.x, px, 1e-9);
      EXPECT_NEAR(a2.z, pz * std::cos(k * step), 1e-9);
      EXPECT_NEAR(a2.w, pz * std::sin(k * step), 1e-9);
      // The next segment starts where this one ended.
      if (k < 30) {
        EXPECT_EQ(spin_segments[30 * e + k].corners[0].w, a2.w);
      }
      // The corners shown are the projected ones.
      Vec3 p;
      project_4d_point(p, a2.x, a2.y, a2.z, a2.w);
      expect_vec(g.projected[3], p.x, p.y, p.z);
      EXPECT_EQ(g.active, 1);
      EXPECT_EQ(g.colour >> 24, 255u);
    }
  }
  // The last step closes the circle.
  EXPECT_NEAR(spin_segments[29].corners[3].w, 0, 1e-9);
  EXPECT_NEAR(spin_segments[29].corners[3].z, spin_segments[0].corners[0].z, 1e-9);
}

TEST_F(FourD, SecondBuildOnlyReprojectsUntilTheSpinInputsChange) {
  link_builders::place_component(link_builders::circle(12, 5.0), true);
  set_spin_plane(0, 6, 2, 0);
  ASSERT_EQ(build_spun_surface(), 1);
  EXPECT_EQ(spin_segment_count, 6 * 30);
  spin_segments[0].corners[0].x = 99;  // a respin would overwrite it
  rotation_theta[1] = kPi / 3;
  ASSERT_EQ(build_spun_surface(), 1);
  EXPECT_EQ(spin_segments[0].corners[0].x, 99);
  Vec3 p;
  project_4d_point(p, 99, spin_segments[0].corners[0].y, spin_segments[0].corners[0].z, 0);
  expect_vec(spin_segments[0].projected[0], p.x, p.y, p.z);
  par::p4dss = 10;
  ASSERT_EQ(build_spun_surface(), 1);
  EXPECT_EQ(spin_segment_count, 6 * 10);
  EXPECT_NE(spin_segments[0].corners[0].x, 99);
}

TEST_F(FourD, DepthColouringHidesFadedSegments) {
  link_builders::place_component(link_builders::circle(12, 5.0), true);
  set_spin_plane(0, 6, 2, 0);
  par::p4dscm = 1;
  par::p4dvalue = 1;
  par::p4dvdepth = 0;
  par::p4dv0 = 0.5;
  par::p4dv1 = 0.2;
  set_4d_projection(1, "", 1);
  ASSERT_EQ(build_spun_surface(), 1);
  EXPECT_EQ(draw_style_4d, 11);
  int hidden = 0;
  for (int i = 0; i < spin_segment_count; ++i) {
    const double w = spin_segments[i].corners[0].w;
    EXPECT_EQ(spin_segments[i].active, std::fabs(w) < 0.5 + 0.9 * 0.2 ? 1 : 0) << i;
    hidden += spin_segments[i].active == 0;
  }
  EXPECT_GT(hidden, 0);
}

TEST_F(FourD, LinksAreRefusedAndLeaveTheSurface) {
  link_builders::place_component(link_builders::circle(12, 5.0), true);
  set_spin_plane(0, 6, 2, 0);
  ASSERT_EQ(build_spun_surface(), 1);
  const int before = spin_segment_count;
  link_builders::place_component(link_builders::circle(8, 2.0), true);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(build_spun_surface(), 0);
  const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Spinning only implemented for proper knots."), std::string::npos);
  EXPECT_EQ(spin_segment_count, before);
}

TEST_F(FourD, SuspensionJoinsEveryBeadToBothPoles) {
  link_builders::place_component(link_builders::circle(6, 5.0), true);
  link_builders::place_component(link_builders::circle(4, 2.0), true);
  set_4d_projection(1, "", 1);
  fill_suspension_4d();
  ASSERT_EQ(suspension_bead_count, 10);
  expect_vec(poles_4d[0], 0, 0, 0);  // the poles sit on w, which orthographic drops
  // Bead 5 (last of the first component) is joined to bead 6 (first of the second).
  expect_vec(suspension_segments[5].end, bead_positions[6].x, bead_positions[6].y, bead_positions[6].z);
  expect_vec(suspension_segments[9].end, bead_positions[0].x, bead_positions[0].y, bead_positions[0].z);
  set_4d_projection(2, "", 1);
  fill_suspension_4d();
  const Segment4d& s = suspension_segments[0];
  Vec3 n;
  compute_triangle_normal(n, s.start, s.end, poles_4d[0]);
  expect_vec(s.upper_normal, n.x, n.y, n.z);
  expect_vec(s.upper_back, -n.x, -n.y, -n.z);
}
}  // namespace

namespace {
TEST_F(FourD, SpinSetsWrapsKeepsAndIncrementsTheAngles) {
  link_builders::place_component(link_builders::circle(12, 5.0), true);
  set_spin_plane(0, 6, 2, 0);
  auto spin = [](const std::string& w1, const std::string& w2, const std::string& w3, int argc, double v1, double v2,
                 double v3, double v4) {
    testing::internal::CaptureStdout();
    spin_knot_4d("spin", w1, w1.empty() ? ' ' : w1[0], w2.empty() ? ' ' : w2[0], w3.empty() ? ' ' : w3[0], argc, v1,
                 v2, v3, v4);
    return testing::internal::GetCapturedStdout();
  };
  spin("30", "0", "0", 3, 30, 0, 0, 0);
  EXPECT_NEAR(rotation_theta_degrees[0], 30, 1e-9);
  EXPECT_NEAR(rotation_theta_degrees[1], 0, 1e-9);
  spin("400", "", "", 1, 400, 0, 0, 0);
  EXPECT_NEAR(rotation_theta_degrees[0], 40, 1e-9);
  spin("`", "45", "", 2, 0, 45, 0, 0);
  EXPECT_NEAR(rotation_theta_degrees[0], 40, 1e-9);
  EXPECT_NEAR(rotation_theta_degrees[1], 45, 1e-9);
  spin("-90", "", "", 1, -90, 0, 0, 0);
  EXPECT_NEAR(rotation_theta_degrees[0], 270, 1e-9);
  spin("incr", "10", "20", 4, 0, 10, 20, 350);
  EXPECT_NEAR(rotation_theta_degrees[0], 280, 1e-9);
  EXPECT_NEAR(rotation_theta_degrees[1], 65, 1e-9);
  EXPECT_NEAR(rotation_theta_degrees[2], 350, 1e-9);
  const int count = spin_segment_count;
  spin_segment_count = 0;
  spin("tincr", "2", "", 2, 0, 2, 0, 0);  // only the time scale: nothing is built
  EXPECT_EQ(spin_time_factor, 2);
  EXPECT_EQ(spin_segment_count, 0);
  spin_segment_count = count;
  spin_time_factor = 1.0;
  const std::string said = spin("r", "r", "r", 3, 0, 0, 0, 0);
  EXPECT_EQ(said.rfind("4d rotation angles: theta0 = ", 0), 0u) << said;
  for (double d : rotation_theta_degrees) {
    EXPECT_GE(d, 0);
    EXPECT_LT(d, 360);
  }
  // The rotation shown is the one built from these angles.
  double m[16];
  const double saved[16] = {rotation_4d[0], rotation_4d[1], rotation_4d[2], rotation_4d[3],
                            rotation_4d[4], rotation_4d[5], rotation_4d[6], rotation_4d[7],
                            rotation_4d[8], rotation_4d[9], rotation_4d[10], rotation_4d[11],
                            rotation_4d[12], rotation_4d[13], rotation_4d[14], rotation_4d[15]};
  make_rotation_4d();
  for (int k = 0; k < 16; ++k) m[k] = rotation_4d[k];
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m[k], saved[k]);
}
}  // namespace
