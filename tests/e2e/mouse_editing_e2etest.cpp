// Working in the view as users meet it: the real program under Xvfb, a bead dragged with the
// mouse while the link relaxes, a click on a component that `select action` gave a command,
// and a tweened movie played to its end command.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/vectors.h"
#include "export/image_encoders.h"
#include "e2e_harness.h"
#include "started_view.h"

namespace {
class WorkingInTheView : public e2e::StartedView {
 protected:
  void SetUp() override { start("unknot 12 4\ncentre\necho e2e started\n"); }
  // The pointer position (from the top left) of an object point in the view: the last line
  // of three numbers in the output is what vpproject printed.
  void window_point(const std::string& xyz, int& x, int& y) {
    type("vpproject " + xyz);
    const std::string out = run->output();
    static const std::regex three(R"((-?[0-9]+\.[0-9]+) (-?[0-9]+\.[0-9]+) (-?[0-9]+\.[0-9]+)\n)");
    std::smatch m, last;
    for (auto it = out.cbegin(); std::regex_search(it, out.cend(), m, three); it = m[0].second) last = m;
    ASSERT_FALSE(last.empty()) << out;
    x = static_cast<int>(std::stod(last[1]) + 0.5);
    y = run->geometry(view).height - static_cast<int>(std::stod(last[2]) + 0.5);
  }
  // The position of bead 0 as the last `coords` listed it.
  Vec3 bead0() {
    type("coords");
    const std::string out = run->output();
    const std::size_t at = out.rfind("-->   1   loc = (");
    Vec3 p{1e9, 1e9, 1e9};
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "-->   1   loc = (%lf, %lf, %lf)", &p.x, &p.y, &p.z);
    return p;
  }
  // Bead 0 where it starts, its pointer position, and a relaxation that only the mouse's
  // drag moves: no springs, no charges.
  Vec3 relax_still(int& x, int& y) {
    const Vec3 start = bead0();
    window_point(std::to_string(start.x) + " " + std::to_string(start.y) + " " + std::to_string(start.z), x, y);
    type("hooke = 0");
    type("charge = 0");
    type("drag = 1");
    type("go forever");
    return start;
  }
  void xdo(std::vector<std::string> steps) {
    steps.insert(steps.begin(), "xdotool");
    e2e::run_tool(steps);
  }
};

TEST_F(WorkingInTheView, ADraggedBeadFollowsThePointerWhileRelaxing) {
  int x = 0, y = 0;
  const Vec3 start = relax_still(x, y);
  ASSERT_LT(start.x, 1e8) << run->output();
  const std::string id = std::to_string(view);
  // Pressed on bead 0 and held 120 pixels above it while the relaxation pulls it there.
  xdo({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep", "0.3", "mousedown", "1", "sleep",
       "0.2"});
  for (int k = 1; k <= 6; ++k)
    xdo({"mousemove", "--window", id, std::to_string(x), std::to_string(y - 20 * k), "sleep", "0.1"});
  xdo({"sleep", "1.5"});
  const Vec3 held = bead0();
  xdo({"mouseup", "1", "sleep", "0.2"});
  EXPECT_GT(held.y, start.y + 0.5) << run->output();
}

// Pixels of a colour (within 40 in each channel) inside a box of the capture.
long pixels_like(const RgbPicture& pic, int r, int g, int b, int x0, int y0, int x1, int y1) {
  long n = 0;
  for (int y = std::max(0, y0); y < std::min(pic.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(pic.width, x1); ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x));
      n += std::abs(pic.rgb[i] - r) < 40 && std::abs(pic.rgb[i + 1] - g) < 40 && std::abs(pic.rgb[i + 2] - b) < 40;
    }
  return n;
}

TEST_F(WorkingInTheView, HoveringWhileEditingShowsTheMarkerAndThePositionLine) {
  int x = 0, y = 0;
  relax_still(x, y);
  type("guipref edit 63 0");  // every feedback line and mark
  const std::string id = std::to_string(view);
  const RgbPicture before = run->settled_capture(view);
  // Holding m chooses the move action, whose feedback tells the bead's position.
  xdo({"mousemove", "--window", id, std::to_string(x + 40), std::to_string(y), "sleep", "0.3", "windowfocus", "--sync",
       id, "keydown", "m", "sleep", "0.2", "mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep",
       "0.5"});
  const RgbPicture over = run->settled_capture(view);
  xdo({"keyup", "m"});
  if (const char* dump = std::getenv("SKEINORA_E2E_DUMP")) {
    std::string error;
    if (std::FILE* f = std::fopen(dump, "wb")) {
      encode_picture(f, kImagePng, over, 0.9, error);
      std::fclose(f);
    }
  }
  // The marker ring in (1, 0.8, 0.5) around the bead, and the position line at the top left
  // in (1, 0.8, 0.6), appear only while the mouse is over the bead.
  EXPECT_GT(pixels_like(over, 255, 204, 140, 0, 0, 400, 60), 30);
  EXPECT_LT(pixels_like(before, 255, 204, 140, 0, 0, 400, 60), 5);
  EXPECT_GT(pixels_like(over, 255, 204, 127, x - 14, y - 14, x + 14, y + 14), 10);
}

