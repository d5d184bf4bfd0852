// The GUI as users meet it: the real program on the test's display, typed into, its windows
// captured and compared with what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <thread>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {
using e2e::Skeinora;
using e2e::settle_and_compare;
using test_images::max_channel_difference;

constexpr const char* kArena = "Skeinora Arena";
constexpr const char* kCommand = "Skeinora Command Window";

// The fraction of a picture's pixels, inside the box around those unlike its corner pixel,
// that are unlike it: how much of its box the drawn shape covers.
// A pixel unlike the picture's corner (the background).
bool unlike_corner(const RgbPicture& pic, int x, int y) {
  const unsigned char* p = &pic.rgb[static_cast<std::size_t>(3 * (y * pic.width + x))];
  const unsigned char* corner = pic.rgb.data();
  return std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 30;
}

// The box of the pixels unlike the corner: x0, y0, x1, y1 inclusive (x1 < 0 for none).
std::array<int, 4> drawn_box(const RgbPicture& pic) {
  std::array<int, 4> b = {pic.width, pic.height, -1, -1};
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if (unlike_corner(pic, x, y)) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
  return b;
}

double covered_fraction(const RgbPicture& pic) {
  const auto [x0, y0, x1, y1] = drawn_box(pic);
  if (x1 < 0) return 0;
  long covered = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) covered += unlike_corner(pic, x, y);
  return static_cast<double>(covered) / ((x1 - x0 + 1.0) * (y1 - y0 + 1.0));
}

// A plain start, both windows up and the start-up scripts done (the layout at 0.2 s, the
// upgrade at 1 s); the test types into the Command Window as a user does.
class TypedRun : public testing::Test {
 protected:
  void SetUp() override {
    arena = run.window(kArena);
    command = run.window(kCommand);
    ASSERT_NE(arena, 0u);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run.wait_for_output("e2e started\n", 15)) << run.output();
  }
  void type(const std::string& line) { run.type_line(command, line); }
  // Types the line, then an echo of the mark, and captures the view once the mark is printed
  // and the window has settled.
  RgbPicture shown_after(const std::string& line, const std::string& mark) {
    type(line);
    type("echo " + mark);
    EXPECT_TRUE(run.wait_for_output(mark)) << run.output();
    return run.settled_capture(arena);
  }
  Skeinora run{{"-start", "<started.sks"}, {{"started.sks", "tfunction 1.1 \"echo e2e started\"\n"}}};
  Window arena = 0, command = 0;
};

TEST(GuiRoad, StartUpPlacesTheWindowsAndComplainsAboutNothing) {
  Skeinora run({"-start", "<ready.sks"}, {{"ready.sks", "tfunction 1.5 \"echo e2e ready\"\n"}});
  ASSERT_TRUE(run.started());
  const Window arena = run.window(kArena), command = run.window(kCommand);
  ASSERT_NE(arena, 0u);
  ASSERT_NE(command, 0u);
  // Past the layout script (0.2 s) and the upgrade script (1 s).
  ASSERT_TRUE(run.wait_for_output("e2e ready", 15)) << run.output();
  const e2e::Geometry a = run.geometry(arena), c = run.geometry(command);
  EXPECT_EQ((std::vector<int>{a.x, a.y, a.width, a.height}), (std::vector<int>{4, 44, 800, 800}));
  EXPECT_EQ((std::vector<int>{c.x, c.y, c.width, c.height}), (std::vector<int>{813, 731, 616, 128}));
  EXPECT_EQ(run.output().find(" *** "), std::string::npos) << run.output();
  EXPECT_EQ(run.errors().find(" *** "), std::string::npos) << run.errors();
}

TEST_F(TypedRun, TypedImageOfTheViewIsTheArena) {
  type("torus 2 3");
  type("imgout t.png");
  ASSERT_TRUE(run.wait_for_output("image written to file `t.png'")) << run.output();
  RgbPicture file;
  ASSERT_TRUE(test_images::read_png((run.work() / "t.png").string(), file));
  EXPECT_EQ(file.width, 800);
  EXPECT_EQ(file.height, 800);
  EXPECT_LE(settle_and_compare(run, arena, file), 1);
  // On a white background the picture is white, not black.
  type("background = white");
  type("imgout w.ppm");
  ASSERT_TRUE(run.wait_for_output("image written to file `w.ppm'")) << run.output();
  RgbPicture white;
  ASSERT_TRUE(test_images::read_netpbm((run.work() / "w.ppm").string(), white));
  long bright = 0;
  for (std::size_t i = 0; i < white.rgb.size(); i += 3) bright += white.rgb[i] + white.rgb[i + 1] + white.rgb[i + 2] > 700;
  EXPECT_GT(bright, static_cast<long>(white.rgb.size() / 3 / 2));
  // The typed assignment redraws the view: the window shows the white background too.
  EXPECT_LE(settle_and_compare(run, arena, white), 1);
}

