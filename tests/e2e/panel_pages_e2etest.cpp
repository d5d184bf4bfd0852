// The Main and Dynamics pages, the braid block of the Constructions page, function keys,
// user buttons and the help window as users meet them: the real program under Xvfb, typed
// lines, keys and mouse drags sent with xdotool.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
using e2e::Skeinora;

constexpr const char* kHelp = "Skeinora Help";

class PagesRun : public testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"}, e2e::started_script());
    ASSERT_TRUE(run->panel_and_command_up(panel, command)) << run->output();
  }
  bool type_and_wait(const std::string& line) { return run->type_and_wait(command, line); }
  std::unique_ptr<Skeinora> run;
  Window panel = 0, command = 0;
};

TEST_F(PagesRun, FunctionKeysRunTheirBindingsPlainShiftedAndWithControl) {
  ASSERT_TRUE(type_and_wait("func 5 echo {hello world}; func s 5 echo shifted:echo twice; func c 2 \"echo ctrl two\""));
  run->press_key(command, "F5");
  ASSERT_TRUE(run->wait_for_output("\nhello world\n")) << run->output();
  EXPECT_NE(run->output().find("\necho \"hello world\"\n"), std::string::npos) << run->output();
  run->press_key(command, "shift+F5");
  ASSERT_TRUE(run->wait_for_output("\nshifted\n")) << run->output();
  ASSERT_TRUE(run->wait_for_output("\ntwice\n")) << run->output();
  run->press_key(command, "ctrl+F2");
  ASSERT_TRUE(run->wait_for_output("\nctrl two\n")) << run->output();
  // Frozen keys keep their binding; the out-of-range key is refused.
  ASSERT_TRUE(type_and_wait("func 3 _freeze; func 3 echo no; func s 13 x; func exec c 2; func"));
  const std::string out = run->output();
  EXPECT_NE(out.find("can't do that! function key is frozen.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Abominable value 13 is outside valid range from 1 to 12"), std::string::npos) << out;
  EXPECT_NE(out.find("Function key F5: echo \"hello world\"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nno\n"), std::string::npos) << out;
}

// Rows of user buttons go below what the page holds already (here the rows of DemoA's own
// script), never over it, and run their lines when clicked.
TEST_F(PagesRun, ButtonPanelsAreLaidOutInRowsBelowThePageAndRunWhenClicked) {
  ASSERT_TRUE(type_and_wait("panel set demoa"));
  ASSERT_TRUE(type_and_wait("button panel demoa; button section Tools; button Relax \"echo relax pressed\""));
  ASSERT_TRUE(type_and_wait("button Stop \"echo stop\" 2x; button One_shot \"echo once\"; button Last \"echo last\""));
  const std::vector<e2e::ListedWidget> ws = e2e::listed_widgets(run->type_and_collect(command, "panel info"));
  const e2e::ListedWidget *tools = e2e::find_widget(ws, "button", "Tools"), *relax = e2e::find_widget(ws, "button", "Relax"),
                          *stop = e2e::find_widget(ws, "button", "Stop"), *last = e2e::find_widget(ws, "button", "Last"),
                          *script_row = e2e::find_widget(ws, "button", "centre");
  ASSERT_TRUE(tools && relax && stop && last && script_row) << run->output();
  EXPECT_LT(tools->top(), script_row->y) << "the section is not below the script's rows";
  // The first row 15 below the section; Stop spans two widths, so "One shot" ends the row and
  // Last wraps to the next, 15 lower.
  EXPECT_NEAR(relax->y, std::floor(tools->y - 0.5) - 15, 1.5);
  EXPECT_EQ(relax->x, 5);
  EXPECT_NEAR(stop->x, 43.75, 0.1);
  EXPECT_EQ(stop->y, relax->y);
  EXPECT_EQ(last->x, 5);
  EXPECT_EQ(last->y, relax->y - 15);
  EXPECT_EQ(e2e::overlaps(ws), std::vector<std::string>{});
  ASSERT_TRUE(type_and_wait("panel click Relax; panel click Stop; panel click Last"));
  const std::string out = run->output();
  EXPECT_NE(out.find("relax pressed\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nstop\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nlast\n"), std::string::npos) << out;
}

