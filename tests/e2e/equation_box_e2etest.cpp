// The tangle solver's equation box as a user meets it: a start-up script solves the crossing
// change from the trefoil to the unknot and writes the view with imgout; each quarter of the
// picture shows its knot's tube, and the two left quarters the white ring of the tangle ball;
// a get leaves the box. A Get button runs its get only when the press that started on it is
// released on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {
struct QuarterCounts {
  long drawn = 0, white = 0;
};

// Quarter 0 upper left, 1 upper right, 2 lower left, 3 lower right (rows run downwards).
QuarterCounts count_quarter(const RgbPicture& pic, int quarter) {
  QuarterCounts c;
  const int x0 = (quarter % 2) * pic.width / 2, y0 = (quarter / 2) * pic.height / 2;
  for (int y = y0; y < y0 + pic.height / 2; ++y)
    for (int x = x0; x < x0 + pic.width / 2; ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      const int r = pic.rgb[i], g = pic.rgb[i + 1], b = pic.rgb[i + 2];
      c.drawn += std::abs(r - 0x44) + std::abs(g - 0x44) + std::abs(b - 0x44) > 12;
      c.white += r == 255 && g == 255 && b == 255;
    }
  return c;
}

// Drawn pixels within 30 of the picture's middle, where the box has none of its knots.
// Pixels of a Get button's box (green plain, red under the pointer) in a rectangle.
long button_pixels(const RgbPicture& pic, int x0, int y0, int x1, int y1) {
  long n = 0;
  for (int y = std::max(0, y0); y < std::min(pic.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(pic.width, x1); ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      const int r = pic.rgb[i], g = pic.rgb[i + 1], b = pic.rgb[i + 2];
      n += (std::abs(r - 25) + std::abs(g - 178) + std::abs(b - 76) < 40) ||
           (std::abs(r - 178) + std::abs(g - 25) + std::abs(b - 76) < 40);
    }
  return n;
}

long drawn_in_middle(const RgbPicture& pic) {
  long n = 0;
  for (int y = pic.height / 2 - 30; y < pic.height / 2 + 30; ++y)
    for (int x = pic.width / 2 - 30; x < pic.width / 2 + 30; ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      n += std::abs(pic.rgb[i] - 0x44) + std::abs(pic.rgb[i + 1] - 0x44) + std::abs(pic.rgb[i + 2] - 0x44) > 12;
    }
  return n;
}
}  // namespace

TEST(EquationBox, FourKnotsAndTheRingOfTheTangleBall) {
  // The box's white titles, notes and Get buttons are cleared here: the count is of tubes and
  // the ring.
  e2e::Skeinora run({"-start", "<solve.sks"},
                    {{"solve.sks", "tsolver 3 1 1 1\nnstring\ntfunction 1.5 \"imgout box.png\"\n"}});
  ASSERT_NE(run.window("Skeinora Arena"), 0u);
  ASSERT_TRUE(run.wait_for_output("image written to file `box.png'", 30)) << run.output();
  RgbPicture pic;
  ASSERT_TRUE(test_images::read_png((run.work() / "box.png").string(), pic));
  QuarterCounts q[4];
  for (int k = 0; k < 4; ++k) q[k] = count_quarter(pic, k);
  for (int k = 0; k < 4; ++k) EXPECT_GT(q[k].drawn, 300) << "quarter " << k;
  // The ring is unlit white, 1/19 of the ball's radius wide; the tubes are shaded orange.
  for (int k : {0, 2}) {
    EXPECT_GT(q[k].white, 8) << "the ring in quarter " << k;
    EXPECT_LT(q[k + 1].white, q[k].white / 4) << "no ring in quarter " << k + 1;
  }
  EXPECT_EQ(drawn_in_middle(pic), 0);
  // The other modes draw the link again: after a get, the view is the one knot in the middle.
  run.type_line(run.window("Skeinora Command Window"), "tsolver get ur");
  run.type_line(run.window("Skeinora Command Window"), "imgout one.png");
  ASSERT_TRUE(run.wait_for_output("image written to file `one.png'", 30)) << run.output();
  RgbPicture one;
  ASSERT_TRUE(test_images::read_png((run.work() / "one.png").string(), one));
  EXPECT_GT(drawn_in_middle(one), 100);
}

