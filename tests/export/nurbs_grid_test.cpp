// The control-vertex grid and its writers, headless: a closed tube's grid closes on itself
// once the twist is fixed, the SDL writers on an open grid of the 4-D mode, the MTL colours of
// `export`, and refusals that leave no file (and none over an existing one).
#include "export/nurbs_grid.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "../link_builders.h"
#include "core/complain.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "export/obj_mesh_export.h"
#include "export/povray_patches.h"
#include "export/sdl_patches.h"
#include "export/twist_fixing.h"
#include "render/bead_primitives.h"
#include "render/knot_drawing_mode.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/tube_radius.h"

namespace {
namespace fs = std::filesystem;

// A missing file reads as an empty string, so comparing with expected text also fails when the
// file is gone.
std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a small, known tube resolution and a folder of its own on top of the FreshState
// reset. The grid under test is the global nurbs_grid, which the drawing calls fill and the checks
// read directly.
class NurbsGrid : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    resource_directory = std::string(SKEINORA_SOURCE_DIR) + "/resources/resource";
    fix_component_twists_hook = fix_component_twists;
    // Twelve points around the tube and three rings per bead: these give the expected grid of 12
    // by 3 * bead_count.
    par::nsegments = 12;
    par::ncurve = 3;
    dir = fs::temp_directory_path() / ("skeinora-nurbs-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The grid and the export settings are globals, so both are put back here; otherwise a grid or
    // the materials switch could carry over into the next test.
    release_nurbs_grid();
    obj_export_settings = ObjExportSettings{};
    fs::remove_all(dir);
    FreshState::TearDown();
  }
  // The largest turn of the surface normal between two neighbouring rows of the grid, over
  // the seam (last row to row 0) divided by the largest over every other pair of rows: 1 or
  // less when the tube closes without a seam.
  static double seam_ratio() {
    const ControlVertexGrid& g = nurbs_grid;
    // Gives the largest angle between the normals of row v and the next row, compared at equal u.
    // The modulo makes row 0 the neighbour of the last row, which is how the seam is measured.
    auto turn = [&g](int v) {
      double worst = 0;
      for (int u = 0; u < g.nu; ++u) {
        const Vec3& a = g.normals[static_cast<std::size_t>(u + g.nu * v)];
        const Vec3& b = g.normals[static_cast<std::size_t>(u + g.nu * ((v + 1) % g.nv))];
        // Rounding can take the dot product of two unit normals just past 1, where acos gives NaN;
        // std::max would then silently keep the old value.
        worst = std::max(worst, std::acos(std::clamp(compute_dot_product(a, b), -1.0, 1.0)));
      }
      return worst;
    };
    // Stops one row short so that the seam does not enter its own yardstick. The division needs
    // some turn between inner rows, which a curved tube has.
    double inner = 0;
    for (int v = 0; v + 1 < g.nv; ++v) inner = std::max(inner, turn(v));
    return turn(g.nv - 1) / inner;
  }
  fs::path dir;
};

TEST_F(NurbsGrid, AClosedTubesGridClosesOnItselfOnceTheTwistIsFixed) {
  par::match = 1;  // no ring offset may hide the seam
  for (const auto& points : {link_builders::torus_knot(2, 3, 30), link_builders::figure_eight(40)}) {
    link_builders::empty_store();
    link_builders::place_component(points, true);
    // The component and the global parameter both start without twist, so the first drawing shows
    // the seam as the path alone leaves it.
    component_table[0].twist = par::twist = 0;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(draw_nurbs_grid(nullptr));
    // Must be taken before the second drawing, which refills the same global grid.
    const double before = seam_ratio();
    fix_twist_for_export(1);
    ASSERT_TRUE(draw_nurbs_grid(nullptr));
    testing::internal::GetCapturedStdout();
    const ControlVertexGrid& g = nurbs_grid;
    EXPECT_EQ(g.nu, 12);
    EXPECT_EQ(g.nv, 3 * bead_count);
    EXPECT_EQ(g.fill, std::int64_t{g.nu} * g.nv) << "one point per quad fills the grid exactly";
    // Guards the test itself: if the untreated tube already closed well, the check after fixing
    // would prove nothing.
    EXPECT_GT(before, 1.05) << "the untreated tube has a seam";
    EXPECT_LT(seam_ratio(), 1.05) << "seam ratio before fixing " << before;
    EXPECT_EQ(draw_method_name, std::string()) << "the draw method comes back";
  }
}

