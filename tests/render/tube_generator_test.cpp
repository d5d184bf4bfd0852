// The tube generator, cylinders and the scene through a recording sink: quad counts, the
// order of the rings, continuity of the carried frame, twist and the closing band.
#include "render/tube_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../link_builders.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/bead_primitives.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/tube_radius.h"
#include "tube_test_support.h"

namespace {
std::vector<SurfaceQuad> recorded;
std::vector<int> recorded_index;  // quad_index when each quad was emitted
void record_quad() {
  recorded.push_back(surface_quad);
  recorded_index.push_back(quad_index);
}

double distance(const Vec3& a, const Vec3& b) { return compute_vector_distance(a, b); }
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class TubeGenerator : public testing::Test {
 protected:
  void SetUp() override {
    tube_test::start_recording_tubes(record_quad);
    recorded.clear();
    recorded_index.clear();
  }
  // One frame of the scene into the recorder.
  void draw() {
    recorded.clear();
    recorded_index.clear();
    draw_knot_scene();
  }
  const SurfaceQuad& quad(int band, int j) const {
    return recorded[static_cast<std::size_t>(band * par::nsegments + j)];
  }
};

TEST_F(TubeGenerator, ClosedComponentGivesBeadsTimesNcurveTimesNsegmentsQuads) {
  struct Case {
    int beads, ncurve, nsegments;
  };
  for (Case c : {Case{30, 3, 12}, Case{7, 1, 3}, Case{50, 4, 8}, Case{12, 2, 2}}) {
    link_builders::empty_store();
    link_builders::place_component(link_builders::torus_knot(2, 3, c.beads), true);
    par::ncurve = c.ncurve;
    par::nsegments = c.nsegments;
    draw();
    EXPECT_EQ(recorded.size(), static_cast<std::size_t>(c.beads * c.ncurve * c.nsegments))
        << c.beads << " beads, ncurve " << c.ncurve << ", nsegments " << c.nsegments;
    for (std::size_t k = 0; k < recorded_index.size(); ++k) ASSERT_EQ(recorded_index[k], static_cast<int>(k));
  }
}

TEST_F(TubeGenerator, BandsJoinConsecutiveRingsInRingOrder) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 40), true);
  draw();
  const int n = par::nsegments;
  const int bands = static_cast<int>(recorded.size()) / n;
  for (int band = 0; band < bands; ++band) {
    for (int j = 0; j < n; ++j) {
      const SurfaceQuad& q = quad(band, j);
      const SurfaceQuad& next = quad(band, (j + 1) % n);
      // Around the band: the next quad starts where this one ends, on both rings.
      EXPECT_LT(distance(q.corners[1], next.corners[0]), 1e-12);
      EXPECT_LT(distance(q.corners[2], next.corners[3]), 1e-12);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(compute_length(q.normals[k]), 1.0, 1e-9);
      // Along the tube: the current ring of one band is the previous ring of the next.
      if (band + 1 < bands - 1) {
        const SurfaceQuad& after = quad(band + 1, j);
        EXPECT_LT(distance(after.corners[0], q.corners[3]), 1e-12) << "band " << band;
        EXPECT_LT(distance(after.corners[1], q.corners[2]), 1e-12) << "band " << band;
      }
    }
  }
  // Every corner lies at the tube radius from the ring's centre, along its normal.
  const SurfaceQuad& q = quad(5, 0);
  Vec3 centre;
  mult_vector(centre, q.normals[3], -par::sradius);
  add_vector(centre, centre, q.corners[3]);
  for (int j = 0; j < n; ++j) EXPECT_NEAR(distance(quad(5, j).corners[3], centre), par::sradius, 1e-9);
}

TEST_F(TubeGenerator, FrameIsCarriedWithoutSpinning) {
  // Along a planar circle the transported frame keeps its ring point 0 on the same side of the
  // tube: the ring's first normal turns with the tangent only, so it stays in the plane or
  // perpendicular to it.
  link_builders::place_component(link_builders::circle(40, 5.0), true);
  draw();
  const int bands = static_cast<int>(recorded.size()) / par::nsegments;
  const double z0 = quad(0, 0).normals[3].z;
  for (int band = 0; band < bands - 1; ++band) EXPECT_NEAR(quad(band, 0).normals[3].z, z0, 1e-9) << band;
}

TEST_F(TubeGenerator, ClosingBandMeetsTheFirstRing) {
  link_builders::place_component(link_builders::circle(40, 5.0), true);
  draw();
  const int n = par::nsegments;
  const int bands = static_cast<int>(recorded.size()) / n;
  EXPECT_EQ(tube_ring_offset, 0);
  // The seam of a flat circle is the turn between the first two path points only.
  EXPECT_LT(std::fabs(par::test_twist), 1000.0 * 2 * 3.14159265358979 / (120.0 * 120.0) + 1e-6);
  for (int i = 0; i < n; ++i) {
    const SurfaceQuad& closing = quad(bands - 1, i);
    // Its current ring is the first ring rebuilt, its previous ring the ring at the first point.
    EXPECT_LT(distance(closing.corners[3], quad(0, i).corners[0]), 1e-9);
    EXPECT_LT(distance(closing.corners[0], quad(bands - 2, i).corners[3]), 1e-9);
  }
}

