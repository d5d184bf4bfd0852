// The knot zoo as a user meets it: the Main page's "Torus" button fills the view with an
// 8 x 8 grid of torus knots, one cell at a time; a click on a cell loads that knot and gives
// back the tube radius and view scale of before the zoo.
#include <gtest/gtest.h>

#include <string>

#include "e2e_harness.h"

namespace {
// Cells of a rows x cols grid with drawn pixels.
int drawn_cells(const RgbPicture& pic, int rows, int cols) {
  int cells = 0;
  const auto drawn = [](int r, int g, int b) { return std::abs(r - 0x44) + std::abs(g - 0x44) + std::abs(b - 0x44) > 12; };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      cells += e2e::count_pixels_in(pic, c * pic.width / cols, r * pic.height / rows, (c + 1) * pic.width / cols,
                                    (r + 1) * pic.height / rows, drawn) > 30;
  return cells;
}
}  // namespace

TEST(KnotZoo, TorusPageFillsTheGridAndAClickLoadsTheCellsKnot) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  ASSERT_TRUE(run.type_and_wait(command, "cyl-rad = 0.33; vscale = 0.5"));
  // The zoo's loading keeps the console quiet: no mark would come back.
  run.type_line(command, "panel click Torus 0");
  ASSERT_TRUE(run.wait_for_output(" ----> Click on a knot to load it. <----", 60)) << run.output();
  EXPECT_NE(run.output().find("First 64 torus knots in order of crossing number."), std::string::npos);
  EXPECT_GE(drawn_cells(run.settled_capture(view), 8, 8), 60);
  // The third cell of the second row: torus knot number 11.
  const e2e::Geometry g = run.geometry(view);
  const std::string id = std::to_string(view);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(g.width * 5 / 16),
                 std::to_string(g.height * 3 / 16), "sleep", "0.2", "click", "1"});
  const std::string after = run.type_and_collect(command, "par cyl-rad; par vscale; info");
  EXPECT_NE(after.find("cyl-rad = 0.33"), std::string::npos) << after;
  EXPECT_NE(after.find("vscale = 0.5"), std::string::npos) << after;
  EXPECT_EQ(after.find("nothing loaded"), std::string::npos) << after;
}

TEST(KnotZoo, AKeyTypedWhileTheGridLoadsEndsTheLoadingAndTheConsoleSpeaksAgain) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  ASSERT_TRUE(run.type_and_wait(command, "cyl-rad = 0.33; vscale = 0.5"));
  // The keys of the next line come while the first cells are drawn: the first of them ends
  // the loading, and the line itself runs and is heard.
  run.type_line(command, "panel click Torus 0");
  run.type_line(command, "echo typed during the loading");
  ASSERT_TRUE(run.wait_for_output("typed during the loading", 20)) << run.output();
  const std::string after = run.type_and_collect(command, "par cyl-rad; par vscale");
  EXPECT_NE(after.find("cyl-rad = 0.33"), std::string::npos) << after;
  EXPECT_NE(after.find("vscale = 0.5"), std::string::npos) << after;
  EXPECT_EQ(run.output().find("Click on a knot to load it"), std::string::npos) << run.output();
}
