// The view's tube frames as a user sees them: the real program draws links typed into its
// Command Window, the view is turned so that the screen's tube cache generates, records and
// replays each tube, and every captured frame is compared with a picture of the same view
// taken before the frames went through buffer objects and screen culling (the references). A
// triangle culled that would have covered a pixel shows up as a difference here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {
using e2e::Skeinora;

constexpr const char* kArena = "Skeinora Arena";
constexpr const char* kCommand = "Skeinora Command Window";

// Pixels whose channels differ by more than 8 between two pictures of one size, as a share of
// the pixels drawn (unlike the background) in either: a small tolerance for a renderer built
// for another processor, while a tube that lost a stretch of its triangles stands out even
// when it is thin.
double differing_share(const RgbPicture& a, const RgbPicture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 1.0;
  long differ = 0, drawn = 0;
  auto unlike_background = [](const std::uint8_t* p) {
    return std::abs(p[0] - 0x44) + std::abs(p[1] - 0x44) + std::abs(p[2] - 0x44) > 12;
  };
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    const std::uint8_t *p = &a.rgb[i], *q = &b.rgb[i];
    drawn += unlike_background(p) || unlike_background(q);
    differ += std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8;
  }
  return drawn ? static_cast<double>(differ) / static_cast<double>(drawn) : static_cast<double>(differ);
}

bool write_png(const std::string& path, const RgbPicture& pic) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::string error;
  const bool ok = encode_picture(f, kImagePng, pic, 1.0, error);
  return std::fclose(f) == 0 && ok;
}

// A scene, then the view turned away and back: the first picture of a view is generated, the
// later ones of the unchanged link are recorded and replayed; all of them show the same tubes.
struct Scene {
  const char* name;
  std::vector<std::string> lines;
};

class TubeFrames : public testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"},
                                     std::map<std::string, std::string>{
                                         {"started.sks", "tfunction 1.1 \"echo e2e started\"\n"}});
    arena = run->window(kArena);
    command = run->window(kCommand);
    ASSERT_NE(arena, 0u);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
  }
  // Types the lines, then a marker, and waits for the marker: the frames the lines asked for
  // have been drawn by then (a redraw asked for by a line is drawn before the next line is
  // read). The picture the window settles on.
  RgbPicture show(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) run->type_line(command, line);
    const std::string mark = "frames shown " + std::to_string(++marks);
    run->type_line(command, "echo " + mark);
    EXPECT_TRUE(run->wait_for_output(mark + "\n", 30)) << run->output();
    return run->settled_capture(arena);
  }
  // Compares a frame with its reference; writes the reference where it is missing or asked for.
  void expect_reference(const RgbPicture& frame, const std::string& name) {
    const std::string path = std::string(SKEINORA_E2E_REFERENCES) + "/" + name + ".png";
    RgbPicture reference;
    if (std::getenv("SKEINORA_UPDATE_REFERENCES") || !test_images::read_png(path, reference)) {
      EXPECT_TRUE(write_png(path, frame)) << path;
      written.push_back(path);
      return;
    }
    EXPECT_LT(differing_share(frame, reference), 0.01) << name;
  }

  void check_scenes(const std::vector<Scene>& scenes) {
    for (const Scene& scene : scenes) {
      SCOPED_TRACE(scene.name);
      const RgbPicture first = show(scene.lines);
      const RgbPicture turned = show({"rot y 12"});
      const RgbPicture back = show({"rot y -12"});
      const RgbPicture again = show({"rot y 12"});
      EXPECT_GT(e2e::drawn_pixels(first), 3000);
      EXPECT_GT(differing_share(first, turned), 0.05);  // the view did turn
      // The same view generated, then replayed from the cache where there is one.
      EXPECT_LT(differing_share(first, back), 0.001);
      EXPECT_LT(differing_share(turned, again), 0.001);
      expect_reference(first, std::string("tubes_") + scene.name);
      expect_reference(turned, std::string("tubes_") + scene.name + "_turned");
    }
    if (!written.empty()) GTEST_SKIP() << written.size() << " references written, first " << written.front();
  }

  std::unique_ptr<Skeinora> run;
  Window arena = 0, command = 0;
  int marks = 0;
  std::vector<std::string> written;  // references made by this run
};

// The program on a GL 1.4 context (Mesa reports the version it is told to), which has no
// buffer objects: the cache records nothing and every frame draws its tubes afresh.
class TubeFramesWithoutBuffers : public TubeFrames {
 protected:
  void SetUp() override {
    setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1);
    TubeFrames::SetUp();
    unsetenv("MESA_GL_VERSION_OVERRIDE");
  }
};

TEST_F(TubeFrames, TurnedViewsShowTheTubesAsTheyWereDrawnBefore) {
  check_scenes({
      // Two components of 300 beads (each tube more than one batch of quads), one open with
      // its end caps, seen whole.
      {"link", {"torus 2 4 600", "open 1", "rot x 30"}},
      // Near: the tubes run out of the window on two sides; back faces culled (as they are
      // from start-up).
      {"near", {"vscale = 0.7", "backface 1"}},
      // 20,000 beads of a thin tube: most of its triangles cover no pixel at all; no face
      // culled.
      {"thin", {"backface 0", "vscale = 0.35", "sradius = 0.03", "torus 3 7 20000"}},
  });
}

TEST_F(TubeFramesWithoutBuffers, TurnedViewsShowTheSameTubes) {
  run->type_line(command, "GLinfo");
  ASSERT_TRUE(run->wait_for_output("OpenGL version: 1.4")) << run->output();
  check_scenes({{"link", {"torus 2 4 600", "open 1", "rot x 30"}}});
}
}  // namespace
