// The spun trefoil on a real GL context: the filled surface compared with a reference image,
// the spin plane, which is drawn (and placed) only while the knot itself is shown, and a
// polytope beside the surface.
#include <gtest/gtest.h>

#include <string>

#include "../gui/image_compare.h"
#include "../link_builders.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "render/camera.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/redraw_check.h"
#include "render/view_rotation.h"
#include "workspace/four_d.h"
#include "workspace/four_d_projection.h"
#include "workspace/polytopes.h"
#include "workspace/spin_plane.h"

namespace {
using namespace gui_images;

class SpunTrefoil : public testing::Test {
 protected:
  void SetUp() override {
    quiet("reset");
    set_up_test_view();
    par::background = 0x444444u;
    par::vscale = par::scale = 0.35;
    knot_drawing_mode = drawing_bits::kSmoothTubes;
    set_draw_method("normal");
    scene_draw_function = draw_knot_scene;
    link_builders::empty_store(30000);
    link_builders::place_component(link_builders::torus_knot(2, 3, 90, 6.0, 3.0), true);
  }
  void TearDown() override {
    special_mode &= ~kSpecialSpinPlane;
    knot_drawing_mode = drawing_bits::kSmoothTubes;
    link_builders::empty_store();
  }
};

TEST_F(SpunTrefoil, FilledSurfaceMatchesTheReferenceImage) {
  quiet("splane 0 45");
  frame();  // the plane is placed by the frame that draws it
  ASSERT_EQ(spin_plane_positioned, 1);
  par::p4dsm = 0;  // lit filled quadrilaterals
  par::p4dss = 24;
  par::vscale = par::scale = 0.16;
  quiet("spin 20 30 0");
  ASSERT_EQ(knot_drawing_mode, drawing_bits::kFourD);
  ASSERT_GT(spin_segment_count, 0);
  Image full = frame();
  EXPECT_GT(covered_pixels(full), full.width * full.height / 50);
  Image im = shrink(full);
  const std::string path = std::string(SKEINORA_TEST_DATA) + "/workspace/reference/spun_trefoil.ppm";
  Image reference;
  if (std::getenv("SKEINORA_UPDATE_REFERENCES") || !read_ppm(path, reference)) {
    write_ppm(path, im);
    GTEST_SKIP() << "reference written to " << path;
  }
  EXPECT_LT(differing_fraction(im, reference), 0.01);
}

TEST_F(SpunTrefoil, ProjectionModesDrawDifferentPictures) {
  quiet("splane 0 45");
  frame();
  quiet("spin 0 0 0");
  const Image persp = shrink(frame());
  quiet("4dto3d hopf");
  quiet("spin");
  const Image hopf = shrink(frame());
  quiet("4dto3d persp");
  EXPECT_GT(differing_fraction(persp, hopf), 0.01);
}

TEST_F(SpunTrefoil, PolytopeIsDrawnBesideTheSurface) {
  quiet("splane 0 45");
  frame();
  par::vscale = par::scale = 0.16;
  quiet("spin 20 30 0");
  quiet("4doptions display s");
  const int surface = covered_pixels(frame());
  quiet("4doptions display sp 5");
  const int with_polytope = covered_pixels(frame());
  EXPECT_EQ(loaded_polytope_number, 5);
  EXPECT_EQ(polytope_4d.edges.size(), 1200u);  // the 120-cell, found along the read path
  EXPECT_GT(with_polytope, surface + 2000);
  quiet("4doptions display sp 9");  // beyond the numbers: nothing more is drawn
  EXPECT_EQ(covered_pixels(frame()), surface);
  quiet("4doptions display s");
  polytope_number_4d = 4;
}

TEST_F(SpunTrefoil, SpinPlaneIsDrawnOnlyWithTheKnot) {
  const int knot_only = covered_pixels(frame());
  quiet("splane 10 50 30");
  const int with_plane = covered_pixels(frame());
  EXPECT_GT(with_plane, knot_only + 1000);
  quiet("spin");
  spin_plane_positioned = 0;
  frame();
  EXPECT_EQ(spin_plane_positioned, 0);  // not recomputed while the 4-D scene is shown
}
}  // namespace
