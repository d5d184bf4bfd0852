// The control panel's pages as a user sees them: the real program under Xvfb, its pages chosen
// by typed `panel set` lines, their widgets' rectangles read from `panel info` and the panel
// window captured.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
using e2e::ListedWidget;
using e2e::Skeinora;
using e2e::find_widget;
using e2e::overlaps;

class PanelLayoutRun : public e2e::StartedPanel {
 protected:
  // Panel units to the panel window's pixels (rows from the top).
  std::pair<int, int> pixel(double x, double y) { return e2e::panel_pixel(run->geometry(panel), x, y); }
};

// The 4D page's example buttons are made by `button` lines: each shows its label inside its
// face, and no label lands in the panel's lower-left corner.
TEST_F(PanelLayoutRun, FourDPageUserButtonsShowTheirLabels) {
  const std::vector<ListedWidget> ws = page("panel set 4d");
  const RgbPicture pic = run->settled_capture(panel);
  ASSERT_GT(pic.width, 0);
  for (const char* name : {"tsinit", "tsinit2", "tsinit4", "slice", "120-cell", "tscheck"}) {
    const ListedWidget* b = find_widget(ws, "button", name);
    ASSERT_NE(b, nullptr) << name;
    const auto [x0, y1] = pixel(b->x + 0.5, b->y + 0.5);
    const auto [x1, y0] = pixel(b->right() - 0.5, b->top() - 0.5);
    const std::size_t face = 3 * (static_cast<std::size_t>(y0) * pic.width + x0);
    const std::array<int, 3> fill = {pic.rgb[face], pic.rgb[face + 1], pic.rgb[face + 2]};
    const long text = e2e::count_pixels_in(pic, x0, y0, x1, y1, [&](int r, int g, int bl) {
      return std::abs(r - fill[0]) + std::abs(g - fill[1]) + std::abs(bl - fill[2]) > 60;
    });
    EXPECT_GT(text, 15) << name;
  }
  const std::size_t corner = 3 * (static_cast<std::size_t>(pic.height - 1) * pic.width);
  const std::array<int, 3> bg = {pic.rgb[corner], pic.rgb[corner + 1], pic.rgb[corner + 2]};
  EXPECT_EQ(e2e::count_pixels_in(pic, 0, pic.height - 40, 120, pic.height,
                                 [&](int r, int g, int b) { return r != bg[0] || g != bg[1] || b != bg[2]; }),
            0);
  EXPECT_EQ(overlaps(ws), std::vector<std::string>{});
}

// The Surface page's camera block: dragging the FOV slider's knob to the left narrows the
// view, and the coupled distance moves so that fov x distance stays.
TEST_F(PanelLayoutRun, SurfacePageCameraBlockSetsTheFieldOfView) {
  const std::vector<ListedWidget> ws = page("panel set surf");
  for (const char* label : {" FOV", " Distance"}) ASSERT_NE(find_widget(ws, "slider", label), nullptr) << label;
  ASSERT_NE(find_widget(ws, "radio", " Uncoupled"), nullptr);
  ASSERT_NE(find_widget(ws, "radio", " Orthographic"), nullptr);
  EXPECT_EQ(overlaps(ws), std::vector<std::string>{});
  const ListedWidget& fov = *find_widget(ws, "slider", " FOV");
  // The knob: the blue pixels inside the slider's box.
  const RgbPicture pic = run->settled_capture(panel);
  const auto [x0, y1] = pixel(fov.x, fov.y);
  const auto [x1, y0] = pixel(fov.right(), fov.top());
  long n = 0, sx = 0, sy = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      if (pic.rgb[i + 2] > 150 && pic.rgb[i] < 80) ++n, sx += x, sy += y;
    }
  ASSERT_GT(n, 10);
  const int kx = static_cast<int>(sx / n), ky = static_cast<int>(sy / n);
  const std::string id = std::to_string(panel);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(kx), std::to_string(ky), "sleep", "0.2",
                 "mousedown", "1", "sleep", "0.2", "mousemove", "--window", id, std::to_string(kx - 20),
                 std::to_string(ky), "sleep", "0.2", "mousemove", "--window", id, std::to_string(kx - 40),
                 std::to_string(ky), "sleep", "0.2", "mouseup", "1", "sleep", "0.3"});
  const std::string out = run->type_and_collect(command, "par fov; par v-dist");
  double f = 0, d = 0;
  const std::size_t at = out.rfind("fov = "), dist = out.rfind("v-dist = ");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_NE(dist, std::string::npos) << out;
  f = std::atof(out.c_str() + at + 6);
  d = std::atof(out.c_str() + dist + 9);
  EXPECT_LT(f, 55) << out;
  EXPECT_GT(f, 5) << out;
  EXPECT_NEAR(f * d, 480, 5) << out;
}

