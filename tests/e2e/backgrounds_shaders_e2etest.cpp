// What stands behind the knot and what shades it, as users meet it: a background picture, the
// backdrop gradient, a checkerboard texture, the clip plane (set by command and turned by
// mouse), a GLSL program and the refusals of orb and orbit. Each picture is written by imgout,
// read back and compared with what the window shows.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {
using e2e::Skeinora;

constexpr const char* kArena = "Skeinora Arena";
constexpr const char* kCommand = "Skeinora Command Window";

// A raw PPM of one colour.
std::string solid_ppm(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int k = 0; k < w * h; ++k) s += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  return s;
}

using e2e::ScriptRun;

const unsigned char* at(const RgbPicture& pic, int x, int y) {
  return &pic.rgb[static_cast<std::size_t>(3 * (y * pic.width + x))];
}

bool near(const unsigned char* p, int r, int g, int b, int tolerance) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// The mean colour of the rows y0 to y1 (exclusive) of the picture.
std::array<double, 3> band_mean(const RgbPicture& pic, int y0, int y1) {
  std::array<double, 3> sum{};
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < pic.width; ++x)
      for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += at(pic, x, y)[k];
  for (double& v : sum) v /= static_cast<double>((y1 - y0) * pic.width);
  return sum;
}

// The top tenth of the picture is sky (blue over red), the bottom tenth a dark green ground.
void expect_sky_above_ground(const RgbPicture& pic) {
  const auto above = band_mean(pic, 0, pic.height / 10), below = band_mean(pic, pic.height - pic.height / 10, pic.height);
  EXPECT_GT(above[2], above[0] + 30) << above[0] << " " << above[1] << " " << above[2];
  EXPECT_GT(below[1], below[2] + 10) << below[0] << " " << below[1] << " " << below[2];
  EXPECT_LT(below[1], 150) << below[0] << " " << below[1] << " " << below[2];
}

// Pixels of the picture with r + g + b below the limit.
long dark_pixels(const RgbPicture& pic, int limit) {
  long n = 0;
  for (std::size_t i = 0; i < pic.rgb.size(); i += 3) n += pic.rgb[i] + pic.rgb[i + 1] + pic.rgb[i + 2] < limit;
  return n;
}

TEST(BackgroundsAndShaders, RedPictureLoadedAsBackgroundFillsTheView) {
  ScriptRun s("3dop bgimage red.ppm 10 background\nimgout bg.png\n", {{"red.ppm", solid_ppm(64, 48, 255, 0, 0)}});
  ASSERT_TRUE(s.done()) << s.run.output();
  EXPECT_NE(s.run.output().find("bgimage_scale set to 10.000000, image used as a background"), std::string::npos)
      << s.run.output();
  const RgbPicture bg = s.png("bg.png");
  ASSERT_GT(bg.width, 0);
  long red = 0;
  for (int y = 0; y < bg.height; ++y)
    for (int x = 0; x < bg.width; ++x) red += near(at(bg, x, y), 255, 0, 0, 2);
  EXPECT_EQ(red, static_cast<long>(bg.width) * bg.height);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), bg), 1);
}

