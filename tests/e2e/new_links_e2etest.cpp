// New links as users meet them in the view: a link built, loaded or picked from the catalogue
// is fitted to the window when it would run off it or be a blob in its middle, and the
// colours of a catalogue knot stay with that knot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "typed_run.h"

namespace {
using e2e::TypedRun;

bool drawn(int r, int g, int b) { return std::abs(r - 0x44) + std::abs(g - 0x44) + std::abs(b - 0x44) > 12; }

// The box of the drawn pixels: left, top, right, bottom (exclusive).
std::array<int, 4> drawn_box(const RgbPicture& pic) {
  std::array<int, 4> box = {pic.width, pic.height, 0, 0};
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      if (!drawn(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2])) continue;
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
    }
  return box;
}

// The mean colour of the drawn pixels.
std::array<double, 3> mean_colour(const RgbPicture& pic) {
  std::array<double, 3> sum{};
  long n = 0;
  for (std::size_t i = 0; i < pic.rgb.size(); i += 3) {
    if (!drawn(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2])) continue;
    for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += pic.rgb[i + static_cast<std::size_t>(k)];
    ++n;
  }
  for (double& s : sum) s /= std::max(n, 1L);
  return sum;
}

class NewLinks : public TypedRun {};

// The table knot (radius 2.7) would be a blob, the diagram (extent 21) and the Lorenz orbit
// (up to 49 from the origin) would run off every edge and be cut by the near plane.
TEST_F(NewLinks, AreFittedToTheViewWhenTheyWouldRunOffOrBeABlob) {
  for (const char* line : {"knot number 3", "diagram 4 8 10 2 6", "nlorenz 2000"}) {
    const RgbPicture pic = typed_picture({line});
    const std::array<int, 4> box = drawn_box(pic);
    EXPECT_GT(box[0], 0) << line;
    EXPECT_GT(box[1], 0) << line;
    EXPECT_LT(box[2], pic.width) << line;
    EXPECT_LT(box[3], pic.height) << line;
    EXPECT_GT(std::max(box[2] - box[0], box[3] - box[1]), pic.width / 3) << line;
  }
  // A scale set on the same line after the construction is kept.
  const std::string out = run->type_and_collect(command, "torus 2 3; vscale = 0.05; par vscale");
  EXPECT_NE(out.find("vscale = 0.05"), std::string::npos) << out;
}

TEST_F(NewLinks, ACatalogueKnotsColoursDoNotLeakIntoTheNextLinks) {
  const std::array<double, 3> fresh = mean_colour(typed_picture({"torus 2 3"}));
  const std::array<double, 3> red = mean_colour(typed_picture({"knot number 3"}));
  const std::array<double, 3> after = mean_colour(typed_picture({"torus 2 3"}));
  EXPECT_GT(std::abs(red[1] - fresh[1]), 30);  // the file's own red
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[static_cast<std::size_t>(k)], fresh[static_cast<std::size_t>(k)], 12) << k;
  // Rings added to a knot in its own colours take colours of their own, never black.
  const RgbPicture chain = typed_picture({"knot number 3", "new = 0", "chain 12", "new = 1"});
  const long dark = e2e::count_pixels(chain, [](int r, int g, int b) { return drawn(r, g, b) && std::max({r, g, b}) < 45; });
  EXPECT_LT(dark, e2e::count_pixels(chain, drawn) / 10);
}
}  // namespace
