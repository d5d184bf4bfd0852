// The reaction-path tree as a user meets it: a start-up script asks for the path from 5/1 to
// the unknot, the view shows the knots' dark blue boxes; pointing at the line from 5/1 to 3/1
// and clicking solves that crossing change.
#include <gtest/gtest.h>

#include <string>

#include "e2e_harness.h"

namespace {
// Pixels of the boxes' colour (0.1, 0.25, 0.4).
long box_pixels(const RgbPicture& pic) {
  return e2e::count_pixels(pic, [](int r, int g, int b) {
    return std::abs(r - 26) <= 2 && std::abs(g - 64) <= 2 && std::abs(b - 102) <= 2;
  });
}
}  // namespace

TEST(ReactionTree, BoxesAreDrawnAndAClickOnAnEdgeSolvesIt) {
  e2e::Skeinora run({"-start", "<tree.sks"},
                    {{"tree.sks", "tsolver rpath 5 1\ntfunction 1.1 \"echo e2e started\"\n"}});
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  // Three boxes of about 70 x 24 pixels: 5/1, 3/1 and the unknot.
  long boxes = 0;
  EXPECT_TRUE(e2e::Skeinora::wait_until([&] { return (boxes = box_pixels(run.capture(view))) > 3000; }, 10)) << boxes;
  // The root stands in the middle, its child 102 pixels to the left.
  const e2e::Geometry g = run.geometry(view);
  const std::string id = std::to_string(view);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(g.width / 2 - 40), std::to_string(g.height / 2),
                 "sleep", "0.2", "mousemove", "--window", id, std::to_string(g.width / 2 - 51),
                 std::to_string(g.height / 2), "sleep", "0.3", "click", "1"});
  const std::string last = run.type_and_collect(command, "tsolver last");
  EXPECT_NE(last.find("% A=5 B=1 Z=3 V=1 "), std::string::npos) << last;
  EXPECT_NE(last.find("tsolver new"), std::string::npos) << last;
}
