// Moving the view as users meet it: the real program under Xvfb, mouse drags in the view
// (xdotool) that scale and turn the knot and stop turning it after `trackmouse rotate off`,
// trails that saturate the picture and go again, and an overlay line that keeps its ends at
// the edges when the window changes size.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "../export/image_decoders.h"
#include "e2e_harness.h"
#include "started_view.h"

namespace {

// The overlay is read from a file: typed keys would pass the edge words through the keymap.
constexpr const char* kOverlay =
    "delete all\nvpshow draw\nvpshow colour 1 0 0\nvpshow width 3\nvpshow moveto <20 p50\nvpshow lineto >20 p50\n";

class ViewMotion : public e2e::StartedView {
 protected:
  void SetUp() override { start("torus 2 3\necho e2e started\n", {{"over.sks", kOverlay}}); }
  // A drag with one button from (x0, y) to (x1, y) in window pixels, in steps, with a key held.
  void drag(const std::string& button, int x0, int x1, int y, const std::string& key = "") {
    const std::string id = std::to_string(view);
    std::vector<std::string> s = {"xdotool", "mousemove", "--window", id, std::to_string(x0), std::to_string(y),
                                  "sleep", "0.2"};
    if (!key.empty()) s.insert(s.end(), {"keydown", key});
    s.insert(s.end(), {"mousedown", button, "sleep", "0.2"});
    for (int k = 1; k <= 6; ++k)
      for (const std::string& w : {std::string("mousemove"), std::string("--window"), id,
                                   std::to_string(x0 + (x1 - x0) * k / 6), std::to_string(y), std::string("sleep"),
                                   std::string("0.1")})
        s.push_back(w);
    s.insert(s.end(), {"mouseup", button});
    if (!key.empty()) s.insert(s.end(), {"keyup", key});
    s.insert(s.end(), {"sleep", "0.3"});
    e2e::run_tool(s);
  }
};

constexpr const char* kIdentity =
    "% 1.000000 0.000000 0.000000\n% 0.000000 1.000000 0.000000\n% 0.000000 0.000000 1.000000\n";

TEST_F(ViewMotion, RightDragScalesLeftDragTurnsUntilRotateIsSwitchedOff) {
  EXPECT_NE(type("par vscale").find("vscale = 0.350000"), std::string::npos);
  drag("3", 100, 400, 200);
  EXPECT_NE(type("par vscale").find("vscale = 0.700000"), std::string::npos) << run->output();
  // Shift with the left button scales as the right button does, and turns nothing.
  type("vscale = 0.35");
  drag("1", 100, 400, 200, "shift");
  EXPECT_NE(type("par vscale").find("vscale = 0.700000"), std::string::npos) << run->output();
  EXPECT_NE(type("viewmatrix").find(kIdentity), std::string::npos);
  type("vscale = 0.35");
  drag("1", 200, 350, 250);
  EXPECT_EQ(type("viewmatrix").find(kIdentity), std::string::npos) << run->output();
  type("rotate identity; trackmouse rotate off");
  drag("1", 200, 350, 250);
  EXPECT_NE(type("viewmatrix").find(kIdentity), std::string::npos) << run->output();
  // The other drags still work with rotation off.
  drag("3", 400, 100, 200);
  EXPECT_NE(type("par vscale").find("vscale = 0.175000"), std::string::npos) << run->output();
}

int bright_pixels(const RgbPicture& p) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    if (p.rgb[i] > 240 && p.rgb[i + 1] > 240 && p.rgb[i + 2] > 240) ++n;
  return n;
}

TEST_F(ViewMotion, TrailsSaturateThePictureAndGoWhenSwitchedOff) {
  type("rotate x 1");
  const RgbPicture before = run->capture(view);
  ASSERT_GT(before.width, 0);
  type("accbuffer on");
  for (int k = 0; k < 6; ++k) type("rotate x 0");
  const RgbPicture trails = run->capture(view);
  // The grey background and the knot only grow: most of the window is white now.
  EXPECT_GT(bright_pixels(trails), trails.width * trails.height / 2);
  EXPECT_LT(bright_pixels(before), before.width * before.height / 10);
  type("imgout trails.png");
  ASSERT_TRUE(run->wait_for_file("trails.png"));
  RgbPicture written;
  ASSERT_TRUE(test_images::read_png((run->work() / "trails.png").string(), written));
  // The file is the window's picture with one frame more blended in: what is white in the
  // window is white in the file, and nothing is darker.
  ASSERT_EQ(written.rgb.size(), trails.rgb.size());
  int darker = 0, lost_white = 0;
  for (std::size_t i = 0; i < trails.rgb.size(); ++i) {
    if (written.rgb[i] + 2 < trails.rgb[i]) ++darker;
    if (trails.rgb[i] == 255 && written.rgb[i] < 253) ++lost_white;
  }
  EXPECT_EQ(darker, 0);
  EXPECT_EQ(lost_white, 0);
  type("accbuffer off");
  type("rotate x 0");
  const RgbPicture after = run->capture(view);
  EXPECT_LE(test_images::mean_channel_difference(after, before), 1.0);
}

// The columns of the row at the window's middle height that are red.
std::pair<int, int> red_span(const RgbPicture& p) {
  int lo = -1, hi = -1;
  const int y = p.height / 2;
  for (int x = 0; x < p.width; ++x) {
    const std::size_t i = static_cast<std::size_t>(3 * (y * p.width + x));
    if (p.rgb[i] > 200 && p.rgb[i + 1] < 60 && p.rgb[i + 2] < 60) {
      if (lo < 0) lo = x;
      hi = x;
    }
  }
  return {lo, hi};
}

TEST_F(ViewMotion, AnOverlayLineKeepsItsEndsAtTheEdgesAfterAResize) {
  type("<over.sks");
  type("rotate x 0");
  RgbPicture first = run->capture(view);
  auto [lo, hi] = red_span(first);
  EXPECT_NEAR(lo, 20, 3);
  EXPECT_NEAR(hi, first.width - 20, 3);
  type("resize arena 500 400");
  ASSERT_TRUE(e2e::Skeinora::wait_until([&] { return run->geometry(view).width == 500; }, 10));
  type("rotate x 0");
  RgbPicture second = run->capture(view);
  ASSERT_EQ(second.width, 500);
  auto [lo2, hi2] = red_span(second);
  EXPECT_NEAR(lo2, 20, 3);
  EXPECT_NEAR(hi2, 480, 3);
}
}  // namespace
