// The painted texture image as a file: sizes, rows painted in either order, and `teximage
// write` read back by the image decoder the image-file tests use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../export/image_decoders.h"
#include "core/home_paths.h"
#include "render/textures.h"

namespace {
namespace fs = std::filesystem;

TEST(TextureImage, PaintedRowsAreWrittenRowZeroFirstAndReadBack) {
  static const bool home = find_Skeinora_home() != 0;
  ASSERT_TRUE(home);
  const fs::path dir = fs::temp_directory_path() / ("skeinora_teximage_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TextureImage image;
  EXPECT_FALSE(set_texture_image_size(image, 4, 16));
  EXPECT_TRUE(image.pixels.empty());
  ASSERT_TRUE(set_texture_image_size(image, 16, 16));
  EXPECT_FALSE(image.filled);
  ASSERT_TRUE(paint_texture_image_rows(image, 3, 1, 255, 0, 0));  // rows 1 to 3
  ASSERT_TRUE(paint_texture_image_rows(image, 15, 15, 0, 1, 3));
  EXPECT_FALSE(paint_texture_image_rows(image, 2, 16, 9, 9, 9));
  EXPECT_TRUE(image.filled);
  const std::string path = (dir / "a.ppm").string();
  ASSERT_TRUE(write_texture_image(image, path));
  RgbPicture pic;
  ASSERT_TRUE(test_images::read_netpbm(path, pic));
  ASSERT_EQ(pic.width, 16);
  ASSERT_EQ(pic.height, 16);
  auto pixel = [&](int x, int row) { return &pic.rgb[static_cast<std::size_t>(3 * (row * 16 + x))]; };
  for (int row = 0; row < 16; ++row) {
    const unsigned char* p = pixel(7, row);
    const bool red = row >= 1 && row <= 3;
    EXPECT_EQ(p[0], red ? 255 : 0) << row;
    EXPECT_EQ(p[2], row == 15 ? 3 : 0) << row;
  }
  // An image never made: only the header, both sizes 0.
  TextureImage none;
  ASSERT_TRUE(write_texture_image(none, path));
  EXPECT_EQ(fs::file_size(path), std::string("P6\n0 0\n255\n").size());
  fs::remove_all(dir);
}
}  // namespace
