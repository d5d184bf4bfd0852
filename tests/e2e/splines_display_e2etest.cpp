// B-spline curves as users meet them in the real program's view: a curve read from an OBJ
// file, shown by the special display "splines" in red (its control polygon) and green (the
// curve), recoloured, and gone again when the display is off. Each picture is written by
// imgout and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {

// A clamped cubic arc over a wide span of the view.
constexpr const char* kArc =
    "v -4 -2 0\nv -2 3 0\nv 2 3 0\nv 4 -2 0\ncstype bspline\ndeg 3\ncurv 0 1 1 2 3 4\n"
    "parm u 0 0 0 0 1 1 1 1\nend\n";

long pixels_like(const RgbPicture& pic, int r, int g, int b) {
  return e2e::count_pixels(pic, [&](int pr, int pg, int pb) {
    return std::abs(pr - r) <= 40 && std::abs(pg - g) <= 40 && std::abs(pb - b) <= 40;
  });
}

TEST(SplinesDisplay, TheCurveAndItsControlPolygonAreDrawnInTheirColours) {
  e2e::ScriptRun s(
      "spline load arc\nimgout off.png\nshow +splines\nimgout on.png\nspline cpcolour #00f\nspline scolour #ff0\n"
      "imgout recoloured.png\nshow -splines\nimgout hidden.png\n",
      {{"arc.obj", kArc}});
  ASSERT_TRUE(s.done()) << s.run.output();
  const RgbPicture off = s.png("off.png"), on = s.png("on.png"), recoloured = s.png("recoloured.png"),
                   hidden = s.png("hidden.png");
  EXPECT_EQ(pixels_like(off, 255, 0, 0) + pixels_like(off, 0, 255, 0), 0);
  EXPECT_GT(pixels_like(on, 255, 0, 0), 100);
  EXPECT_GT(pixels_like(on, 0, 255, 0), 100);
  EXPECT_GT(pixels_like(recoloured, 0, 0, 255), 100);
  EXPECT_GT(pixels_like(recoloured, 255, 255, 0), 100);
  EXPECT_EQ(pixels_like(recoloured, 255, 0, 0) + pixels_like(recoloured, 0, 255, 0), 0);
  EXPECT_EQ(pixels_like(hidden, 255, 255, 0) + pixels_like(hidden, 0, 0, 255), 0);
}

}  // namespace
