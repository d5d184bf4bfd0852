// The OBJ passes: every face written refers to the very corners of the quad the tube
// generator drew (a closed tube with a ring offset, an open tube, tubes of their own ring
// counts and several tubes in one file), broken sinks write four vertices per quad, and a
// face pass that does not match its vertex pass makes nothing.
#include "export/obj_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "../link_builders.h"
#include "../render/tube_test_support.h"
#include "core/component_commands.h"
#include "core/parameters.h"
#include "export/twist_fixing.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/view_display.h"

namespace {
std::vector<SurfaceQuad> recorded;
std::vector<int> offsets;
void record_quad() {
  recorded.push_back(surface_quad);
  offsets.push_back(tube_ring_offset);
}

std::vector<Vec3> read_points(const std::string& text) {
  std::vector<Vec3> points;
  std::istringstream in(text);
  std::string tag;
  Vec3 p;
  while (in >> tag >> p.x >> p.y >> p.z) points.push_back(p);
  return points;
}
std::vector<std::vector<long>> read_faces(const std::string& text) {
  std::vector<std::vector<long>> faces;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(2));
    std::vector<long> face;
    long v;
    while (words >> v) face.push_back(v);
    faces.push_back(face);
  }
  return faces;
}

class ObjPasses : public testing::Test {
 protected:
  void SetUp() override {
    tube_test::start_recording_tubes(record_quad);
    per_component_resolution = 0;
    obj_line_format = ObjLineFormat{};
    obj_normals = 0;
  }
  void TearDown() override {
    per_component_resolution = 0;
    scene_draw_function = draw_knot_scene;
  }
  // The quads of components first .. last as the scene draws them.
  void record(int first, int last) {
    recorded.clear();
    offsets.clear();
    draw_component_range[0] = first;
    draw_component_range[1] = last;
    draw_knot_scene();
    draw_component_range[0] = 0;
    draw_component_range[1] = 1000000000;
  }
  // Every face of the OBJ text is the recorded quad of its number, corner by corner.
  void expect_faces_are_quads(int first, int last, const char* what) {
    record(first, last);
    ObjSurface s;
    ASSERT_TRUE(make_obj_surface(first, last, false, s)) << what;
    EXPECT_EQ(surface_primitives.end_quads, &record_quad) << "the table comes back";
    const std::vector<Vec3> points = read_points(s.vertices);
    const auto faces = read_faces(s.faces);
    ASSERT_EQ(static_cast<long>(points.size()), s.vertex_count) << what;
    ASSERT_EQ(faces.size(), recorded.size()) << what;
    for (std::size_t q = 0; q < faces.size(); ++q) {
      ASSERT_EQ(faces[q].size(), 4u);
      for (int k = 0; k < 4; ++k) {
        const long v = faces[q][static_cast<std::size_t>(k)];
        ASSERT_GE(v, 1);
        ASSERT_LE(v, s.vertex_count);
        const Vec3& p = points[static_cast<std::size_t>(v - 1)];
        const Vec3& c = recorded[q].corners[k];
        ASSERT_NEAR(std::hypot(p.x - c.x, p.y - c.y, p.z - c.z), 0.0, 1e-5)
            << what << ": face " << q << " corner " << k;
      }
    }
  }
};

TEST_F(ObjPasses, FacesAreTheQuadsTheGeneratorDrew) {
  // A closed trefoil whose closing band joins ring points some places apart.
  link_builders::place_component(link_builders::torus_knot(2, 3, 60), true);
  par::match = 0;
  bool offset_seen = false;
  for (double twist : {0.0, 37.0, 91.0, 160.0}) {
    par::twist = twist;
    expect_faces_are_quads(0, 0, "closed trefoil");
    for (int k : offsets) offset_seen = offset_seen || k != 0;
  }
  EXPECT_TRUE(offset_seen) << "some twist must leave a ring offset";
  par::twist = 0;
  // An open arc: its end ring follows the other vertices.
  std::vector<Vec3> arc;
  for (int k = 0; k < 9; ++k) arc.push_back({10.0 + k, 0.2 * k * k, 0.1 * k});
  link_builders::place_component(arc, false);
  expect_faces_are_quads(1, 1, "open arc");
  // Each component drawn with its own ring counts, and both tubes in one file.
  per_component_resolution = 1;
  component_table[0].nseg = 7;
  component_table[0].ncur = 2;
  component_table[1].nseg = 5;
  component_table[1].ncur = 4;
  expect_faces_are_quads(0, 0, "own ring counts");
  expect_faces_are_quads(0, 1, "two tubes");
}

TEST_F(ObjPasses, BrokenSinksWriteFourVerticesPerQuad) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 20), true);
  record(0, 0);
  ObjSurface s;
  ASSERT_TRUE(make_obj_surface(0, 0, true, s));
  ASSERT_EQ(s.vertex_count, 4 * static_cast<long>(recorded.size()));
  const auto faces = read_faces(s.faces);
  ASSERT_EQ(faces.size(), recorded.size());
  for (std::size_t q = 0; q < faces.size(); ++q) {
    const long b = 4 * static_cast<long>(q);
    EXPECT_EQ(faces[q], (std::vector<long>{b + 1, b + 2, b + 3, b + 4}));
  }
}

int frames = 0;
void scene_twice_on_the_second_frame() {
  draw_knot_scene();
  if (++frames == 2) draw_knot_scene();
}

TEST_F(ObjPasses, AFacePassUnlikeItsVertexPassMakesNothing) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 20), true);
  frames = 0;
  scene_draw_function = scene_twice_on_the_second_frame;
  ObjSurface s;
  EXPECT_FALSE(make_obj_surface(0, 0, false, s));
  EXPECT_EQ(draw_component_range[0], 0);
  EXPECT_EQ(draw_component_range[1], 1000000000);
}
}  // namespace
