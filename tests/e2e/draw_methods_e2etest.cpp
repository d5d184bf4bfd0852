// The draw methods as a user sees them: the real program draws a trefoil typed into its
// Command Window, and each of the colouring, flat-shading and broken methods (and the mesh of
// unrolled quads of `breakup`, and the mesh tubes of `mode x`) changes the picture of the plain tube; the image written by
// imgout is the window's picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "typed_run.h"

namespace {

double differing_share(const RgbPicture& a, const RgbPicture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 1.0;
  long differ = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3)
    differ += std::abs(a.rgb[i] - b.rgb[i]) > 8 || std::abs(a.rgb[i + 1] - b.rgb[i + 1]) > 8 ||
              std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 8;
  return static_cast<double>(differ) / static_cast<double>(a.rgb.size() / 3);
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
}  // namespace