TEST(GuiRoad, ImageFromAStartLineIsTheArena) {
  Skeinora run({"-start", "<img.sks"}, {{"img.sks", "torus 2 3\nimgout s.png\n"}});
  const Window arena = run.window(kArena);
  ASSERT_NE(arena, 0u);
  ASSERT_TRUE(run.wait_for_output("image written to file `s.png'", 15)) << run.output();
  RgbPicture file;
  ASSERT_TRUE(test_images::read_png((run.work() / "s.png").string(), file));
  EXPECT_LE(settle_and_compare(run, arena, file), 1);
}

TEST_F(TypedRun, ImageOfTheCommandWindowIsTheCommandWindow) {
  type("imgout window command");
  ASSERT_TRUE(run.wait_for_output("will output Command window")) << run.output();
  // Written by a timed function while nothing is typed and nothing printed: the window then
  // shows what the file holds.
  type("silent = 1; tfunction 0.5 \"imgout x.ppm\"");
  ASSERT_TRUE(run.wait_for_file("x.ppm"));
  Skeinora::wait_until([&] { return !e2e::read_text(run.work() / "x.ppm").empty(); }, 5);
  RgbPicture file;
  ASSERT_TRUE(Skeinora::wait_until(
      [&] { return test_images::read_netpbm((run.work() / "x.ppm").string(), file); }, 5));
  EXPECT_EQ(file.width, 616);
  EXPECT_EQ(file.height, 128);
  EXPECT_LE(settle_and_compare(run, command, file), 1);
}

TEST_F(TypedRun, DepthImageShowsTheKnotsDepthsOnTheBackgroundsValue) {
  type("torus 2 3");
  type("imgout depth d.pgm");
  ASSERT_TRUE(run.wait_for_output("Depth buffer written to file `d.pgm'")) << run.output();
  RgbPicture depth;
  ASSERT_TRUE(test_images::read_netpbm((run.work() / "d.pgm").string(), depth));
  const RgbPicture shown = run.capture(arena);
  ASSERT_EQ(shown.width, depth.width);
  ASSERT_EQ(shown.height, depth.height);
  const unsigned char background = depth.rgb[0];
  std::set<int> inside;
  long outside_wrong = 0, outside = 0;
  for (std::size_t i = 0; i < depth.rgb.size(); i += 3) {
    const bool knot = std::abs(shown.rgb[i] - 0x44) + std::abs(shown.rgb[i + 1] - 0x44) +
                          std::abs(shown.rgb[i + 2] - 0x44) > 12;
    if (knot) {
      inside.insert(depth.rgb[i]);
    } else {
      ++outside;
      outside_wrong += depth.rgb[i] != background;
    }
  }
  EXPECT_GT(inside.size(), 1u);
  EXPECT_LT(outside_wrong, outside / 100);  // the tube's antialiased edge at most
}

TEST_F(TypedRun, PostScriptOfTheViewCoversWhatTheWindowShows) {
  type("torus 2 3");
  type("psmode = 0; psout fig");
  ASSERT_TRUE(run.wait_for_output("PostScript written to file `fig.eps'")) << run.output();
  const std::string png = (run.work() / "fig.png").string();
  ASSERT_EQ(e2e::run_tool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r72",
                           "-sOutputFile=" + png, (run.work() / "fig.eps").string()}),
            0);
  RgbPicture page;
  ASSERT_TRUE(test_images::read_png(png, page));
  const double on_paper = covered_fraction(page);
  const double on_screen = covered_fraction(run.capture(arena));
  // The tube road of PostScript (psmode 0) draws the view's tubes: the same knot seen the same
  // way covers the same share of its box, within 0.03 (antialiasing and the page's resolution).
  EXPECT_NEAR(on_paper, on_screen, 0.03) << on_paper << " on paper, " << on_screen << " on screen";
  EXPECT_GT(on_screen, 0.1);
}

