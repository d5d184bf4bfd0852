/*
 * Tests the reading of colour specifications, the database of named colours and the conversions
 * between RGB, HSV and packed values. Most cases go through parse, which fills a Parsed by way of
 * parse_colour_spec and shows from the starting values which outputs were written. The database,
 * the list of names and resource_directory belong to the whole process, so SetUp reads the
 * standard file before each test, and a test that points the folder elsewhere puts it back.
 */
#include "core/colours.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"

namespace {
// The -1 lies outside both 0 to 255 and 0 to 1, so it marks an output that was not written; packed
// starts at 0 instead.
struct Parsed {
  int r = -1, g = -1, b = -1, a = -1;
  double fr = -1, fg = -1, fb = -1;
  PackedColour packed = 0;
  int ok = 0;
};

Parsed parse(const std::string& spec) {
  Parsed p;
  p.ok = parse_colour_spec(spec, &p.r, &p.g, &p.b, &p.a, &p.fr, &p.fg, &p.fb, &p.packed);
  return p;
}

class ColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GoogleTest skips the test body after a fatal failure in SetUp, so no test here runs on a
    // database that could not be read.
    ASSERT_TRUE(find_Skeinora_home());
    load_colour_database();
    // Earlier tests may have replaced the database with a file of their own.
    ASSERT_EQ(read_colour_file(resource_directory + "/colours.txt"), 1);
  }
};

TEST_F(ColourTest, NumericAndHexadecimalForms) {
  // After # the digits run alpha, red, green, blue from the left, while 0x and decimal numbers are
  // packed values with red lowest: #f00 is red, 0xf00 is blue, and 0x123456 has red 0x56. Short
  // digits are doubled, so #1234 has alpha 0x11. A fraction of 0.5 is 127.5 and rounds to 128. Hue
  // -240 wraps to 120, and saturation 5 and value 7 act as 1.
  struct Row {
    const char* spec;
    int r, g, b, a;
  } rows[] = {
      {"#f00", 255, 0, 0, 255},        {"0xf00", 0, 0, 255, 255},         {"#80ff0000", 255, 0, 0, 128},
      {"0xff0000ff", 255, 0, 0, 255},  {"255", 255, 0, 0, 255},           {"65280", 0, 255, 0, 255},
      {"16711680", 0, 0, 255, 255},    {"rgbi:255/128/0", 255, 128, 0, 255}, {"rgb:1/0.5/0", 255, 128, 0, 255},
      {"hsv:120/1/1", 0, 255, 0, 255}, {"hsv:-240/1/1", 0, 255, 0, 255},  {"hsv:120/5/7", 0, 255, 0, 255},
      {"rgba:1/0/0/0.5", 255, 0, 0, 128}, {"#1234", 0x22, 0x33, 0x44, 0x11}, {"0x123456", 0x56, 0x34, 0x12, 255},
  };
  for (const auto& row : rows) {
    Parsed p = parse(row.spec);
    EXPECT_EQ(p.ok, 1) << row.spec;
    EXPECT_EQ(p.r, row.r) << row.spec;
    EXPECT_EQ(p.g, row.g) << row.spec;
    EXPECT_EQ(p.b, row.b) << row.spec;
    EXPECT_EQ(p.a, row.a) << row.spec;
    // The casts come before the shifts because 255 shifted left by 24 does not fit an int.
    auto expected = static_cast<PackedColour>(row.a) << 24 | static_cast<PackedColour>(row.b) << 16 |
                    static_cast<PackedColour>(row.g) << 8 | static_cast<PackedColour>(row.r);
    EXPECT_EQ(p.packed, expected) << row.spec;
  }
}

// Byte forms give each fraction as the byte over 255. The hsv form gives the computed fraction, so
// a red that shows as byte 0 can still lie slightly above 0.
TEST_F(ColourTest, FractionsFollowTheForm) {
  Parsed p = parse("rgbi:255/128/0");
  EXPECT_DOUBLE_EQ(p.fr, 1.0);
  EXPECT_DOUBLE_EQ(p.fg, 128.0 / 255.0);
  EXPECT_DOUBLE_EQ(p.fb, 0.0);
  p = parse("hsv:120/1/1");
  EXPECT_GT(p.fr, 0.0);  // the hue constant is not exactly 1/60
  EXPECT_LT(p.fr, 1e-5);
  p = parse("65280");
  EXPECT_DOUBLE_EQ(p.fg, 1.0);
  EXPECT_DOUBLE_EQ(p.fr, 0.0);
}

