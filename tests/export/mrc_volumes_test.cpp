// MRC volumes: the file mrcout writes, read back by a small reader of our own (header fields
// at their offsets, labels, data), the tube's voxels, the projection image, and the program's
// own reader on good, truncated and malformed files.
#include "export/mrc_volumes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../link_builders.h"
#include "core/home_paths.h"
#include "core/parameters.h"

namespace {
namespace fs = std::filesystem;

// A path that cannot be opened gives an empty vector rather than an error, so a caller learns of a
// missing file from its own size check.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void write_file(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
// Builds the value from four bytes, least significant first, whatever the host's byte order. The
// top byte is made unsigned before its shift, because 128 or more shifted by 24 does not fit a
// signed int. There is no bounds check: at + 3 must lie inside the buffer.
std::int32_t i32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Overwrites four bytes in place, so the buffer must already reach at + 4. Shifting the unsigned
// form gives negative values their two's complement bytes: -5 is stored as FB FF FF FF.
void put_i32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}
// Copies the bits with memcpy, since reading an integer through a float pointer would break the
// aliasing rules.
float f32(const std::vector<std::uint8_t>& b, std::size_t at) {
  const std::uint32_t u = static_cast<std::uint32_t>(i32(b, at));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
void put_f32(std::vector<std::uint8_t>& b, std::size_t at, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put_i32(b, at, static_cast<std::int32_t>(u));
}
std::int16_t i16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// Runs each test with a temporary folder, named after the process, as the current directory. The
// volume code is steered by globals, so SetUp fixes the grid, the radius, the search paths and the
// link before a test writes or reads anything.
class MrcVolumes : public testing::Test {
 protected:
  void SetUp() override {
    here = fs::current_path();
    dir = fs::temp_directory_path() / ("skeinora-mrc-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    saved_read = read_path_list;
    saved_write = write_path_list;
    // With both search lists set to the current directory, bare names such as vol.mrc resolve to
    // the test folder, where bytes_of looks for them.
    read_path_list = {{"."}};
    write_path_list = {{"."}};
    saved_radius = par::cyl_rad;
    par::cyl_rad = 0.9;
    link_builders::empty_store();
    // One short edge through the origin: every sample lands in the centre voxel.
    link_builders::place_component({{-0.04, 0, 0}, {0.04, 0, 0}}, false);
    // An odd size gives the grid a true centre voxel, index 10 of 0 to 20, which the tests use as
    // the middle of the tube.
    mrc_grid_size = 21;
    mrc_max_value = 126;
    mrc_squish_multiplier = 10.0;
  }
  void TearDown() override {
    // The process must leave the folder before remove_all deletes it, as some systems refuse to
    // remove a current directory.
    fs::current_path(here);
    read_path_list = saved_read;
    write_path_list = saved_write;
    fs::remove_all(dir);
    par::cyl_rad = saved_radius;
    mrc_grid_size = 200;
    link_builders::empty_store();
  }
  // What the reader prints, and its result.
  int read(const std::string& name, std::string& said) {
    int nx = 0, ny = 0, nz = 0;
    testing::internal::CaptureStdout();
    const int r = read_mrc_file(name, &nx, &ny, &nz);
    said = testing::internal::GetCapturedStdout();
    return r;
  }
  // The extension of the name picks the format: the tests get a volume for .mrc and a grey image
  // for .pgm. The writer's messages are captured and dropped.
  std::vector<std::uint8_t> written(const std::string& name) {
    testing::internal::CaptureStdout();
    write_mrc_output(name);
    testing::internal::GetCapturedStdout();
    return bytes_of(dir / name);
  }
  fs::path here, dir;
  SearchPathList saved_read, saved_write;
  double saved_radius = 0;
};

TEST_F(MrcVolumes, HeaderAndVoxelsAsWritten) {
  const int n = 21, h = n / 2;
  const std::vector<std::uint8_t> b = written("vol.mrc");
  // A header of 1024 bytes and one byte per voxel: 1024 + 9261 = 10285.
  ASSERT_EQ(b.size(), 1024u + 21u * 21u * 21u);
  for (std::size_t at : {0u, 4u, 8u, 28u, 32u, 36u}) EXPECT_EQ(i32(b, at), n) << at;
  EXPECT_EQ(i32(b, 12), 0);  // mode: signed bytes
  for (std::size_t at : {40u, 44u, 48u}) EXPECT_FLOAT_EQ(f32(b, at), 23.0f * n);
  for (std::size_t at : {52u, 56u, 60u}) EXPECT_FLOAT_EQ(f32(b, at), 90.0f);
  EXPECT_EQ(i32(b, 64), 1);
  EXPECT_EQ(i32(b, 68), 2);
  EXPECT_EQ(i32(b, 72), 3);
  // The three range fields say 0, 126 and 54 although the voxels run from -128 to 126, so they are
  // checked apart from the data.
  EXPECT_FLOAT_EQ(f32(b, 76), 0.0f);
  EXPECT_FLOAT_EQ(f32(b, 80), 126.0f);
  EXPECT_FLOAT_EQ(f32(b, 84), 54.0f);
  EXPECT_EQ(i16(b, 96), 108);   // creatid
  EXPECT_EQ(i32(b, 108), 20140);  // the format version
  EXPECT_EQ(std::string(b.begin() + 208, b.begin() + 212), "MAP ");
  EXPECT_EQ(b[212], 'D');
  EXPECT_EQ(b[213], 'D');
  EXPECT_EQ(i32(b, 220), 3);
  const std::string label0(b.begin() + 224, b.begin() + 304);
  // The text has 17 characters and its terminating zero makes 18, which leaves 62 blanks in the
  // 80-byte label.
  EXPECT_EQ(label0, std::string("Filename: vol.mrc") + '\0' + std::string(80 - 18, ' '));
  EXPECT_EQ(std::string(b.begin() + 304, b.begin() + 322), "Creator: Skeinora ");
  EXPECT_EQ(std::string(b.begin() + 384, b.begin() + 399), "Creation Date: ");
  // Three labels are used; the other seven, 7 x 80 = 560 bytes, are blank up to the end of the
  // header.
  EXPECT_EQ(std::string(b.begin() + 464, b.begin() + 1024), std::string(560, ' '));
  // The 3 x 3 x 3 block about the centre holds the tube; all else is -128.
  int inside = 0;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // x runs fastest, then y, then z. The centre voxel (10, 10, 10) is number (10 * 21 + 10) *
        // 21 + 10 = 4630, at byte 5654. The signed cast turns the stored byte 0x80 back into -128.
        const auto v = static_cast<std::int8_t>(b[1024 + (static_cast<std::size_t>(z) * n + y) * n + x]);
        const bool block = std::abs(x - h) <= 1 && std::abs(y - h) <= 1 && std::abs(z - h) <= 1;
        ASSERT_EQ(v, block ? 126 : -128) << x << " " << y << " " << z;
        inside += block;
      }
  EXPECT_EQ(inside, 27);
}

TEST_F(MrcVolumes, ProjectionShowsTheTubeOnBlack) {
  const int n = 21, h = n / 2;
  const std::vector<std::uint8_t> b = written("view.pgm");
  const std::string head = "P5\n21 21\n255\n";
  ASSERT_EQ(b.size(), head.size() + 21u * 21u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + static_cast<long>(head.size())), head);
  // Three voxels of 126 in a column of 21, times 10: 180; empty columns 0.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const bool tube = std::abs(x - h) <= 1 && std::abs(y - h) <= 1;
      // Empty voxels must count as nothing: taken at their stored -128, the 18 empty ones in a
      // tube column would outweigh the three full ones.
      ASSERT_EQ(b[head.size() + static_cast<std::size_t>(y) * n + x], tube ? 180 : 0) << x << " " << y;
    }
  EXPECT_FALSE(fs::exists(dir / "view.pgm.mrc"));
}

