// What the program says and shows to a user who starts it: the Command Window's first line,
// the progress of a long relaxation, and the view drawn afresh whenever a widget of the control
// panel changes the link, with no other event to wake it. The real program under Xvfb, typed
// lines and mouse clicks sent with xdotool.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
using e2e::ListedWidget;
using e2e::Skeinora;

class Guidance : public e2e::StartedPanel {
 protected:
  void SetUp() override {
    StartedPanel::SetUp();
    if (HasFatalFailure()) return;
    arena = run->window("Skeinora Arena");
    ASSERT_NE(arena, 0u);
  }
  // A press and release with the mouse at the panel point (panel units, y upwards).
  void click_panel(double x, double y) {
    const e2e::Geometry g = run->geometry(panel);
    const double s = e2e::pixels_per_unit(g.width);
    e2e::run_tool({"xdotool", "mousemove", "--window", std::to_string(panel), std::to_string(std::lround(x * s)),
                   std::to_string(std::lround(g.height - y * s)), "sleep", "0.2", "click", "1"});
  }
  void click_widget(const std::vector<ListedWidget>& ws, const std::string& label) {
    const ListedWidget* w = e2e::find_widget(ws, "button", label);
    ASSERT_NE(w, nullptr) << label << "\n" << run->output();
    click_panel(w->x + w->w / 2, w->y + w->h / 2);
  }
  // True when the view comes to show something other than `before' by itself, with nothing
  // typed or moved in it meanwhile.
  bool view_changes_from(const RgbPicture& before) {
    return Skeinora::wait_until([&] { return run->capture(arena).rgb != before.rgb; }, 3);
  }
  Window arena = 0;
};

// The log holds what the Command Window shows, from its first line: where help is.
TEST_F(Guidance, TheCommandWindowStartsWithWhereHelpIs) {
  const std::string out = run->output();
  const std::size_t header_end = out.find("\n\n");
  ASSERT_NE(header_end, std::string::npos) << out;
  EXPECT_EQ(out.rfind("Skeinora Output: ", 0), 0u) << out;
  EXPECT_EQ(out.substr(header_end + 2, out.find('\n', header_end + 2) - header_end - 2),
            "Type `help' for the commands, `help NAME' or `NAME ?' for one of them.")
      << out;
  const std::string help = run->type_and_collect(command, "help");
  EXPECT_NE(help.find("Help: `help NAME' or `NAME ?' shows what the command NAME does"), std::string::npos) << help;
  EXPECT_NE(help.find(" torus "), std::string::npos) << help;
}

// A relaxation that goes on says now and then how far it is and how fast it goes, and at its end
// what it did.
TEST_F(Guidance, ALongRelaxationReportsItsStepsAndRate) {
  ASSERT_TRUE(run->type_and_wait(command, "torus 2 3; go 1000000"));
  ASSERT_TRUE(run->wait_for_output("relaxing: ", 10)) << run->output();
  const std::string out = run->output();
  const std::size_t at = out.find("relaxing: ");
  int done = 0, total = 0;
  double rate = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "relaxing: %d of %d steps, %lf steps a second (go 0 stops)", &done, &total,
                        &rate),
            3)
      << out.substr(at, 100);
  EXPECT_GT(done, 0);
  EXPECT_EQ(total, 1000000);
  EXPECT_GT(rate, 0);
  ASSERT_TRUE(run->type_and_wait(command, "go 0"));
  EXPECT_TRUE(run->wait_for_output("relaxed ", 5)) << run->output();
}

// An until run whose condition never comes relaxes the link trial by trial, drawn as it goes,
// while the windows still answer: `go 0' typed meanwhile ends it, and the next line runs.
TEST_F(Guidance, AnUntilRunRelaxesInTheViewAndEndsAtGoZero) {
  ASSERT_TRUE(run->type_and_wait(command, "torus 2 3; until timelimit none"));
  const RgbPicture before = run->settled_capture(arena);
  run->type_line(command, "until energy 50 go 10");
  EXPECT_TRUE(view_changes_from(before)) << "the trials relax the link in the view";
  // The lines typed while it runs are answered between its trials.
  ASSERT_TRUE(run->type_and_wait(command, "echo while it runs")) << run->output();
  EXPECT_EQ(run->output().find("Until operation"), std::string::npos) << run->output();
  run->type_line(command, "go 0");
  ASSERT_TRUE(run->wait_for_output("Until operation `go 10' stopped after ", 10)) << run->output();
  EXPECT_TRUE(run->type_and_wait(command, "echo after it")) << run->output();
}

