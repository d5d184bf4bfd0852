// The knot scene on a real GL context: a lit trefoil tube compared with a reference image,
// its place and colour on the screen, the drawing modes, and the screen method's batches
// against plain immediate mode.
#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../link_builders.h"
#include "command/line_executor.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "image_compare.h"
#include "render/camera.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/screen_culling.h"
#include "render/tube_cache.h"
#include "render/view_display.h"
#include "render/view_rotation.h"
#include "render/window_table.h"

namespace {
using namespace gui_images;

class KnotScene : public testing::Test {
 protected:
  void SetUp() override {
    set_up_test_view();
    par::sradius = 0.9;
    par::scmode = 1;
    quiet("matrgb s 0.2 0.5 1.0");
    knot_drawing_mode = drawing_bits::kSmoothTubes;
    set_draw_method("normal");
    scene_draw_function = draw_knot_scene;
    link_builders::empty_store(30000);
    // The trefoil as the (2, 3) torus knot, seen from above.
    link_builders::place_component(link_builders::torus_knot(2, 3, 120, 6.0, 3.0), true);
  }
  void TearDown() override { link_builders::empty_store(); }
};

TEST_F(KnotScene, TrefoilTubeMatchesTheReferenceImage) {
  Image im = shrink(frame());
  const std::string path = std::string(SKEINORA_GUI_REFERENCES) + "/trefoil_tube.ppm";
  Image reference;
  if (std::getenv("SKEINORA_UPDATE_REFERENCES") || !read_ppm(path, reference)) {
    write_ppm(path, im);
    GTEST_SKIP() << "reference written to " << path;
  }
  EXPECT_LT(differing_fraction(im, reference), 0.01);
}

TEST_F(KnotScene, TubeCoversTheKnotsRegionInItsMaterialColour) {
  Image im = frame();
  int xmin = im.width, xmax = -1, ymin = im.height, ymax = -1;
  long long blue = 0, covered = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const unsigned char* p = im.at(x, y);
      if (is_background(p)) continue;
      ++covered;
      blue += p[2] > p[0] + 20;
      xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
  ASSERT_GT(covered, 1000);
  EXPECT_GT(blue, covered * 8 / 10);  // lit blue material
  // The knot reaches 6 + 3 + 0.9 from the axis: its projected box holds every covered pixel,
  // and the tube touches the box near each side.
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  for (int k = 0; k < 8; ++k) {
    const double corner[3] = {(k & 1) ? 9.9 : -9.9, (k & 2) ? 9.9 : -9.9, (k & 4) ? 3.9 : -3.9};
    double w[3];
    project_to_window(w, corner);
    for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], w[i]), hi[i] = std::max(hi[i], w[i]);
  }
  EXPECT_GE(xmin, lo[0] - 1);
  EXPECT_LE(xmax, hi[0] + 1);
  EXPECT_GE(ymin, lo[1] - 1);
  EXPECT_LE(ymax, hi[1] + 1);
  EXPECT_GT(xmax - xmin, 0.6 * (hi[0] - lo[0]));
  EXPECT_GT(ymax - ymin, 0.6 * (hi[1] - lo[1]));
  // A bead on the centre line is on the tube; the middle of the knot is empty.
  double w[3];
  project_to_window(w, bead_positions[0].data());
  EXPECT_FALSE(is_background(im.at(static_cast<int>(w[0]), static_cast<int>(w[1]))));
  const double centre[3] = {0, 0, 0};
  project_to_window(w, centre);
  EXPECT_TRUE(is_background(im.at(static_cast<int>(w[0]), static_cast<int>(w[1]))));
}

TEST_F(KnotScene, OwnComponentColoursShowWithScmode4) {
  quiet("colour 0 red");
  par::scmode = 4;
  Image im = frame();
  double w[3];
  project_to_window(w, bead_positions[10].data());
  const unsigned char* p = im.at(static_cast<int>(w[0]), static_cast<int>(w[1]));
  EXPECT_GT(p[0], p[1] + 40);
  EXPECT_GT(p[0], p[2] + 40);
}