// The drawn pixels of a picture (unlike its corner), in its box, sampled on an n x n grid.
std::vector<bool> silhouette(const RgbPicture& pic, int n) {
  const auto [x0, y0, x1, y1] = drawn_box(pic);
  std::vector<bool> grid(static_cast<std::size_t>(n * n), false);
  if (x1 < 0) return grid;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      grid[static_cast<std::size_t>(j * n + i)] = unlike_corner(
          pic, x0 + static_cast<int>((i + 0.5) * (x1 - x0 + 1) / n), y0 + static_cast<int>((j + 0.5) * (y1 - y0 + 1) / n));
  return grid;
}

double intersection_over_union(const std::vector<bool>& a, const std::vector<bool>& b) {
  long both = 0, either = 0;
  for (std::size_t k = 0; k < a.size(); ++k) both += a[k] && b[k], either += a[k] || b[k];
  return either ? static_cast<double>(both) / either : 0;
}

// In the default perspective view, turned so that depth matters, the EPS picture has the
// window's silhouette; switched to ortho it still does (the page follows the window).
TEST_F(TypedRun, PostScriptSilhouetteIsTheWindowsInPerspectiveAndOrtho) {
  type("torus 2 3; vscale = 0.25; rotate x 55");
  for (const char* step : {"persp", "ortho"}) {
    const std::string name = std::string("sil-") + step;
    type(std::string(step) + "; psmode = 0; psout " + name);
    ASSERT_TRUE(run.wait_for_output("PostScript written to file `" + name + ".eps'")) << run.output();
    const std::string png = (run.work() / (name + ".png")).string();
    ASSERT_EQ(e2e::run_tool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r72",
                             "-sOutputFile=" + png, (run.work() / (name + ".eps")).string()}),
              0);
    RgbPicture page;
    ASSERT_TRUE(test_images::read_png(png, page));
    const double iou = intersection_over_union(silhouette(page, 120), silhouette(run.settled_capture(arena), 120));
    EXPECT_GE(iou, 0.95) << step;
  }
}

using e2e::drawn_pixels;

RgbPicture settled(Skeinora& run, Window w) { return run.settled_capture(w); }

TEST_F(TypedRun, TheDrawingModesShowInTheWindow) {
  const long empty = drawn_pixels(settled(run, arena));
  const RgbPicture tubes = shown_after("torus 2 3", "shown tubes");
  const RgbPicture beads = shown_after("mode b", "shown beads");
  EXPECT_EQ(empty, 0);
  EXPECT_GT(drawn_pixels(tubes), 20000);
  EXPECT_GT(drawn_pixels(beads), 1000);
  EXPECT_NE(max_channel_difference(tubes, beads), 0);
}

TEST_F(TypedRun, SpinningShowsTheFourDimensionalSurface) {
  type("torus 2 3");
  type("echo knot shown");
  ASSERT_TRUE(run.wait_for_output("knot shown"));
  const RgbPicture knot = settled(run, arena);
  type("splane 0 45");
  type("spin 20 30 0");
  type("echo surface shown");
  ASSERT_TRUE(run.wait_for_output("surface shown"));
  const RgbPicture surface = settled(run, arena);
  EXPECT_GT(drawn_pixels(surface), 20000);
  EXPECT_GT(max_channel_difference(knot, surface), 100);
}

// Whether the text has the line itself (the typed line, echoed in the log, holds both branches
// of an `if' but neither as a line of its own).
bool has_line(const std::string& text, const std::string& line) {
  std::size_t at = 0;
  while ((at = text.find(line, at)) != std::string::npos) {
    const std::size_t end = at + line.size();
    if ((at == 0 || text[at - 1] == '\n') && (end == text.size() || text[end] == '\n')) return true;
    at = end;
  }
  return false;
}

