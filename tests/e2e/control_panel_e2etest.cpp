// The control panel as users meet it: the real program's panel window beside the view, driven
// by typed `panel` lines and by the mouse, its files read back by their readers (the program
// itself, Ghostscript, the PNG reader) and its window captured.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {
using e2e::Skeinora;
using test_images::max_channel_difference;

constexpr const char* kPanel = "Skeinora Control Panel";
constexpr const char* kCommand = "Skeinora Command Window";
const std::string kStartScript = "tfunction 1.1 \"echo e2e started\"\n";

bool screen_is(int width, int height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const bool same = DisplayWidth(d, DefaultScreen(d)) == width && DisplayHeight(d, DefaultScreen(d)) == height;
  XCloseDisplay(d);
  return same;
}

// Ghostscript renders an EPS file cropped to its box at 72 dpi; the picture, or none when it
// failed.
bool render_eps(const e2e::fs::path& eps, RgbPicture& page) {
  const std::string png = eps.string() + ".png";
  if (e2e::run_tool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r72",
                     "-sOutputFile=" + png, eps.string()}) != 0)
    return false;
  return test_images::read_png(png, page);
}

// Every line of the text from `from` on, in order, each after the one before.
bool lines_in_order(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    at = text.find(line, at);
    if (at == std::string::npos) return false;
    at += line.size();
  }
  return true;
}

class PanelRun : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SKEINORA_TEST_FIXTURES", "1", 1);
    start();
  }
  void start(const e2e::fs::path& home = {}) {
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"},
                                     std::map<std::string, std::string>{{"started.sks", kStartScript}},
                                     std::map<std::string, std::string>{}, home);
    panel = run->window(kPanel);
    command = run->window(kCommand);
    ASSERT_NE(panel, 0u);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
  }
  void type(const std::string& line) { run->type_line(command, line); }
  // Types the line and an echo after it; true once the echo came, so the line has run.
  bool type_and_wait(const std::string& line) {
    type(line);
    const std::string mark = "ran line " + std::to_string(++lines_typed);
    type("echo " + mark);
    return run->wait_for_output(mark + "\n");
  }
  std::string file(const std::string& name) const { return e2e::read_text(run->work() / name); }

  std::unique_ptr<Skeinora> run;
  Window panel = 0, command = 0;
  int lines_typed = 0;
};

TEST_F(PanelRun, OpensBesideTheViewWithItsBoxOfPanelUnits) {
  if (!screen_is(1440, 900)) GTEST_SKIP() << "for a 1440 x 900 screen";
  const e2e::Geometry g = run->geometry(panel);
  EXPECT_EQ((std::vector<int>{g.x, g.width, g.height}), (std::vector<int>{813, 344, 663}));
  ASSERT_TRUE(type_and_wait("winfo"));
  EXPECT_NE(run->output().find("size = (344, 663), orig = (813, 44), min = (0.00, 0.00), max = (160.00, 308.37)."),
            std::string::npos)
      << run->output();
  EXPECT_EQ(run->output().find(" *** "), std::string::npos) << run->output();
}

TEST_F(PanelRun, OnA1280x1024ScreenTheLimitedWindowKeepsItsShape) {
  if (!screen_is(1280, 1024)) GTEST_SKIP() << "for a 1280 x 1024 screen";
  const e2e::Geometry g = run->geometry(panel);
  EXPECT_EQ((std::vector<int>{g.x, g.y, g.width, g.height}), (std::vector<int>{843, 15, 428, 825}));
  ASSERT_TRUE(type_and_wait("winfo"));
  EXPECT_NE(run->output().find("size = (428, 825), orig = (843, 15), min = (0.00, 0.00), max = (159.63, 307.69)."),
            std::string::npos)
      << run->output();
  ASSERT_TRUE(type_and_wait("panel psout cp"));
  EXPECT_NE(file("cp.eps").find("%%BoundingBox: 30 30 381 706\n"), std::string::npos) << file("cp.eps");
  RgbPicture page;
  ASSERT_TRUE(render_eps(run->work() / "cp.eps", page));
  EXPECT_EQ((std::pair{page.width, page.height}), (std::pair{351, 676}));
}

