// The mesh-tube builder through recording callbacks: bands per bead, the closing bands, the
// caps of open tubes (drawn or collected) and the fall-back circle.
#include "render/mesh_tubes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../link_builders.h"
#include "core/parameters.h"
#include "core/program_mode.h"

namespace {
int quads = 0, polygons = 0, caps = 0, vertices = 0;
std::vector<Vec3> quad_corners;
void count_quad() { ++quads; }
void count_polygon() { ++polygons; }
void nothing() {}
void record_vertex(const double* v) {
  ++vertices;
  quad_corners.push_back({v[0], v[1], v[2]});
}
void ignore_normal(const double*) {}
void collect_cap(const std::vector<int>&, const std::vector<Vec3>&) { ++caps; }

class MeshTubes : public testing::Test {
 protected:
  void SetUp() override {
    graphics_on = 0;
    initialize_parameters();
    link_builders::empty_store();
    cross_section_points.clear();
    cross_section_triangles.clear();
    set_tube_output_callbacks(nullptr, count_quad, count_polygon, count_polygon, nothing, record_vertex,
                              ignore_normal);
    set_tube_end_cap_callback(nullptr);
    quads = polygons = caps = vertices = 0;
    quad_corners.clear();
  }
  void TearDown() override { set_tube_end_cap_callback(nullptr); }
};

TEST_F(MeshTubes, ClosedTubeHasOneBandPerPathPointAndEndsWhereItBegan) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 30), true);
  ComponentRecord& r = component_table[0];
  r.nseg = 8;
  r.ncur = 3;  // odd: raised to 4 rings per bead
  generate_tube_mesh(r);
  EXPECT_EQ(quads, 30 * 4 * 8);
  EXPECT_EQ(polygons, 0);
  // The last band's current ring stands where the first ring stood (it may be turned against
  // it): its points lie at the radius around the first ring's centre.
  Vec3 centre{};
  for (int j = 0; j < 8; ++j) {
    const Vec3& p = quad_corners[static_cast<std::size_t>(4 * j)];
    centre = {centre.x + p.x / 8, centre.y + p.y / 8, centre.z + p.z / 8};
  }
  const std::size_t last_band = quad_corners.size() - 4 * 8;
  for (int j = 0; j < 8; ++j)
    EXPECT_NEAR(compute_vector_distance(quad_corners[last_band + static_cast<std::size_t>(4 * j + 3)], centre), r.radius,
                1e-9);
}

TEST_F(MeshTubes, OpenTubesGetCapsOrOneCollectedCap) {
  std::vector<Vec3> arc;
  for (int k = 0; k < 8; ++k) arc.push_back({double(k), 0.2 * k * k, 0});
  link_builders::place_component(arc, false);
  ComponentRecord& r = component_table[0];
  r.nseg = 6;
  r.ncur = 2;
  generate_tube_mesh(r);
  EXPECT_EQ(polygons, 2) << "two drawn caps";
  // Caps of steps 2: the start cap adds 3 points (2 bands after the first ring), the end 3.
  EXPECT_EQ(quads, ((8 - 2) * 2 + 2 + 3 - 1) * 6);
  polygons = 0;
  set_tube_end_cap_callback(collect_cap);
  generate_tube_mesh(r);
  EXPECT_EQ(caps, 1);
  EXPECT_EQ(polygons, 0);
}

TEST_F(MeshTubes, UnknownSectionFallsBackToTheCircleAndAnInstalledOneIsUsed) {
  link_builders::place_component(link_builders::circle(20, 5.0), true);
  ComponentRecord& r = component_table[0];
  r.nseg = 5;
  r.ncur = 2;
  std::strcpy(r.cross_section.data(), "nosuch");
  generate_tube_mesh(r);
  EXPECT_EQ(quads, 20 * 2 * 5);
  cross_section_points["nosuch"] = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}};
  cross_section_triangles["nosuch"] = {0, 1, 2};
  quads = 0;
  generate_tube_mesh(r);
  EXPECT_EQ(quads, 20 * 2 * 3);
}
}  // namespace