TEST(BackgroundsAndShaders, TheSkyboxLoadsItsSixFacesAndAFaceShowsASky) {
  // The faces that ship; the front one shown as the background: sky above, ground below.
  ScriptRun s("special skybox\nspecial .\n3dop bgimage ft.ppm 10 background\nimgout sky.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const std::string out = s.run.output();
  EXPECT_EQ(e2e::count_of(out, "file of size 256x256 read.\n"), 6u) << out;
  EXPECT_NE(out.find("\n4194304\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Background texture image of size 256 x 256 loaded from file `ft.ppm'"), std::string::npos) << out;
  EXPECT_EQ(out.find("OpenGL Error"), std::string::npos) << out;
  const RgbPicture sky = s.png("sky.png");
  ASSERT_GT(sky.width, 0);
  expect_sky_above_ground(sky);
}

// Shown, the skybox stands behind the knot: sky above and ground below where the view was a
// plain grey, and it turns with the view (turned over, the ground is above). The window shows
// what the files hold.
TEST(BackgroundsAndShaders, TheSkyboxShowsBehindTheKnotAndTurnsWithTheView) {
  ScriptRun s("imgout plain.png\nshow skybox\nimgout sky.png\nrotate 180 0 0\nimgout over.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  EXPECT_EQ(s.run.output().find("OpenGL Error"), std::string::npos) << s.run.output();
  const RgbPicture plain = s.png("plain.png"), sky = s.png("sky.png"), over = s.png("over.png");
  ASSERT_GT(sky.width, 0);
  const auto grey = band_mean(plain, 0, plain.height / 10);
  EXPECT_NEAR(grey[0], grey[2], 2) << "the view without the skybox is a plain background";
  expect_sky_above_ground(sky);
  const auto top = band_mean(over, 0, over.height / 10), bottom = band_mean(over, over.height - over.height / 10, over.height);
  EXPECT_GT(bottom[2], bottom[0] + 30) << bottom[0] << " " << bottom[1] << " " << bottom[2];
  EXPECT_GT(top[1], top[2] + 10) << top[0] << " " << top[1] << " " << top[2];
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), over), 1);
}

TEST(BackgroundsAndShaders, CopyOfTheViewAsAnImageInTheScene) {
  // "*" copies 256 x 256 pixels of the view as drawn afresh; scale 0 takes the default 54.
  ScriptRun s("torus 2 3\nimgout plain.png\n3dop bgimage * 0 256\nshow bgimage\nimgout copy.png\n"
              "3dop bgimage depth 30\n3dop bgimage alpha ox\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const std::string out = s.run.output();
  EXPECT_NE(out.find("bgimage_scale set to 54.000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Background texture image of size 256 x 256 loaded from file `*'"), std::string::npos) << out;
  EXPECT_NE(out.find("image depth is 30.000000"), std::string::npos) << out;
  EXPECT_NE(out.find("odious use of command"), std::string::npos) << out;
  const RgbPicture plain = s.png("plain.png"), copy = s.png("copy.png");
  // The copy stands as a rectangle behind the knot: more of the view is drawn.
  EXPECT_GT(e2e::drawn_pixels(copy), e2e::drawn_pixels(plain) + 5000);
  EXPECT_EQ(out.find("OpenGL Error"), std::string::npos) << out;
}

TEST(BackgroundsAndShaders, BackdropIsAVerticalGradientAndDropColoursACorner) {
  ScriptRun s("show backdrop\nimgout drop.png\ndrop ca red\nimgout corner.png\ndrop ce red\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture drop = s.png("drop.png"), corner = s.png("corner.png");
  ASSERT_GT(drop.width, 0);
  const int w = drop.width, h = drop.height;
  EXPECT_TRUE(near(at(drop, w / 2, h - 1), 34, 68, 136, 2)) << static_cast<int>(at(drop, w / 2, h - 1)[0]);
  EXPECT_TRUE(near(at(drop, w / 2, 0), 51, 0, 51, 2)) << static_cast<int>(at(drop, w / 2, 0)[0]);
  EXPECT_TRUE(near(at(drop, 0, h - 1), 34, 68, 136, 2));
  // Corner a (lower left) turns red; the lower right keeps its colour.
  EXPECT_TRUE(near(at(corner, 0, h - 1), 255, 0, 0, 3));
  EXPECT_TRUE(near(at(corner, w - 1, h - 1), 34, 68, 136, 3));
  EXPECT_NE(s.run.output().find("Bad value for index."), std::string::npos);
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), corner), 1);
}

