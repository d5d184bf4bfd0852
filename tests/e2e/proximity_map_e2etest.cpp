// The proximity map as users meet it: the real program under Xvfb, the map's picture written
// with `map imgout` and read back by the netpbm library, the map window opened with its size
// and title, its keys typed there (the kind cycle, the marker's wrap) and a rotation drag.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <string>

#include "e2e_harness.h"
#include "netpbm_reader.h"

namespace {
using e2e::Skeinora;

TEST(ProximityMapWindow, OpensWithItsSizeAndFollowsKeysAndDrags) {
  Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  ASSERT_TRUE(run.type_and_wait(command, "torus 2 3; map cldist 5; map imgout pm"));
  ASSERT_TRUE(run.wait_for_output("Proximity map image of size 80 by 80 written to file `pm.ppm'")) << run.output();
  RgbPicture pic;
  ASSERT_TRUE(e2e::read_ppm((run.work() / "pm.ppm").string(), pic));
  ASSERT_EQ(pic.width, 80);
  ASSERT_EQ(pic.height, 80);
  // The file's top row is the last bead's row: the diagonal (distance 0) runs from the lower
  // left corner up, in the hue ramp's start colour, red; far pairs are darker.
  for (int j : {0, 17, 79}) {
    const std::size_t at = 3 * (static_cast<std::size_t>(79 - j) * 80 + j);
    EXPECT_EQ(pic.rgb[at], 255) << j;
    EXPECT_EQ(pic.rgb[at + 1], 0) << j;
    EXPECT_EQ(pic.rgb[at + 2], 0) << j;
  }
  const std::string refused = run.type_and_collect(command, "map open 3");
  EXPECT_NE(refused.find("not good values for window dimensions"), std::string::npos) << refused;
  ASSERT_TRUE(run.type_and_wait(command, "map open 300"));
  const Window map = run.window("Skeinora Proximity Map");
  ASSERT_NE(map, 0u);
  const e2e::Geometry g = run.geometry(map);
  EXPECT_EQ(g.width, 300);
  EXPECT_EQ(g.height, 300);
  // The window shows the same cells as the picture, each 3.75 pixels wide.
  const auto lit = [](int r, int gr, int b) { return r + gr + b > 60; };
  const double expected = e2e::count_pixels(pic, lit) * (300.0 * 300.0) / (80.0 * 80.0);
  const double seen = e2e::count_pixels(run.settled_capture(map), lit);
  EXPECT_NEAR(seen, expected, 0.15 * expected);
  // Four presses of m go round the kinds back to edges.
  for (int k = 0; k < 4; ++k) run.press_key(map, "m");
  EXPECT_TRUE(Skeinora::wait_until(
      [&] {
        const std::string out = run.output();
        const std::size_t a = out.find("map mode is `beads'"), b = out.find("map mode is `lattice'", a);
        const std::size_t c = out.find("map mode is `angle'", b), d = out.find("map mode is `edges'", c);
        return a != std::string::npos && b != std::string::npos && c != std::string::npos && d != std::string::npos;
      },
      10))
      << run.output();
  run.press_key(map, "Left");
  EXPECT_TRUE(run.wait_for_output("distance between edges 79 and 0 is")) << run.output();
  // An Alt drag turns the picture in steps of 15 degrees.
  const std::string id = std::to_string(map);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, "100", "150", "keydown", "alt", "mousedown", "1", "sleep",
                 "0.2", "mousemove", "--window", id, "137", "150", "sleep", "0.2", "mouseup", "1", "keyup", "alt"});
  const std::string angle = run.type_and_collect(command, "map angle");
  const std::size_t at = angle.find("map angle is ");
  ASSERT_NE(at, std::string::npos) << angle;
  const double a = std::stod(angle.substr(at + 13));
  EXPECT_NE(a, 0.0) << angle;
  EXPECT_DOUBLE_EQ(std::fmod(a, 15.0), 0.0) << angle;
  // The panel's map page: its untran button turns the picture back.
  const std::string page = run.type_and_collect(command, "map panel; panel info");
  EXPECT_NE(page.find("SLIDER  cldist at"), std::string::npos) << page;
  run.type_line(command, "panel click untran 0");
  EXPECT_TRUE(run.wait_for_output("clicking on untran")) << run.output();
  EXPECT_NE(run.type_and_collect(command, "map angle").find("map angle is 0.000000"), std::string::npos);
  // A pick in the map marks its pair on the knot: green outlines about both segments.
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  const auto green = [](int r, int gr, int b) { return gr > 200 && r < 60 && b < 60; };
  const long before = e2e::count_pixels(run.settled_capture(view), green);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, "75", "150", "sleep", "0.2", "click", "1"});
  EXPECT_TRUE(Skeinora::wait_until([&] { return e2e::count_pixels(run.capture(view), green) > before + 50; }, 10))
      << before;
  ASSERT_TRUE(run.type_and_wait(command, "map close"));
}

}  // namespace
