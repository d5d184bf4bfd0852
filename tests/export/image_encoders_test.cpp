// The image encoders without a display: every format written from a picture of odd size and
// read back with its library (or by hand), the median-cut palette, and failures reported
// instead of passed over.
#include "export/image_encoders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/atomic_output.h"
#include "image_decoders.h"

namespace {
namespace fs = std::filesystem;
using namespace test_images;

// Smooth gradients in all three channels (thousands of colours) with a few sharp edges.
RgbPicture gradient_picture(int w, int h) {
  RgbPicture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool square = x > w / 3 && x < w / 2 && y > h / 4 && y < h / 2;
      p.rgb.push_back(static_cast<std::uint8_t>(square ? 250 : 255 * x / (w - 1)));
      p.rgb.push_back(static_cast<std::uint8_t>(square ? 20 : 255 * y / (h - 1)));
      p.rgb.push_back(static_cast<std::uint8_t>((x * 7 + y * 3) % 256));
    }
  return p;
}

// Few colours: a GIF must keep them exactly.
RgbPicture flag_picture(int w, int h) {
  RgbPicture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t c = static_cast<std::uint8_t>(40 * ((x / 5 + y / 3) % 6));
      p.rgb.insert(p.rgb.end(), {c, static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(x % 2 ? 17 : 200)});
    }
  return p;
}

class ImageEncoders : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("skeinora-img-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string encode(const RgbPicture& pic, int format, const std::string& name, double quality = 0.9) {
    const std::string path = (dir / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string error;
    EXPECT_TRUE(encode_picture(f, format, pic, quality, error)) << name << ": " << error;
    std::fclose(f);
    return path;
  }
  fs::path dir;
};

TEST_F(ImageEncoders, LosslessFormatsReadBackExactly) {
  const RgbPicture pic = gradient_picture(37, 23);  // rows of 111 bytes: BMP pads them
  struct Case {
    int format;
    const char* name;
    bool (*read)(const std::string&, RgbPicture&);
  };
  const Case cases[] = {
      {kImagePpm, "a.ppm", read_netpbm},
      {kImageBmp, "a.bmp", read_bmp},
      {kImagePng, "a.png", read_png},
      {kImageTiff, "a.tif", [](const std::string& p, RgbPicture& out) { return read_tiff(p, out); }},
      {kImageJp2, "a.jp2", read_jp2},
  };
  for (const Case& c : cases) {
    RgbPicture back;
    ASSERT_TRUE(c.read(encode(pic, c.format, c.name), back)) << c.name;
    EXPECT_EQ(max_channel_difference(pic, back), 0) << c.name;
  }
  // Raw RGB is the PPM body without its header.
  const auto raw = file_bytes(encode(pic, kImageRaw, "a.raw"));
  EXPECT_EQ(raw, pic.rgb);
  int compression = 0;
  RgbPicture back;
  read_tiff((dir / "a.tif").string(), back, &compression);
  EXPECT_EQ(compression, COMPRESSION_LZW);
}

TEST_F(ImageEncoders, GreyIsTheChannelMean) {
  RgbPicture pic;
  pic.width = 3;
  pic.height = 1;
  pic.rgb = {255, 255, 255, 1, 1, 0, 10, 20, 30};
  const auto bytes = file_bytes(encode(pic, kImagePgm, "g.pgm"));
  const std::string header = "P5\n3 1\n255\n";
  ASSERT_EQ(bytes.size(), header.size() + 3);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(header.size())), header);
  EXPECT_EQ(bytes[header.size()], 255);
  EXPECT_EQ(bytes[header.size() + 1], 0);  // (1 + 1 + 0) 21846 >> 16
  EXPECT_EQ(bytes[header.size() + 2], 20);
}

TEST_F(ImageEncoders, JpegFollowsTheQuality) {
  const RgbPicture pic = gradient_picture(64, 48);
  RgbPicture good, poor;
  ASSERT_TRUE(read_jpeg(encode(pic, kImageJpeg, "good.jpg", 0.95), good));
  ASSERT_TRUE(read_jpeg(encode(pic, kImageJpeg, "poor.jpg", 0.10), poor));
  EXPECT_EQ(good.width, 64);
  EXPECT_EQ(good.height, 48);
  EXPECT_LT(mean_channel_difference(pic, good), 5.0);
  EXPECT_LT(mean_channel_difference(pic, good), mean_channel_difference(pic, poor));
  EXPECT_LT(fs::file_size(dir / "poor.jpg"), fs::file_size(dir / "good.jpg"));
}