TEST_F(MrcVolumes, TheReaderPrintsTheHeaderAndTheDataRange) {
  written("vol.mrc");
  std::string said;
  ASSERT_EQ(read("vol.mrc", said), 1) << said;
  // The amin, amax and amean line echoes the header, while the later min and max are found in the
  // data, hence 0 in one and -128 in the other. The expected text stops before the value of the
  // data mean.
  for (const char* line : {"nx = 21, ny = 21, nz = 21\n", "mode = 0\n", "amin = 0.000000, amax = 126.000000, amean = 54.000000\n",
                           "creatid = 108\n", "cmap = `MAP '\n", "stamp, first byte = 68\n", "nlabl = 3\n",
                           "label [0] = `Filename: vol.mrc'\n", "min = -128.000000, max = 126.000000, mean = ",
                           "MRC data read from file `vol.mrc'\n"})
    EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
  // The middle section: the centre row of the block.
  const std::vector<std::uint8_t> section = bytes_of(dir / "section.pgm");
  const std::string head = "P5\n21 21\n255\n";
  ASSERT_EQ(section.size(), head.size() + 441u);
  EXPECT_EQ(section[head.size() + 10 * 21 + 10], 126);
  // An empty voxel of -128 appears as 128 because the section of a byte volume shows the raw byte.
  EXPECT_EQ(section[head.size()], 128);
}