// Every page the issue found at fault, by the rectangles `panel info` gives: nothing drawn over
// anything else (a label over a slider, a title over the navigation row), no button text
// wider than its button, no two sliders of a lattice page with one label; the pages that scripts
// fill say so when the script is missing, and the Broken page has its nine sliders.
TEST_F(PanelLayoutRun, PagesKeepTheirWidgetsApart) {
  for (const char* line : {"panel set edit", "panel set celtic", "panel set clk 0", "panel set clk 3",
                           "panel set ravelix 2", "panel set ravelix 4", "panel set broken", "panel set cons 2",
                           "panel set tc", "panel set demoa", "panel set demob", "panel set paint", "panel set bench"}) {
    const std::vector<ListedWidget> ws = page(line);
    ASSERT_FALSE(ws.empty()) << line;
    EXPECT_EQ(overlaps(ws), std::vector<std::string>{}) << line;
    std::map<std::string, int> slider_labels;
    int below_navigation = 0;
    const ListedWidget* reset = find_widget(ws, "button", "reset");
    const bool clk = std::string(line).find("clk") != std::string::npos;
    for (const ListedWidget& w : ws) {
      if (w.kind == "button" && w.w != w.text) {
        EXPECT_LE(w.text, w.w + 0.5) << line << ": " << w.label;
      }
      if (w.kind == "slider" && clk) {
        EXPECT_EQ(++slider_labels[w.label], 1) << line << ": " << w.label;
      }
      below_navigation += reset && w.top() <= reset->y + 0.01;
    }
    EXPECT_GT(below_navigation, 0) << line;
  }
  const std::string broken = run->type_and_collect(command, "panel set broken; panel info");
  for (const char* label : {" x scale", " y scale", " z scale", " x trans", " y trans", " z trans", " x rot", " y rot",
                            " z rot"})
    EXPECT_NE(broken.find(std::string("SLIDER ") + label + " at"), std::string::npos) << label;
  // DemoA's script is shipped and lays its rows out below the navigation row; the Paint
  // page's script is the user's to supply.
  EXPECT_NE(find_widget(page("panel set demoa"), "button", "trefoil"), nullptr);
  EXPECT_NE(run->output().find("The script `initialize-paint-panel.sks' of this page was not found."),
            std::string::npos);
  // The Bench page starts afresh with the view 700 pixels square.
  const Window arena = run->window("Skeinora Arena");
  EXPECT_TRUE(Skeinora::wait_until([&] { return run->geometry(arena).width == 700; }, 5)) << run->geometry(arena).width;
}

// The Main page's Torus button pressed with the mouse: the first press fills the view with
// torus knots 1 to 64, a second press while they are shown brings 65 to 128.
TEST_F(PanelLayoutRun, TorusButtonPressedAgainShowsTheNextTorusKnots) {
  const std::vector<ListedWidget> ws = page("panel set main");
  const ListedWidget* torus = find_widget(ws, "button", "Torus");
  ASSERT_NE(torus, nullptr);
  const auto [x, y] = pixel(torus->x + torus->w / 2, torus->y + torus->h / 2);
  const std::string id = std::to_string(panel);
  const auto press = [&] {
    e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep", "0.2",
                   "click", "1"});
  };
  press();
  ASSERT_TRUE(run->wait_for_output(" ----> Click on a knot to load it. <----", 60)) << run->output();
  press();
  ASSERT_TRUE(run->wait_for_output("Torus knots #65 to #128 in order of crossing number.\n", 60)) << run->output();
}
}  // namespace

namespace {
// Side-by-side stereo starts with its own layout: a view twice as wide as high, the Command
// Window below it, the control panel drawn small in each eye's half.
TEST(StereoStarts, SideBySideHasItsLayoutAndQuadStereoSaysWhatIsMissingInTheCommandWindow) {
  {
    Skeinora run({"-sstereo", "-start", "<started.sks"}, e2e::started_script());
    const Window view = run.window("Skeinora Arena");
    const Window command = run.window("Skeinora Command Window");
    ASSERT_NE(view, 0u);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run.wait_for_output("control panel in the view: scale 1.6 at (4, 4)", 15)) << run.output();
    EXPECT_TRUE(Skeinora::wait_until(
        [&] {
          const e2e::Geometry g = run.geometry(view);
          return g.height > 100 && g.width == 2 * g.height;
        },
        5))
        << run.geometry(view).width << " x " << run.geometry(view).height;
    EXPECT_GT(run.geometry(command).y, run.geometry(view).y + run.geometry(view).height);
    EXPECT_EQ(run.output().find("can't open file"), std::string::npos) << run.output();
  }
  Skeinora run({"-stereo", "-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  // Xvfb has no quad-buffered visual: the Command Window says so, not only standard output.
  EXPECT_NE(e2e::read_text(run.work() / "SKput.log").find(" *** quad-buffered stereo is not available on this display"),
            std::string::npos)
      << e2e::read_text(run.work() / "SKput.log");
}
}  // namespace