// A relaxation left running in the view stops at reset, the motion trail goes off, and the
// view is drawn by the normal method again: naming that method afterwards changes nothing in
// the window, and nothing moves any more.
TEST_F(TypedRun, ResetStopsARelaxationInTheViewAndDrawsThePlainTubeAgain) {
  auto answer = [&](const std::string& line) { return run.type_and_collect(command, line); };
  const RgbPicture plain = shown_after("torus 2 3", "plain tube drawn");
  EXPECT_GT(max_channel_difference(plain, shown_after("draw spectrum", "spectrum drawn")), 50);
  type("accbuffer on");
  type("go forever");
  const std::string before = answer("if relaxing then \"echo still relaxing\"");
  EXPECT_TRUE(has_line(before, "still relaxing")) << before;
  const std::string trail_on = answer("if accbuffon then \"echo trail on\"");
  EXPECT_TRUE(has_line(trail_on, "trail on")) << trail_on;
  // Asked on the line of the reset itself, before the view's next idle step.
  const std::string relaxing =
      answer("reset; if relaxing then \"echo relaxing on\" else \"echo nothing relaxes\"");
  EXPECT_TRUE(has_line(relaxing, "nothing relaxes")) << relaxing;
  const std::string trail = answer("if accbuffon then \"echo trail left on\" else \"echo no trail\"");
  EXPECT_TRUE(has_line(trail, "no trail")) << trail;
  const RgbPicture after_reset = settled(run, arena);
  const RgbPicture normal = shown_after("draw normal", "normal drawn");
  EXPECT_GT(drawn_pixels(normal), 20000);
  EXPECT_LE(max_channel_difference(after_reset, normal), 1);
}

TEST_F(TypedRun, TypedLinesRunAndAnswer) {
  type("torus 2 3 60");
  type("par nbeads");
  ASSERT_TRUE(run.wait_for_output("nbeads = 60")) << run.output();
  type("echo the next line ran");
  EXPECT_TRUE(run.wait_for_output("the next line ran")) << run.output();
}

TEST_F(TypedRun, GLinfoAndGlmatrixReportTheGraphicsState) {
  type("GLinfo full");
  ASSERT_TRUE(run.wait_for_output("use the command `GLinfo ext' to see supported extensions")) << run.output();
  const std::string out = run.output();
  EXPECT_NE(out.find("OpenGL version: "), std::string::npos);
  EXPECT_NE(out.find("depth buffer: "), std::string::npos);
  type("glmatrix");
  EXPECT_TRUE(run.wait_for_output("Rotation matrix:")) << run.output();
  type("require winsize 800 800 ifnot \"echo wrong size\"");
  type("echo size checked");
  ASSERT_TRUE(run.wait_for_output("size checked")) << run.output();
  // The typed line itself is echoed; its ifnot command would print a line of its own.
  EXPECT_EQ(run.output().find("\nwrong size\n"), std::string::npos);
}

TEST_F(TypedRun, WindowCommandsMoveResizeAndSaveTheWindows) {
  auto size = [&](Window w) {
    const e2e::Geometry g = run.geometry(w);
    return std::vector<int>{g.width, g.height};
  };
  // Waits for the size on the screen, then for a typed line to run: by then the program has
  // taken in the new size too (its reshape callback runs after the events of one pass).
  int settled = 0;
  auto wait_for_size = [&](Window w, std::vector<int> wanted) {
    Skeinora::wait_until([&] { return size(w) == wanted; }, 5);
    const std::string mark = "size settled " + std::to_string(++settled);
    type("echo " + mark);
    run.wait_for_output(mark + "\n");
    return size(w);
  };
  type("resize view 640 480");
  EXPECT_EQ(wait_for_size(arena, {640, 480}), (std::vector<int>{640, 480}));
  type("resize 16:9");  // 480 x 16 / 9 is no whole number: the height grows to 486
  EXPECT_EQ(wait_for_size(arena, {864, 486}), (std::vector<int>{864, 486}));
  type("resize 20:7 500");
  EXPECT_EQ(wait_for_size(arena, {1440, 504}), (std::vector<int>{1440, 504}));
  type("resize 21:10");
  type("resize 42:20");
  // With or without the complaint's mark, as the message went.
  ASSERT_TRUE(run.wait_for_output("uncomfortable with an aspect ratio of 21:10")) << run.output();
  // A saved layout puts the windows back.
  type("resize view 500 400 30 60");
  EXPECT_EQ(wait_for_size(arena, {500, 400}), (std::vector<int>{500, 400}));
  type("winfo mine");
  ASSERT_TRUE(run.wait_for_output("Window layout saved to file `mine.sks'.")) << run.output();
  const std::string layout = e2e::read_text(run.work() / "mine.sks");
  EXPECT_NE(layout.find("resize view 500 400 30 60\n"), std::string::npos) << layout;
  type("resize view 300 300 10 10");
  EXPECT_EQ(wait_for_size(arena, {300, 300}), (std::vector<int>{300, 300}));
  type("<mine.sks");
  EXPECT_EQ(wait_for_size(arena, {500, 400}), (std::vector<int>{500, 400}));
  Skeinora::wait_until([&] { return run.geometry(arena).x == 30 && run.geometry(arena).y == 60; }, 5);
  EXPECT_EQ(run.geometry(arena).x, 30);
  EXPECT_EQ(run.geometry(arena).y, 60);
  // The view's size stack, the screens, the tiles of the viewport.
  type("window pop");
  ASSERT_TRUE(run.wait_for_output("nothing to pop")) << run.output();
  type("window push");
  type("resize view 200 200");
  EXPECT_EQ(wait_for_size(arena, {200, 200}), (std::vector<int>{200, 200}));
  type("window pop");
  EXPECT_EQ(wait_for_size(arena, {500, 400}), (std::vector<int>{500, 400}));
  type("screen");
  ASSERT_TRUE(run.wait_for_output("0: 1440 x 900 (8:5, 1.60) at 0, 0")) << run.output();
  type("Debug = 1; vport tile 5; Debug = 0");
  ASSERT_TRUE(run.wait_for_output("Setting view window viewport to size (125, 100) at (125, 100).")) << run.output();
  type("push");
  type("echo still running");
  EXPECT_TRUE(run.wait_for_output("still running")) << run.output();
}

