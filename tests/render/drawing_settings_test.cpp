// The redraw check's snapshot and conditions, and the reference solids' geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/knot_drawing_mode.h"
#include "render/output_functions.h"
#include "render/redraw_check.h"
#include "render/solid_shapes.h"

namespace {
TEST(RedrawCheck, FindsChangedSettingsOnceAndHonoursTheConditions) {
  initialize_parameters();
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  check_for_dirt();
  par::dirty = 0;
  EXPECT_EQ(check_for_dirt(), 0);
  par::cradius = 0.3;
  EXPECT_EQ(check_for_dirt(), 1);
  EXPECT_EQ(check_for_dirt(), 1);  // no frame has cleared dirty yet
  par::dirty = 0;                  // as the scene does after a frame
  EXPECT_EQ(check_for_dirt(), 0);
  // The bead radius counts only while beads are drawn; switching them on is a change itself.
  par::bradius = 0.5;
  EXPECT_EQ(check_for_dirt(), 0);
  knot_drawing_mode |= drawing_bits::kBeads;
  EXPECT_EQ(check_for_dirt(), 1);
  par::dirty = 0;
  // ncurve only with smooth tubes.
  knot_drawing_mode = drawing_bits::kCylinders;
  check_for_dirt();
  par::dirty = 0;
  par::ncurve = 7;
  EXPECT_EQ(check_for_dirt(), 0);
  // There and back between two checks is no change.
  par::twist = 5;
  par::twist = 0;
  EXPECT_EQ(check_for_dirt(), 0);
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  par::ncurve = 3;
  par::dirty = 0;
}

TEST(SolidShapes, VerticesOnTheUnitSphereFacesOutwardAndCounterClockwise) {
  struct Case {
    SolidShape shape;
    std::size_t faces, corners;
  };
  for (Case c : {Case{SolidShape::Tetrahedron, 4, 3}, Case{SolidShape::Cube, 6, 4}, Case{SolidShape::Octahedron, 8, 3},
                 Case{SolidShape::Dodecahedron, 12, 5}, Case{SolidShape::Icosahedron, 20, 3},
                 Case{SolidShape::GeodesicSphere, 80, 3}}) {
    const auto& faces = shape_faces(c.shape);
    ASSERT_EQ(faces.size(), c.faces);
    for (const ShapeFace& f : faces) {
      ASSERT_EQ(f.vertices.size(), c.corners);
      EXPECT_NEAR(compute_length(f.normal), 1.0, 1e-6);
      for (const Vec3& v : f.vertices) {
        EXPECT_NEAR(compute_length(v), 1.0, 1e-5);
        EXPECT_GT(compute_dot_product(v, f.normal), 0.0);  // outward
      }
      Vec3 e1, e2, n;
      subtract_vector(e1, f.vertices[1], f.vertices[0]);
      subtract_vector(e2, f.vertices[2], f.vertices[0]);
      EXPECT_GT(compute_dot_product(compute_cross_product(n, e1, e2), f.normal), 0.0);  // counter-clockwise
    }
  }
  // The first faces named by the layout; the geodesic sphere's 42 distinct vertices.
  const ShapeFace& top = shape_faces(SolidShape::Dodecahedron)[0];
  EXPECT_NEAR(top.normal.z, 1.0, 1e-12);
  EXPECT_NEAR(top.vertices[0].z, 0.794654, 1e-5);
  std::set<std::tuple<long, long, long>> distinct;
  for (const ShapeFace& f : shape_faces(SolidShape::GeodesicSphere))
    for (const Vec3& v : f.vertices) distinct.insert({std::lround(v.x * 1e6), std::lround(v.y * 1e6), std::lround(v.z * 1e6)});
  EXPECT_EQ(distinct.size(), 42u);
  const auto& cube = shape_faces(SolidShape::Cube);
  EXPECT_NEAR(compute_vector_distance(cube[0].vertices[0], cube[0].vertices[1]), 2 / std::sqrt(3.0), 1e-9);
}

TEST(DrawMethods, NamesMatchByPrefixAndSinksOnlyFromCode) {
  graphics_on = 0;
  set_draw_method("nor");
  EXPECT_EQ(draw_method_name, "nor");
  save_restore_draw_method(0);
  set_draw_method("nothing");
  save_restore_draw_method(1);
  EXPECT_EQ(draw_method_name, "nor");
  file_sinks_allowed = 0;
  set_draw_method("StL");
  EXPECT_EQ(draw_method_name, "nor");
  file_sinks_allowed = 1;
  set_draw_method("StL");
  EXPECT_EQ(draw_method_name, "StL");
  set_draw_method("bwavefront-1");
  EXPECT_EQ(broken_surface, 1);
  set_draw_method("nothing");
  EXPECT_EQ(broken_surface, 0);
}
}  // namespace