TEST_F(PagesRun, DynamicsSliderDraggedChangesItsForce) {
  ASSERT_TRUE(type_and_wait("panel set dyna; charge = 15"));
  const e2e::Geometry g = run->geometry(panel);
  const double sx = 160.0 / g.width, sy = (160.0 * g.height / g.width) / g.height;
  const double ymax = 160.0 * g.height / g.width;
  // " charge": box at (34, ymax - 36), 7 high, 124 long; the knob (5 square) travels from 35
  // to 107, log 0.13..30; at 15 it starts 0.8726 along.
  const double knob = 35 + 0.8726 * 72 + 2.5, y_units = ymax - 36 + 3.5;
  const int x = static_cast<int>(std::lround(knob / sx)), y = static_cast<int>(std::lround(g.height - y_units / sy));
  const int to = static_cast<int>(std::lround((knob - 36) / sx));
  const std::string id = std::to_string(panel);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep", "0.2",
                 "mousedown", "1", "sleep", "0.2", "mousemove", "--window", id, std::to_string((x + to) / 2),
                 std::to_string(y), "sleep", "0.2", "mousemove", "--window", id, std::to_string(to), std::to_string(y),
                 "sleep", "0.2", "mouseup", "1", "sleep", "0.3"});
  ASSERT_TRUE(type_and_wait("par charge"));
  const std::string out = run->output();
  const std::size_t at = out.rfind("charge = ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NEAR(std::atof(out.c_str() + at + 9), 0.13 * std::exp(0.3726 * std::log(30 / 0.13)), 0.2) << out;
}

TEST_F(PagesRun, MainPageButtonsAndTheTorusDoubleClick) {
  // The second press opens the next 64. The zoo's loading keeps the console quiet, so each
  // press waits for the end of the loading before it.
  run->type_line(command, "panel click Torus");
  ASSERT_TRUE(run->wait_for_output(" ----> Click on a knot to load it. <----", 60)) << run->output();
  run->type_line(command, "panel click Torus; panel click \"smooth tubes\"");
  ASSERT_TRUE(run->wait_for_output("Torus knots #65 to #128 in order of crossing number.\n", 60)) << run->output();
  EXPECT_NE(run->output().find("First 64 torus knots in order of crossing number.\n"), std::string::npos);
}