TEST_F(PanelRun, PagesAreChosenWithTheirHooksInOrderAndBadPagesRefused) {
  ASSERT_TRUE(type_and_wait("Debug = 1; panel set dyna; panel set 3 2; Debug = 0"));
  EXPECT_TRUE(lines_in_order(run->output(), {"Leaving cp #1/1.\n", "Entering control panel #4096/1.\n",
                                             "Leaving cp #4096/1.\n", "Entering control panel #8/4.\n"}))
      << run->output();
  ASSERT_TRUE(type_and_wait("panel info"));
  const std::string out = run->output();
  EXPECT_NE(out.find("List of visible panel objects:\nBUTTON Main/Main at (0.0, "), std::string::npos) << out;
  EXPECT_NE(out.find("Current control panel is 8, subpanel 4\n"), std::string::npos) << out;
  ASSERT_TRUE(type_and_wait("panel set 40; panel set 31; panel set 1 31; panel set 1 2 3; panel zork"));
  EXPECT_TRUE(lines_in_order(run->output(), {" *** Unknown control panel `40'", " *** ALERT: I'm afraid you can't do that.",
                                             " *** Ignoring subpanel of 31.", " *** unknown option `set'",
                                             " *** unknown option `zork'"}))
      << run->output();
  // A tab clicked from a script opens its page; after `panel off` clicks do nothing.
  ASSERT_TRUE(type_and_wait("panel click Dyna; panel info"));
  EXPECT_NE(run->output().find("clicking on Dyna at 23,"), std::string::npos) << run->output();
  EXPECT_NE(run->output().find("Current control panel is 4096, subpanel 1\n"), std::string::npos) << run->output();
  ASSERT_TRUE(type_and_wait("panel off; panel click Main; panel info; panel on"));
  EXPECT_EQ(run->output().find("clicking on Main"), std::string::npos) << run->output();
}

TEST_F(PanelRun, ColourFilesComeBackAndTwoInversionsChangeNothing) {
  ASSERT_TRUE(type_and_wait("panel colour mine"));
  ASSERT_NE(run->output().find("Panel colour commands written to file `mine.sks'."), std::string::npos);
  const std::string mine = file("mine.sks");
  EXPECT_EQ(std::count(mine.begin(), mine.end(), '\n'), 13);
  EXPECT_EQ(mine.substr(0, mine.find('\n')), "panel colour svalue #ee8800");
  EXPECT_NE(mine.find("panel colour bgcolour #000033\n"), std::string::npos) << mine;
  // Changed, then read back: every colour as written.
  ASSERT_TRUE(type_and_wait("panel colour h red; panel colour label #123456; panel colour changed"));
  EXPECT_NE(file("changed.sks").find("panel colour high #ff0000\n"), std::string::npos) << file("changed.sks");
  ASSERT_TRUE(type_and_wait("<mine.sks"));
  ASSERT_TRUE(type_and_wait("panel colour again"));
  EXPECT_EQ(file("again.sks"), mine);
  ASSERT_TRUE(type_and_wait("panel colour -; panel colour inverted"));
  EXPECT_EQ(file("inverted.sks").substr(0, file("inverted.sks").find('\n')), "panel colour svalue #1177ff");
  ASSERT_TRUE(type_and_wait("panel colour -; panel colour twice"));
  EXPECT_EQ(file("twice.sks"), mine);
}

// A colour set by `panel colour` reaches only what that role colours: after the label colour of
// tabs and static labels changes, every pixel that changed was of the old label colour and is
// of the new one (the buttons keep their fills and their labels, and the default fill shows
// as much as before); the buttons' fill roles recolour the buttons, labels kept; inverting
// twice gives the panel's picture back.
TEST_F(PanelRun, AColourRoleChangesOnlyWhatItColours) {
  const RgbPicture before = run->settled_capture(panel);
  ASSERT_GT(before.width, 0);
  auto pixel = [](const RgbPicture& p, std::size_t k) {
    return std::array<int, 3>{p.rgb[3 * k], p.rgb[3 * k + 1], p.rgb[3 * k + 2]};
  };
  auto count_of_colour = [&](const RgbPicture& p, std::array<int, 3> c) {
    long n = 0;
    for (std::size_t k = 0; k < p.rgb.size() / 3; ++k) n += pixel(p, k) == c;
    return n;
  };
  const std::array<int, 3> button{0x99, 0x88, 0x77}, old_label{0xFF, 0x99, 0x00}, new_label{0x12, 0x34, 0x56};
  const long button_pixels = count_of_colour(before, button);
  ASSERT_GT(button_pixels, 5000);
  ASSERT_TRUE(type_and_wait("panel colour label #123456"));
  RgbPicture after;
  Skeinora::wait_until([&] { return count_of_colour(after = run->capture(panel), new_label) > 0; }, 5);
  after = run->settled_capture(panel);
  ASSERT_EQ(after.rgb.size(), before.rgb.size());
  long changed = 0, stray = 0;
  for (std::size_t k = 0; k < before.rgb.size() / 3; ++k) {
    if (pixel(before, k) == pixel(after, k)) continue;
    ++changed;
    stray += !(pixel(before, k) == old_label && pixel(after, k) == new_label);
  }
  EXPECT_GT(changed, 100);
  EXPECT_EQ(stray, 0);
  EXPECT_EQ(count_of_colour(after, button), button_pixels);
  // The fill of every button: a new colour where the old one was, the black labels on it.
  const long black_before = count_of_colour(after, {0, 0, 0});
  ASSERT_TRUE(type_and_wait("panel colour button #336699"));
  Skeinora::wait_until([&] { return count_of_colour(run->capture(panel), button) == 0; }, 5);
  const RgbPicture recoloured = run->settled_capture(panel);
  EXPECT_EQ(count_of_colour(recoloured, button), 0);
  EXPECT_GE(count_of_colour(recoloured, {0x33, 0x66, 0x99}), button_pixels);
  EXPECT_EQ(count_of_colour(recoloured, {0, 0, 0}), black_before);
  ASSERT_TRUE(type_and_wait("panel colour -"));
  ASSERT_TRUE(type_and_wait("panel colour -; panel colour button #998877; panel colour label #ff9900"));
  Skeinora::wait_until([&] { return run->capture(panel).rgb == before.rgb; }, 5);
  EXPECT_EQ(max_channel_difference(run->settled_capture(panel), before), 0);
}