// The preferences folder across two runs: pref.sks runs as a timed function with graphics,
// guipref.sks is written at exit and read at the next start, and a saved start-up layout puts
// the windows back.
TEST(GuiRoad, PreferencesLastFromOneRunToTheNext) {
  char pattern[] = "/tmp/skeinora-e2e-home-XXXXXX";
  const e2e::fs::path home = mkdtemp(pattern);
  e2e::fs::create_directories(home / "bin");
  std::ofstream(home / "bin/xdg-open") << "#!/bin/sh\necho \"$@\" >> " << (home / "opened.log").string() << "\n";
  e2e::fs::permissions(home / "bin/xdg-open", e2e::fs::perms::owner_all);
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((home / "bin").string() + ":" + saved_path).c_str(), 1);
  {
    Skeinora first({}, {}, {{".Skeinora/pref.sks", "echo from pref.sks\n"}}, home);
    const Window command = first.window(kCommand);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(first.wait_for_output("from pref.sks\n")) << first.output();
    first.type_line(command, "www nowarn");
    ASSERT_TRUE(first.wait_for_output("Not showing this warning ever again")) << first.output();
    ASSERT_TRUE(first.quit(command));
  }
  EXPECT_NE(e2e::read_text(home / ".Skeinora/guipref.sks").find("guipref WWW\n"), std::string::npos);
  std::ofstream(home / ".Skeinora/winlayout_m_1440x900.sks") << "resize view 600 500 40 80\n";
  {
    Skeinora second({}, {}, {}, home);
    const Window arena = second.window(kArena);
    ASSERT_NE(arena, 0u);
    EXPECT_TRUE(Skeinora::wait_until(
        [&] {
          const e2e::Geometry g = second.geometry(arena);
          return g.width == 600 && g.height == 500 && g.x == 40 && g.y == 80;
        },
        10));
    const Window command = second.window(kCommand);
    // guipref.sks was read: the notice of www stays off (a recording opener stands in).
    // A second for an opener that should not come.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    second.type_line(command, "www example.org");
    ASSERT_TRUE(Skeinora::wait_until([&] { return e2e::fs::exists(home / "opened.log"); }, 10));
    EXPECT_EQ(e2e::read_text(home / "opened.log"), "http://example.org\n");
    EXPECT_EQ(second.output().find("Starting your default web browser"), std::string::npos) << second.output();
    // An address that names its scheme goes as it is.
    second.type_line(command, "date -info");
    ASSERT_TRUE(Skeinora::wait_until([&] { return e2e::count_of(e2e::read_text(home / "opened.log"), "\n") >= 2; }, 10));
    EXPECT_EQ(e2e::read_text(home / "opened.log"),
              "http://example.org\nhttps://man7.org/linux/man-pages/man3/strftime.3.html\n");
  }
  setenv("PATH", saved_path.c_str(), 1);
  e2e::fs::remove_all(home);
}

TEST_F(TypedRun, ABoundKeyRunsItsCommand) {
  type("bindkey a \"echo key a was pressed\"");
  ASSERT_TRUE(run.wait_for_output("bindkey a")) << run.output();
  run.press_key(arena, "a");
  EXPECT_TRUE(run.wait_for_output("key a was pressed")) << run.output();
}
}  // namespace
