// The draw methods as a user sees them: the real program draws a trefoil typed into its
// Command Window, and each of the colouring, flat-shading and broken methods (and the mesh of
// unrolled quads of `breakup`, and the mesh tubes of `mode x`) changes the picture of the plain tube; the image written by
// imgout is the window's picture. Fog and the colour mask too: the fog reports its first
// values and what the options set and tints the tube; with only red written, a turn of the
// view changes the red channel of the next frame and leaves green and blue as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "typed_run.h"

namespace {

using e2e::differing_share;

// Pixels whose channel c differs by more than 8 between the two pictures.
long channel_changes(const RgbPicture& a, const RgbPicture& b, int c) {
  long n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) n += std::abs(a.rgb[i + c] - b.rgb[i + c]) > 8;
  return n;
}

class DrawMethods : public e2e::TypedRun {
 protected:
  // Types the lines, writes the view with imgout, and checks that the file is the window.
  RgbPicture show(const std::vector<std::string>& lines) {
    std::string name;
    RgbPicture file = typed_picture(lines, &name);
    EXPECT_LT(differing_share(file, run->settled_capture(arena)), 0.002) << name << " is the window";
    return file;
  }
};

TEST_F(DrawMethods, EachMethodChangesThePlainTube) {
  const RgbPicture plain = show({"torus 2 3 120"});
  EXPECT_GT(e2e::drawn_pixels(plain), 3000);
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } methods[] = {
      {"snormal", {"draw snormal"}},
      {"flat", {"nsegments = 5", "draw flat"}},
      {"broken", {"nsegments = 12", "broff = 0.3", "draw broken"}},
      {"unrolled", {"breakup f 2", "par0 = 1", "draw broken"}},
      {"mesh tubes", {"breakup f 1", "broff = 0.1", "draw normal", "mode x"}},
  };
  for (const auto& m : methods) {
    const RgbPicture shown = show(m.lines);
    EXPECT_GT(differing_share(plain, shown), 0.01) << m.name;
  }
  const RgbPicture back = show({"mode s"});
  EXPECT_LT(differing_share(plain, back), 0.002) << "the plain tube comes back";
  EXPECT_EQ(run->output().find(" *** "), std::string::npos) << run->output();
}

TEST_F(DrawMethods, FogReportsItsValuesAndTintsTheTube) {
  auto says = [&](const std::string& line, const std::string& text) {
    run->type_line(command, line);
    EXPECT_TRUE(run->wait_for_output(text, 20)) << line << ":\n" << run->output();
  };
  says("fog", "density = 0.200000, start = 7.000000, end = 10.000000\ncolour = (");
  EXPECT_NE(run->output().find("), mode = linear\nfog is currently disabled\n"), std::string::npos);
  run->type_line(command, "fog mode e");
  run->type_line(command, "fog e 9");
  says("fog", "density = 0.200000, start = 7.000000, end = 9.000000\n");
  EXPECT_NE(run->output().find("mode = exp\nfog is currently disabled\n"), std::string::npos);
  run->type_line(command, "fog range 2 5");
  run->type_line(command, "fog mode exp2");
  run->type_line(command, "fog colour 1 0 0 1");
  says("fog mode fuzzy", " *** unknown option `fuzzy', choose from (linear, exp, exp2)");
  const RgbPicture clear = show({"torus 2 3 120"});
  says("fog on; fog", "density = 0.200000, start = 2.000000, end = 5.000000\n"
                      "colour = (1.000000, 0.000000, 0.000000, 1.000000), mode = exp2\nfog is currently enabled\n");
  const RgbPicture foggy = show({});
  // The tube, some eight units away, is nearly all fog: red where it was drawn (the pixels
  // unlike the background of the corner).
  long tube = 0, red = 0;
  for (std::size_t i = 0; i < clear.rgb.size(); i += 3) {
    bool background = true;
    for (int c = 0; c < 3; ++c) background = background && std::abs(clear.rgb[i + c] - clear.rgb[c]) < 30;
    if (background) continue;
    ++tube;
    red += foggy.rgb[i] > 150 && foggy.rgb[i + 1] < 90 && foggy.rgb[i + 2] < 90;
  }
  EXPECT_GT(tube, 3000);
  EXPECT_GT(red, tube * 8 / 10);
  // reset switches the fog off.
  says("reset; fog; echo fog after reset", "fog is currently disabled\nfog after reset\n");
}

TEST_F(DrawMethods, WithOnlyRedWrittenATurnChangesOnlyTheRedChannel) {
  const RgbPicture before = show({"torus 2 3 120"});
  const RgbPicture turned = show({"cmask 1 0 0", "rotate x 40"});
  EXPECT_GT(channel_changes(before, turned, 0), 1000) << "the red channel follows the turn";
  EXPECT_EQ(channel_changes(before, turned, 1), 0) << "green stays";
  EXPECT_EQ(channel_changes(before, turned, 2), 0) << "blue stays";
  const RgbPicture all = show({"cmask", "rotate x 40"});
  EXPECT_GT(channel_changes(turned, all, 1) + channel_changes(turned, all, 2), 1000) << "every channel again";
  EXPECT_EQ(run->output().find(" *** "), std::string::npos) << run->output();
}
}  // namespace
