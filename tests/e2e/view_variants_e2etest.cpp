// The extra ways of showing a link as users meet them in the real program's view: anaglyph
// and side-by-side stereo, per-component styles, the utility sphere, filled faces and the
// portals of the control panel. Each picture is written by imgout, read back, and compared
// with what the window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {
using e2e::Skeinora;

constexpr const char* kArena = "Skeinora Arena";
constexpr const char* kPanel = "Skeinora Control Panel";

// A ring tilted out of the screen plane: its sides lie in front of and behind the screen, so
// the two eyes see them apart.
constexpr const char* kTiltedRing =
    "local points = {}\n"
    "for k = 0, 59 do\n"
    "  local t = 2 * math.pi * k / 60\n"
    "  points[#points + 1] = {x = 6 * math.cos(t), y = 6 * math.sin(t), z = 8 * math.cos(t)}\n"
    "end\n"
    "addComponentSK(points)\n";

// A flat ring of radius 1.5 round the origin, facing the viewer.
constexpr const char* kFlatRing =
    "local points = {}\n"
    "for k = 0, 39 do\n"
    "  local t = 2 * math.pi * k / 40\n"
    "  points[#points + 1] = {x = 1.5 * math.cos(t), y = 1.5 * math.sin(t), z = 0}\n"
    "end\n"
    "addComponentSK(points)\n";

// Three equal rings side by side.
constexpr const char* kThreeRings =
    "for c = 0, 2 do\n"
    "  local points = {}\n"
    "  for k = 0, 39 do\n"
    "    local t = 2 * math.pi * k / 40\n"
    "    points[#points + 1] = {x = 8 * (c - 1) + 2.5 * math.cos(t), y = 2.5 * math.sin(t), z = 0}\n"
    "  end\n"
    "  addComponentSK(points)\n"
    "end\n";

struct ScriptRun : e2e::ScriptRun {
  explicit ScriptRun(const std::string& script, std::vector<std::string> args = {})
      : e2e::ScriptRun(script, {{"tilt.lua", kTiltedRing}, {"flat.lua", kFlatRing}, {"three.lua", kThreeRings}},
                       std::move(args)) {}
};

bool background(int v) { return std::abs(v - 0x44) <= 6; }

// Pixels where only the red channel, or only green and blue, stand out from the background.
struct Fringes {
  long red_only = 0, cyan_only = 0;
};
Fringes fringes(const RgbPicture& pic) {
  Fringes f;
  f.red_only = e2e::count_pixels(pic, [](int r, int g, int b) { return r > 0x60 && background(g) && background(b); });
  f.cyan_only = e2e::count_pixels(pic, [](int r, int g, int b) { return background(r) && g > 0x60 && b > 0x60; });
  return f;
}

// Pixels unlike the background in the columns x0 .. x1.
long drawn_in_columns(const RgbPicture& pic, int x0, int x1) {
  long n = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = &pic.rgb[static_cast<std::size_t>(3 * (y * pic.width + x))];
      n += !(background(p[0]) && background(p[1]) && background(p[2]));
    }
  return n;
}

long pixels_like(const RgbPicture& pic, int r, int g, int b, int tolerance) {
  return e2e::count_pixels(pic, [&](int pr, int pg, int pb) {
    return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
  });
}

