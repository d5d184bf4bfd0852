// The image readers on small files made here: header forms, row orders, the PAM tuple types,
// PIX runs, and files that are short, oversized or malformed (refused with a complaint and no
// pixels). Also the noise volume: the same on every build, bounded channels, and tiling.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/image_readers.h"
#include "render/noise_texture.h"

namespace {
namespace fs = std::filesystem;

std::string captured;
void capture(const char* text) { captured += text; }

class ImageReaders : public testing::Test {
 protected:
  void SetUp() override {
    // The readers open along the read path, which absolute names pass straight through.
    static const bool home = find_Skeinora_home() != 0;
    ASSERT_TRUE(home);
    dir_ = fs::temp_directory_path() / ("skeinora_readers_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    captured.clear();
    capture_output_text = capture;
    lua_capture_output = 1;
    saved_verbose_ = par::verbose;
    par::verbose = 0;
  }
  void TearDown() override {
    lua_capture_output = 0;
    capture_output_text = nullptr;
    par::verbose = saved_verbose_;
    fs::remove_all(dir_);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
  int saved_verbose_ = 0;
};

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST_F(ImageReaders, PnmHeadersWithCommentsAndSplitSizeLines) {
  // Width and height on lines of their own, a comment between them; rows of P5 in file
  // order, rows of P6 bottom-up.
  const std::string p5 = file("a.pgm", "P5\n# made here\n3\n# height next\n2\n255\n" + bytes({1, 2, 3, 4, 5, 6}));
  ImagePixels grey = load_raw_pnm_image(p5);
  ASSERT_FALSE(grey.empty()) << captured;
  EXPECT_EQ(grey.width, 3);
  EXPECT_EQ(grey.height, 2);
  EXPECT_EQ(grey.pixels[0], 1);
  EXPECT_EQ(grey.pixels[1], 1);
  EXPECT_EQ(grey.pixels[9], 4);
  const std::string p6 = file("a.ppm", "P6\n1 2\n255\n" + bytes({10, 20, 30, 40, 50, 60}));
  ImagePixels colour = load_raw_pnm_image(p6);
  ASSERT_FALSE(colour.empty()) << captured;
  EXPECT_EQ(colour.pixels, (std::vector<std::uint8_t>{40, 50, 60, 10, 20, 30}));
  ImagePixels keyed = load_ppm_rgba_keyed(p6, 40, 50, 60, true);
  ASSERT_FALSE(keyed.empty());
  EXPECT_EQ(keyed.pixels, (std::vector<std::uint8_t>{40, 50, 60, 0, 10, 20, 30, 255}));
}

TEST_F(ImageReaders, MalformedPnmFilesAreRefusedWithoutPixels) {
  struct Case {
    const char* name;
    std::string contents;
    const char* complaint;
  } cases[] = {
      {"p4.pbm", "P4\n8 1\n" + bytes({0x55}), "Can handle only raw"},
      {"oneline.ppm", "P6 1 1 255\n" + bytes({1, 2, 3}), "Something horrible"},
      {"magic.ppm", "P3\n1 1\n255\n1 2 3\n", "not a PBM, PGM or PPM file"},
      {"early.ppm", "P6\n2 2\n", "end of file before end of data"},
      {"short.ppm", "P6\n2 2\n255\n" + bytes({1, 2, 3, 4}), "end of file before end of data"},
      {"huge.ppm", "P6\n9000 10\n255\n", "unacceptable size of (9000, 10)"},
      {"zero.pgm", "P5\n0 4\n255\n", "unacceptable size of (0, 4)"},
      {"empty.ppm", "", "end of file before end of data"},
  };
  for (const Case& c : cases) {
    captured.clear();
    EXPECT_TRUE(load_raw_pnm_image(file(c.name, c.contents)).empty()) << c.name;
    EXPECT_NE(captured.find(c.complaint), std::string::npos) << c.name << ": " << captured;
  }
  captured.clear();
  EXPECT_TRUE(load_ppm_rgba_keyed(file("g.pgm", "P5\n1 1\n255\n" + bytes({9})), 0, 0, 0, false).empty());
  EXPECT_NE(captured.find("Can handle only raw (binary) PPM files."), std::string::npos) << captured;
  captured.clear();
  EXPECT_TRUE(load_raw_pnm_image((dir_ / "missing.ppm").string()).empty());
  EXPECT_NE(captured.find("can't open file"), std::string::npos) << captured;
}

std::string pam(const char* type, int w, int h, const std::string& samples) {
  return "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) + "\nDEPTH 1\nMAXVAL 255\n" + type +
         "\nENDHDR\n" + samples;
}

TEST_F(ImageReaders, PamTupleTypesAlphaScaleAndRowOrder) {
  // GRAYSCALE is a negative unless grey is the alpha.
  const std::string grey = file("g.pam", pam("TUPLTYPE GRAYSCALE", 2, 1, bytes({0, 200})));
  EXPECT_EQ(load_pam_image(grey).pixels, (std::vector<std::uint8_t>{255, 255, 255, 255, 55, 55, 55, 55}));
  EXPECT_EQ(load_pam(grey, true, 1.0).pixels, (std::vector<std::uint8_t>{0, 0, 0, 255, 200, 200, 200, 55}));
  // RGB with alpha scale 0.5: alpha 128 (255 x 0.5 rounded); the first file row is the last.
  const std::string rgb = file("c.pam", pam("TUPLTYPE RGB", 1, 2, bytes({1, 2, 3, 4, 5, 6})));
  EXPECT_EQ(load_pam_with_alpha(rgb, 0.5).pixels, (std::vector<std::uint8_t>{4, 5, 6, 128, 1, 2, 3, 128}));
  // An alpha scale that would overflow a byte is clamped, not wrapped.
  const std::string rgba = file("a.pam", pam("TUPLTYPE RGB_ALPHA", 1, 1, bytes({7, 8, 9, 200})));
  EXPECT_EQ(load_pam_with_alpha(rgba, 2.0).pixels, (std::vector<std::uint8_t>{7, 8, 9, 255}));
  const std::string slide = file("s.pam", pam("TUPLTYPE SLIDE", 1, 1, bytes({5})));
  EXPECT_EQ(load_pam_image(slide).pixels, (std::vector<std::uint8_t>{250, 250, 250, 250}));
  const std::string ga = file("ga.pam", pam("TUPLTYPE GRAYSCALE_ALPHA", 1, 1, bytes({9, 33})));
  EXPECT_EQ(load_pam_image(ga).pixels, (std::vector<std::uint8_t>{9, 9, 9, 33}));
  // Under the anaglyph display RGB pixels load grey: the mean rounded down.
  anaglyph_on = 1;
  EXPECT_EQ(load_pam_image(rgb).pixels, (std::vector<std::uint8_t>{5, 5, 5, 255, 2, 2, 2, 255}));
  anaglyph_on = 0;
}

TEST_F(ImageReaders, BadPamFilesAreRefused) {
  struct Case {
    const char* name;
    std::string contents;
    const char* complaint;
  } cases[] = {
      {"notype.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" + bytes({1}),
       "can't understand header information"},
      {"noheight.pam", "P7\nWIDTH 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n", "can't understand header"},
      {"entry.pam", "P7\nXYZ 3\n", "unknown header entry `XYZ 3'"},
      {"magic.pam", "P6\n1 1\n255\n", "not a PAM file"},
      {"large.pam", pam("TUPLTYPE RGB", 9000, 1, ""), "image too large"},
      {"negative.pam", pam("TUPLTYPE RGB", -4, 1, ""), "can't understand header"},
      {"short.pam", pam("TUPLTYPE RGB", 2, 2, bytes({1, 2, 3})), "end of file before end of data"},
      {"cut.pam", "P7\nWIDTH 1\nHEIGHT 1\n", "end of file before end of data"},
  };
  for (const Case& c : cases) {
    captured.clear();
    EXPECT_TRUE(load_pam_image(file(c.name, c.contents)).empty()) << c.name;
    EXPECT_NE(captured.find(c.complaint), std::string::npos) << c.name << ": " << captured;
  }
}

std::string pix_header(int w, int h, int bits) {
  return bytes({w >> 8, w & 255, h >> 8, h & 255, 0, 0, 0, 0, 0, bits});
}

TEST_F(ImageReaders, PixRunsFillRowsAndOverlongRunsAreClipped) {
  // One row of 256 pixels from runs of 200 and 56 (count, blue, green, red).
  const std::string pix = file("a.pix", pix_header(256, 1, 24) + bytes({200, 3, 2, 1, 56, 30, 20, 10}));
  ImagePixels image = load_pix_image(pix);
  ASSERT_FALSE(image.empty()) << captured;
  EXPECT_NE(captured.find("Image is 24-bit PIX."), std::string::npos);
  ASSERT_EQ(image.pixels.size(), 256u * 3u);
  EXPECT_EQ(image.pixels[3 * 199 + 0], 1);
  EXPECT_EQ(image.pixels[3 * 199 + 2], 3);
  EXPECT_EQ(image.pixels[3 * 200 + 0], 10);
  EXPECT_EQ(image.pixels[3 * 255 + 2], 30);
  // A run of 200 in a row of 4 is clipped at the row's end; the next row starts afresh.
  const std::string matte = file("b.matte", pix_header(4, 2, 8) + bytes({200, 9, 0, 5, 4, 7}));
  ImagePixels grey = load_pix_rgba_keyed(matte, 7, 7, 7, true);
  ASSERT_FALSE(grey.empty()) << captured;
  // Rows bottom-up: file row 1 (grey 7, keyed transparent) first.
  EXPECT_EQ(grey.pixels[0], 7);
  EXPECT_EQ(grey.pixels[3], 0);
  EXPECT_EQ(grey.pixels[16], 9);
  EXPECT_EQ(grey.pixels[19], 255);
  struct Case {
    const char* name;
    std::string contents;
    const char* complaint;
  } cases[] = {
      {"bits.pix", pix_header(1, 1, 16) + bytes({1, 0, 0, 0}), "is not a PIX or MATTE file"},
      {"short.pix", pix_header(4, 2, 24) + bytes({4, 1, 1, 1}), "end of file before end of data"},
      {"head.pix", bytes({0, 1, 0}), "end of file before end of data"},
      {"wide.pix", pix_header(9000, 1, 24), "unacceptable size of (9000, 1)"},
      {"negative.pix", pix_header(0x8000, 1, 24), "unacceptable size of (-32768, 1)"},
  };
  for (const Case& c : cases) {
    captured.clear();
    EXPECT_TRUE(load_pix_image(file(c.name, c.contents)).empty()) << c.name;
    EXPECT_NE(captured.find(c.complaint), std::string::npos) << c.name << ": " << captured;
  }
}

TEST(NoiseTexture, VolumesAreIdenticalBoundedAndTile) {
  const std::vector<std::uint8_t> a = make_noise_texture_data(), b = make_noise_texture_data();
  constexpr int s = kNoiseTextureSize;
  ASSERT_EQ(a.size(), static_cast<std::size_t>(s) * s * s * 4);
  EXPECT_EQ(a, b);
  int max_r = 0, max_a = 0, min_r = 255;
  for (std::size_t t = 0; t < a.size(); t += 4) {
    max_r = std::max<int>(max_r, a[t]);
    min_r = std::min<int>(min_r, a[t]);
    max_a = std::max<int>(max_a, a[t + 3]);
  }
  EXPECT_LE(max_r, 128);
  EXPECT_LE(max_a, 16);
  EXPECT_GT(max_r - min_r, 30);  // there is noise at all
  // Across each face of the cube the texels continue: the step from texel 63 to texel 0
  // (the next period) is no larger than the steps inside the cube.
  auto at = [&](int i, int j, int k, int c) { return a[4 * ((static_cast<std::size_t>(i) * s + j) * s + k) + c]; };
  for (int c = 0; c < 4; ++c) {
    int inner = 0, seam = 0;
    for (int j = 0; j < s; ++j)
      for (int k = 0; k < s; ++k) {
        inner = std::max(inner, std::abs(at(1, j, k, c) - at(0, j, k, c)));
        seam = std::max({seam, std::abs(at(0, j, k, c) - at(s - 1, j, k, c)),
                         std::abs(at(j, 0, k, c) - at(j, s - 1, k, c)), std::abs(at(j, k, 0, c) - at(j, k, s - 1, c))});
      }
    EXPECT_LE(seam, inner + 2) << "channel " << c;
  }
  // The noise of one period repeats exactly one period on.
  set_noise_table_size(4);
  const double p[3] = {0.3, 1.7, 2.2}, q[3] = {4.3, 1.7, 6.2};
  EXPECT_NEAR(noise3(p), noise3(q), 1e-9);
}
}  // namespace
