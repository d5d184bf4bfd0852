// The DNA pictures as a user sees them: after a search, `ldna draw 63` puts the model over the
// utility sphere (orange cones at t0 and v0, fans at u0 and w0, the end vectors, the points and
// their labels), and `mode +T` draws a triad at every bead; the image written by imgout is read
// back and compared with the plain picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "typed_run.h"

namespace {

// Pixels of the looping model's material: strongly red, half as green, little blue.
long orange_pixels(const RgbPicture& pic) {
  long n = 0;
  for (std::size_t i = 0; i < pic.rgb.size(); i += 3) {
    const int r = pic.rgb[i], g = pic.rgb[i + 1], b = pic.rgb[i + 2];
    n += r > 90 && b < r / 3 && g > r / 5 && g < (4 * r) / 5;
  }
  return n;
}

long differing(const RgbPicture& a, const RgbPicture& b) {
  if (a.rgb.size() != b.rgb.size()) return static_cast<long>(a.rgb.size() / 3);
  long n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3)
    n += std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) + std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 24;
  return n;
}

class DnaPictures : public e2e::TypedRun {
 protected:
  RgbPicture show(const std::vector<std::string>& lines) { return typed_picture(lines); }
};

TEST_F(DnaPictures, TheModelIsDrawnOverTheArcs) {
  // The arcs are long in units of the sphere's radius: the view is scaled to hold them.
  const RgbPicture arcs = show({"seed 7", "ldna 2000", "vscale = 0.2", "ldna draw 1"});
  ASSERT_TRUE(run->wait_for_output("Success after ", 10)) << run->output();
  EXPECT_GT(e2e::drawn_pixels(arcs), 2000);
  const RgbPicture model = show({"ldna draw 63"});
  EXPECT_GT(differing(arcs, model), 5000);
  // The cones and fans bring the orange of their material.
  EXPECT_GT(orange_pixels(model), orange_pixels(arcs) + 2000) << orange_pixels(arcs) << " " << orange_pixels(model);
  const RgbPicture back = show({"ldna draw 1"});
  EXPECT_LT(differing(arcs, back), 200) << "the arcs alone come back";
  // The cones alone, then the fans alone, each change the picture.
  const RgbPicture cones = show({"ldna draw 9"});
  const RgbPicture fans = show({"ldna draw 17"});
  EXPECT_GT(differing(arcs, cones), 2000);
  EXPECT_GT(differing(arcs, fans), 1000);
  EXPECT_GT(differing(cones, fans), 1000);
  EXPECT_EQ(run->output().find(" *** "), std::string::npos) << run->output();
}

TEST_F(DnaPictures, TriadsAreDrawnAtTheBeads) {
  const RgbPicture none = show({"torus 2 3 60", "dna twist 36", "mode 0"});
  const RgbPicture triads = show({"mode +T"});
  EXPECT_LT(e2e::drawn_pixels(none), 10);
  EXPECT_GT(e2e::drawn_pixels(triads), 1000);
  const RgbPicture larger = show({"dna scale 0.6"});
  EXPECT_GT(e2e::drawn_pixels(larger), e2e::drawn_pixels(triads) + 500);
  const RgbPicture back = show({"mode 0"});
  EXPECT_LT(e2e::drawn_pixels(back), 10);
  EXPECT_EQ(run->output().find(" *** "), std::string::npos) << run->output();
}
}  // namespace
