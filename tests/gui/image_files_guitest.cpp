// imgout on a real view: a lit trefoil tube drawn under Xvfb, written in every image format,
// read back with the format's library and compared with the view's own pixels; squished
// images, depth maps, and a write that cannot be done.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "../link_builders.h"
#include "command/line_executor.h"
#include "core/parameters.h"
#include "export/image_files.h"
#include "image_compare.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/view_display.h"
#include "render/view_rotation.h"
#include "render/window_table.h"

namespace {
namespace fs = std::filesystem;
using namespace test_images;

// What a command says.
std::string run_quietly(const std::string& line) {
  testing::internal::CaptureStdout();
  execute_command_line(line);
  return testing::internal::GetCapturedStdout();
}

// What the view shows: a frame drawn by the display function, read where it was drawn (the
// front buffer of a double-buffered window is not the window's pixels on every server; the
// end-to-end tests compare with the window itself), rows from the top.
RgbPicture shown_view() {
  make_view_current();
  RgbPicture pic;
  view_window_size(&pic.width, &pic.height);
  std::vector<unsigned char> rows(static_cast<std::size_t>(3 * pic.width * pic.height));
  draw_view_frame();
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, pic.width, pic.height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  for (int y = pic.height - 1; y >= 0; --y)
    pic.rgb.insert(pic.rgb.end(), rows.begin() + 3 * y * pic.width, rows.begin() + 3 * (y + 1) * pic.width);
  return pic;
}

class ImageFiles : public testing::Test {
 protected:
  void SetUp() override {
    gui_images::set_up_test_view();
    par::sradius = 0.9;
    par::scmode = 1;
    gui_images::quiet("matrgb s 0.2 0.5 1.0");
    knot_drawing_mode = drawing_bits::kSmoothTubes;
    set_draw_method("normal");
    scene_draw_function = draw_knot_scene;
    link_builders::empty_store(30000);
    link_builders::place_component(link_builders::torus_knot(2, 3, 120, 6.0, 3.0), true);
    image_window = 0;
    squish_factor = 1;
    image_format = kImagePng;
    double_buffered = 1;
    view = shown_view();
    dir = fs::temp_directory_path() / ("skeinora-imgout-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    link_builders::empty_store();
  }
  std::string out(const std::string& name) const { return (dir / name).string(); }
  RgbPicture view;
  fs::path dir;
};

TEST_F(ImageFiles, EveryFormatHoldsTheView) {
  ASSERT_EQ(view.width, 800);
  ASSERT_EQ(view.height, 800);
  struct Case {
    const char* name;
    bool (*read)(const std::string&, RgbPicture&);
    double mean_error;  // 0: exactly the view
    const char* message;
  };
  const Case cases[] = {
      {"v.ppm", read_netpbm, 0, "PPM"},
      {"v.bmp", read_bmp, 0, "BMP"},
      {"v.png", read_png, 0, "PNG"},
      {"v.tif", [](const std::string& p, RgbPicture& o) { return read_tiff(p, o); }, 0, "TIFF"},
      {"v.jp2", read_jp2, 0, "JPEG 2000"},
      {"v.jpg", read_jpeg, 3.0, "JPEG"},
      {"v.gif", [](const std::string& p, RgbPicture& o) { return read_gif(p, o); }, 3.0, "GIF"},
  };
  for (const Case& c : cases) {
    const std::string said = run_quietly("imgout " + out(c.name));
    EXPECT_NE(said.find(std::string("outputting view window as a ") + c.message + " image"), std::string::npos) << said;
    EXPECT_NE(said.find("image written to file `" + out(c.name) + "'"), std::string::npos) << said;
    RgbPicture back;
    ASSERT_TRUE(c.read(out(c.name), back)) << c.name;
    ASSERT_EQ(back.width, 800) << c.name;
    ASSERT_EQ(back.height, 800) << c.name;
    if (c.mean_error == 0)
      EXPECT_EQ(max_channel_difference(view, back), 0) << c.name;
    else
      EXPECT_LT(mean_channel_difference(view, back), c.mean_error) << c.name;
  }
  // PGM is the channel mean; raw RGB is the PPM body.
  run_quietly("imgout " + out("v.pgm"));
  RgbPicture grey;
  ASSERT_TRUE(read_netpbm(out("v.pgm"), grey));
  for (std::size_t i = 0; i < grey.rgb.size(); i += 3 * 997) {
    const unsigned sum = view.rgb[i] + view.rgb[i + 1] + view.rgb[i + 2];
    EXPECT_EQ(grey.rgb[i], (sum * 21846u) >> 16);
  }
  run_quietly("imgout " + out("v.raw"));
  EXPECT_EQ(file_bytes(out("v.raw")), view.rgb);
  // The tube is there: the picture is not all background.
  int lit = 0;
  for (std::size_t i = 0; i < view.rgb.size(); i += 3)
    lit += std::abs(view.rgb[i] - 0x44) + std::abs(view.rgb[i + 1] - 0x44) + std::abs(view.rgb[i + 2] - 0x44) > 12;
  EXPECT_GT(lit, 10000);
}

TEST_F(ImageFiles, StoredFormatAndExtensionsAndSquish) {
  run_quietly("imgout format bmp");
  run_quietly("imgout " + out("a.jpeg"));  // not a known extension: the stored format's is added
  EXPECT_TRUE(fs::exists(out("a.jpeg.bmp")));
  run_quietly("imgout " + out("b.PPM") + " 4");
  EXPECT_EQ(image_format, kImageBmp);
  RgbPicture small;
  ASSERT_TRUE(read_netpbm(out("b.PPM"), small));
  ASSERT_EQ(small.width, 200);
  ASSERT_EQ(small.height, 200);
  // Each pixel is the truncated mean of its 4 x 4 block (blocks counted from the bottom left).
  for (int y : {0, 57, 123, 199})
    for (int x : {0, 77, 150, 199})
      for (int c = 0; c < 3; ++c) {
        unsigned sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) sum += view.rgb[3 * ((4 * y + dy) * 800 + 4 * x + dx) + c];
        EXPECT_EQ(small.rgb[3 * (y * 200 + x) + c], sum / 16) << x << " " << y;
      }
  EXPECT_NE(run_quietly("imgout " + out("c.png") + " 200").find("absurdly large"), std::string::npos);
  // A squish factor below 1 is refused where it is given, stored or for one image.
  EXPECT_NE(run_quietly("imgout squish 0").find("`0' is not a squish factor of 1 or more"), std::string::npos);
  EXPECT_NE(run_quietly("imgout " + out("d.png") + " 0").find("`0' is not a squish factor of 1 or more"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(out("c.png")));
  EXPECT_FALSE(fs::exists(out("d.png")));
}

TEST_F(ImageFiles, DepthMapsOfTheView) {
  const std::string said = run_quietly("imgout depth " + out("d.fdm"));
  EXPECT_NE(said.find("Floating point depth buffer written to file"), std::string::npos) << said;
  const auto b = file_bytes(out("d.fdm"));
  ASSERT_EQ(b.size(), 28u + 4u * 800 * 800);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "SKDM");
  EXPECT_EQ(le(std::vector<unsigned char>{b[7], b[6], b[5], b[4]}, 0, 4), 800u);
  auto value_at = [&](std::size_t offset) {
    std::uint32_t v = (std::uint32_t{b[offset]} << 24) | (std::uint32_t{b[offset + 1]} << 16) |
                      (std::uint32_t{b[offset + 2]} << 8) | b[offset + 3];
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  };
  EXPECT_FLOAT_EQ(value_at(12), 5.0f);
  EXPECT_FLOAT_EQ(value_at(16), -5.0f);
  // The background lies beyond the far point; the tube between far and near.
  EXPECT_LT(value_at(28), 0.0f);
  int inside = 0;
  for (std::size_t p = 0; p < 800u * 800u; p += 101) {
    const float v = value_at(28 + 4 * p);
    inside += v > 0.0f && v < 1.0f;
  }
  EXPECT_GT(inside, 100);
  run_quietly("imgout depth " + out("d"));
  RgbPicture grey;
  ASSERT_TRUE(read_netpbm(out("d.pgm"), grey));
  EXPECT_EQ(grey.rgb[0], 0);  // background: black
  int bright = 0;
  for (std::size_t i = 0; i < grey.rgb.size(); i += 3) bright += grey.rgb[i] > 0;
  EXPECT_GT(bright, 10000);
}

TEST_F(ImageFiles, AWriteThatCannotBeDoneSaysSoAndNothingElse) {
  const std::string said = run_quietly("imgout " + out("missing/x.png"));
  EXPECT_NE(said.find("can't open file"), std::string::npos) << said;
  EXPECT_EQ(said.find("image written"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(out("missing")));
}
}  // namespace