TEST_F(PagesRun, HelpWindowOpensWithItsSizeAndClosesByItsButton) {
  ASSERT_TRUE(type_and_wait("help torus"));
  const Window help = run->window(kHelp);
  ASSERT_NE(help, 0u) << run->output();
  const e2e::Geometry g = run->geometry(help);
  // Five lines: the least height; the widest line, 67 characters of 9 pixels, sets the width.
  EXPECT_EQ((std::pair{g.width, g.height}), (std::pair{9 * 67 + 10, 122}));
  ASSERT_TRUE(type_and_wait("help zzzzzzzzzzzzzzzzzzzz"));
  EXPECT_NE(run->output().find("`zzzzzzzzzzzzzzzzzzzz' is not a command: `help' lists them all"), std::string::npos)
      << run->output();
  // Over the close button (centred, 20 pixels above the foot) any click closes the window.
  const std::string id = std::to_string(help);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(g.width / 2), std::to_string(g.height - 25),
                 "sleep", "0.3", "click", "1", "sleep", "0.3"});
  // The window is gone (asking a destroyed window for its geometry would end the test).
  EXPECT_TRUE(Skeinora::wait_until([&] { return run->window(kHelp, 0.2) == 0; }, 5));
  ASSERT_TRUE(type_and_wait("echo still here"));
}
// What ships with the program serves the pages and commands that name it: the DemoA page lays
// out its buttons, the Help button shows the page's own help text, recombination sites get the
// shipped marker mesh, and the crossing sphere's time-out script runs.
TEST_F(PagesRun, ShippedScriptsServeTheDemoPageTheHelpButtonAndTheSiteMarkers) {
  ASSERT_TRUE(type_and_wait("panel set demoA"));
  ASSERT_TRUE(type_and_wait("panel click trefoil"));
  ASSERT_TRUE(run->wait_for_output("knot loaded from")) << run->output();
  ASSERT_TRUE(type_and_wait("panel set dyna; panel click help"));
  const Window help = run->window(kHelp);
  ASSERT_NE(help, 0u) << run->output();
  // The widest line of help/dyna.txt, 80 characters of 9 pixels, sets the width.
  EXPECT_EQ(run->geometry(help).width, 9 * 80 + 10);
  ASSERT_TRUE(type_and_wait("clk news NNNESSSW; clk recombo showsites; scenery list"));
  const std::string out = run->output();
  EXPECT_NE(out.find("object: site marker"), std::string::npos) << out;
  EXPECT_EQ(out.find("no resident EOBJ"), std::string::npos) << out;
  // The crossing-number sphere that runs out of time runs the shipped time-out script.
  ASSERT_TRUE(type_and_wait("torus 2 3; scenery acn level 7; scenery acn time 0.01; scenery acn on; scenery on"));
  EXPECT_TRUE(run->wait_for_output("The crossing-number sphere stopped at its time limit")) << run->output();
}
// The braid block of the Constructions page: a real mouse press on "a", then the panel's own
// clicks; the word grows, loses its last step, and a letter that needs twelve strings gets them.
TEST_F(PagesRun, BraidGeneratorButtonsBuildTheWordAndRaiseTheStrings) {
  ASSERT_TRUE(type_and_wait("verbose = 2; panel set cons"));
  // The first press with the mouse: the button "a" heads the row of generators, two rows
  // below the page's top (under the title and the reset row), which is under the tabs (two
  // rows of 160 / 7 * 0.4375 units) and the navigation row.
  const e2e::Geometry g = run->geometry(panel);
  const double units = 160.0 / g.width, ymax = 160.0 * g.height / g.width;
  const double top = ymax - 2 * (160.0 / 7 * 0.4375) - 2 * 9;
  const double x_units = 2.5 + (156.0 / 11 - 1) / 2, y_units = top - 2 * 8 + 3.5;
  const std::string id = std::to_string(panel);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(static_cast<int>(x_units / units)),
                 std::to_string(static_cast<int>(g.height - y_units / units)), "sleep", "0.3", "click", "1", "sleep",
                 "0.3"});
  ASSERT_TRUE(run->wait_for_output("panel braid a000000000 on 3 strings\n")) << run->output();
  // The page as drawn: the title button's face differs from the empty panel below the sliders.
  const RgbPicture pic = run->settled_capture(panel);
  auto pixel = [&](double xu, double yu) {
    const std::size_t x = static_cast<std::size_t>(xu / units), y = static_cast<std::size_t>(g.height - yu / units);
    const std::size_t at = 3 * (y * static_cast<std::size_t>(pic.width) + x);
    return std::array<int, 3>{pic.rgb[at], pic.rgb[at + 1], pic.rgb[at + 2]};
  };
  ASSERT_EQ(pic.width, g.width);
  EXPECT_NE(pixel(40, top + 1.5), pixel(40, top - 6 * 8));
  ASSERT_TRUE(type_and_wait("panel click B; panel click a"));
  std::string out = run->output();
  EXPECT_NE(out.find("\nBraiding initialized.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("panel braid a000000000 on 3 strings\n"), std::string::npos) << out;
  EXPECT_NE(out.find("panel braid aBa0000000 on 3 strings\n"), std::string::npos) << out;
  ASSERT_TRUE(type_and_wait("panel click delete; panel click k"));
  out = run->output();
  EXPECT_NE(out.find("panel braid aB00000000 on 3 strings\n"), std::string::npos) << out;
  EXPECT_NE(out.find("panel braid aBk0000000 on 12 strings\n"), std::string::npos) << out;
  // The knot shown is the braid of twelve open strings.
  ASSERT_TRUE(type_and_wait("info"));
  EXPECT_NE(run->output().find(" 12 components, "), std::string::npos) << run->output();
}
}  // namespace
