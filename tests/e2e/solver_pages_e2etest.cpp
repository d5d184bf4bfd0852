// The solver's control-panel pages as a user meets them: Ravelix-R shows its inputs, the
// filter toggle shows and hides the f2/g2 inputs, the Solve button reads "  ---  " in grey for
// a fraction not in lowest terms, and its first Load Zoo button fills the view with the knots
// of the fraction file, where a click sets A/B.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
using e2e::panel_pixel;

// The widget's lower-left corner as "panel info" lists it ("<what> at (x, y)").
bool widget_corner(const std::string& info, const std::string& what, double& x, double& y) {
  const std::size_t at = info.find(what + " at (");
  return at != std::string::npos && std::sscanf(info.c_str() + at + what.size(), " at (%lf, %lf)", &x, &y) == 2;
}

bool solve_button_grey(e2e::Skeinora& run, Window panel, const e2e::Geometry& g, double x, double y) {
  const RgbPicture pic = run.settled_capture(panel);
  const auto [px, py] = panel_pixel(g, x + 2, y + 2);
  const std::size_t i = 3 * (static_cast<std::size_t>(py) * pic.width + px);
  return i + 2 < pic.rgb.size() && pic.rgb[i] == 0x66 && pic.rgb[i + 1] == 0x66 && pic.rgb[i + 2] == 0x66;
}

void click(Window w, std::pair<int, int> p) {
  const std::string id = std::to_string(w);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(p.first), std::to_string(p.second), "sleep",
                 "0.2", "click", "1"});
}
}  // namespace

TEST(SolverPages, RavelixRInputsFilterToggleSolveStateAndFractionZoo) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  const std::string shown = run.type_and_collect(command, "tsolver 2 4 3 1; panel set ravelix 2; panel info");
  EXPECT_NE(shown.find("SLIDER  A at"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("SLIDER  f2 at"), std::string::npos) << shown;
  double sx = 0, sy = 0, x = 0, y = 0;
  ASSERT_TRUE(widget_corner(shown, "BUTTON   ---  /Solve", sx, sy)) << shown;
  const e2e::Geometry g = run.geometry(panel);
  EXPECT_TRUE(solve_button_grey(run, panel, g, sx, sy));
  // The toggle shows the second move's inputs; a second click hides them again.
  ASSERT_TRUE(widget_corner(shown, "RADIO BUTTON  filter f2/g2", x, y)) << shown;
  click(panel, panel_pixel(g, x + 4, y + 4));
  std::string info = run.type_and_collect(command, "panel info");
  EXPECT_NE(info.find("SLIDER  f2 at"), std::string::npos) << info;
  EXPECT_NE(info.find("SLIDER  g2 at"), std::string::npos) << info;
  click(panel, panel_pixel(g, x + 4, y + 4));
  info = run.type_and_collect(command, "panel info");
  EXPECT_EQ(info.find("SLIDER  f2 at"), std::string::npos) << info;

  // The knot zoo of the fraction file: a click on the second cell sets A/B to the mirror
  // trefoil's 3/2.
  run.type_line(command, "panel click \"Load Zoo\" 0");
  ASSERT_TRUE(run.wait_for_output("Click on a knot to set A and B values.", 60)) << run.output();
  const e2e::Geometry v = run.geometry(view);
  click(view, {v.width * 3 / 10, v.height / 10});
  ASSERT_TRUE(run.wait_for_output("1: 3.1*   3/2", 10)) << run.output();
  // 3/2 and 3/1 are in lowest terms: the button reads "Solve" again.
  EXPECT_TRUE(e2e::Skeinora::wait_until([&] { return !solve_button_grey(run, panel, g, sx, sy); }, 5));
}

// The solver's preferences are written at exit only when they differ from the initial
// values; values out of their ranges are ignored as data.
TEST(SolverPages, ZooPreferencesAreWrittenAtExitOnlyWhenChanged) {
  for (const bool changed : {false, true}) {
    char pattern[] = "/tmp/skeinora-e2e-home-XXXXXX";
    const e2e::fs::path home = mkdtemp(pattern);
    {
      e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script(), {}, home);
      Window panel = 0, command = 0;
      ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
      if (changed) {
        ASSERT_TRUE(run.type_and_wait(command, "guipref Ravelix zoo 7 2; guipref Ravelix zoo 12 1; guipref Ravelix tube nan 1"));
      }
      ASSERT_TRUE(run.quit(command));
    }
    const std::string prefs = e2e::read_text(home / ".Skeinora/guipref.sks");
    EXPECT_NE(prefs.find("guipref zoo "), std::string::npos) << prefs;
    if (changed) {
      EXPECT_NE(prefs.find("guipref Ravelix zoo 7 2\n"), std::string::npos) << prefs;
      EXPECT_EQ(prefs.find("tube"), std::string::npos) << prefs;
    } else {
      EXPECT_EQ(prefs.find("Ravelix"), std::string::npos) << prefs;
    }
    e2e::fs::remove_all(home);
  }
}

