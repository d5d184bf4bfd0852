// The lattice-knot front end as users meet it on the screen: the strip chart sized from the
// view, the lattice sites drawn as points (and none for a range off the lattice), and the
// lattice-knot page's buttons and z sliders. The real program under Xvfb, typed lines,
// buttons clicked by label, the view captured.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e_harness.h"
#include "panel_listing.h"
#include "started_view.h"

namespace {
class LatticeRun : public e2e::StartedView {
 protected:
  void SetUp() override { start("clk jitter 0\nclk news NNEESSWW\ntfunction 1.1 \"echo e2e started\"\n"); }
  // A real click on the run toggle (33, 114, 25 by 8 panel units; the panel is 160 units wide).
  void press_run_toggle() {
    const Window panel = run->window("Skeinora Control Panel");
    ASSERT_NE(panel, 0u);
    const e2e::Geometry g = run->geometry(panel);
    const double pixels_per_unit = e2e::pixels_per_unit(g.width);
    const int x = static_cast<int>(std::lround(45.5 * pixels_per_unit));
    const int y = static_cast<int>(std::lround(g.height - 118 * pixels_per_unit));
    const std::string id = std::to_string(panel);
    e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep", "0.2",
                   "mousedown", "1", "sleep", "0.1", "mouseup", "1", "sleep", "0.3"});
  }
  // The iteration count "(N)" that clk info prints.
  static long iterations(const std::string& out) {
    const std::size_t at = out.rfind(" iterations (");
    return at == std::string::npos ? -1 : std::atol(out.c_str() + at + 13);
  }
  // Points of the empty-site colour (0.6, 0.8, 1.0) in the view.
  long site_points() {
    const RgbPicture pic = run->settled_capture(view);
    return e2e::count_pixels(pic, [](int r, int g, int b) {
      return std::abs(r - 153) < 12 && std::abs(g - 204) < 12 && std::abs(b - 255) < 12;
    });
  }
};

TEST_F(LatticeRun, StripChartTakesItsSizeFromTheViewWidth) {
  const int width = run->geometry(view).width;
  std::string out = type("plot numvalues 5");
  EXPECT_NE(out.find("using `plot numvalues " + std::to_string(width - 30) + "'\n"), std::string::npos) << out;
  out = type("plot numvalues 100");
  EXPECT_NE(out.find("plotting 100 values\n"), std::string::npos) << out;
  out = type("clk plot ROG");
  EXPECT_NE(out.find("currently plotting radius of gyration\n"), std::string::npos) << out;
  out = type("clk plot x");
  EXPECT_NE(out.find("unknown option `x', choose from:"), std::string::npos) << out;
  // The chart's white axes (200 up, 800 across from the origin) come and go with plot on/off.
  const auto white = [this] {
    return e2e::count_pixels(run->settled_capture(view), [](int r, int g, int b) { return r > 250 && g > 250 && b > 250; });
  };
  type("plot on; txt on");
  const long on = white();
  type("plot off");
  const long off = white();
  EXPECT_GT(on - off, 600) << on << " " << off;
}

TEST_F(LatticeRun, SitesAreDrawnAsPointsOnlyForARangeInsideTheLattice) {
  type("special +bfacf; clk show both; clk show 3");
  const long inside = site_points();
  EXPECT_GT(inside, 20) << run->output();
  std::string out = type("clk show 200");
  EXPECT_EQ(site_points(), 0) << out;
}

TEST_F(LatticeRun, PageButtonsSetTheProbabilitiesStepAndRun) {
  // With 0 moves only the ring keeps its 8 edges through two batches of the step size.
  std::string out = type("panel set bfacf; panel click \"0 only\"; panel click step; panel click step; clk info");
  EXPECT_NE(out.find("2k iterations (2000)"), std::string::npos) << out;
  EXPECT_NE(out.find("comp #0: 8 edges"), std::string::npos) << out;
  // "reduce" allows -2 moves only: a batch shrinks the ring to the unit square.
  out = type("panel click reduce; panel click step; clk info");
  EXPECT_NE(out.find("comp #0: 4 edges"), std::string::npos) << out;
  // The run toggle (labelled "stop" while on, "run" while off) starts the idle batches and
  // stops them again.
  press_run_toggle();
  ASSERT_TRUE(run->wait_for_output("running with step size 1000\n")) << run->output();
  // Batch after batch while it runs, however slowly the machine lets them come.
  EXPECT_TRUE(e2e::Skeinora::wait_until([&] { return iterations(type("clk info")) > 3000; }, 10)) << run->output();
  press_run_toggle();
  const long running = iterations(type("clk info"));
  EXPECT_GT(running, 3000) << run->output();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(iterations(type("clk info")), running) << run->output();
}
}  // namespace

namespace {
// Pixels that differ between two pictures of one size.
long changed_pixels(const RgbPicture& a, const RgbPicture& b) {
  long n = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
    n += std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) + std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 30;
  return n;
}
}  // namespace

// Marked recombination sites are seen at once: their markers and distance labels come up in
// the view without a further command.
TEST_F(LatticeRun, MarkedRecombinationSitesAreSeenWithTheirLabels) {
  type("clk news NNNESSSW");
  const RgbPicture before = run->settled_capture(view);
  const std::string out = type("verbose = 1; clk recombo showsites");
  ASSERT_NE(out.find("kount is "), std::string::npos) << out;
  RgbPicture after;
  EXPECT_TRUE(e2e::Skeinora::wait_until(
      [&] { return changed_pixels(before, after = run->settled_capture(view)) > 80; }, 5))
      << changed_pixels(before, after);
  // The label's white digits by the marker.
  const auto white = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
  EXPECT_GT(e2e::count_pixels(after, white), e2e::count_pixels(before, white) + 3);
}