TEST_F(KnotScene, DrawingModesChangeWhatIsShown) {
  const int tubes = covered_pixels(frame());
  quiet("mode c");
  const int cylinders = covered_pixels(frame());
  quiet("mode b");
  const int beads = covered_pixels(frame());
  quiet("mode V");
  const int joined = covered_pixels(frame());
  quiet("mode -");
  const int nothing = covered_pixels(frame());
  EXPECT_GT(cylinders, 0);
  EXPECT_LT(cylinders, tubes / 3);  // radius 0.1 against 0.9
  EXPECT_GT(beads, 0);
  EXPECT_GT(joined, cylinders / 2);
  EXPECT_EQ(nothing, 0);
  quiet("mode s");
  quiet("surface radfunction cyl 0.5 mul");
  const int thin = covered_pixels(frame());
  quiet("surface radfunction");
  EXPECT_LT(thin, tubes * 7 / 10);
}

TEST_F(KnotScene, BatchedScreenMethodDrawsWhatImmediateModeDraws) {
  const Image batched = frame();
  surface_primitives = gl_primitives;
  const Image immediate = frame();
  set_draw_method("normal");
  EXPECT_LT(differing_fraction(batched, immediate), 0.002);
  // The method "nothing" leaves the background alone.
  set_draw_method("nothing");
  EXPECT_EQ(covered_pixels(frame()), 0);
  set_draw_method("normal");
}
namespace {
long long sink_quads = 0;
void count_sink_quad() { ++sink_quads; }
}  // namespace

TEST_F(KnotScene, TubeCacheReplaysTheUncachedPictureAndFollowsChanges) {
  clear_tube_cache();
  tube_cache_enabled = 0;
  const Image uncached = frame();
  tube_cache_enabled = 1;
  const long long recorded = tube_cache_recordings, replayed = tube_cache_replays;
  frame();                              // the shape is noted
  const Image recording = frame();      // drawn while recorded
  const Image replay = frame();         // replayed
  EXPECT_EQ(tube_cache_recordings, recorded + 1);
  EXPECT_EQ(tube_cache_replays, replayed + 1);
  EXPECT_LT(differing_fraction(recording, uncached), 0.002);
  EXPECT_LT(differing_fraction(replay, uncached), 0.002);

  // A turned view replays the same tube.
  quiet("rot x 30");
  const Image turned = frame();
  EXPECT_EQ(tube_cache_replays, replayed + 2);
  tube_cache_enabled = 0;
  EXPECT_LT(differing_fraction(turned, frame()), 0.002);
  tube_cache_enabled = 1;
  view_matrix = home_view_matrix;
  frame();

  // Beads moved behind everyone's back (no flag raised): the tube is made afresh.
  const ComponentRecord& r = component_table[0];
  for (int b = r.first; b <= r.last; ++b) bead_positions[b].x += 2.5;
  par::locdirty = 0;
  const long long before_move = tube_cache_replays;
  const Image moved = frame();
  EXPECT_EQ(tube_cache_replays, before_move);
  EXPECT_GT(differing_fraction(moved, uncached), 0.02);
  tube_cache_enabled = 0;
  const Image moved_uncached = frame();
  tube_cache_enabled = 1;
  EXPECT_LT(differing_fraction(moved, moved_uncached), 0.002);
  frame();
  EXPECT_LT(differing_fraction(frame(), moved_uncached), 0.002);  // the moved tube, replayed
  EXPECT_EQ(tube_cache_replays, before_move + 1);

  // A thinner tube, a finer ring and a new colour are all seen at once.
  const int thick = covered_pixels(frame());
  par::sradius = 0.5;
  EXPECT_LT(covered_pixels(frame()), thick * 8 / 10);
  par::sradius = 0.9;
  par::nsegments = 5;
  const Image coarse = frame();
  tube_cache_enabled = 0;
  EXPECT_LT(differing_fraction(coarse, frame()), 0.002);
  tube_cache_enabled = 1;
  par::nsegments = 12;
  frame();
  frame();
  quiet("matrgb s 1.0 0.2 0.1");
  const Image red = frame();
  double w[3];
  project_to_window(w, bead_positions[10].data());
  const unsigned char* p = red.at(static_cast<int>(w[0]), static_cast<int>(w[1]));
  EXPECT_GT(p[0], p[2] + 40);

  // A file sink still receives every quad of the cached tube.
  sink_quads = 0;
  install_file_sink(FileSink::Postscript, count_sink_quad);
  set_draw_method("postscript");
  draw_knot_scene();
  set_draw_method("normal");
  install_file_sink(FileSink::Postscript, nullptr);
  EXPECT_EQ(sink_quads, 120LL * par::ncurve * par::nsegments);
}
// An open component (end caps between the batches) in its own colour next to the trefoil.
TEST_F(KnotScene, TubeCacheKeepsEndCapsAndComponentColours) {
  std::vector<Vec3> arc;
  for (int k = 0; k < 40; ++k) arc.push_back({-4.0 + 0.15 * k, 1.0, -2.0 + 0.15 * k});  // its top cap in view
  link_builders::place_component(arc, false);
  quiet("colour 1 red");
  par::scmode = 4;
  clear_tube_cache();
  tube_cache_enabled = 0;
  const Image uncached = frame();
  tube_cache_enabled = 1;
  const long long replayed = tube_cache_replays;
  frame();
  frame();
  const Image replay = frame();
  EXPECT_EQ(tube_cache_replays, replayed + 2);
  EXPECT_LT(differing_fraction(replay, uncached), 0.002);
  double w[3];
  project_to_window(w, bead_positions[component_table[1].first + 20].data());
  const unsigned char* p = replay.at(static_cast<int>(w[0]), static_cast<int>(w[1]));
  EXPECT_GT(p[0], p[2] + 40);
  // The arc cut short (its end cap moves with it) is drawn short at once.
  component_table[1].last -= 10;
  link_component(1);
  par::locdirty = 0;
  const Image shorter = frame();
  tube_cache_enabled = 0;
  EXPECT_LT(differing_fraction(shorter, frame()), 0.002);
  tube_cache_enabled = 1;
  EXPECT_GT(differing_fraction(shorter, replay), 0.001);
}