TEST_F(TubeGenerator, TwistTurnsEachRingByItsStepAndTheSeamIsMeasured) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 60), true);
  draw();
  const std::vector<SurfaceQuad> plain = recorded;
  const double plain_test_twist = par::test_twist;
  EXPECT_GT(par::best_twist, 0.0);
  EXPECT_NEAR(std::fabs(plain_test_twist), par::best_twist, 1e-12);
  par::twist = 2.0;  // milliradians per path point
  draw();
  ASSERT_EQ(recorded.size(), plain.size());
  const int n = par::nsegments;
  const int bands = static_cast<int>(recorded.size()) / n;
  // The frame is carried as without twist; ring k (the current ring of band k - 1) is turned
  // by k twist steps about the tube.
  for (int band = 0; band < bands - 1; band += 17) {
    const Vec3& a = plain[static_cast<std::size_t>(band * n)].normals[3];
    const Vec3& b = quad(band, 0).normals[3];
    EXPECT_NEAR(std::acos(std::min(1.0, compute_dot_product(a, b))), (band + 1) * 0.002, 1e-9) << band;
    EXPECT_LT(distance(quad(band + 1, 0).corners[0], quad(band, 0).corners[3]), 1e-12);
  }
  // The closing band ends on the first ring, which carries no twist.
  for (int i = 0; i < n; ++i) EXPECT_LT(distance(quad(bands - 1, i).corners[3], quad(0, i).corners[0]), 1e-9);
  EXPECT_NE(par::test_twist, plain_test_twist);
}

TEST_F(TubeGenerator, MatchForcesOffsetZero) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 30), true);
  par::twist = 400;  // a seam far off
  draw();
  EXPECT_NE(tube_ring_offset, 0);
  par::match = 1;
  draw();
  EXPECT_EQ(tube_ring_offset, 0);
}

TEST_F(TubeGenerator, OpenComponentGetsCapsAndItsInnerPath) {
  // steps = 2 for ncurve 3: the first cap builds the ring at the first bead, each inner bead
  // adds ncurve bands and the last cap adds steps bands.
  for (int beads : {2, 3, 10}) {
    link_builders::empty_store();
    std::vector<Vec3> points;
    for (int k = 0; k < beads; ++k) points.push_back({double(k), 0.3 * k * k, 0});
    link_builders::place_component(points, false);
    draw();
    const int bands = (beads - 2) * par::ncurve + 2;
    EXPECT_EQ(recorded.size(), static_cast<std::size_t>(bands * par::nsegments)) << beads << " beads";
    for (const SurfaceQuad& q : recorded)
      for (const Vec3& c : q.corners) ASSERT_TRUE(finite(c));
  }
}

void draw_and_expect_finite() {
  recorded.clear();
  draw_knot_scene();
  EXPECT_FALSE(recorded.empty());
  for (const SurfaceQuad& q : recorded)
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(finite(q.corners[k]));
      ASSERT_TRUE(finite(q.normals[k]));
    }
}

