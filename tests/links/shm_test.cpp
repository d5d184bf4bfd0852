/*
 * Checks how text lines reach a shared segment, using a zeroed local array in place of real shared
 * memory. Parameter lines are applied and read back as doubles by index; a line's first character
 * is mapped to a slot number, and slot addresses are compared with byte offsets into the array.
 */
#include "links/shm.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(SharedSegmentLines, ParameterLinesSetTheirDoublesAtFixedPositions) {
  std::array<unsigned char, kSegmentBytes> bytes{};
  SharedSegment s{bytes.data()};
  EXPECT_TRUE(apply_parameter_line(s, "par3 1.5"));
  EXPECT_DOUBLE_EQ(s.value(3), 1.5);
  EXPECT_TRUE(apply_parameter_line(s, "scale = 2.5"));
  EXPECT_DOUBLE_EQ(s.value(10), 2.5);
  EXPECT_TRUE(apply_parameter_line(s, "cyl-rad = 0.75"));
  EXPECT_DOUBLE_EQ(s.value(11), 0.75);
  // "par" and a letter, or anything else, sets nothing.
  EXPECT_FALSE(apply_parameter_line(s, "parx 9"));
  EXPECT_FALSE(apply_parameter_line(s, "torus 2 3"));
  EXPECT_TRUE(apply_parameter_line(s, "par9"));  // no number: atof of nothing
  EXPECT_DOUBLE_EQ(s.value(9), 0.0);
  // The array began as zeros, so this shows that the writes to 3, 10 and 11 left these other
  // indexes alone.
  for (int k : {0, 1, 2, 4, 5, 6, 7, 8, 20, 21, 22}) EXPECT_EQ(s.value(k), 0.0) << k;
}

TEST(SharedSegmentLines, SlotCharactersChooseTheFiveSlots) {
  const std::string chars = "/|$#@";
  for (int k = 0; k < 5; ++k) EXPECT_EQ(slot_of_line(chars[static_cast<std::size_t>(k)]), k);
  // The zero character stands for the start of an empty line, which has no slot either.
  for (char c : {'?', 'p', ' ', '\0'}) EXPECT_EQ(slot_of_line(c), -1);
  std::array<unsigned char, kSegmentBytes> bytes{};
  SharedSegment s{bytes.data()};
  EXPECT_EQ(s.command_slot(0), reinterpret_cast<char*>(bytes.data() + 500));
  EXPECT_EQ(s.command_slot(4), reinterpret_cast<char*>(bytes.data() + 900));
}

}  // namespace