TEST_F(NurbsGrid, SdlWritersOnAnOpenFourDGrid) {
  const fs::path path = dir / "open.sdl";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  Vec3* cvs = nullptr;
  // Sets up the global grid, 6 in U by 4 in V, and ties it to the file; the two writers below
  // receive only names. The pointer returned is the grid's own storage, with u running fastest, so
  // vertex (5, 1) is element 11.
  ASSERT_TRUE(allocate_control_vertices(6, 4, &cvs, f));
  for (int v = 0; v < 4; ++v)
    for (int u = 0; u < 6; ++u) cvs[u + 6 * v] = {double(u), double(v), 0.5};
  testing::internal::CaptureStdout();
  write_sdl_patch_header("P4", "S4");
  EXPECT_TRUE(write_sdl_patch_cvs("P4"));
  testing::internal::GetCapturedStdout();
  // The test still owns the stream after the writer has released the grid. Closing it flushes the
  // text before it is read back.
  std::fclose(f);
  EXPECT_FALSE(nurbs_grid.present) << "the writer releases the grid";
  const std::string text = read_file(path);
  // In both directions there are two more knots than vertices. U is open, with 6 vertices and 8
  // knots whose end values are repeated three times. V wraps, so its 4 vertices become 7 and take
  // 9 evenly spaced knots.
  EXPECT_NE(text.find("     uknots = ( 2.0, 2.0, 2.0, 3.0, 4.0, 5.0, 5.0,\n                5.0 ),\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("     vknots = ( 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0,\n                7.0, 8.0 ),\n"),
            std::string::npos);
  EXPECT_EQ(text.find("uclosed"), std::string::npos);
  EXPECT_NE(text.find("shader = ( S4 ),"), std::string::npos);
  // Six rows, each wrapping by three in V: 7 vertices, the last three the first three again.
  std::istringstream lines(text);
  int rows = 0, vertices = 0;
  for (std::string line; std::getline(lines, line);) {
    // Only the first vertex of a row has the opening bracket at this indent; the others start one
    // column further right. Hence this line counts rows and the next counts every vertex.
    rows += line.rfind("          (cv", 0) == 0;
    vertices += line.find("cv((") != std::string::npos;
  }
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(vertices, 6 * 7);
  EXPECT_NE(text.find("          (cv(( 5.000000, 0.000000, 0.500000), 1.000000),\n"
                      "           cv(( 5.000000, 1.000000, 0.500000), 1.000000),\n"
                      "           cv(( 5.000000, 2.000000, 0.500000), 1.000000),\n"
                      "           cv(( 5.000000, 3.000000, 0.500000), 1.000000),\n"
                      "           cv(( 5.000000, 0.000000, 0.500000), 1.000000),\n"
                      "           cv(( 5.000000, 1.000000, 0.500000), 1.000000),\n"
                      "           cv(( 5.000000, 2.000000, 0.500000), 1.000000) )\n"
                      "    )\n);  /* End of patch P4 */\n"),
            std::string::npos);
}

TEST_F(NurbsGrid, RefusedExportsLeaveNoFileAndKeepAnExistingOne) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 30), true);
  const std::string kept = (dir / "kept").string();
  // The unnamed stream is destroyed at the end of the statement, which closes the file before any
  // export runs.
  std::ofstream(kept + ".dxf") << "old\n";
  std::ofstream(kept + ".sdl") << "old\n";
  // The lambdas capture nothing, so they convert to plain function pointers. Some of them spoil a
  // global to provoke the refusal, and the loop below repairs it after each run.
  struct Case {
    const char* what;
    void (*run)(const std::string& name);
    const char* extension;
  } cases[] = {
      {"a missing header resource",
       [](const std::string& name) {
         resource_directory = "/nonexistent";
         write_dxf_mesh_file(name, 0, 0, 1);
       },
       ".dxf"},
      {"a grid too large for the DXF mesh",
       [](const std::string& name) {
         // 4194304 rings per bead, times 30 beads and 12 points around, asks for 1509949440
         // vertices. The export has to refuse this.
         par::ncurve = 1 << 22;
         write_dxf_mesh_file(name, 0, 0, 1);
       },
       ".dxf"},
      {"a negative widening", [](const std::string& name) { write_dxf_mesh_file(name, -1, 0, 3); }, ".dxf"},
      {"a grid too large for the SDL patch",
       [](const std::string& name) {
         par::ncurve = 1 << 22;
         write_sdl_file(name, "", "", 1);
       },
       ".sdl"},
  };
  for (const Case& c : cases) {
    // Each refusal is tried on a name with no file and on one that already has a file, since the
    // export must neither create the first nor touch the second.
    for (const std::string& base : {(dir / "fresh").string(), kept}) {
      // The counter keeps running across cases, so each case checks that it grew rather than
      // comparing it with a fixed number.
      const long long complaints = complaint_count;
      testing::internal::CaptureStdout();
      c.run(base);
      const std::string out = testing::internal::GetCapturedStdout();
      // Undone before the next run; a value left over from this case could make a later one fail
      // for the wrong reason.
      resource_directory = std::string(SKEINORA_SOURCE_DIR) + "/resources/resource";
      par::ncurve = 3;
      EXPECT_GT(complaint_count, complaints) << c.what;
      EXPECT_EQ(out.find("Data written"), std::string::npos) << c.what;
      if (base == kept)
        EXPECT_EQ(read_file(base + c.extension), "old\n") << c.what;
      else
        EXPECT_FALSE(fs::exists(base + c.extension)) << c.what;
      EXPECT_FALSE(nurbs_grid.present) << c.what;
    }
  }
  // After all cases only files with the two export extensions may remain, so a temporary file with
  // another suffix shows up here.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_TRUE(entry.path().extension() == ".dxf" || entry.path().extension() == ".sdl")
        << "a temporary file was left: " << entry.path();
}

