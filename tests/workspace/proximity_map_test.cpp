// The proximity map: its table and pair values, the heat colours, the exports read back, and
// the marker and drags of its window driven without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <GL/glut.h>

#include "../construct/fresh_store.h"
#include "../link_builders.h"
#include "scratch_folder.h"
#include "core/knot_store.h"
#include "core/program_mode.h"
#include "core/vectors.h"
#include "workspace/proximity_map.h"
#include "workspace/proximity_map_window.h"

namespace fs = std::filesystem;
using link_builders::circle;
using link_builders::torus_knot;

namespace {

// Checks the proximity map from the knot in the store to the table, its CSV and PPM exports, the
// heat colours and the window's keys and drags. A test places beads, calls recompute_proximity_map
// to fill map_values and map_size, and then reads the table or an exported file. Graphics are off,
// so the window's handlers are called directly. SetUp resets the map's globals because they
// outlive a test; only graphics_on is put back afterwards.
class ProximityMap : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_graphics_ = graphics_on;
    graphics_on = 0;
    start_with_fresh_store();
    map_values.clear();
    map_size = 0;
    map_mode = kMapEdges;
    map_heatmap = 0;
    map_bead_limit = 1500;
    map_colours = MapColourSettings{};
    clear_map_marker();
  }
  void TearDown() override { graphics_on = saved_graphics_; }
  static void build_torus_2_3() { add_component(torus_knot(2, 3, 80, 8.0, 3.0), true); }
  // Every line must consist of numbers, since std::stod throws on anything else. A file that
  // cannot be opened gives no rows, which the callers catch by asserting the row count.
  static std::vector<std::vector<double>> read_csv(const std::string& name) {
    std::ifstream f(name);
    std::string header;
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(f, line);) {
      std::vector<double> row;
      std::stringstream ss(line);
      for (std::string cell; std::getline(ss, cell, ',');) row.push_back(std::stod(cell));
      rows.push_back(row);
    }
    return rows;
  }
  int saved_graphics_ = 0;
  ScratchFolder folder_{"proximity_map_test"};
};

TEST_F(ProximityMap, FewerThanFourBeadsComputeNothing) {
  add_component(circle(3, 2.0), true);
  recompute_proximity_map();
  EXPECT_TRUE(map_values.empty());
  EXPECT_EQ(map_size, 0);
}

TEST_F(ProximityMap, TheEdgeCsvIsSymmetricWithZeroDiagonalAndNeighbours) {
  build_torus_2_3();
  recompute_proximity_map();
  // An empty name selects proxmap.csv.
  write_map_csv("", 0);
  const auto rows = read_csv("proxmap.csv");
  ASSERT_EQ(rows.size(), 80u);
  for (int i = 0; i < 80; ++i) {
    ASSERT_EQ(rows[i].size(), 80u);
    EXPECT_EQ(rows[i][i], 0.0);
    EXPECT_EQ(rows[i][(i + 1) % 80], 0.0);
    // Adding 79 is one step back modulo 80 without a negative index. Edges next to each other
    // share a bead, so their distance is 0, also across the closing of the knot from 79 to 0.
    EXPECT_EQ(rows[i][(i + 79) % 80], 0.0);
    for (int j = 0; j < 80; ++j) EXPECT_EQ(rows[i][j], rows[j][i]);
  }
  // A table of zeros would pass all the checks above; edge 40 lies halfway round from edge 0 and
  // must be clearly apart from it.
  EXPECT_GT(rows[0][40], 1.0);
  // The stored table holds the same values at single precision.
  EXPECT_NEAR(stored_map_value(40, 0), rows[0][40], 1e-5);
}

TEST_F(ProximityMap, BeadModeGivesTheDistancesOfTheBeads) {
  build_torus_2_3();
  map_mode = kMapBeads;
  recompute_proximity_map();
  write_map_csv("beads.csv", 1);
  const auto rows = read_csv("beads.csv");
  ASSERT_EQ(rows.size(), 80u);
  // The strides 7 and 3 sample 12 * 27 = 324 of the 6400 pairs. The tolerance leaves room for the
  // rounding of the numbers in the text.
  for (int i = 0; i < 80; i += 7)
    for (int j = 0; j < 80; j += 3)
      EXPECT_NEAR(rows[i][j], compute_point_distance(bead_positions[i], bead_positions[j]), 1e-6);
}