TEST_F(WorkingInTheView, AClickOnAComponentRunsItsSelectAction) {
  type("select action 0 \"the ring\" \"echo ring was clicked\"");
  type("select on");
  // The middle of the cylinder from bead 0 to bead 1.
  const Vec3 b0 = bead0();
  type("coords");
  const std::string out = run->output();
  const std::size_t at = out.rfind("-->   2   loc = (");
  Vec3 b1;
  ASSERT_NE(at, std::string::npos);
  std::sscanf(out.c_str() + at, "-->   2   loc = (%lf, %lf, %lf)", &b1.x, &b1.y, &b1.z);
  int x = 0, y = 0;
  window_point(std::to_string((b0.x + b1.x) / 2) + " " + std::to_string((b0.y + b1.y) / 2) + " 0", x, y);
  const std::string id = std::to_string(view);
  xdo({"mousemove", "--window", id, std::to_string(x - 3), std::to_string(y), "sleep", "0.2", "mousemove", "--window",
       id, std::to_string(x), std::to_string(y), "sleep", "0.3", "click", "1", "sleep", "0.3"});
  EXPECT_TRUE(run->wait_for_output("ring was clicked\n", 5)) << run->output();
  type("select off");
}

TEST_F(WorkingInTheView, ATweenedMovieEndsInItsAtEndCommand) {
  const Vec3 first = bead0();
  type("movie new m 1 1");
  type("movie add");
  type("scale 1.5");
  type("movie add");
  type("scale 1.5");
  type("movie add");
  type("scale 0.1");
  type("movie atend m \"echo movie is done\"");
  type("movie play m");
  EXPECT_TRUE(run->wait_for_output("movie is done\n", 10)) << run->output();
  // The last frame shown is tweened between the second and the third frames.
  const Vec3 last = bead0();
  EXPECT_GE(last.x, 1.5 * first.x - 1e-3) << run->output();
  EXPECT_LE(last.x, 2.25 * first.x + 1e-3) << run->output();
}
}  // namespace

