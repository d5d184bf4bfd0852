// Scenery on a real GL context: the snapshot billboard of a white knot keeps only the knot's
// pixels opaque, and the crossing sphere is made of 20 * 4^level triangles whose faint ones
// are the directions with the fewest crossings.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <vector>

#include "../link_builders.h"
#include "core/parameters.h"
#include "extras/scenery.h"
#include "extras/scenery_command.h"
#include "extras/scenery_drawing.h"
#include "image_compare.h"
#include "render/knot_scene.h"
#include "render/view_display.h"

namespace {
using namespace gui_images;

class SceneryView : public testing::Test {
 protected:
  void SetUp() override {
    set_up_test_view();
    scene_draw_function = draw_knot_scene;
    link_builders::empty_store(30000);
    link_builders::place_component(link_builders::torus_knot(2, 3, 120, 6.0, 3.0), true);
    quiet("scenery init");
  }
  void TearDown() override {
    quiet("scenery init");
    link_builders::empty_store();
  }
};

TEST_F(SceneryView, SnapshotOfAWhiteKnotKeepsOnlyTheKnotOpaque) {
  quiet("colour 0 white");
  quiet("matrgb s 1 1 1");
  const Vec3 before = bead_positions[7];
  const double radius = par::cyl_rad;
  quiet("scenery snapshot");
  // The knot is fitted into the snapshot by the matrix: the link itself stays as it was.
  EXPECT_EQ(bead_positions[7].x, before.x);
  EXPECT_EQ(bead_positions[7].z, before.z);
  EXPECT_EQ(par::cyl_rad, radius);
  ASSERT_EQ(scenery_list.size(), 1u);
  const SceneryEntity& quad = *scenery_list[0];
  EXPECT_EQ(quad.kind, kSceneryQuad);
  EXPECT_EQ(quad.flags, kSceneryBcomp | kSceneryBillboard);
  EXPECT_EQ(quad.index, 0);
  ASSERT_NE(quad.texture, 0u);
  const int n = snapshot_settings.size;
  std::vector<unsigned char> rgba(static_cast<std::size_t>(4 * n * n));
  glBindTexture(GL_TEXTURE_2D, quad.texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int opaque = 0, clear = 0;
  for (int p = 0; p < n * n; ++p) {
    const unsigned char* px = &rgba[4 * p];
    const int sum = px[0] + px[1] + px[2];
    if (px[3] == 255) {
      ++opaque;
      EXPECT_GE(sum, 20);
    } else {
      ++clear;
      EXPECT_EQ(px[3], 0);
      EXPECT_LT(sum, 20);
    }
  }
  // The knot covers part of the square, the corners are background.
  EXPECT_GT(opaque, n * n / 20);
  EXPECT_GT(clear, n * n / 4);
  EXPECT_EQ(rgba[3], 0);
  // The next snapshot without arguments rides on component 1.
  quiet("scenery snapshot");
  EXPECT_EQ(scenery_list.back()->index, 1);
  frame();  // drawing both billboards is fine, the second one's component does not exist
}

TEST_F(SceneryView, CrossingSphereLevelsAndTransparency) {
  std::vector<SphereTriangle> triangles;
  for (int level : {0, 4}) {
    crossing_sphere.level = level;
    EXPECT_TRUE(build_crossing_sphere(triangles, nullptr, nullptr));
    EXPECT_EQ(triangles.size(), level == 0 ? 20u : 5120u);
  }
  // A trefoil never shows fewer than 3 crossings: with that minimum its faintest directions
  // are fully transparent, and others are not.
  crossing_sphere.min_crossings = 3;
  build_crossing_sphere(triangles, nullptr, nullptr);
  int transparent = 0;
  for (const SphereTriangle& t : triangles) transparent += t.rgba[3] == 0.0f;
  EXPECT_GT(transparent, 0);
  EXPECT_LT(transparent, static_cast<int>(triangles.size()));
  crossing_sphere.min_crossings = 0;
  quiet("scenery acn level 2");
  quiet("scenery acn on");
  quiet("scenery on");
  frame();
  EXPECT_FALSE(crossing_sphere.needs_rebuilding);
  EXPECT_NE(crossing_sphere.display_list, 0u);
  crossing_sphere.level = 4;
}

}  // namespace