TEST(ViewVariants, AnaglyphShowsRedAndCyanFringesAndOffBringsThePictureBack) {
  ScriptRun s(
      "lua run tilt.lua\nimgout plain.png\nanaglyph on\nimgout ana.png\nanaglyph stayon\nanaglyph zork\n"
      "anaglyph off\nimgout off.png\nanaglyph on\nimgout again.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const std::string out = s.run.output();
  EXPECT_NE(out.find("*** Anaglyph stereo mode. Use red filter over left eye, blue (or cyan) over right eye."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Option `stayon' is now obsolete."), std::string::npos) << out;
  EXPECT_NE(out.find("unrecognized option"), std::string::npos) << out;
  const RgbPicture plain = s.png("plain.png"), ana = s.png("ana.png"), off = s.png("off.png");
  const Fringes none = fringes(plain), pair = fringes(ana);
  EXPECT_EQ(none.red_only, 0);
  EXPECT_EQ(none.cyan_only, 0);
  // Each eye sees the tilted sides apart: a red-only and a cyan-only fringe.
  EXPECT_GT(pair.red_only, 500);
  EXPECT_GT(pair.cyan_only, 500);
  // Off gives back the mono camera, the colours and the saturation.
  EXPECT_LE(test_images::max_channel_difference(plain, off), 1);
  EXPECT_EQ(s.run.output().find("OpenGL Error"), std::string::npos) << s.run.output();
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), s.png("again.png")), 1);
}

TEST(ViewVariants, SideBySideStereoShowsOneKnotInEachHalf) {
  // The panel drawn in the view (which "-sstereo" turns on) is put away to see the knots.
  ScriptRun s("txt subwindows off\nlua run flat.lua\n", {"-sstereo"});
  ASSERT_TRUE(s.done()) << s.run.output();
  // The picture is taken once the stereo layout has given the view its shape (twice as wide
  // as high), so that the window compared with it keeps its size.
  const Window arena = s.run.window(kArena);
  const Window command = s.run.window("Skeinora Command Window");
  ASSERT_TRUE(Skeinora::wait_until(
      [&] {
        const e2e::Geometry g = s.run.geometry(arena);
        return g.height > 100 && g.width == 2 * g.height;
      },
      10));
  ASSERT_TRUE(s.run.type_and_wait(command, "imgout pair.png"));
  const RgbPicture pair = s.png("pair.png");
  const int half = pair.width / 2;
  const long left = drawn_in_columns(pair, 0, half), right = drawn_in_columns(pair, half, pair.width);
  ASSERT_GT(left, 1000);
  EXPECT_NEAR(static_cast<double>(right) / left, 1.0, 0.1);
  // Each knot sits in the middle of its half: nothing along the window's middle.
  EXPECT_LT(drawn_in_columns(pair, half - 10, half + 10), 20);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), pair), 1);
}

TEST(ViewVariants, ComponentStylesDrawOnlyTheComponentsGivenLetters) {
  ScriptRun s(
      "lua run flat.lua\ntrough xsect\nreset all\nlua run three.lua\nimgout all.png\nmode s 0\nimgout one.png\n"
      "mode x 1\nimgout trough.png\nmode bc 2\nimgout two.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture all = s.png("all.png"), one = s.png("one.png"), two = s.png("two.png");
  const long three = e2e::drawn_pixels(all), first = e2e::drawn_pixels(one);
  ASSERT_GT(three, 3000);
  EXPECT_NEAR(static_cast<double>(first) / three, 1.0 / 3, 0.03);
  // The first ring on the left, nothing on the right until component 2 gets beads and cylinders.
  EXPECT_EQ(drawn_in_columns(one, one.width * 2 / 3, one.width), 0);
  EXPECT_GT(drawn_in_columns(two, two.width * 2 / 3, two.width), 300);
  // The middle ring swept with the cross-section made of the flat ring: a thin round trough.
  const RgbPicture trough = s.png("trough.png");
  const long middle = drawn_in_columns(trough, trough.width / 3, trough.width * 2 / 3);
  EXPECT_GT(middle, 300);
  EXPECT_LT(middle, drawn_in_columns(one, 0, one.width / 3));
  EXPECT_NE(s.run.output().find("current knot with 40 beads installed as trough cross section"), std::string::npos);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), two), 1);
}

TEST(ViewVariants, TheUtilitySphereGridIsDrawnInItsColour) {
  ScriptRun s(
      "lua run flat.lua\nimgout plain.png\nshow sphere\nimgout grid.png\nsphere colour #f00\nimgout red.png\n"
      "sphere luxo 3\nimgout solid.png\nsphere icos 1\nsphere eobj\nimgout icos.png\nimgout again.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture plain = s.png("plain.png"), grid = s.png("grid.png"), red = s.png("red.png");
  EXPECT_EQ(pixels_like(plain, 255, 255, 255, 8), 0);
  // The white lines of the grid (colus), then red ones.
  EXPECT_GT(pixels_like(grid, 255, 255, 255, 8), 1500);
  EXPECT_GT(pixels_like(red, 255, 0, 0, 8), 1500);
  EXPECT_EQ(pixels_like(red, 255, 255, 255, 8), 0);
  // The solid ball covers the middle of the view.
  const RgbPicture solid = s.png("solid.png");
  EXPECT_GT(e2e::drawn_pixels(solid), 3 * e2e::drawn_pixels(grid));
  // eobj: the next build of the icosahedral wire writes its 80 triangles, once.
  const std::string out = s.run.output();
  EXPECT_NE(out.find("will write vertices"), std::string::npos) << out;
  const auto first = out.find("vertices written to file `__icos-tmp.txt'");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("vertices written to file", first + 1), std::string::npos) << out;
  const std::string lines = e2e::read_text(s.run.work() / "__icos-tmp.txt");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 80);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '|'), 160);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), s.png("again.png")), 1);
}

