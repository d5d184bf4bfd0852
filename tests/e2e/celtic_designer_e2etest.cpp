// The Celtic designer as users meet it: the real program under Xvfb, the "Celtic knotting"
// page opened, the pointer hovering and clicking on the grid in the view window, keys typed
// there, and the view handed back to the arena when the page is left.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <memory>
#include <string>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
using e2e::Skeinora;

// The designer's view of a w x h window: x -10a..10a (or y stretched when tall), zoom 1.5.
std::pair<int, int> window_point(const e2e::Geometry& g, double x, double y) {
  const double aspect = double(g.width) / g.height;
  const double hw = aspect > 1 ? 10 * aspect : 10, hh = aspect > 1 ? 10 : 10 / aspect, s = 1.5;
  return {static_cast<int>(std::lround((x * s + hw) / (2 * hw) * g.width)),
          static_cast<int>(std::lround(g.height - (y * s + hh) / (2 * hh) * g.height))};
}

TEST(CelticDesigner, PageSwitchesTheViewAndThePointerEditsTheGrid) {
  Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  const long arena_pixels = e2e::drawn_pixels(run.settled_capture(view));
  const std::string arena_scale = run.type_and_collect(command, "par vscale");
  ASSERT_NE(arena_scale.find("vscale = "), std::string::npos) << arena_scale;
  ASSERT_TRUE(run.type_and_wait(command, "verbose = 1; panel set celtic"));
  // The designer's grey with the 4 x 2 grid drawn on it.
  long designer_pixels = 0;
  EXPECT_TRUE(Skeinora::wait_until([&] { return (designer_pixels = e2e::drawn_pixels(run.capture(view))) > 500; }, 5))
      << designer_pixels;
  // Hover over the half-line from the centre of cell 0 to its right side, then click there:
  // the same secondary breakline as "celtic click -2.5 1".
  const e2e::Geometry g = run.geometry(view);
  const auto [px, py] = window_point(g, -2.5, 1);
  const std::string id = std::to_string(view);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(px - 3), std::to_string(py), "sleep", "0.2",
                 "mousemove", "--window", id, std::to_string(px), std::to_string(py), "sleep", "0.3", "click", "1",
                 "sleep", "0.3"});
  ASSERT_TRUE(run.wait_for_output("32 knot path segments in 1 component, 9 crossings")) << run.output();
  // Keys in the view: R turns auto tracing off, r traces.
  run.press_key(view, "R");
  ASSERT_TRUE(run.wait_for_output("Auto complete turned off.\n")) << run.output();
  run.press_key(view, "r");
  EXPECT_TRUE(Skeinora::wait_until(
      [&] {
        const std::string out = run.output();
        const std::size_t off = out.find("Auto complete turned off.");
        return off != std::string::npos && out.find("32 knot path segments in 1 component", off) != std::string::npos;
      },
      5))
      << run.output();
  // Leaving the page gives the view back to the (empty) arena.
  ASSERT_TRUE(run.type_and_wait(command, "panel set main"));
  long back = -1;
  EXPECT_TRUE(Skeinora::wait_until([&] { return (back = e2e::drawn_pixels(run.capture(view))) <= arena_pixels; }, 5))
      << back << " " << arena_pixels;
  // The arena's own scale is back; the designer's zoom (1.5) was only lent to the view.
  const std::string scale = run.type_and_collect(command, "par vscale");
  EXPECT_EQ(scale.substr(scale.find("vscale = ")), arena_scale.substr(arena_scale.find("vscale = "))) << run.output();
}

}  // namespace

namespace {
// The knot's pixels and the arena's grey in the portal at the page's foot: x 80 to 155, y 4
// to 79 of the panel's 160 units, y counted from the bottom.
struct PortalPixels {
  long grey = 0, knot = 0;
};
PortalPixels portal_pixels(const RgbPicture& pic) {
  const double k = e2e::pixels_per_unit(pic.width);
  const int x0 = static_cast<int>(80 * k), x1 = static_cast<int>(155 * k);
  const int y0 = pic.height - static_cast<int>(79 * k), y1 = pic.height - static_cast<int>(4 * k);
  auto grey = [](int r, int g, int b) { return std::abs(r - 0x44) + std::abs(g - 0x44) + std::abs(b - 0x44) <= 12; };
  // The tube's lit orange.
  auto orange = [](int r, int g, int b) { return r > 120 && r > g + 30 && g > b; };
  return {e2e::count_pixels_in(pic, x0, y0, x1, y1, grey), e2e::count_pixels_in(pic, x0, y0, x1, y1, orange)};
}
}  // namespace

TEST(CelticDesigner, ThePageShowsTheArenaInAPortalAtTheArenasOwnScale) {
  Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  ASSERT_TRUE(run.type_and_wait(command, "torus 2 3 120"));
  ASSERT_TRUE(run.type_and_wait(command, "panel set celtic"));
  PortalPixels shown;
  EXPECT_TRUE(Skeinora::wait_until([&] { return (shown = portal_pixels(run.settled_capture(panel))).knot > 100; }, 5))
      << shown.knot;
  // The arena's grey fills the portal around the knot.
  const RgbPicture pic = run.settled_capture(panel);
  const long area = static_cast<long>(75 * pic.width / 160.0) * static_cast<long>(75 * pic.width / 160.0);
  EXPECT_GT(shown.grey, area / 2);
  // A zoom in the designer is the designer's: the portal keeps the arena's scale.
  ASSERT_TRUE(run.type_and_wait(command, "vscale = 4; panel draw"));
  const PortalPixels zoomed = portal_pixels(run.settled_capture(panel));
  EXPECT_NEAR(zoomed.knot, shown.knot, shown.knot / 5 + 20);
  EXPECT_EQ(run.output().find("no portal named"), std::string::npos) << run.output();
  EXPECT_EQ(run.output().find("OpenGL Error"), std::string::npos) << run.output();
}