TEST_F(ProximityMap, ExportsNeedATableAndFollowTheBeadCount) {
  build_torus_2_3();
  // No table has been computed yet, so the export must write no file at all.
  write_map_csv("", 0);
  EXPECT_FALSE(fs::exists("proxmap.csv"));
  recompute_proximity_map();
  delete_component(0, "all", 1);
  add_component(circle(10, 3.0), true);
  // The bead count changed since the table was made: the export recomputes first.
  write_map_ppm("", 0);
  std::ifstream f("proxmap.ppm", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(bytes.rfind("P6\n10 10\n255\n", 0), 0u);
  // The header takes 3 + 6 + 4 = 13 bytes, and 10 * 10 pixels of three bytes make 300.
  EXPECT_EQ(bytes.size(), 13u + 300u);
  EXPECT_EQ(map_size, 10);
}

TEST_F(ProximityMap, HeatMapsGiveTheirColours) {
  double r = 0, g = 0, b = 0;
  heat_grey_ramp(5.0, &r, &g, &b);
  EXPECT_DOUBLE_EQ(r, 0.75);
  EXPECT_DOUBLE_EQ(g, 0.75);
  EXPECT_DOUBLE_EQ(b, 0.75);
  heat_grey_ramp(25.0, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0.0);
  // The value falls in band 2 of 9: red has lost two ninths and blue has gained them.
  heat_bands(0.5, &r, &g, &b);
  EXPECT_DOUBLE_EQ(r, 7.0 / 9.0);
  EXPECT_DOUBLE_EQ(g, 0.0);
  EXPECT_DOUBLE_EQ(b, 2.0 / 9.0);
  heat_bands(2.0, &r, &g, &b);  // k = 10 > 9 steps
  EXPECT_EQ(r + g + b, 0.0);
  heat_hue_ramp(100.0, &r, &g, &b);  // clipped: value 0
  EXPECT_EQ(r + g + b, 0.0);
  heat_hue_window(map_colours.window_centre, &r, &g, &b);  // t = 0: full value at the start hue (red)
  EXPECT_DOUBLE_EQ(r, 1.0);
  EXPECT_DOUBLE_EQ(g, 0.0);
}

TEST_F(ProximityMap, TooManyBeadsKeepTheOldTable) {
  add_component(circle(10, 3.0), true);
  recompute_proximity_map();
  ASSERT_EQ(map_size, 10);
  // The limit is lowered below the ten beads already mapped, so the next calls are refused while
  // the old table stays. Repeating a call with an unchanged bead count must stay silent; the two
  // beads added later bring a new count and a new complaint.
  map_bead_limit = 8;
  testing::internal::CaptureStdout();
  recompute_proximity_map();
  recompute_proximity_map();
  add_component(circle(2, 1.0, Vec3{20, 0, 0}), true);
  recompute_proximity_map();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(map_size, 10);
  std::size_t complaints = 0;
  for (std::size_t p = out.find("too many beads"); p != std::string::npos; p = out.find("too many beads", p + 1))
    ++complaints;
  EXPECT_EQ(complaints, 2u);  // once for 10 beads, once for 12
  EXPECT_NE(out.find("only allowing 8 but you have 12"), std::string::npos);
  map_bead_limit = 2000;
  recompute_proximity_map();
  EXPECT_EQ(map_size, 12);
}

TEST_F(ProximityMap, TheMarkerWrapsAndClimbs) {
  build_torus_2_3();
  recompute_proximity_map();
  testing::internal::CaptureStdout();
  // Starting from (0, 0), left and down each step below zero and wrap to 79, the last of 80 edges;
  // right and up wrap back.
  map_special_key(GLUT_KEY_LEFT, 0, 0);
  EXPECT_EQ(map_marker.i, 79);
  map_special_key(GLUT_KEY_DOWN, 0, 0);
  EXPECT_EQ(map_marker.j, 79);
  map_special_key(GLUT_KEY_RIGHT, 0, 0);
  map_special_key(GLUT_KEY_UP, 0, 0);
  EXPECT_EQ(map_marker.i, 0);
  EXPECT_EQ(map_marker.j, 0);
  map_marker.i = 10;
  map_marker.j = 30;
  double last = proximity_value(10, 30);
  for (int k = 0; k < 30; ++k) {
    map_special_key(GLUT_KEY_PAGE_UP, 0, 0);
    const double now = proximity_value(map_marker.i, map_marker.j);
    // Equality is allowed because the marker stays where it is once no step leads higher.
    EXPECT_GE(now, last);
    last = now;
  }
  // The comma key walks the other way, so after as many steps the value must lie below the one the
  // climb reached.
  for (int k = 0; k < 30; ++k) map_keyboard(',', 0, 0);
  EXPECT_LT(proximity_value(map_marker.i, map_marker.j), last);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("distance between edges 79 and 0 is"), std::string::npos);
}

TEST_F(ProximityMap, RotationDragsSnapToFifteenDegrees) {
  // The sum of start angle and drag is wrapped into one turn and then cut down, not rounded, to a
  // multiple of 15: 10 + 44 = 54 gives 45, and -3 becomes 357 and gives 345. The expected 360 for
  // 359.6 shows that the angle is first rounded to a whole degree, so the result can be 360
  // itself. The last row wraps to the same 359.6 after twenty turns back.
  const struct {
    double at_press, dx, angle;
  } cases[] = {{0, 0, 0}, {0, 7, 0}, {0, 16, 15}, {10, 44, 45}, {0, -3, 345}, {30, -100, 285}, {0, 359.6, 360},
               {350, 29, 15}, {0, -7200.4, 360}};
  for (const auto& c : cases) {
    const double a = snapped_map_angle(c.at_press, c.dx);
    EXPECT_DOUBLE_EQ(a, c.angle) << c.at_press << " + " << c.dx;
    EXPECT_DOUBLE_EQ(std::fmod(a, 15.0), 0.0);
  }
}

}  // namespace