TEST_F(PanelRun, ImageOfThePanelIsWhatItShowsAndItsReference) {
  if (!screen_is(1440, 900)) GTEST_SKIP() << "the reference is of a 1440 x 900 screen";
  ASSERT_TRUE(type_and_wait("imgout window cpanel; imgout p.ppm"));
  ASSERT_NE(run->output().find("image written to file `p.ppm'"), std::string::npos) << run->output();
  RgbPicture written, reference;
  ASSERT_TRUE(test_images::read_netpbm((run->work() / "p.ppm").string(), written));
  ASSERT_TRUE(test_images::read_netpbm(SKEINORA_E2E_REFERENCES "/cpanel_1440x900.ppm", reference));
  EXPECT_EQ((std::pair{written.width, written.height}), (std::pair{344, 663}));
  EXPECT_LE(max_channel_difference(written, reference), 2);
  int shown_difference = 256;
  Skeinora::wait_until(
      [&] {
        shown_difference = max_channel_difference(run->capture(panel), written);
        return shown_difference >= 0 && shown_difference <= 1;
      },
      5);
  EXPECT_LE(shown_difference, 1);
}

TEST_F(PanelRun, DraggingTheKnobWithTheMouseMovesTheVariable) {
  ASSERT_TRUE(type_and_wait("testpanel"));
  const e2e::Geometry g = run->geometry(panel);
  // The test slider: box at (10, 200), 8 high and 140 long, 0 to 10; its knob is 6 units
  // square from (11, 201), and travels 140 - 24 - 23 - 6 = 87 units.
  ASSERT_TRUE(type_and_wait("winfo"));
  const double sx = 160.0 / g.width, sy = (160.0 * 663 / 344) / g.height;
  const int x = static_cast<int>(std::lround(14 / sx)), y = static_cast<int>(std::lround(g.height - 204 / sy));
  const int dx = 60;
  const std::string id = std::to_string(panel);
  auto drag = [&](int from_x, int to_x) {
    e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(from_x), std::to_string(y), "sleep", "0.2",
                   "mousedown", "1", "sleep", "0.2", "mousemove", "--window", id, std::to_string((from_x + to_x) / 2),
                   std::to_string(y), "sleep", "0.2", "mousemove", "--window", id, std::to_string(to_x),
                   std::to_string(y), "sleep", "0.2", "mouseup", "1", "sleep", "0.3"});
  };
  drag(x, x + dx);
  ASSERT_TRUE(type_and_wait("testpanel show"));
  const std::string out = run->output();
  const std::size_t at = out.rfind("test slider = ");
  ASSERT_NE(at, std::string::npos) << out;
  const double value = std::atof(out.c_str() + at + 14);
  EXPECT_NEAR(value, dx * sx / 87 * 10, 0.3) << out;
  // Past the end of the track the value stops at the slider's maximum.
  drag(x + dx, x + dx + 400);
  ASSERT_TRUE(type_and_wait("testpanel show"));
  EXPECT_NE(run->output().find("test slider = 10.000000\n"), std::string::npos) << run->output();
}

