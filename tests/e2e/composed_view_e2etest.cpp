// The composed view as users meet it: display functions, the special displays and the monitor
// line in the real program's view, each picture written by imgout, read back, and compared
// with what the window shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {
using e2e::Skeinora;

constexpr const char* kArena = "Skeinora Arena";

// A ring of radius 1.5 around (5, 0, 0): off the centre, so that turned copies fall apart.
constexpr const char* kRingScript =
    "local points = {}\n"
    "for k = 0, 39 do\n"
    "  local t = 2 * math.pi * k / 40\n"
    "  points[#points + 1] = {x = 5 + 1.5 * math.cos(t), y = 1.5 * math.sin(t), z = 0}\n"
    "end\n"
    "addComponentSK(points)\n";

// Runs the start-up script on a fresh program, with the ring at hand.
struct ScriptRun : e2e::ScriptRun {
  explicit ScriptRun(const std::string& script) : e2e::ScriptRun(script, {{"ring.lua", kRingScript}}) {}
};

// Pixels unlike the grey background inside a box of the picture (rows from the top).
long drawn_in(const RgbPicture& pic, int x0, int y0, int x1, int y1) {
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = &pic.rgb[static_cast<std::size_t>(3 * (y * pic.width + x))];
      n += std::abs(p[0] - 0x44) + std::abs(p[1] - 0x44) + std::abs(p[2] - 0x44) > 12;
    }
  return n;
}

// The four rows printed after "Viewing matrix:" by the n-th glmatrix.
std::string viewing_matrix(const std::string& out, int n) {
  std::size_t at = 0;
  for (int k = 0; k <= n; ++k) {
    at = out.find("Viewing matrix:\n", at);
    if (at == std::string::npos) return {};
    at += 16;
  }
  std::size_t end = at;
  for (int k = 0; k < 4 && end != std::string::npos; ++k) end = out.find('\n', end + 1);
  return out.substr(at, end - at);
}

TEST(ComposedView, SymmetryOfFourDrawsFourRingsAndLeavesTheModelviewAsItWas) {
  ScriptRun s(
      "lua run ring.lua\nimgout plain.png\nglmatrix\ndfunc symmetry 4\nimgout sym.png\ndisp\ndisp\nglmatrix\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture plain = s.png("plain.png"), sym = s.png("sym.png");
  const long one = e2e::drawn_pixels(plain), four = e2e::drawn_pixels(sym);
  ASSERT_GT(one, 2000);
  EXPECT_NEAR(static_cast<double>(four) / one, 4.0, 0.15);
  // Every copy pushed its matrix and popped it again: the frame ends on the matrix it began with.
  const std::string before = viewing_matrix(s.run.output(), 0), after = viewing_matrix(s.run.output(), 1);
  ASSERT_FALSE(before.empty()) << s.run.output();
  EXPECT_EQ(before, after);
  EXPECT_EQ(s.run.output().find("OpenGL Error"), std::string::npos) << s.run.output();
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), sym), 1);
}

// The brightness of the pixels unlike the background in the columns x0 .. x1.
double lit_sum(const RgbPicture& pic, int x0, int x1) {
  double sum = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = &pic.rgb[static_cast<std::size_t>(3 * (y * pic.width + x))];
      if (std::abs(p[0] - 0x44) + std::abs(p[1] - 0x44) + std::abs(p[2] - 0x44) > 12) sum += p[0] + p[1] + p[2];
    }
  return sum;
}

TEST(ComposedView, MirroredCopyIsLitLikeTheRingItMirrors) {
  ScriptRun s("lua run ring.lua\ndfunc symmetry 1 1\nimgout mirror.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture mirror = s.png("mirror.png");
  const double left = lit_sum(mirror, 0, 400), right = lit_sum(mirror, 400, 800);
  ASSERT_GT(right, 0);
  // The mirror image shows its outside, lit, not the inside of its tube.
  EXPECT_NEAR(left / right, 1.0, 0.1);
}

TEST(ComposedView, AxesAndTheMonitorLineAtTheLowerLeft) {
  ScriptRun s(
      "lua run ring.lua\nimgout before.png\nshow axes fps\nimgout after.png\n#60 disp\nimgout rate.png\npar fps\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture before = s.png("before.png"), after = s.png("after.png"), rate = s.png("rate.png");
  ASSERT_EQ(after.width, 800);
  ASSERT_EQ(after.height, 800);
  // The y axis runs up from the centre, where the ring is not.
  EXPECT_EQ(drawn_in(before, 398, 170, 403, 380), 0);
  EXPECT_GT(drawn_in(after, 398, 170, 403, 380), 150);
  // The monitor text starts 10 pixels from the left and the bottom edges.
  EXPECT_EQ(drawn_in(before, 0, 760, 200, 800), 0);
  EXPECT_GT(drawn_in(after, 0, 760, 200, 800), 30);
  EXPECT_EQ(drawn_in(after, 200, 760, 400, 800), 0);
  // After 58 frames the read-out has a rate to show instead of "stabilizing".
  std::vector<unsigned char> text_before, text_after;
  for (int y = 760; y < 800; ++y)
    for (int x = 0; x < 200; ++x)
      for (int k = 0; k < 3; ++k) {
        text_before.push_back(after.rgb[static_cast<std::size_t>(3 * (y * 800 + x) + k)]);
        text_after.push_back(rate.rgb[static_cast<std::size_t>(3 * (y * 800 + x) + k)]);
      }
  EXPECT_NE(text_before, text_after);
  EXPECT_NE(s.run.output().find("fps = "), std::string::npos) << s.run.output();
  EXPECT_EQ(s.run.output().find("fps = 0.000000"), std::string::npos) << s.run.output();
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), rate), 1);
}