TEST_F(ColourTest, RgbIsNotClamped) {
  // 2 times 255 is 510, more than a byte holds; r reports it as it is.
  Parsed p = parse("rgb:2/0/0");
  EXPECT_EQ(p.ok, 1);
  EXPECT_EQ(p.r, 510);
}

TEST_F(ColourTest, RandomDigitsGiveStepsOfSeventeen) {
  for (int k = 0; k < 50; ++k) {
    // The letter r stands for a random hexadecimal digit. A doubled digit d is 17 times d, for
    // example 0xAA is 170, which gives the steps of 17.
    Parsed p = parse("#r00");
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(p.r % 17, 0);
    EXPECT_GE(p.r, 0);
    EXPECT_LE(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
  }
}

TEST_F(ColourTest, FailuresComplainAndLeaveOutputsAlone) {
  // The forms fail on the number of digits (2 or 7), the number of parts, an unknown prefix or an
  // unknown name, and each failure must add exactly one complaint.
  for (const char* spec : {"#ff", "#ffffff0", "rgb:1/0.5", "rgba:1/0/0", "abc:1/2/3", "rgb:1/1", "nosuch", ""}) {
    long long before = complaint_count;
    Parsed p = parse(spec);
    EXPECT_EQ(p.ok, 0) << spec;
    EXPECT_EQ(complaint_count, before + 1) << spec;
    EXPECT_EQ(p.r, -1) << spec;
    EXPECT_EQ(p.a, -1) << spec;
    EXPECT_EQ(p.fr, -1) << spec;
    EXPECT_EQ(p.packed, 0u) << spec;
  }
}

TEST_F(ColourTest, NamesIgnoreCapitalsAndBlanks) {
  for (const char* name : {"light blue", "LightBlue", "LIGHT   BLUE", "lightblue"}) {
    Parsed p = parse(name);
    EXPECT_EQ(p.ok, 1) << name;
    EXPECT_EQ(p.r, 173) << name;
    EXPECT_EQ(p.g, 216) << name;
    EXPECT_EQ(p.b, 230) << name;
  }
}

TEST_F(ColourTest, RandomNameIsReplacedByTheChosenName) {
  // The name must be a variable because find_colour writes the chosen name back into it; looking
  // that name up again must give the same colour.
  std::string text = "random";
  int r, g, b;
  ASSERT_TRUE(find_colour(text, &r, &g, &b));
  EXPECT_NE(text, "random");
  int r2, g2, b2;
  ASSERT_TRUE(find_colour(text, &r2, &g2, &b2));
  EXPECT_EQ(r, r2);
  EXPECT_EQ(g, g2);
  EXPECT_EQ(b, b2);
}

TEST_F(ColourTest, SharedValuesListTheFirstNameOnly) {
  // cyan and aqua share a value: both resolve, the list has the first.
  EXPECT_EQ(parse("aqua").b, 255);
  // Both names stay usable for lookup, but the list leaves out a name whose value it already has.
  int cyan = 0, aqua = 0;
  for (const auto& n : colour_name_list) {
    cyan += n == "cyan";
    aqua += n == "aqua";
  }
  EXPECT_EQ(cyan, 1);
  EXPECT_EQ(aqua, 0);
  EXPECT_EQ(find_nearest_colour_name(1, 0, 0), "red");
}

TEST_F(ColourTest, DuplicateNameEndsTheFileAndKeepsTheFirst) {
  std::string path = testing::TempDir() + "/dup_colours.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // "Deep Sea" and "deepsea" reduce to the same key, so reading stops at the third line and
  // "later" is not reached. The one entry left also shows that the earlier database was replaced.
  // Its name loses the blank but keeps its capitals.
  std::fputs("% comment\n10 20 30 Deep Sea\n1 2 3 deepsea\n4 5 6 later\n", f);
  std::fclose(f);
  EXPECT_EQ(read_colour_file(path), 0);
  EXPECT_EQ(colour_database.size(), 1u);
  EXPECT_EQ(colour_database.count("deepsea"), 1u);
  EXPECT_EQ(colour_database["deepsea"].red, 10);
  EXPECT_EQ(colour_database["deepsea"].name, "DeepSea");
  std::remove(path.c_str());
}

// `colour set` reads a file of the resource folder: a line from a file's data may not climb out
// of it, and what is not a regular file there (a FIFO without a writer) is refused at once.
TEST_F(ColourTest, AnotherColourFileKeepsToTheResourceFolderAndToRegularFiles) {
  const std::string saved = resource_directory;
  const std::string root = testing::TempDir() + "/colour-roads-" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root + "/resource").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((root + "/resource/pipe.txt").c_str(), 0600), 0);
  FILE* f = std::fopen((root + "/outside.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("1 2 3 outsider\n", f);
  std::fclose(f);
  resource_directory = root + "/resource";
  const long long before = complaint_count;
  testing::internal::CaptureStdout();
  load_colour_file("pipe");
  {
    // The origin mark lasts only for this block, so the pipe is refused without it and the
    // climbing path with it.
    UntrustedOrigin from_a_file(UntrustedOrigin::kFileData);
    load_colour_file("../outside");
  }
  const std::string said = testing::internal::GetCapturedStdout();
  // The folder is put back before the checks, so a failing check cannot leave it pointing at the
  // temporary one.
  resource_directory = saved;
  EXPECT_EQ(complaint_count, before + 2);
  EXPECT_NE(said.find("secure mode: `colour set ../outside' refused"), std::string::npos) << said;
  EXPECT_EQ(colour_database.count("outsider"), 0u);
  EXPECT_EQ(colour_database.count("red"), 1u);
  // Files go before the folders that hold them, since a folder must be empty to be removed; the
  // empty name at the end is the root itself.
  for (const char* name : {"/resource/pipe.txt", "/outside.txt", "/resource", ""}) std::remove((root + name).c_str());
}

TEST_F(ColourTest, HsvConversions) {
  double h, s, v;
  convert_rgb_to_hsv(&h, &s, &v, 1, 0, 0);
  EXPECT_DOUBLE_EQ(h, 0);
  EXPECT_DOUBLE_EQ(s, 1);
  EXPECT_DOUBLE_EQ(v, 1);
  convert_rgb_to_hsv(&h, &s, &v, 0, 0, 1);
  EXPECT_DOUBLE_EQ(h, 240);
  // Magenta gives 300 and not -60: the hue is kept from going negative.
  convert_rgb_to_hsv(&h, &s, &v, 1, 0, 1);
  EXPECT_DOUBLE_EQ(h, 300);
  // A grey has no hue of its own, so hue and saturation are both 0.
  convert_rgb_to_hsv(&h, &s, &v, 0.5, 0.5, 0.5);
  EXPECT_DOUBLE_EQ(h, 0);
  EXPECT_DOUBLE_EQ(s, 0);
  double r, g, b;
  // Here 0.5 becomes 127 (0x7F), not the 128 that the rgb form gives.
  EXPECT_EQ(convert_hsv_to_rgb(&r, &g, &b, 0, 0, 0.5), 0xFF7F7F7Fu);
  // The fractions may be null when only the packed value is wanted. The mask drops alpha, and blue
  // sits in the third byte from the bottom.
  EXPECT_EQ(convert_hsv_to_rgb(nullptr, nullptr, nullptr, 240, 1, 1) & 0xFFFFFFu, 0xFF0000u);
  unpack_colour(0x00FF8000u, &r, &g, &b);
  EXPECT_DOUBLE_EQ(r, 0);
  EXPECT_NEAR(g, 128 / 255.0, 1e-12);
  EXPECT_DOUBLE_EQ(b, 1);
}
}  // namespace