TEST(ViewVariants, FilledFacesFillTheOutlineBehindTheRing) {
  ScriptRun s("lua run flat.lua\nimgout plain.png\nmode +E\nimgout faces.png\ntess colour #0f0\nimgout green.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture plain = s.png("plain.png"), faces = s.png("faces.png"), green = s.png("green.png");
  // The hole of the ring shows the background, then the black face, then a green one.
  const long hole_black = pixels_like(faces, 0, 0, 0, 4) - pixels_like(plain, 0, 0, 0, 4);
  EXPECT_GT(hole_black, 800);
  EXPECT_GT(pixels_like(green, 0, 255, 0, 4), 800);
  EXPECT_EQ(pixels_like(plain, 0, 255, 0, 4), 0);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), green), 1);
}

// Pixels of the ring's orange (the panel's own orange is its text, on dark blue).
long orange_on_grey(const RgbPicture& pic) {
  long n = 0;
  for (int y = 1; y + 1 < pic.height; ++y)
    for (int x = 1; x + 1 < pic.width; ++x) {
      const unsigned char* p = &pic.rgb[static_cast<std::size_t>(3 * (y * pic.width + x))];
      if (!(p[0] > 180 && p[1] > 90 && p[2] < 60)) continue;
      // A neighbour in the view's background grey: the ring drawn in a portal.
      for (int d : {-3, 3, -3 * pic.width, 3 * pic.width}) {
        const unsigned char* q = p + d;
        if (background(q[0]) && background(q[1]) && background(q[2])) {
          ++n;
          break;
        }
      }
    }
  return n;
}

TEST(ViewVariants, PortalsShowTheArenaInThePanelAndAnUnknownWindowIsRefused) {
  ScriptRun s(
      "lua run flat.lua\nportal set 99\ntfunc 1.5 \"portal test\"\ntfunc 1.7 \"echo portals in\"\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  EXPECT_NE(s.run.output().find("there is no open window 99"), std::string::npos) << s.run.output();
  const Window panel = s.run.window(kPanel);
  ASSERT_NE(panel, 0u);
  const RgbPicture before = s.run.settled_capture(panel);
  ASSERT_TRUE(s.run.wait_for_output("portals in")) << s.run.output();
  const RgbPicture after = s.run.settled_capture(panel);
  EXPECT_LT(pixels_like(before, 0x44, 0x44, 0x44, 2), 50);
  // The view's background grey fills the three portals, with the ring in each.
  EXPECT_GT(pixels_like(after, 0x44, 0x44, 0x44, 2), 3000);
  // The ring's rim on grey, a few pixels in each of the three portals.
  EXPECT_GT(orange_on_grey(after), 9);
  EXPECT_EQ(orange_on_grey(before), 0);
  EXPECT_FALSE(s.run.finished());
  EXPECT_EQ(s.run.output().find("OpenGL Error"), std::string::npos) << s.run.output();
}
}  // namespace