TEST(ComposedView, GlowingLayersBrightenTheTube) {
  ScriptRun s("lua run ring.lua\nimgout plain.png\ndfunc glowing 4\nimgout glow.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture plain = s.png("plain.png"), glow = s.png("glow.png");
  ASSERT_EQ(plain.rgb.size(), glow.rgb.size());
  long tube = 0, brighter = 0;
  double sum_plain = 0, sum_glow = 0;
  for (std::size_t i = 0; i < plain.rgb.size(); i += 3) {
    const int a = plain.rgb[i] + plain.rgb[i + 1] + plain.rgb[i + 2];
    if (std::abs(plain.rgb[i] - 0x44) + std::abs(plain.rgb[i + 1] - 0x44) + std::abs(plain.rgb[i + 2] - 0x44) <= 12)
      continue;
    const int b = glow.rgb[i] + glow.rgb[i + 1] + glow.rgb[i + 2];
    ++tube;
    brighter += b > a;
    sum_plain += a;
    sum_glow += b;
  }
  ASSERT_GT(tube, 2000);
  EXPECT_GT(brighter, tube * 8 / 10);
  EXPECT_GT(sum_glow, 1.3 * sum_plain);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), glow), 1);
}
TEST(ComposedView, DrawingCommandsRefuseWhatWouldStallAndSingleBufferingIsReadFromItsFrame) {
  ScriptRun s(
      "lua run ring.lua\nhead tset 10 0\nhead tset 10 -2\ndisp limit 0\nclrfun x\nclrfun\nclrfun 1\nclrfun\n"
      "clrfun 0\nparrestore\nsbuffer\nimgout single.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const std::string out = s.run.output();
  EXPECT_NE(out.find("the period must be positive, not 0.000000"), std::string::npos) << out;
  EXPECT_NE(out.find("the period must be positive, not -2.000000"), std::string::npos) << out;
  EXPECT_NE(out.find("the frame rate limit must be positive, not 0.000000"), std::string::npos) << out;
  EXPECT_NE(out.find("Unknown option."), std::string::npos) << out;
  EXPECT_NE(out.find("Clearing these buffers: colour buffer  depth buffer\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Clearing these buffers: depth buffer\n"), std::string::npos) << out;
  EXPECT_NE(out.find("no drawing settings have been saved (parsave)"), std::string::npos) << out;
  // Drawn into the front buffer, the view still gives imgout the frame it shows.
  const RgbPicture single = s.png("single.png");
  EXPECT_GT(e2e::drawn_pixels(single), 2000);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), single), 1);
}
// Pixels close to pure red.
long red_pixels(const RgbPicture& pic) {
  return e2e::count_pixels(pic, [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; });
}

TEST(ComposedView, LatticeSitesShowWhileTheSpecialDisplayIsOn) {
  ScriptRun s(
      "clk news NNEESSWW\nclk show empty\nclk colour empty #f00\nimgout off.png\nshow bfacf\nimgout on.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  EXPECT_EQ(red_pixels(s.png("off.png")), 0);
  const RgbPicture on = s.png("on.png");
  // The empty sites of the box -30 .. 30 round the knot, one pixel each, cover the view with
  // a dense pattern of points.
  EXPECT_GT(red_pixels(on), on.width * on.height / 20);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), on), 1);
}

// Pixels within 40 of the colour in each channel.
long pixels_near(const RgbPicture& pic, int r, int g, int b) {
  return e2e::count_pixels(pic, [&](int pr, int pg, int pb) {
    return std::abs(pr - r) <= 40 && std::abs(pg - g) <= 40 && std::abs(pb - b) <= 40;
  });
}

// The worms' frames, the tangle holders and the rotors drawn by their special displays, with
// the link's own tubes hidden: the worm's z lines in the light green of the z axis, the
// holders' orange slabs, the rotor's path in its blue while the scene leaves it to the display.
TEST(ComposedView, WormsTangleHoldersAndRotorsShowWhileTheirDisplaysAreOn) {
  ScriptRun s(
      "worm\nhide all\nimgout worm_off.png\nshow +worms\nimgout worm_on.png\nshow -worms\n"
      "tholder cube 2\nhide all\nimgout holders_off.png\nshow +tholders\nimgout holders_on.png\n"
      "show -tholders\ntorus 2 3\nrotor add R\nhide all\nimgout rotor_scene.png\nshow +rotors\n"
      "imgout rotor_display.png\nrotor noshow all\nimgout rotor_hidden.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  EXPECT_EQ(pixels_near(s.png("worm_off.png"), 128, 255, 128), 0);
  EXPECT_GT(pixels_near(s.png("worm_on.png"), 128, 255, 128), 50);
  EXPECT_EQ(pixels_near(s.png("holders_off.png"), 255, 178, 102), 0);
  const RgbPicture holders = s.png("holders_on.png");
  EXPECT_GT(pixels_near(holders, 255, 178, 102), 200);
  EXPECT_GT(pixels_near(holders, 255, 255, 255), 200);
  const RgbPicture scene = s.png("rotor_scene.png"), display = s.png("rotor_display.png");
  EXPECT_GT(pixels_near(scene, 77, 128, 179), 100);
  EXPECT_GT(pixels_near(display, 77, 128, 179), 100);
  EXPECT_EQ(pixels_near(s.png("rotor_hidden.png"), 77, 128, 179), 0);
}
}  // namespace
