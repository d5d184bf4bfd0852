/*
 * Builds small binary star catalogues in memory, writes each to a temporary file and compares what
 * list_bright_stars prints for it. The path of the catalogue is a global, which the fixture's
 * helper points at the temporary file for one call and then sets back to its usual name. The tests
 * cover the filter by class and magnitude, the sign of the count, a truncated file and a bad
 * header.
 */
#include "extras/stars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/home_paths.h"
#include "scenery_fixtures.h"

namespace {

using scenery_fixtures::captured;

struct Star {
  float number;
  double ra, dec;
  char type0;
  std::int16_t magnitude;
};

template <typename T>
void put(std::string& out, T v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);  // the test host is little-endian like the catalogue
  out.append(b, sizeof v);
}

// The header is seven 32-bit integers, 28 bytes, with the count third and the entry size last. The
// fields of an entry are written one by one because padding in Star would break the layout: 4 + 8
// + 8 + 1 + 1 + 2 + 4 + 4 = 32 bytes.
std::string catalogue(std::int32_t count, const std::vector<Star>& stars, std::int32_t entry_size = 32) {
  std::string out;
  for (std::int32_t v : {0, 1, count, 1, 1, 1, entry_size}) put(out, v);
  for (const Star& s : stars) {
    put(out, s.number);
    put(out, s.ra);
    put(out, s.dec);
    out += s.type0;
    out += 'x';
    put(out, s.magnitude);
    put(out, 0.0f);
    put(out, 0.0f);
  }
  return out;
}

class StarCatalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { add_search_paths(".", 'r'); }
  std::string list(const std::string& bytes, double limit) {
    const auto path = std::filesystem::temp_directory_path() / ("stars_test_" + std::to_string(::getpid()) + ".bin");
    {
      // The inner block closes the file, so its bytes are flushed before the listing reads it.
      std::ofstream file(path, std::ios::binary);
      file << bytes;
    }
    star_catalogue_path = path.string();
    std::string out = captured([&] { list_bright_stars(limit); });
    std::filesystem::remove(path);
    star_catalogue_path = "BSC5.bin";
    return out;
  }
  // Magnitudes are in hundredths, 150 printing as 1.50. Stars 8 and 9 are bright enough for a
  // limit of 2 but have a lower-case letter and a digit as class; 10 and 12 are too faint for it.
  const std::vector<Star> stars{{7, 0.5, -0.25, 'B', 150},  {8, 1.0, 0.5, 'k', 50},   {9, 1.5, 0.75, '9', 20},
                                {10, 2.0, 1.0, 'G', 250}, {11, 2.5, 1.25, 'M', 199}, {12, 3.0, 0.0, 'A', 300}};
};

TEST_F(StarCatalogue, OnlyUpperCaseClassesBelowTheLimit) {
  EXPECT_EQ(list(catalogue(-6, stars), 2),
            "7 0.500000 -0.250000 1.50 B\n"
            "11 2.500000 1.250000 1.99 M\n");
  EXPECT_EQ(list(catalogue(-6, stars), 0), "");
}

TEST_F(StarCatalogue, PositiveCountListsNothing) { EXPECT_EQ(list(catalogue(6, stars), 10), ""); }

TEST_F(StarCatalogue, ShortFileStopsAtItsLastWholeEntry) {
  std::string bytes = catalogue(-100, stars);
  // The header promises 100 entries, and the sixth keeps only 22 of its 32 bytes. Its magnitude of
  // 3.00 is within the limit of 10, so only the cut keeps it out.
  bytes.resize(bytes.size() - 10);  // the last entry is cut short
  EXPECT_EQ(list(bytes, 10),
            "7 0.500000 -0.250000 1.50 B\n"
            "10 2.000000 1.000000 2.50 G\n"
            "11 2.500000 1.250000 1.99 M\n");
}

TEST_F(StarCatalogue, BadHeaderIsRefused) {
  EXPECT_NE(list(catalogue(-6, stars, 40), 10).find("is not a star catalogue (entries of 40 bytes)"), std::string::npos);
  EXPECT_NE(list(std::string(10, '\0'), 10).find("is not a star catalogue (short header)"), std::string::npos);
}

}  // namespace