namespace {
// The bead positions from the last `coords` listing, from the component header on.
std::vector<Vec3> all_beads(e2e::Skeinora& run, const char* from_header = "Component 0:") {
  const std::string out = run.output();
  const std::size_t from = out.rfind(from_header);
  std::vector<Vec3> beads;
  if (from == std::string::npos) return beads;
  static const std::regex line(R"(loc = \((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\))");
  const std::string tail = out.substr(from);
  for (std::sregex_iterator it(tail.begin(), tail.end(), line), end; it != end; ++it)
    beads.push_back(Vec3{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  return beads;
}

TEST_F(WorkingInTheView, TheEditPageDragsABeadWithItsRegionOfInfluence) {
  // The first entry reports no constraint; a later one does.
  std::string out = type("panel set 7");
  EXPECT_EQ(out.find("movement constraints"), std::string::npos) << out;
  type("panel set 0");
  out = type("panel set 7");
  EXPECT_NE(out.find("movement constraints off"), std::string::npos) << out;
  type("roisize = 2");
  type("roidecay = 0.5");
  type("coords");
  const std::vector<Vec3> before = all_beads(*run);
  ASSERT_EQ(before.size(), 12u) << run->output();
  int x = 0, y = 0;
  window_point(std::to_string(before[0].x) + " " + std::to_string(before[0].y) + " " + std::to_string(before[0].z), x,
               y);
  const std::string id = std::to_string(view);
  xdo({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep", "0.3", "mousedown", "1", "sleep",
       "0.2"});
  for (int k = 1; k <= 4; ++k)
    xdo({"mousemove", "--window", id, std::to_string(x + 6 * k), std::to_string(y - 5 * k), "sleep", "0.1"});
  xdo({"mouseup", "1", "sleep", "0.3"});
  type("coords");
  const std::vector<Vec3> after = all_beads(*run);
  ASSERT_EQ(after.size(), 12u) << run->output();
  auto moved = [&](int b) {
    const Vec3& p = after[static_cast<std::size_t>(b)];
    const Vec3& q = before[static_cast<std::size_t>(b)];
    return Vec3{p.x - q.x, p.y - q.y, p.z - q.z};
  };
  const Vec3 d = moved(0);
  ASSERT_GT(std::hypot(d.x, d.y), 0.3) << run->output();
  const double share[12] = {1, 0.5, 0.25, 0, 0, 0, 0, 0, 0, 0, 0.25, 0.5};
  for (int b = 0; b < 12; ++b) {
    const Vec3 m = moved(b);
    EXPECT_NEAR(m.x, d.x * share[b], 0.004) << b;
    EXPECT_NEAR(m.y, d.y * share[b], 0.004) << b;
    EXPECT_NEAR(m.z, d.z * share[b], 0.004) << b;
  }
  type("panel set 0");
}

TEST_F(WorkingInTheView, SketchArrowKeysDrawLatticeStepsFromTheOrigin) {
  type("delete all");
  type("sketch");
  const std::string id = std::to_string(view);
  xdo({"mousemove", "--window", id, "100", "100", "windowfocus", "--sync", id, "sleep", "0.2", "key", "Right", "sleep",
       "0.2", "key", "Right", "sleep", "0.2", "key", "Right", "sleep", "0.3"});
  type("coords");
  const std::vector<Vec3> beads = all_beads(*run);
  ASSERT_EQ(beads.size(), 4u) << run->output();
  for (int b = 0; b < 4; ++b) {
    EXPECT_NEAR(beads[static_cast<std::size_t>(b)].x, b, 1e-9);
    EXPECT_NEAR(beads[static_cast<std::size_t>(b)].y, 0, 1e-9);
  }
}
}  // namespace

namespace {
TEST_F(WorkingInTheView, ASketchStrokeUnderAFlatStrandSinksBothBeadsToMinusAlpha) {
  type("delete all");
  for (int k = 0; k < 7; ++k) type("addbead 0 " + std::to_string(k - 2.75) + " 0");
  type("sketch");
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  window_point("-2 0.5 -0.4", x0, y0);
  window_point("2 0.5 -0.4", x1, y1);
  const std::string id = std::to_string(view);
  // Two clicks of the left button (under), far enough apart to be two beads.
  xdo({"mousemove", "--window", id, std::to_string(x0), std::to_string(y0), "sleep", "0.2", "click", "1", "sleep",
       "0.3", "mousemove", "--window", id, std::to_string(x1), std::to_string(y1), "sleep", "0.2", "click", "1",
       "sleep", "0.3"});
  type("coords");
  const std::string out = run->output();
  const std::vector<Vec3> beads = all_beads(*run, "Component 1:");
  ASSERT_EQ(beads.size(), 2u) << out;
  for (const Vec3& b : beads) EXPECT_NEAR(b.z, -0.4, 0.0015) << out;
  EXPECT_LT(beads[0].x, -1.5);
  EXPECT_GT(beads[1].x, 1.5);
}
}  // namespace

namespace {
TEST_F(WorkingInTheView, HoldingPAndDraggingAWormBeadTurnsItsSegment) {
  type("delete all");
  type("worm number 6 0");
  type("worm edge 3 0");
  type("worm");
  type("panel set 7");  // the Edit page: the editing callbacks
  type("coords");
  const std::vector<Vec3> before = all_beads(*run);
  ASSERT_EQ(before.size(), 7u) << run->output();
  int x = 0, y = 0;
  const Vec3& b = before[2];
  window_point(std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.z), x, y);
  const std::string id = std::to_string(view);
  xdo({"mousemove", "--window", id, std::to_string(x), std::to_string(y + 30), "windowfocus", "--sync", id, "sleep",
       "0.2", "keydown", "p", "sleep", "0.2", "mousemove", "--window", id, std::to_string(x), std::to_string(y),
       "sleep", "0.3", "mousedown", "1", "sleep", "0.2"});
  for (int k = 1; k <= 4; ++k)
    xdo({"mousemove", "--window", id, std::to_string(x + 27 * k), std::to_string(y), "sleep", "0.1"});
  xdo({"mouseup", "1", "sleep", "0.2", "keyup", "p", "sleep", "0.3"});
  // 108 pixels to the right turn theta of segment 2 by one radian, 57.3 degrees.
  const std::string out = type("worm set 2");
  double theta = 0;
  const std::size_t at = out.rfind("worm segment #2: theta = ");
  ASSERT_NE(at, std::string::npos) << run->output();
  std::sscanf(out.c_str() + at, "worm segment #2: theta = %lf", &theta);
  EXPECT_NEAR(theta, 30 + 57.3, 3) << run->output();
  type("coords");
  const std::vector<Vec3> after = all_beads(*run);
  ASSERT_EQ(after.size(), 7u) << run->output();
  EXPECT_NEAR(after[2].x, before[2].x, 1e-6);
  EXPECT_GT(std::hypot(after[6].x - before[6].x, after[6].y - before[6].y), 0.1) << run->output();
  type("panel set 0");
}
}  // namespace