TEST(BackgroundsAndShaders, CheckerTextureLaysDarkSquaresOnTheTube) {
  ScriptRun s("torus 2 3\nimgout plain.png\ntexture checker\ntexture on\nimgout tex.png\ntexture checker 0\n"
              "texture mode sideways\ntexture appmode x\ntexture off\nimgout off.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture plain = s.png("plain.png"), tex = s.png("tex.png"), off = s.png("off.png");
  const long tube = e2e::drawn_pixels(plain);
  ASSERT_GT(tube, 5000);
  // The black squares modulate the lit tube to black: far more of the tube is dark than its
  // shaded edges alone.
  EXPECT_GT(dark_pixels(tex, 40), 3 * dark_pixels(plain, 40));
  EXPECT_GT(dark_pixels(tex, 40), tube / 5);
  EXPECT_NE(s.run.output().find("Values of 0 for width and/or 0 for height are absurd."), std::string::npos);
  EXPECT_NE(s.run.output().find("unknown texture mode `sideways'\nchoose from: environment normal eye object\n"),
            std::string::npos) << s.run.output();
  EXPECT_NE(s.run.output().find("unknown texture application mode `x'\nchoose from: decal modulate blend replace\n"),
            std::string::npos) << s.run.output();
  EXPECT_EQ(test_images::max_channel_difference(plain, off), 0);
  EXPECT_EQ(s.run.output().find("OpenGL Error"), std::string::npos) << s.run.output();
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), off), 1);
}

TEST(BackgroundsAndShaders, ClipPlaneCutsAwayHalfAndTurnsWithTheMouseOnItsPoint) {
  ScriptRun s("torus 2 3\nimgout plain.png\nclipplane normal 1 0 0\nclipplane on\nimgout cut.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture plain = s.png("plain.png"), cut = s.png("cut.png");
  const long whole = e2e::drawn_pixels(plain), half = e2e::drawn_pixels(cut);
  ASSERT_GT(whole, 5000);
  EXPECT_NEAR(static_cast<double>(half) / whole, 0.5, 0.12);
  // What is left lies right of the centre (normal +x keeps x >= 0).
  long left = 0;
  for (int y = 0; y < cut.height; ++y)
    for (int x = 0; x < cut.width / 2 - 10; ++x) {
      const unsigned char* p = at(cut, x, y);
      left += std::abs(p[0] - 0x44) + std::abs(p[1] - 0x44) + std::abs(p[2] - 0x44) > 12;
    }
  EXPECT_LT(left, whole / 100);
  const Window view = s.run.window(kArena);
  ASSERT_NE(view, 0u);
  EXPECT_LE(e2e::settle_and_compare(s.run, view, cut), 1);
  // A left drag that starts on the plane's point (the view's centre) turns the plane, not
  // the knot: the cut moves.
  const int cx = cut.width / 2, cy = cut.height / 2;
  const std::string id = std::to_string(view);
  std::vector<std::string> steps = {"xdotool", "mousemove", "--window", id, std::to_string(cx + 3), std::to_string(cy),
                                    "sleep", "0.3", "mousemove", "--window", id, std::to_string(cx), std::to_string(cy),
                                    "sleep", "0.3", "mousedown", "1", "sleep", "0.2"};
  for (int k = 1; k <= 6; ++k)
    steps.insert(steps.end(), {"mousemove", "--window", id, std::to_string(cx + 30 * k), std::to_string(cy), "sleep",
                               "0.1"});
  steps.insert(steps.end(), {"mouseup", "1", "sleep", "0.5"});
  e2e::run_tool(steps);
  const RgbPicture turned = s.run.settled_capture(view);
  EXPECT_GT(test_images::max_channel_difference(turned, cut), 40);
  EXPECT_GT(std::abs(e2e::drawn_pixels(turned) - half), whole / 40);
  // The plane turned about the vertical: its normal left (1, 0, 0) and kept y = 0.
  const Window command = s.run.window(kCommand);
  ASSERT_NE(command, 0u);
  s.run.type_line(command, "clipplane");
  ASSERT_TRUE(s.run.wait_for_output("clipplane normal  ")) << s.run.output();
  const std::string out = s.run.output();
  double nx = 1, ny = 1, nz = 1;
  ASSERT_EQ(std::sscanf(out.c_str() + out.rfind("clipplane normal  "), "clipplane normal  %lf %lf %lf", &nx, &ny, &nz), 3);
  EXPECT_LT(nx, 0.95) << out;
  EXPECT_NEAR(ny, 0.0, 0.05) << out;
}

TEST(BackgroundsAndShaders, GoochChangesThePictureAndGlslOffRestoresIt) {
  ScriptRun s("torus 2 3\nimgout plain.png\nglsl shader gooch 1\nimgout gooch.png\nglsl off\nimgout off.png\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture plain = s.png("plain.png"), gooch = s.png("gooch.png"), off = s.png("off.png");
  EXPECT_GT(test_images::max_channel_difference(plain, gooch), 60);
  EXPECT_LE(test_images::max_channel_difference(plain, off), 1);
  EXPECT_EQ(s.run.output().find("OpenGL Error"), std::string::npos) << s.run.output();
  EXPECT_EQ(s.run.output().find("***"), std::string::npos) << s.run.output();
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), off), 1);
}