TEST_F(PanelRun, EpsFilesRenderWithTheBoxesTheyDeclare) {
  if (!screen_is(1440, 900)) GTEST_SKIP() << "the boxes are those of a 1440 x 900 screen";
  ASSERT_TRUE(type_and_wait("testpanel; panel psout"));
  ASSERT_NE(run->output().find("Data written to file `cpanel.eps'."), std::string::npos) << run->output();
  const std::string whole = file("cpanel.eps");
  EXPECT_NE(whole.find("%%BoundingBox: 30 30 382 708\n"), std::string::npos) << whole;
  EXPECT_NE(whole.find("0.000000 0.000000 160.000000 308.372093 drawopenbox\n"), std::string::npos);
  // The slider's label holds an unbalanced parenthesis: written escaped, it still renders.
  EXPECT_NE(whole.find("0 setfontsize (drag \\(me) show\n"), std::string::npos) << whole;
  EXPECT_NE(whole.find("showpage"), std::string::npos);
  RgbPicture page;
  ASSERT_TRUE(render_eps(run->work() / "cpanel.eps", page));
  EXPECT_EQ((std::pair{page.width, page.height}), (std::pair{352, 678}));
  // A cut from y = 250: the frame and the tabs, not the slider below it.
  ASSERT_TRUE(type_and_wait("panel psout top 250"));
  const std::string top = file("top.eps");
  EXPECT_NE(top.find("%%BoundingBox: 30 580 382 708\n"), std::string::npos) << top;
  EXPECT_NE(top.find("0.000000 250.000000 160.000000 58.372093 drawopenbox\n"), std::string::npos) << top;
  EXPECT_EQ(top.find("(drag"), std::string::npos);
  EXPECT_NE(top.find("(Main) show"), std::string::npos);
  ASSERT_TRUE(render_eps(run->work() / "top.eps", page));
  EXPECT_EQ((std::pair{page.width, page.height}), (std::pair{352, 128}));
  ASSERT_TRUE(type_and_wait("badEPSF = 1; panel psout bad; badEPSF = 0"));
  EXPECT_EQ(file("bad.eps").find("showpage"), std::string::npos);
  EXPECT_EQ(e2e::run_tool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                           (run->work() / "bad.eps").string()}),
            0);
}

// The memo written at exit brings the page back at the next start.
TEST(PanelMemo, PagesLastFromOneRunToTheNext) {
  char pattern[] = "/tmp/skeinora-e2e-home-XXXXXX";
  const e2e::fs::path home = mkdtemp(pattern);
  {
    Skeinora first({}, {}, {}, home);
    const Window command = first.window(kCommand);
    ASSERT_NE(command, 0u);
    first.type_line(command, "panel set dyna; panel lastsubpanel 9 4");
    first.type_line(command, "echo pages chosen");
    ASSERT_TRUE(first.wait_for_output("pages chosen\n")) << first.output();
    ASSERT_TRUE(first.quit(command));
  }
  EXPECT_EQ(e2e::read_text(home / ".Skeinora/cpanelMemo.sks"),
            "require cPanelTabLayout 7\n\npanel lastsubpanel 9 4\npanel set 12 0\npanel memo 1\n");
  {
    Skeinora second({"-start", "<started.sks"}, {{"started.sks", kStartScript}}, {}, home);
    const Window command = second.window(kCommand);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(second.wait_for_output("e2e started\n", 15)) << second.output();
    second.type_line(command, "panel info");
    EXPECT_TRUE(second.wait_for_output("Current control panel is 4096, subpanel 1\n")) << second.output();
    EXPECT_EQ(second.output().find(" *** "), std::string::npos) << second.output();
  }
  e2e::fs::remove_all(home);
}
}  // namespace

// The DNA Looping menu entry's page and its display page, and the ProComp page that
// `PCcom channels` fills, each built at its first showing.
TEST_F(PanelRun, DnaLoopingAndProcompPagesAreBuiltWhenShown) {
  ASSERT_TRUE(type_and_wait("panel set cons 1; panel info"));
  std::string out = run->output();
  EXPECT_NE(out.find("Current control panel is 524288, subpanel 2\n"), std::string::npos) << out;
  for (const char* w : {"SLIDER  cone at", "SLIDER  Nedges at", "BUTTON search/search at", "BUTTON --> Display/"})
    EXPECT_NE(out.find(w), std::string::npos) << w;
  ASSERT_TRUE(type_and_wait("panel set cons 2; panel info"));
  out = run->output();
  EXPECT_NE(out.find("Current control panel is 524288, subpanel 4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("SLIDER  bgvalue at"), std::string::npos) << out;
  ASSERT_TRUE(type_and_wait("PCcom channels c d e f; panel set pcomp; panel info"));
  out = run->output();
  EXPECT_TRUE(lines_in_order(out, {"Adding ProComp control panel objects.\n", " mC  bC\n", " mF  bF\n",
                                   "Current control panel is 131072, subpanel 1\n"}))
      << out;
  EXPECT_NE(out.find("SLIDER  mE at"), std::string::npos) << out;
  EXPECT_NE(out.find("SLIDER  hstamax at"), std::string::npos) << out;
}
