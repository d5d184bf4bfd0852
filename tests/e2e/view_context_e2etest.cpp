// Commands typed in the Command Window that build what the view draws with (display lists,
// textures, shader programs) build it for the view: the real program, a knot drawn as beads,
// and the view captured after each line. A bead list built once stands until `reset` brings
// back the round beads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "started_view.h"

namespace {

// With only beads drawn, the pixels that are not background are the beads'.
long bead_pixels(const RgbPicture& pic) { return e2e::drawn_pixels(pic); }

using e2e::differing_share;

class ViewContext : public e2e::StartedView {
 protected:
  // A knot of big beads far apart, so that every bead shows its whole shape.
  void start_with(const std::string& more = "") {
    start("torus 2 3 24\nbradius = 0.45\n" + more + "tfunction 1.1 \"echo e2e started\"\n");
  }
  RgbPicture shown_after(const std::string& line) {
    type(line);
    return run->settled_capture(view);
  }
};

// A cube of the bead's radius (its corners on the sphere) covers well under the sphere's
// disc: the round beads' picture has many more bead pixels than the cubes'.
constexpr double kCubeToSphere = 0.85;

TEST_F(ViewContext, ABeadShapeTypedAfterBeadsWereDrawnShowsInTheView) {
  start_with();
  const RgbPicture spheres = shown_after("mode b");
  ASSERT_GT(bead_pixels(spheres), 2000) << "no beads drawn";
  const RgbPicture cubes = shown_after("3dop bead 0 0");
  EXPECT_LT(bead_pixels(cubes), kCubeToSphere * bead_pixels(spheres)) << "the beads are still round";
  EXPECT_GT(bead_pixels(cubes), bead_pixels(spheres) / 4) << "the cubes are not drawn";
  const RgbPicture round_again = shown_after("3dop bead 15 15");
  EXPECT_LT(differing_share(spheres, round_again), 0.002) << "15 x 15 is the round bead";
}

TEST_F(ViewContext, ABeadShapeTypedBeforeAnyBeadWasDrawnIsTheOneTheViewDraws) {
  start_with();
  type("3dop bead 0 0");
  const RgbPicture cubes = shown_after("mode b");
  EXPECT_GT(bead_pixels(cubes), 500) << "no beads drawn";
  const RgbPicture cylinders = shown_after("mode c");
  const RgbPicture with_beads = shown_after("mode cb");
  EXPECT_GT(e2e::drawn_pixels(with_beads), e2e::drawn_pixels(cylinders) + 500) << "the cylinders come without beads";
  const RgbPicture spheres = shown_after("3dop bead 15 15; mode b");
  EXPECT_LT(bead_pixels(cubes), kCubeToSphere * bead_pixels(spheres));
}

// The shape set at start-up (with the view current) stands; `reset' typed in the Command
// Window brings back the 15 x 15 round bead.
TEST_F(ViewContext, ResetBringsBackTheRoundBeads) {
  start_with("mode b\n3dop bead 0 0\n");
  const RgbPicture cubes = run->settled_capture(view);
  ASSERT_GT(bead_pixels(cubes), 500) << "no beads drawn";
  const RgbPicture after_reset = shown_after("reset; torus 2 3 24; bradius = 0.45; mode b");
  EXPECT_GT(bead_pixels(after_reset), bead_pixels(cubes) / kCubeToSphere) << "still cubes after reset";
  const RgbPicture spheres = shown_after("3dop bead 15 15");
  EXPECT_LT(differing_share(after_reset, spheres), 0.002) << "reset's bead is not the 15 x 15 sphere";
}

}  // namespace
