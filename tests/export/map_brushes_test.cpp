// The brushes of the game-level maps, checked by geometry: every brush's face planes bound a
// convex region that holds its bead or its edge's midpoint (so the region is not empty),
// floor, ceiling and wall textures follow the faces' outward normals, a cylinder has
// nsegments sides and two ends, slabs have the thickness and width of their aspect, and an
// edge of no length writes no brush (and no NaN).
#include "export/map_brushes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "../link_builders.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "core/view_state.h"
#include "export/map_output.h"

namespace {
namespace fs = std::filesystem;

struct Face {
  Vec3 p[3];
  std::string texture;
  // The outward normal as the map format reads the three points: (p1 - p2) x (p3 - p2).
  Vec3 normal() const {
    const Vec3 t1{p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
    const Vec3 t2{p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
    Vec3 n{t1.y * t2.z - t1.z * t2.y, t1.z * t2.x - t1.x * t2.z, t1.x * t2.y - t1.y * t2.x};
    const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return Vec3{n.x / l, n.y / l, n.z / l};
  }
  // Signed distance of x from the plane; negative inside.
  double side(const Vec3& x) const {
    const Vec3 n = normal();
    return n.x * (x.x - p[0].x) + n.y * (x.y - p[0].y) + n.z * (x.z - p[0].z);
  }
};
struct Brush {
  std::string kind;  // "bead", "cylinder" or "" (a span)
  int bead = -1;
  std::vector<Face> faces;
};

std::vector<Brush> parse_brushes(const std::string& text) {
  std::vector<Brush> brushes;
  std::istringstream in(text);
  std::string line;
  const std::regex open(R"(\{ // Brush (\d+)(?: \((bead|cylinder) (\d+)\))?)");
  const std::regex face(
      R"(  \((-?\d+) (-?\d+) (-?\d+)\) \((-?\d+) (-?\d+) (-?\d+)\) \((-?\d+) (-?\d+) (-?\d+)\)  (\S+) 0 0 0 1\.0 1\.0)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, open)) {
      Brush b;
      b.kind = m[2];
      if (m[3].matched) b.bead = std::stoi(m[3]);
      brushes.push_back(b);
    } else if (std::regex_match(line, m, face)) {
      EXPECT_FALSE(brushes.empty());
      Face f;
      for (int k = 0; k < 3; ++k) f.p[k] = Vec3{std::stod(m[3 * k + 1]), std::stod(m[3 * k + 2]), std::stod(m[3 * k + 3])};
      f.texture = m[10];
      brushes.back().faces.push_back(f);
    } else {
      EXPECT_EQ(line.find("  ("), std::string::npos) << "a face line the format does not read: " << line;
    }
  }
  return brushes;
}

Vec3 scaled(const Vec3& v, double s) { return Vec3{v.x * s, v.y * s, v.z * s}; }
Vec3 midpoint(int i) {
  const Vec3 &a = bead_positions[i], &b = bead_positions[bead_next[i]];
  return Vec3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

class MapBrushes : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    reset_qmap_options();
    dir = fs::temp_directory_path() / ("skeinora-qmap-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    seed_rand(12345);
  }
  void TearDown() override {
    reset_qmap_options();
    fs::remove_all(dir);
    FreshState::TearDown();
  }
  // The brushes of `qmap MODE`, written to a file and read back.
  std::vector<Brush> map_of(const std::string& mode) {
    const std::string path = (dir / (mode + ".map")).string();
    testing::internal::CaptureStdout();
    write_qmap(mode, path, 2);
    report = testing::internal::GetCapturedStdout();
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return parse_brushes(text);
  }
  // Every face has the point strictly inside (by more than the rounding of map points).
  static void expect_inside(const Brush& b, const Vec3& x, const std::string& what) {
    for (const Face& f : b.faces) EXPECT_LT(f.side(x), -0.5) << what;
  }
  fs::path dir;
  std::string report, text;
};

TEST_F(MapBrushes, BeadsAndSticksHoldTheirBeadsAndEdges) {
  // A closed trefoil and an open chain: mitres inside, flat ends at the open chain's ends.
  link_builders::place_component(link_builders::torus_knot(2, 3, 36, 3.0, 1.5), true);
  link_builders::place_component({{0, 0, 5}, {1, 0, 5}, {2, 0.5, 5}, {3, 0.5, 5.5}}, false);
  qmap_settings.scale = 100.0;  // map points then round off by far less than a tube radius
  knot_drawing_mode = 0x12;
  const std::vector<Brush> brushes = map_of("bns");
  int beads = 0, cylinders = 0;
  std::map<int, int> bead_brushes;
  for (const Brush& b : brushes) {
    ASSERT_GE(b.bead, 0);
    if (b.kind == "bead") {
      ++beads;
      ++bead_brushes[b.bead];
      ASSERT_EQ(b.faces.size(), 12u);
      expect_inside(b, scaled(bead_positions[b.bead], 100), "bead");
      for (const Face& f : b.faces) EXPECT_EQ(f.texture, "C3A1_W3C");
    } else {
      ++cylinders;
      ASSERT_EQ(b.faces.size(), 2u + 12u);
      expect_inside(b, scaled(midpoint(b.bead), 100), "cylinder " + std::to_string(b.bead));
      // The joints lie in the bead's plane: the bead ends on the brush's face.
      const int j = bead_next[b.bead];
      EXPECT_NEAR(b.faces[0].side(scaled(bead_positions[j], 100)), 0.0, 1.0);
      EXPECT_NEAR(b.faces[1].side(scaled(bead_positions[b.bead], 100)), 0.0, 1.0);
    }
  }
  EXPECT_EQ(cylinders, 36 + 3);
  EXPECT_EQ(beads, 36 + 4);
  for (const auto& [bead, count] : bead_brushes) EXPECT_EQ(count, 1) << "bead " << bead << " written once";
  EXPECT_NE(report.find("QMAP output (79 brushes, 3 entities)"), std::string::npos) << report;
  // The open chain starts and ends with faces square to its first and last edges.
  const Brush& first = brushes[36];
  EXPECT_EQ(first.bead, 36);
  const Vec3 n = first.faces[1].normal();
  EXPECT_NEAR(n.x, -1.0, 1e-3);
}

TEST_F(MapBrushes, DrawingModeChoosesBeadsOrCylinders) {
  link_builders::place_component(link_builders::circle(10, 3.0), true);
  for (const auto& [mode, beads, cylinders] :
       {std::tuple<std::uint32_t, int, int>{0x10, 10, 0}, {0x2, 0, 10}, {0x12, 10, 10}}) {
    knot_drawing_mode = mode;
    int b = 0, c = 0;
    for (const Brush& brush : map_of("bns")) (brush.kind == "bead" ? b : c)++;
    EXPECT_EQ(b, beads) << mode;
    EXPECT_EQ(c, cylinders) << mode;
  }
}

TEST_F(MapBrushes, SixSegmentsGiveEightFacesAndBeadFacesLieAtTheBeadRadius) {
  par::nsegments = 6;
  link_builders::place_component({{1, 2, 3}, {2, 2, 3}, {2, 3, 3}}, true);
  knot_drawing_mode = 0x12;
  const std::vector<Brush> brushes = map_of("bns");
  for (const Brush& b : brushes) {
    if (b.kind == "cylinder") {
      EXPECT_EQ(b.faces.size(), 8u);
    }
    if (b.kind != "bead" || b.bead != 0) continue;
    for (const Face& f : b.faces) {
      // The first point is 10 ((1, 2, 3) + r n) rounded; the other two 300 map units from it.
      const Vec3 n = f.normal();
      EXPECT_NEAR(f.p[0].x, 10 * (1 + 0.18 * n.x), 0.6);
      EXPECT_NEAR(f.p[0].y, 10 * (2 + 0.18 * n.y), 0.6);
      EXPECT_NEAR(f.p[0].z, 10 * (3 + 0.18 * n.z), 0.6);
      for (int k : {1, 2}) {
        const double d = std::hypot(f.p[k].x - f.p[0].x, f.p[k].y - f.p[0].y, f.p[k].z - f.p[0].z);
        EXPECT_NEAR(d, 300.0, 1.0);
      }
    }
  }
}

TEST_F(MapBrushes, SlabsAreFlatBoxesTexturedByWhereTheirFacesLook) {
  // A flat square ring in the x-y plane, and an open chain that climbs straight up (its
  // slab has no horizontal side from the up direction and takes another).
  link_builders::place_component({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true);
  link_builders::place_component({{8, 0, 0}, {8, 0, 4}, {9, 0, 8}}, false);
  qmap_settings.scale = 1000.0;
  map_of("bns");  // the fixed texture of beads and sticks must not carry over
  const std::vector<Brush> brushes = map_of("slabs");
  ASSERT_EQ(brushes.size(), 6u);
  EXPECT_NE(report.find("QMAP output (6 brushes, 3 entities)"), std::string::npos) << report;
  for (const Brush& b : brushes) {
    ASSERT_EQ(b.faces.size(), 6u);
    expect_inside(b, scaled(midpoint(b.bead), 1000), "slab " + std::to_string(b.bead));
    for (const Face& f : b.faces) {
      const double t = f.normal().z;
      EXPECT_EQ(f.texture, t > 0.8 ? "CRETE2_FLR01" : t < -0.8 ? "CRETE4_FLR01" : "CRETE3_WALL01") << t;
    }
  }
  // w^2 + h^2 = cradius^2 with h = w / 8: about 0.198 wide and 0.0248 thick.
  const Brush& flat = brushes[0];
  const double thickness = -flat.faces[3].side(flat.faces[2].p[0]) / 1000.0;
  const double width = -flat.faces[5].side(flat.faces[4].p[0]) / 1000.0;
  EXPECT_NEAR(thickness, 0.0248, 0.001);
  EXPECT_NEAR(width, 0.198, 0.001);
}

TEST_F(MapBrushes, SpansAreRibbonsBetweenPairedComponents) {
  link_builders::place_component(link_builders::circle(12, 3.0), true);
  link_builders::place_component({{0, 0, 0}, {1, 0, 0}, {2, 0, 0.5}}, false);
  link_builders::place_component(link_builders::circle(12, 4.0), true);
  link_builders::place_component({{0, 3, 0}, {1, 3, 0}, {2, 3, 0.5}}, false);
  qmap_settings.scale = 100.0;
  const std::vector<Brush> brushes = map_of("span");
  // The closed pair: one segment per edge; the open pair: one per edge.
  ASSERT_EQ(brushes.size(), 12u + 2u);
  for (std::size_t k = 0; k < brushes.size(); ++k) {
    ASSERT_EQ(brushes[k].faces.size(), 6u);
    // The ribbon segment's centre: the mean of its four beads.
    int a0, b0;
    if (k < 12) {
      a0 = static_cast<int>(k);
      b0 = 15 + static_cast<int>(k);  // the second circle follows the first chain's 3 beads
    } else {
      a0 = 12 + static_cast<int>(k - 12);
      b0 = 27 + static_cast<int>(k - 12);
    }
    const Vec3 &p = bead_positions[a0], &q = bead_positions[bead_next[a0]], &r = bead_positions[b0],
               &s = bead_positions[bead_next[b0]];
    const Vec3 centre{(p.x + q.x + r.x + s.x) / 4, (p.y + q.y + r.y + s.y) / 4, (p.z + q.z + r.z + s.z) / 4};
    expect_inside(brushes[k], scaled(centre, 100), "span " + std::to_string(k));
  }
}

TEST_F(MapBrushes, EdgesOfNoLengthWriteNoBrush) {
  link_builders::place_component({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  knot_drawing_mode = 0x2;
  EXPECT_EQ(map_of("bns").size(), 3u);
  EXPECT_EQ(map_of("slabs").size(), 3u);
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  EXPECT_EQ(text.find("-2147483648"), std::string::npos) << text;
}
}  // namespace