TEST(BackgroundsAndShaders, ShowpnmTakesOneToThreeWordsAndReadsBitmaps) {
  // 16 x 2 pixels, one bit a pixel: a bitmap the texture reader refuses and showpnm draws.
  const std::string pbm = std::string("P4\n16 2\n") + "\xff" + '\0' + "\xff" + '\0';
  ScriptRun s("showpnm half.pbm a b c\nshowpnm half.pbm\nshowpnm short.ppm\ntexture bits.ppm\nimgout after.png\n",
              {{"half.pbm", pbm}, {"bits.ppm", pbm}, {"short.ppm", "P6\n4 4\n255\nabc"}});
  ASSERT_TRUE(s.done()) << s.run.output();
  const std::string out = s.run.output();
  EXPECT_NE(out.find("Wrong number of arguments."), std::string::npos) << out;
  EXPECT_NE(out.find("end of file before end of data"), std::string::npos) << out;
  EXPECT_NE(out.find("Can handle only raw (binary) PPM or PGM files."), std::string::npos) << out;
  EXPECT_EQ(out.find("OpenGL Error"), std::string::npos) << out;
  // The view goes on drawing and showing its frames afterwards.
  const RgbPicture after = s.png("after.png");
  EXPECT_LE(e2e::settle_and_compare(s.run, s.run.window(kArena), after), 1);
}

TEST(BackgroundsAndShaders, OrbAndOrbitRefusalsAreLogged) {
  ScriptRun s("torus 2 3\norb 5 2 in 1\norb all hi (2/4)\norb all zork 1\norb 1 2 3 4 5 6\norbit update\n"
              "orbit set 1 2 3\norbit set 2 1 4 3\norbit update\norbit scale 1 5\norbit update\ncoords\n");
  ASSERT_TRUE(s.done()) << s.run.output();
  const std::string log = e2e::read_text(s.run.work() / "SKput.log");
  EXPECT_NE(log.find("ridiculous value for one or more parameters (5 and/or 2)"), std::string::npos) << log;
  EXPECT_NE(log.find("unknown keyword `zork'"), std::string::npos) << log;
  EXPECT_NE(log.find("inappropriate usage of this command"), std::string::npos) << log;
  EXPECT_NE(log.find("orbit update needs non-zero periods"), std::string::npos) << log;
  EXPECT_NE(log.find("orbit set RV TV RE TE"), std::string::npos) << log;
  EXPECT_NE(log.find("2.000000 1.000000 4.000000 3.000000"), std::string::npos) << log;
  // Before the scale only the periods are known: refused again; after it the two beads move.
  const std::size_t first = log.find("orbit update needs non-zero periods");
  EXPECT_NE(log.find("orbit update needs non-zero periods", first + 1), std::string::npos) << log;
  EXPECT_EQ(s.run.output().find("nan"), std::string::npos) << s.run.output();
}
}  // namespace