TEST_F(ImageEncoders, GifKeepsFewColoursExactlyAndQuantisesManyByMedianCut) {
  RgbPicture back;
  const RgbPicture flag = flag_picture(41, 29);
  ASSERT_TRUE(read_gif(encode(flag, kImageGif, "flag.gif"), back));
  EXPECT_EQ(max_channel_difference(flag, back), 0);

  const RgbPicture pic = gradient_picture(120, 90);
  int palette = 0;
  ASSERT_TRUE(read_gif(encode(pic, kImageGif, "grad.gif"), back, &palette));
  EXPECT_EQ(palette, 256);
  const double error = mean_channel_difference(pic, back);
  EXPECT_LT(error, 8.0);
  // Better than dropping bits (3-3-2), which is what a palette by truncation would give.
  RgbPicture truncated = pic;
  for (std::size_t i = 0; i < truncated.rgb.size(); ++i)
    truncated.rgb[i] = static_cast<std::uint8_t>(truncated.rgb[i] & (i % 3 == 2 ? 0xC0 : 0xE0));
  EXPECT_LT(error, mean_channel_difference(pic, truncated) / 2);
  // The red square is one colour and a small share of the picture; it keeps its colour.
  const std::size_t inside = 3 * (static_cast<std::size_t>(30) * 120 + 50);
  EXPECT_NEAR(back.rgb[inside], 250, 4);
  EXPECT_NEAR(back.rgb[inside + 1], 20, 4);
}

TEST_F(ImageEncoders, MedianCutIsDeterministicAndRespectsTheLimit) {
  const RgbPicture pic = gradient_picture(50, 40);
  const PalettedPicture a = quantise_median_cut(pic, 16), b = quantise_median_cut(pic, 16);
  EXPECT_EQ(a.palette.size(), 16u);
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_EQ(a.palette, b.palette);
  for (std::uint8_t i : a.indices) EXPECT_LT(i, 16);
  RgbPicture one;
  one.width = one.height = 2;
  one.rgb.assign(12, 77);
  EXPECT_EQ(quantise_median_cut(one, 256).palette.size(), 1u);
}

TEST_F(ImageEncoders, FailedWritesAreReported) {
  const RgbPicture pic = flag_picture(16, 16);
  for (int format : {kImagePpm, kImagePgm, kImageRaw, kImageBmp, kImageJpeg, kImagePng, kImageTiff, kImageGif, kImageJp2}) {
    std::FILE* f = std::fopen("/dev/null", "rb");  // a stream that takes no bytes
    std::string error;
    EXPECT_FALSE(encode_picture(f, format, pic, 0.75, error)) << format;
    EXPECT_FALSE(error.empty()) << format;
    std::fclose(f);
  }
  std::string error;
  RgbPicture empty;
  std::FILE* f = std::fopen((dir / "x").c_str(), "wb");
  EXPECT_FALSE(encode_picture(f, kImagePng, empty, 0.75, error));
  std::fclose(f);
}

TEST_F(ImageEncoders, AtomicOutputReplacesOnlyOnCommit) {
  const std::string target = (dir / "out.txt").string();
  {
    std::FILE* f = std::fopen(target.c_str(), "w");
    std::fputs("old\n", f);
    std::fclose(f);
  }
  {
    AtomicOutput out;
    ASSERT_TRUE(out.open(target));
    std::fputs("half", out.file());
    // Dropped without commit: the old file stays, no temporary is left.
  }
  EXPECT_EQ(file_bytes(target), (std::vector<unsigned char>{'o', 'l', 'd', '\n'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  AtomicOutput out;
  ASSERT_TRUE(out.open(target));
  std::fputs("new\n", out.file());
  EXPECT_TRUE(out.commit());
  EXPECT_EQ(file_bytes(target), (std::vector<unsigned char>{'n', 'e', 'w', '\n'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  // A folder that does not exist takes nothing.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(out.open((dir / "missing" / "x.png").string()));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("can't open file"), std::string::npos);
}

// A big file replaced (its freeing goes to a thread of its own) and a write marked failed: the
// folder holds the one target, whole, and a reader of the old file still reads it whole.
TEST_F(ImageEncoders, AtomicOutputReplacesBigFilesAndRefusesFailedOnes) {
  const std::string target = (dir / "big.bin").string();
  const std::vector<unsigned char> old_bytes(3 << 20, 'o'), new_bytes((2 << 20) + 5, 'n');
  for (const auto* bytes : {&old_bytes, &new_bytes}) {
    std::FILE* reader = std::fopen(target.c_str(), "rb");
    AtomicOutput out;
    ASSERT_TRUE(out.open(target));
    std::fwrite(bytes->data(), 1, bytes->size(), out.file());
    EXPECT_TRUE(out.commit());
    EXPECT_EQ(file_bytes(target), *bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    if (reader) {
      std::vector<unsigned char> seen(old_bytes.size() + 1);
      EXPECT_EQ(std::fread(seen.data(), 1, seen.size(), reader), old_bytes.size());
      std::fclose(reader);
    }
  }
  AtomicOutput out;
  ASSERT_TRUE(out.open(target));
  std::fputs("partial", out.file());
  out.fail();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(out.commit());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("error writing file `"), std::string::npos);
  EXPECT_EQ(file_bytes(target), new_bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}
}  // namespace