TEST_F(NurbsGrid, MaterialsGiveEveryComponentItsColour) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 30), true);
  link_builders::place_component(link_builders::circle(20, 1.0, {0, 0, 3}), false);
  // The two colours differ in every channel, so swapped components or channels would show. All the
  // values are exact in binary and print without rounding.
  component_table[0].colour = {0.25, 0.5, 0.75};
  component_table[1].colour = {1.0, 0.0, 0.125};
  obj_export_settings.materials = true;
  const std::string base = (dir / "m").string();
  testing::internal::CaptureStdout();
  export_obj_file(base);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("OBJ exported to file"), std::string::npos) << out;
  // Compares the whole file, so it also proves that there is one block per component, in component
  // order, and nothing else.
  EXPECT_EQ(read_file(base + ".mtl"),
            "newmtl mat0\nKd 0.250000 0.500000 0.750000\nKs 0.3 0.3 0.3\nNs 11.0\n\n"
            "newmtl mat1\nKd 1.000000 0.000000 0.125000\nKs 0.3 0.3 0.3\nNs 11.0\n\n");
  const std::string obj = read_file(base + ".obj");
  // Searching backwards from position 0 can match only at the start, so this tests how the file
  // begins. The mtllib line repeats the path just as it was passed.
  EXPECT_EQ(obj.rfind("# knot\n# up direction is z\nmtllib " + base + ".mtl\n", 0), 0u);
  EXPECT_NE(obj.find("g SKcomp0\nusemtl mat0\n"), std::string::npos);
  EXPECT_NE(obj.find("g SKcomp1\nusemtl mat1\n"), std::string::npos);
}