// The DemoA and DemoB buttons, a Ravelix example and the Broken page's sliders change the link
// or its pose: the view shows it at once.
TEST_F(Guidance, EveryChangeFromThePanelIsDrawnAtOnce) {
  std::vector<ListedWidget> ws = page("panel set demoa");
  for (const char* label : {"trefoil", "(3,5)"}) {
    const RgbPicture before = run->settled_capture(arena);
    click_widget(ws, label);
    EXPECT_TRUE(view_changes_from(before)) << label;
  }
  ws = page("panel set demob");
  RgbPicture before = run->settled_capture(arena);
  click_widget(ws, "Hopf");
  EXPECT_TRUE(view_changes_from(before)) << "Hopf";

  ws = page("panel set ravelix 4");
  const ListedWidget* example = nullptr;
  for (const ListedWidget& w : ws)
    if (w.kind == "button" && w.label.size() == 3 && std::isdigit(static_cast<unsigned char>(w.label[0]))) {
      example = &w;
      break;
    }
  ASSERT_NE(example, nullptr) << run->output();
  before = run->settled_capture(arena);
  click_panel(example->x + example->w / 2, example->y + example->h / 2);
  EXPECT_TRUE(view_changes_from(before)) << example->label;

  ws = page("torus 2 3; panel set broken");
  const ListedWidget* scale = e2e::find_widget(ws, "slider", " x scale");
  ASSERT_NE(scale, nullptr) << run->output();
  before = run->settled_capture(arena);
  // The knob sits at the value 1 of 0.2..5 on a log scale: the middle of its travel.
  const e2e::Geometry g = run->geometry(panel);
  const RgbPicture pic = run->settled_capture(panel);
  long n = 0, sx = 0;
  const auto [x0, y0] = e2e::panel_pixel(g, scale->x, scale->y + scale->h);
  const auto [x1, y1] = e2e::panel_pixel(g, scale->x + scale->w, scale->y);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      if (pic.rgb[i + 2] > 150 && pic.rgb[i] < 80) ++n, sx += x;
    }
  ASSERT_GT(n, 10);
  const int kx = static_cast<int>(sx / n), ky = (y0 + y1) / 2;
  const std::string id = std::to_string(panel);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(kx), std::to_string(ky), "sleep", "0.2",
                 "mousedown", "1", "sleep", "0.2", "mousemove", "--window", id, std::to_string(kx + 30),
                 std::to_string(ky), "sleep", "0.2", "mouseup", "1"});
  EXPECT_TRUE(view_changes_from(before)) << "x scale";
}
// The lattice page's run button with nothing in the engine says what comes first; the Load
// subpanel's button of that name then puts the current knot in, and the run goes.
TEST_F(Guidance, TheLatticePageSaysWhatComesFirst) {
  std::vector<ListedWidget> ws = page("panel set clk");
  click_widget(ws, "run");
  ASSERT_TRUE(run->wait_for_output("nuthin' loaded in BFACF engine: first `embed clk; clk load' (on the CLK page: "
                                   "`Load...', then `Load onto lattice') or `clk news WORD'"))
      << run->output();
  // The buttons it names, clicked in its order on the page it names, put the trefoil there.
  ws = page("torus 2 3; panel set clk");
  click_widget(ws, "Load...");
  ws = page("echo clicked");
  click_widget(ws, "Load onto lattice");
  ASSERT_TRUE(run->wait_for_output("Current position is safe.")) << run->output();
  const std::string info = run->type_and_collect(command, "clk info");
  EXPECT_EQ(info.find("nuthin'"), std::string::npos) << info;
}

// A tab's own label names its page; a page or a button that is not there is refused with the
// names that are, and a click while the panel's input is off says so.
TEST_F(Guidance, PanelWordsThatNameNothingSayWhatThereIs) {
  std::string out = run->type_and_collect(command, "panel set tcalc; panel info");
  EXPECT_NE(out.find("Current control panel is 16384, subpanel 1"), std::string::npos) << out;
  out = run->type_and_collect(command, "panel set main; panel set zork; panel click Nosuch; panel info");
  EXPECT_NE(out.find(" *** Unknown control panel `zork': a page is named by main 4d sketch surf disp view broken "
                     "edit demoa tc tangle tcalc "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" *** no button `Nosuch' on this page; its buttons are `Main', `Dyna', "), std::string::npos)
      << out;
  EXPECT_NE(out.find("Current control panel is 1, subpanel 1"), std::string::npos) << out;
  out = run->type_and_collect(command, "panel off; panel click Main; panel on");
  EXPECT_NE(out.find(" *** the control panel's input is off: `panel on' first"), std::string::npos) << out;
}

// The Disp and View pages have the tabs to leave by, and the button that the anaglyph notice
// names is on Disp: clicked, it ends the stereo mode.
TEST_F(Guidance, DispAndViewHaveTabsAndDispEndsAnaglyphStereo) {
  for (const char* line : {"panel set view", "panel set disp"}) {
    const std::vector<ListedWidget> ws = page(line);
    for (const char* tab : {"Main", "Dyna", "Edit", "DemoB"}) EXPECT_NE(e2e::find_widget(ws, "button", tab), nullptr) << line << tab;
    EXPECT_EQ(e2e::overlaps(ws), std::vector<std::string>{}) << line;
  }
  std::string out = run->type_and_collect(command, "torus 2 3; anaglyph on; par saturation");
  EXPECT_NE(out.find("click on the `disable anaglyph stereo' button on the `Disp' panel."), std::string::npos) << out;
  EXPECT_NE(out.find("saturation = 0.000000"), std::string::npos) << out;
  const std::vector<ListedWidget> ws = page("echo on disp");
  click_widget(ws, "disable anaglyph stereo");
  out = run->type_and_collect(command, "par saturation");
  EXPECT_NE(out.find("saturation = 1.000000"), std::string::npos) << out;
  click_widget(ws, "Main");
  out = run->type_and_collect(command, "panel info");
  EXPECT_NE(out.find("Current control panel is 1, subpanel 1"), std::string::npos) << out;
}
}  // namespace