TEST_F(MrcVolumes, FloatVolumesAreScaledAndAFlatRangeGivesBlack) {
  // Mode 2: a 2 x 2 x 1 volume of floats from amin 0 to amax 1.
  std::vector<std::uint8_t> b = written("vol.mrc");
  // Cutting to 1024 bytes keeps a valid header and drops the old voxels; the later resize makes
  // room for four floats of four bytes.
  b.resize(1024);
  put_i32(b, 0, 2);
  put_i32(b, 4, 2);
  put_i32(b, 8, 1);
  put_i32(b, 12, 2);
  put_f32(b, 76, 0.0f);
  put_f32(b, 80, 1.0f);
  b.resize(1024 + 16);
  const float values[4] = {0.0f, 0.5f, 1.0f, 0.25f};
  for (int k = 0; k < 4; ++k) put_f32(b, 1024 + 4 * static_cast<std::size_t>(k), values[k]);
  write_file(dir / "f.mrc", b);
  std::string said;
  ASSERT_EQ(read("f.mrc", said), 1) << said;
  // The mean comes from the data: (0 + 0.5 + 1 + 0.25) / 4 = 0.4375. The header still holds the
  // old amean of 54.
  EXPECT_NE(said.find("min = 0.000000, max = 1.000000, mean = 0.437500\n"), std::string::npos) << said;
  std::vector<std::uint8_t> section = bytes_of(dir / "section.pgm");
  const std::size_t at = std::string("P5\n2 2\n255\n").size();
  ASSERT_EQ(section.size(), at + 4);
  // The range amin to amax is spread over 0 to 252, so 0.5 becomes 126 and 1.0 becomes 252.
  EXPECT_EQ(section[at + 1], 126);
  EXPECT_EQ(section[at + 2], 252);
  // amin = amax: no scale, black, and no division by zero.
  put_f32(b, 80, 0.0f);
  write_file(dir / "f.mrc", b);
  ASSERT_EQ(read("f.mrc", said), 1) << said;
  section = bytes_of(dir / "section.pgm");
  for (std::size_t k = at; k < section.size(); ++k) EXPECT_EQ(section[k], 0);
}

TEST_F(MrcVolumes, BadFilesComplainAndReadNothing) {
  const std::vector<std::uint8_t> good = written("vol.mrc");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* complaint;
  };
  std::vector<Case> cases;
  cases.push_back({"data cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
                   "unexpected end of file before end of data"});
  cases.push_back({"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 500),
                   "unexpected end of file before end of data"});
  cases.push_back({"empty file", {}, "unexpected end of file before end of data"});
  std::vector<std::uint8_t> mode = good;
  put_i32(mode, 12, 7);
  cases.push_back({"mode 7", mode, "can't handle mode 7"});
  std::vector<std::uint8_t> huge = good;
  // 2e9 x 2e9 x 21 is 8.4e19 bytes, more than a 64-bit count can hold. The reader must still end
  // with the ordinary end-of-file complaint.
  put_i32(huge, 0, 2000000000);
  put_i32(huge, 4, 2000000000);
  cases.push_back({"a header that promises exabytes", huge, "unexpected end of file before end of data"});
  std::vector<std::uint8_t> negative = good;
  put_i32(negative, 8, -5);
  cases.push_back({"a negative size", negative, "bad dimensions"});
  for (const Case& c : cases) {
    write_file(dir / "bad.mrc", c.bytes);
    // An image left by an earlier reading would be mistaken for output of this case in the check
    // below.
    fs::remove(dir / "section.pgm");
    std::string said;
    EXPECT_EQ(read("bad.mrc", said), 0) << c.what;
    EXPECT_NE(said.find(std::string(" *** ") + c.complaint), std::string::npos) << c.what << ":\n" << said;
    EXPECT_FALSE(fs::exists(dir / "section.pgm")) << c.what;
  }
  std::string said;
  EXPECT_EQ(read("missing.mrc", said), 0);
}
}  // namespace