TEST(EquationBox, AGetButtonRunsOnlyWhenReleasedOnIt) {
  e2e::Skeinora run({"-start", "<solve.sks"}, {{"solve.sks", "tsolver 3 1 1 1\ntfunction 1.5 \"echo box ready\"\n"}});
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  ASSERT_TRUE(run.wait_for_output("box ready", 30)) << run.output();
  const RgbPicture pic = run.settled_capture(view);
  // The upper-left Get button: 30 pixels from the left edge, its box from 10 to 40 pixels
  // above the middle.
  const int x = 36, y = pic.height / 2 - 25;
  EXPECT_GT(button_pixels(pic, 20, pic.height / 2 - 40, 60, pic.height / 2 - 10), 100);
  const std::string id = std::to_string(view);
  auto xdo = [](std::vector<std::string> steps) {
    steps.insert(steps.begin(), "xdotool");
    e2e::run_tool(steps);
  };
  const std::string on_x = std::to_string(x), off_x = std::to_string(x + 200), row = std::to_string(y);
  // Pressed, dragged off and released: nothing runs.
  xdo({"mousemove", "--window", id, on_x, row, "sleep", "0.3", "mousedown", "1", "sleep", "0.3", "mousemove", "--window",
       id, off_x, row, "sleep", "0.3", "mouseup", "1", "sleep", "0.5"});
  const Window command = run.window("Skeinora Command Window");
  run.type_line(command, "echo after the first press");
  ASSERT_TRUE(run.wait_for_output("after the first press", 10)) << run.output();
  EXPECT_EQ(run.output().find("More options to control the dynamics"), std::string::npos) << run.output();
  // Dragged off and back before the release: the get runs and leaves the box.
  xdo({"mousemove", "--window", id, on_x, row, "sleep", "0.3", "mousedown", "1", "sleep", "0.3", "mousemove", "--window",
       id, off_x, row, "sleep", "0.3", "mousemove", "--window", id, on_x, row, "sleep", "0.3", "mouseup", "1"});
  EXPECT_TRUE(run.wait_for_output("More options to control the dynamics", 10)) << run.output();
}

// Off the Get buttons every mouse button scales the four quarters: 300 pixels to the right
// double eqbox_scale, 300 to the left halve it; the knots are never turned.
TEST(EquationBox, ADragOnEmptySpaceScalesTheQuartersWithAnyButton) {
  e2e::Skeinora run({"-start", "<solve.sks"},
                    {{"solve.sks", "tsolver 3 1 1 1\nnstring\ntfunction 1.5 \"echo box ready\"\n"}});
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  ASSERT_TRUE(run.wait_for_output("box ready", 30)) << run.output();
  auto drawn = [](const RgbPicture& pic) {
    long n = 0;
    for (int k = 0; k < 4; ++k) n += count_quarter(pic, k).drawn;
    return n;
  };
  const RgbPicture start = run.settled_capture(view);
  const long before = drawn(start);
  ASSERT_GT(before, 1000);
  const std::string id = std::to_string(view), row = std::to_string(start.height / 2);
  auto drag = [&](const char* button, int from, int to) {
    e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(from), row, "sleep", "0.3", "mousedown",
                   button, "sleep", "0.2", "mousemove", "--window", id, std::to_string((from + to) / 2), row, "sleep",
                   "0.2", "mousemove", "--window", id, std::to_string(to), row, "sleep", "0.3", "mouseup", button,
                   "sleep", "0.3"});
  };
  // The left button, from the middle (where no string is) 300 pixels to the right: each
  // knot's picture grows about four times in area.
  const int middle = start.width / 2;
  drag("1", middle - 150, middle + 150);
  long doubled = 0;
  EXPECT_TRUE(e2e::Skeinora::wait_until([&] { return (doubled = drawn(run.settled_capture(view))) > 5 * before / 2; }, 5))
      << before << " " << doubled;
  // The middle button back to the left: the quarters are as they were.
  drag("2", middle + 150, middle - 150);
  long back = 0;
  EXPECT_TRUE(e2e::Skeinora::wait_until(
      [&] { return std::abs((back = drawn(run.settled_capture(view))) - before) < before / 5; }, 5))
      << before << " " << back;
  EXPECT_EQ(run.output().find("More options to control the dynamics"), std::string::npos) << run.output();
}

// A get of a left-hand knot puts the Dyna page's sphere on its tangle ball; the next solve's
// box shows its four knots without that sphere drawn over them.
TEST(EquationBox, TheSphereOfAGetIsNotDrawnOverTheNextBox) {
  e2e::Skeinora run({"-start", "<solve.sks"},
                    {{"solve.sks", "tsolver 3 1 1 1\nnstring\ntfunction 1.5 \"tsolver get ul; imgout got.png; "
                                   "tsolver 3 1 1 1; nstring; imgout again.png\"\n"}});
  ASSERT_NE(run.window("Skeinora Arena"), 0u);
  ASSERT_TRUE(run.wait_for_output("image written to file `again.png'", 30)) << run.output();
  RgbPicture got, again;
  ASSERT_TRUE(test_images::read_png((run.work() / "got.png").string(), got));
  ASSERT_TRUE(test_images::read_png((run.work() / "again.png").string(), again));
  // The sphere's white wire around the knot in the arena.
  const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  EXPECT_GT(e2e::count_pixels(got, white), 300);
  // White in the box is the ring of the two left quarters only.
  QuarterCounts q[4];
  for (int k = 0; k < 4; ++k) q[k] = count_quarter(again, k);
  for (int k = 0; k < 4; ++k) EXPECT_GT(q[k].drawn, 300) << "quarter " << k;
  for (int k : {0, 2}) EXPECT_LT(q[k + 1].white, q[k].white / 4 + 1) << "white in quarter " << k + 1;
  EXPECT_EQ(drawn_in_middle(again), 0);
}