TEST_F(TubeGenerator, DegeneratePathsStayFinite) {
  // A straight chain, repeated beads and a one-bead component: no division by zero anywhere.
  link_builders::place_component({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, false);
  link_builders::place_component({{0, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {1, 2, 0}, {0, 2, 0}}, true);
  link_builders::place_component({{5, 5, 5}}, true);
  link_builders::place_component({{0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 4}}, true);  // folds back on itself
  knot_drawing_mode = drawing_bits::kSmoothTubes | drawing_bits::kCylinders;
  draw_and_expect_finite();
  knot_drawing_mode = drawing_bits::kJoinedCylinders;
  draw_and_expect_finite();
}

TEST_F(TubeGenerator, JoinedCylindersThroughCollinearBeadsAreRoundAndMeet) {
  const Vec3 a{-1, 0, 0}, b{0, 0, 0}, c{1, 0, 0}, d{2, 0, 0};
  draw_joined_cylinder(a, b, c, d, 0.25);
  ASSERT_EQ(recorded.size(), static_cast<std::size_t>(par::nsegments));
  for (const SurfaceQuad& q : recorded) {
    // A straight piece is a plain cylinder: cut ends perpendicular to the axis.
    EXPECT_NEAR(q.corners[0].x, 1.0, 1e-9);
    EXPECT_NEAR(q.corners[2].x, 0.0, 1e-9);
    for (const Vec3& p : q.corners) EXPECT_NEAR(std::hypot(p.y, p.z), 0.25, 1e-9);
  }
  recorded.clear();
  draw_joined_cylinder(a, b, b, d, 0.25);  // a zero-length piece draws nothing
  EXPECT_TRUE(recorded.empty());
  // Two pieces around a right-angle bend share the cut at the bend.
  draw_joined_cylinder({0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0.25);
  std::vector<SurfaceQuad> first = recorded;
  recorded.clear();
  draw_joined_cylinder({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, 0.25);
  for (const SurfaceQuad& q : first) {
    bool met = false;
    for (const SurfaceQuad& r : recorded)
      if (distance(q.corners[0], r.corners[2]) < 1e-9 || distance(q.corners[0], r.corners[3]) < 1e-9) met = true;
    EXPECT_TRUE(met);
    EXPECT_NEAR(q.corners[0].x + q.corners[0].y, 1.0, 1e-9);  // on the mitre plane x + y = 1
  }
}

TEST_F(TubeGenerator, CylindersAndResolutionLimits) {
  draw_cylinder({1, 2, 3}, {1, 2, 3}, 0.1);
  EXPECT_TRUE(recorded.empty());
  draw_cylinder({0, 0, 0}, {0, 0, 1}, 0.1);
  EXPECT_EQ(recorded.size(), 12u);
  struct Case {
    int ncurve, nsegments, want_ncurve, want_nsegments;
  };
  for (Case c : {Case{0, 12, 1, 12}, Case{1000, 12, 60, 12}, Case{3, 1, 3, 2}, Case{3, 100, 3, 40}}) {
    par::ncurve = c.ncurve;
    par::nsegments = c.nsegments;
    testing::internal::CaptureStdout();
    validate_tube_resolution();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(par::ncurve, c.want_ncurve);
    EXPECT_EQ(par::nsegments, c.want_nsegments);
    if (c.ncurve == 1000) {
      EXPECT_NE(out.find("Absurdly large value (1000) of ncur found, setting ncur to 60."), std::string::npos);
      EXPECT_NE(out.find("use the command `3dop maxncur 1000' to increase the maximum"), std::string::npos);
    }
  }
  testing::internal::CaptureStdout();
  par::nsegments = 12;
  set_nseg_limit(10);
  EXPECT_EQ(par::nsegments, 10);
  set_nseg_limit(2);
  EXPECT_EQ(maxnseg, 10);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("maximum allowable value for nseg set to 10"), std::string::npos);
  EXPECT_NE(out.find("the value of 2 is unacceptable"), std::string::npos);
}

TEST_F(TubeGenerator, FlatRibbonsAndHiddenComponents) {
  link_builders::place_component(link_builders::circle(10, 3.0), true);
  int hidden = link_builders::place_component(link_builders::circle(10, 6.0), true);
  component_table[static_cast<std::size_t>(hidden)].flags |= kComponentHidden;
  par::nsegments = 2;
  draw();
  EXPECT_EQ(recorded.size(), static_cast<std::size_t>(10 * 3 * 2));
}

TEST_F(TubeGenerator, HeadModeEndsTheTubeWithoutClosing) {
  link_builders::place_component(link_builders::circle(100, 20.0), true);
  head_mode = 1;
  head_count = 5;
  draw();
  head_mode = 0;
  // Beads 0 to 5: 18 points, the first seeds the path and the second builds the first ring,
  // so 16 bands and no closing band.
  EXPECT_EQ(recorded.size(), static_cast<std::size_t>((6 * par::ncurve - 2) * par::nsegments));
}

TEST_F(TubeGenerator, SceneClearsDirtOnlyAfterAFrame) {
  par::dirty = par::locdirty = 1;
  draw();
  EXPECT_EQ(par::dirty, 1);  // an empty store draws nothing and stays dirty
  link_builders::place_component(link_builders::circle(10, 3.0), true);
  draw();
  EXPECT_EQ(par::dirty, 0);
  EXPECT_EQ(par::locdirty, 0);
}

TEST_F(TubeGenerator, RadiusProgramShapesTheRings) {
  link_builders::place_component(link_builders::circle(30, 5.0), true);
  ASSERT_TRUE(compile_radius_program({"cyl", "arc", "cos", "0.3", "mul", "1", "add", "mul"}));
  draw();
  // Half the distance between opposite ring points is the ring's radius.
  double largest = 0, smallest = 1e9;
  for (int band = 0; band + 1 < static_cast<int>(recorded.size()) / par::nsegments; ++band) {
    double d = distance(quad(band, 0).corners[3], quad(band, par::nsegments / 2).corners[3]) / 2;
    largest = std::max(largest, d);
    smallest = std::min(smallest, d);
  }
  EXPECT_NEAR(largest, 1.3 * par::sradius, 0.01);
  EXPECT_NEAR(smallest, 0.7 * par::sradius, 0.01);
  clear_radius_function();
}
}  // namespace
