/*
 * Writes tiny PNM pictures to the temporary folder and loads them by bare name, checking the RGB
 * bytes and the size that come back. The fixture points the global read list at that folder and
 * restores it afterwards. Malformed pictures must raise the complaint count, return no pixels and
 * leave the size alone.
 */
#include "core/pnm_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/complain.h"
#include "core/home_paths.h"

namespace {
// The lattice's reading: RGB bytes, the size set only when the picture was read.
std::vector<std::uint8_t> load_raw_pnm_image(const std::string& name, int* w, int* h) {
  ImagePixels image = ::load_raw_pnm_image(name, PnmHeaderStyle::kNumbers);
  if (!image.empty()) *w = image.width, *h = image.height;
  // pixels is a member of a local object, so a plain return would copy it.
  return std::move(image.pixels);
}

std::string write_picture(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded. Binary mode keeps the bytes unchanged.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Pictures are read along the read list; the tests read them from the temporary folder.
class PnmImage : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = read_path_list;
    read_path_list = {{std::filesystem::temp_directory_path().string()}};
  }
  void TearDown() override { read_path_list = saved; }
  SearchPathList saved;
};

TEST_F(PnmImage, PpmRowsComeBottomUpAndPgmRowsInFileOrder) {
  // Two rows of one pixel: the first row red, the second black.
  const std::string ppm = write_picture("skeinora_pnm_test.ppm", std::string("P6\n# note\n1 2\n255\n") +
                                                                     std::string("\xff\x01\x02\x00\x00\x00", 6));
  int w = 0, h = 0;
  auto rgb = load_raw_pnm_image("skeinora_pnm_test.ppm", &w, &h);
  ASSERT_EQ(rgb.size(), 6u);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(rgb[0], 0);     // row 0 is the picture's bottom line
  EXPECT_EQ(rgb[3], 0xff);
  EXPECT_EQ(rgb[5], 0x02);
  const std::string pgm = write_picture("skeinora_pnm_test.pgm", std::string("P5 1 2 255\n\x07\x00", 13));
  // Each grey byte becomes three equal RGB bytes, so 7 fills entries 0 to 2 and 0 fills entries 3
  // to 5.
  rgb = load_raw_pnm_image("skeinora_pnm_test.pgm", &w, &h);
  ASSERT_EQ(rgb.size(), 6u);
  EXPECT_EQ(rgb[0], 7);
  EXPECT_EQ(rgb[2], 7);
  EXPECT_EQ(rgb[3], 0);
  std::filesystem::remove(ppm);
  std::filesystem::remove(pgm);
}

TEST_F(PnmImage, BadPicturesComplainAndGiveNothing) {
  struct Case { const char* name; std::string bytes; };
  // The short picture needs 2 * 2 * 3 = 12 bytes and has 3. The deep one has all six bytes that
  // two-byte samples need, so its data is not short.
  const Case cases[] = {
      {"plain", "P3\n1 1\n255\n1 2 3\n"},
      {"short", std::string("P6\n2 2\n255\n\x01\x02\x03", 14)},
      {"huge", "P6\n9000 1\n255\n"},
      {"deep", "P6\n1 1\n65535\n\x01\x02\x03\x04\x05\x06"},
      {"notpnm", "hello"},
  };
  for (const Case& c : cases) {
    const std::string path = write_picture(std::string("skeinora_pnm_bad_") + c.name, c.bytes);
    const long long before = complaint_count;
    int w = -1, h = -1;
    EXPECT_TRUE(load_raw_pnm_image(std::string("skeinora_pnm_bad_") + c.name, &w, &h).empty()) << c.name;
    EXPECT_GT(complaint_count, before) << c.name;
    // The -1 set beforehand must survive, since a refused picture reports no size.
    EXPECT_EQ(w, -1) << c.name;
    std::filesystem::remove(path);
  }
}
}  // namespace