// The buffer objects of the view's context among the first names GL hands out.
int buffer_objects() {
  make_view_current();
  int n = 0;
  for (GLuint name = 1; name < 4096; ++name) n += glIsBuffer(name) == GL_TRUE;
  return n;
}

// One buffer object per recorded tube; gone with its component, and all of them on reset.
TEST_F(KnotScene, TubeCacheFreesTheBuffersOfComponentsThatGo) {
  clear_tube_cache();
  const int before = buffer_objects();
  std::vector<Vec3> arc;
  for (int k = 0; k < 40; ++k) arc.push_back({-4.0 + 0.15 * k, 1.0, -2.0 + 0.15 * k});
  link_builders::place_component(arc, false);
  for (int k = 0; k < 3; ++k) frame();
  EXPECT_EQ(buffer_objects(), before + 2);
  delete_component(1, "", 1);
  // The changed link is noted, then the trefoil recorded again; the arc's buffer is gone.
  frame();
  frame();
  EXPECT_EQ(buffer_objects(), before + 1);
  quiet("reset");
  EXPECT_EQ(buffer_objects(), before);
}

// Outlines of polygons (and anything else that screen culling cannot judge) are GL quads, as
// the generated tube draws them, also when replayed: no diagonals appear.
TEST_F(KnotScene, OutlinedTubesReplayAsQuads) {
  clear_tube_cache();
  quiet("glop polygonmode line");
  ScreenView view;
  make_view_current();
  EXPECT_FALSE(read_screen_view(view));
  tube_cache_enabled = 0;
  const Image uncached = frame();
  tube_cache_enabled = 1;
  const long long replayed = tube_cache_replays;
  for (int k = 0; k < 2; ++k) frame();
  const Image replay = frame();
  EXPECT_EQ(tube_cache_replays, replayed + 1);
  EXPECT_LT(differing_fraction(replay, uncached), 0.002);
  quiet("glop polygonmode fill");
  make_view_current();
  EXPECT_TRUE(read_screen_view(view));
  EXPECT_GT(differing_fraction(frame(), uncached), 0.01);
}
}  // namespace
