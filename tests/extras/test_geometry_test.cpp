// The geometric sub-tests of `test` that write files: the EOBJ strand lattice, read back by the
// EOBJ reader, and the icosahedron triangle files.
#include "extras/test_geometry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../link_builders.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/home_paths.h"
#include "extras/eobj.h"

namespace {

class TestGeometryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("test_geometry_test." + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    temporary_search_location = dir_.string();
    link_builders::empty_store();
  }
  void TearDown() override {
    temporary_search_location.reset();
    developer_mode = 0;
    std::filesystem::remove_all(dir_);
    link_builders::clear_link();
  }
  // A stack of rings of n beads each, one above the other.
  void stack(int rings, int n) {
    for (int k = 0; k < rings; ++k) link_builders::place_component(link_builders::circle(n, 2, Vec3{0, 0, 1.0 * k}), true);
  }
  std::string text(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(TestGeometryFiles, TheCellLatticeReadsBackWithItsStrandsThroughEveryRingAndSlice) {
  stack(4, 5);  // two slices of two rings
  testing::internal::CaptureStdout();
  cell_lattice_test("cell", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "components per slice is 2\nnumber of slices is 2\n");
  std::string body;
  ASSERT_TRUE(read_eobj_text((dir_ / "cell.eobj").string(), "cell", body));
  const auto object = read_eobj(body, 0, 1.0);
  ASSERT_TRUE(object);
  ASSERT_EQ(object->vertices.size(), 20u);
  EXPECT_NEAR(object->vertices[7].z, 1.0, 1e-6);
  // Four rings, then a strand per bead of each slice (2 x 5), then one per bead of a slice (10).
  ASSERT_EQ(object->entities.size(), 4u + 10u + 10u);
  for (const eOBJEntity& e : object->entities) EXPECT_EQ(e.primitive, kPrimLineStrip);
  EXPECT_EQ(object->entities[0].indices, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(object->entities[4].indices, (std::vector<std::int32_t>{0, 5}));
  EXPECT_EQ(object->entities[9].indices, (std::vector<std::int32_t>{10, 15}));
  EXPECT_EQ(object->entities[14].indices, (std::vector<std::int32_t>{0, 10}));
  EXPECT_EQ(object->entities[23].indices, (std::vector<std::int32_t>{9, 19}));
}

// A link that is no stack of equal rings in whole slices is refused before the file is begun:
// no part of one is left.
TEST_F(TestGeometryFiles, UnequalRingsOrAnUnevenSliceWriteNoFile) {
  stack(3, 5);
  long long complaints = complaint_count;
  testing::internal::CaptureStdout();
  cell_lattice_test("three.eobj", 2);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(complaint_count, complaints + 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "three.eobj"));

  link_builders::empty_store();
  link_builders::place_component(link_builders::circle(5, 2), true);
  link_builders::place_component(link_builders::circle(7, 2, Vec3{0, 0, 1}), true);
  complaints = complaint_count;
  testing::internal::CaptureStdout();
  cell_lattice_test("odd", 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(complaint_count, complaints + 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "odd.eobj"));
}

TEST_F(TestGeometryFiles, IcosahedronTrianglesAreWrittenOnlyInDeveloperModeAndUpToLevelEight) {
  icosahedron_test(1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "vert.tmp"));
  developer_mode = 1;
  const long long complaints = complaint_count;
  icosahedron_test(9);
  EXPECT_EQ(complaint_count, complaints + 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "vert.tmp"));
  icosahedron_test(1);
  std::istringstream vertices(text("vert.tmp")), faces(text("face.tmp"));
  int lines = 0;
  double x = 0, y = 0, z = 0;
  while (vertices >> x >> y >> z) {
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 1e-5);
    ++lines;
  }
  EXPECT_EQ(lines, 3 * 80);
  std::string line, last;
  int count = 0;
  while (std::getline(faces, line)) last = line, ++count;
  EXPECT_EQ(count, 80);
  EXPECT_EQ(last, "F 237 237 238 238 239 239");
}

}  // namespace