// The raw form read by the scenery code: the point count first, bare coordinates, zero-based
// indices that cover every point, no group or material words.
TEST_F(NurbsGrid, RawMeshIsZeroBasedWithThePointCountFirst) {
  link_builders::place_component(link_builders::circle(20, 1.0), false);
  std::vector<Vec3> points;
  std::vector<ObjComponentInfo> components;
  ASSERT_TRUE(collect_obj_mesh(points, components));
  ASSERT_EQ(components.size(), 1u);
  // An open tube of R rings has R * nseg points but only (R - 1) * nseg quads, one ring's worth
  // fewer.
  EXPECT_EQ(points.size(), components[0].quads + static_cast<std::size_t>(components[0].nseg));
  const fs::path path = dir / "raw.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  write_obj_mesh(f, nullptr, true, 1.0, points, components);
  std::fclose(f);
  std::istringstream lines(read_file(path));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "# knot");
  std::getline(lines, line);
  // The second heading line is read and passed over; the point count is on the third.
  std::getline(lines, line);
  EXPECT_EQ(line, std::to_string(points.size()));
  // lowest starts far above any index of this small mesh and highest at zero, so the first face
  // read sets both.
  std::size_t coordinates = 0, faces = 0, lowest = 1u << 30, highest = 0;
  while (std::getline(lines, line)) {
    EXPECT_NE(line.rfind("v ", 0), 0u);
    EXPECT_NE(line.rfind("g ", 0), 0u);
    if (line.rfind("f ", 0) == 0) {
      ++faces;
      std::istringstream w(line.substr(2));
      for (std::size_t i; w >> i;) lowest = std::min(lowest, i), highest = std::max(highest, i);
    } else if (line[0] != '#') {
      ++coordinates;
    }
  }
  EXPECT_EQ(coordinates, points.size());
  EXPECT_EQ(faces, components[0].quads + 2) << "the quads and the two end polygons";
  EXPECT_EQ(lowest, 0u);
  // Together with the lowest index of 0 this pins the numbering: one-based faces would run from 1
  // to the number of points.
  EXPECT_EQ(highest, points.size() - 1);
}

// The Bezier handles: a third of the way to the neighbour along the mean direction of the
// path through the corner, pulled into the corner's tangent plane when asked.
TEST_F(NurbsGrid, BezierHandlesFollowThePathThroughTheCorner) {
  auto near = [](const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7 && std::fabs(a.z - b.z) < 1e-7;
  };
  // The arguments are the corner, the neighbour the handle points to, and the neighbour behind. On
  // a straight path the handle is a third of the leg of 3, one unit along x.
  EXPECT_TRUE(near(bezier_handle({0, 0, 0}, {3, 0, 0}, {-3, 0, 0}), {1, 0, 0}));
  // At a right-angle corner the handle leaves along the diagonal of the two legs.
  const Vec3 h = bezier_handle({0, 0, 0}, {0, 3, 0}, {-3, 0, 0});
  // The path arrives along x and leaves along y, so the mean direction is (0.707, 0.707, 0). The
  // leg of 3 gives the handle length 1.
  EXPECT_TRUE(near(h, {std::sqrt(0.5), std::sqrt(0.5), 0})) << h.x << " " << h.y;
  // Coincident neighbours give no direction and keep the handle on the corner.
  EXPECT_TRUE(near(bezier_handle({1, 2, 3}, {1, 2, 3}, {1, 2, 3}), {1, 2, 3}));
  Vec3 a{1, 0, 0.5}, b{0, 2, -1};
  // Changes both handles in place by removing their part along the normal z. The rest is not
  // stretched back: (1, 0, 0.5) becomes (1, 0, 0), shorter than before.
  project_handles_to_tangent_plane({0, 0, 0}, {0, 0, 1}, a, b);
  EXPECT_TRUE(near(a, {1, 0, 0}) && near(b, {0, 2, 0}));
  // The interior point completes the parallelogram of the corner and its two handles: (1, 0, 0) +
  // (0, 1, 0) - (0, 0, 0) = (1, 1, 0).
  EXPECT_TRUE(near(bezier_interior_point({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), {1, 1, 0}));
}
}  // namespace