// Ravelix-X: "Find Now" shows the knots one crossing change from N(A/B); a pick solves.
TEST(SolverPages, FindNowShowsTheDistanceOneZooAndAPickSolves) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  ASSERT_TRUE(run.type_and_wait(command, "tsolver 5 1 3 1; panel set ravelix 3"));
  run.type_line(command, "panel click \"Find Now\" 0");
  ASSERT_TRUE(run.wait_for_output("Click on a knot to set Z and V values.", 60)) << run.output();
  const e2e::Geometry v = run.geometry(view);
  click(view, {v.width / 10, v.height / 10});
  const std::string last = run.type_and_collect(command, "tsolver last");
  EXPECT_NE(last.find("% A=5 B=1 Z=3 V=1 "), std::string::npos) << run.output();
}

// Ravelix-Dyna: "relax inside" sets the inside parameters and the sphere's wall; pressed again
// it reads "relax inside" once more and the relaxation stays stopped.
TEST(SolverPages, RelaxInsideTwice) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const std::string shown = run.type_and_collect(command, "panel set ravelix 1; panel info");
  double x = 0, y = 0;
  ASSERT_TRUE(widget_corner(shown, "BUTTON relax inside/stop relaxing", x, y)) << shown;
  const e2e::Geometry g = run.geometry(panel);
  click(panel, panel_pixel(g, x + 4, y + 4));
  std::string values = run.type_and_collect(command, "par hooke; par charge; par walindex; par wall");
  EXPECT_NE(values.find("hooke = 2.0"), std::string::npos) << values;
  EXPECT_NE(values.find("charge = 1.5"), std::string::npos) << values;
  EXPECT_NE(values.find("walindex = 101"), std::string::npos) << values;
  click(panel, panel_pixel(g, x + 4, y + 4));
  values = run.type_and_collect(command, "par wall; par walindex");
  EXPECT_NE(values.find("wall = on"), std::string::npos) << values;
  EXPECT_NE(values.find("walindex = 101"), std::string::npos) << values;
}

// The examples page shows a button for each example file we ship and hides the others; a
// click loads that file.
TEST(SolverPages, ExamplesPageButtonsLoadTheirFiles) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const std::string shown = run.type_and_collect(command, "panel set ravelix 4; panel info");
  EXPECT_NE(shown.find("BUTTON 011/011 at"), std::string::npos) << shown;
  EXPECT_NE(shown.find("BUTTON 000-07/000-07 at"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("BUTTON A/A at"), std::string::npos) << shown;
  double x = 0, y = 0;
  ASSERT_TRUE(widget_corner(shown, "BUTTON 022/022", x, y)) << shown;
  click(panel, panel_pixel(run.geometry(panel), x + 4, y + 4));
  ASSERT_TRUE(run.wait_for_output("rpath022.k", 10)) << run.output();
}

// Ravelix-X keeps the trees drawn and the reaction-path pairs asked for as buttons; a tree
// button shows that tree again.
TEST(SolverPages, TreeAndMemoButtonsOfRavelixX) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  const std::string shown = run.type_and_collect(
      command, "tsolver rpath 5 1; tsolver rpath 3 1; tsolver action memo 5 1 3 1; panel set ravelix 3; panel info");
  EXPECT_NE(shown.find("BUTTON 5/1 <> 3/1/5/1 <> 3/1 at"), std::string::npos) << shown;
  EXPECT_NE(shown.find("BUTTON 3/1/3/1 at"), std::string::npos) << shown;
  double x = 0, y = 0;
  ASSERT_TRUE(widget_corner(shown, "BUTTON 5/1/5/1", x, y)) << shown;
  // The tree of 3/1 has two boxes, that of 5/1 three, in the colour (0.1, 0.25, 0.4).
  const auto box = [](int r, int g, int b) { return std::abs(r - 26) <= 2 && std::abs(g - 64) <= 2 && std::abs(b - 102) <= 2; };
  const long two = e2e::count_pixels(run.settled_capture(view), box);
  click(panel, panel_pixel(run.geometry(panel), x + 4, y + 4));
  EXPECT_TRUE(e2e::Skeinora::wait_until([&] { return e2e::count_pixels(run.capture(view), box) > two * 5 / 4; }, 10))
      << two;
}

// "Find Now" as the first action of a fresh run: the button finds the distance table itself
// and fills the view with the knots at distance one.
TEST(SolverPages, RavelixXFindNowWorksAsTheFirstAction) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  ASSERT_TRUE(run.type_and_wait(command, "panel set ravelix 3"));
  // The zoo's loading keeps the console quiet: its last line is waited for.
  run.type_line(command, "panel click \"Find Now\"");
  ASSERT_TRUE(run.wait_for_output("Click on a knot to set Z and V values.", 30)) << run.output();
  // The distance table was read (how it unpacked is said only with Debug): none of the
  // refusals of a table that is missing or cannot be read.
  const std::string out = run.output();
  for (const char* fault : {"couldn't open", "oh no!", "can't read the knot distances"})
    EXPECT_EQ(out.find(fault), std::string::npos) << fault;
}
