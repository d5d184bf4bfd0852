/*
 * Exercises small numeric, character, setting, matrix and formatting helpers, plus one helper that
 * reads the global knot store. Helpers that print are run with graphics_on at 0 between
 * CaptureStdout and GetCapturedStdout, so their text can be compared. The last test fills the
 * store through make_link, which overwrites the bead and component tables, and ends by leaving the
 * store with no components.
 */
#include "core/utility_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include <cmath>

#include "core/knot_store.h"
#include "core/program_mode.h"

namespace {
TEST(Numbers, RoundingAndModulo) {
  EXPECT_EQ(round_to_int(2.5), 3);
  EXPECT_EQ(round_to_int(-2.5), -3);
  EXPECT_EQ(round_to_int(-0.4), 0);
  EXPECT_EQ(round_to_int(1.49), 1);
  // Beyond an int it stops at the ends; a NaN gives 0.
  EXPECT_EQ(round_to_int(1e300), INT_MAX);
  EXPECT_EQ(round_to_int(-1e300), INT_MIN);
  EXPECT_EQ(round_to_int(2147483647.4), INT_MAX);
  EXPECT_EQ(round_to_int(std::nan("")), 0);
  EXPECT_DOUBLE_EQ(compute_floor_mod(-1, 360), 359);
  // The result takes the sign of the modulus: the floor of 1 / -360 is -1, so 1 - 360 = -359.
  EXPECT_DOUBLE_EQ(compute_floor_mod(1, -360), -359);
  EXPECT_DOUBLE_EQ(compute_floor_mod(725, 360), 5);
}

TEST(Numbers, BitIndexAndAckermann) {
  EXPECT_EQ(find_bit_index(1), 0);
  EXPECT_EQ(find_bit_index(1024), 10);
  EXPECT_EQ(find_bit_index(1 << 30), 30);
  EXPECT_EQ(find_bit_index(3), 31);
  EXPECT_EQ(find_bit_index(0), 31);
  EXPECT_EQ(find_bit_index(-8), 31);
  EXPECT_EQ(compute_ackermann(0, 4), 5);
  EXPECT_EQ(compute_ackermann(2, 3), 9);
  // For a first argument of 3 the value is 2^(n + 3) - 3, here 64 - 3.
  EXPECT_EQ(compute_ackermann(3, 3), 61);
  EXPECT_EQ(compute_ackermann(-1, 3), 0);
}

TEST(Characters, TestsAndNewlines) {
  EXPECT_TRUE(is_all_digits(""));
  EXPECT_FALSE(is_all_digits("12a"));
  EXPECT_TRUE(is_all_digits("0123"));
  EXPECT_FALSE(contains_dot(""));
  EXPECT_TRUE(contains_colon("a:b"));
  for (int c : {8, 9, 10, 13, 32}) EXPECT_TRUE(is_blank_char(c)) << c;
  // Vertical tab (11) and form feed (12) do not count as blank here, unlike in isspace.
  for (int c : {11, 12, 0, 97}) EXPECT_FALSE(is_blank_char(c)) << c;
  std::string s = "a\nb\n";
  // The final newline is dropped and the inner one becomes a space; the call returns 4 although 3
  // characters remain.
  EXPECT_EQ(flatten_newlines(s), 4);
  EXPECT_EQ(s, "a b");
}

TEST(Characters, FileExtensionLooksAtTheFourCharactersBeforeTheLast) {
  graphics_on = 0;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(has_file_extension("a.k"));
  // The scan runs backwards from the last character and stops at the dot, so index 0 is not
  // reached.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "checking `k' 2\nchecking `.' 1\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(has_file_extension("knot."));
  EXPECT_FALSE(has_file_extension("k"));
  EXPECT_FALSE(has_file_extension(".abcdef"));  // the dot is too far from the end
  EXPECT_TRUE(has_file_extension("x.tiff"));
  EXPECT_FALSE(has_file_extension(".k"));  // the first character is never examined
  testing::internal::GetCapturedStdout();
}

TEST(OwnedStrings, NoneUnsetsOnlyAsAPrefixOfNone) {
  std::optional<std::string> slot;
  set_string_setting(slot, "Helvetica");
  EXPECT_EQ(slot, "Helvetica");
  // A non-empty prefix of none clears the slot, while the longer nonesuch and the empty text are
  // stored as they are.
  set_string_setting(slot, "no");
  EXPECT_FALSE(slot);
  set_string_setting(slot, "nonesuch");
  EXPECT_EQ(slot, "nonesuch");
  set_string_setting(slot, "");
  EXPECT_EQ(slot, "");
  set_owned_string(slot, "none");
  EXPECT_EQ(slot, "none");
  set_owned_string(slot, nullptr);
  EXPECT_FALSE(slot);
  graphics_on = 0;
  testing::internal::CaptureStdout();
  print_string_setting(slot);
  print_string_setting(std::string("x"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "<< none >>\nx\n");
}

TEST(SwitchWords, OnOffToggleNumbersAndRefusals) {
  graphics_on = 0;
  struct Case {
    bool before;
    const char* word;
    int value;
    int count;
    bool accepted;
    bool after;
  };
  // The word may be shortened while it stays unambiguous: en and dis work, but o could be on or
  // off and is refused. In the last row a count of 1 leaves the flag on although the word is off.
  const Case cases[] = {{false, "tog", 0, 2, true, true},  {true, "t", 0, 2, true, false},
                        {false, "en", 0, 2, true, true},   {false, "on", 0, 2, true, true},
                        {false, "o", 0, 2, false, false},  {true, "dis", 0, 2, true, false},
                        {true, "off", 0, 2, true, false},  {false, "2", 2, 2, true, true},
                        {true, "0", 0, 2, true, false},    {false, "maybe", 1, 2, false, false},
                        {true, "off", 0, 1, true, true}};
  for (const Case& c : cases) {
    bool flag = c.before;
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_switch_from_word(&flag, c.word, c.value, c.count, "fog"), c.accepted) << c.word;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(flag, c.after) << c.word;
    EXPECT_EQ(out, c.accepted ? std::string("fog is ") + (c.after ? "on\n" : "off\n") : "") << c.word;
  }
  int iflag = 7;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(set_int_switch_from_word(&iflag, "xyz", 0, 2, "fog"));
  EXPECT_EQ(iflag, 7);
  EXPECT_TRUE(set_int_switch_from_word(&iflag, "toggle", 0, 2, "fog"));
  EXPECT_EQ(iflag, 0);
  testing::internal::GetCapturedStdout();
}

TEST(Matrices, InverseAndSingularMatrix) {
  graphics_on = 0;
  double m[9];
  set_identity_matrix3(m);
  invert_matrix3(m);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m[i], i % 4 == 0 ? 1 : 0);
  // The second row is twice the first, so the determinant is 0 and the matrix must stay as it was.
  double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  testing::internal::CaptureStdout();
  invert_matrix3(singular);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n *** Determinant is zero! ***\n\n");
  EXPECT_EQ(singular[1], 2);
  double a[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4}, inv[9], prod[9];
  // Inversion works in place, so a is copied to keep it for the product.
  copy_matrix3x3(inv, a);
  invert_matrix3(inv);
  multiply_matrix3(prod, a, inv);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(prod[i], i % 4 == 0 ? 1 : 0, 1e-12);
  EXPECT_DOUBLE_EQ(compute_determinant3(a), 25);
}

TEST(Matrices, RotationFormsAndFrame) {
  const double t = 0.3, c = std::cos(t), s = std::sin(t);
  double r[9];
  make_rotation_x(r, t);
  EXPECT_DOUBLE_EQ(r[5], -s);
  make_rotation_y(r, t);
  EXPECT_DOUBLE_EQ(r[2], -s);
  EXPECT_DOUBLE_EQ(r[6], s);
  make_rotation_z(r, t);
  EXPECT_DOUBLE_EQ(r[1], s);
  EXPECT_DOUBLE_EQ(r[0], c);
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  double f[16], ft[16];
  make_frame_matrix(f, x, y);
  EXPECT_EQ(f[10], 1);  // x cross y is z
  EXPECT_EQ(f[15], 1);
  transpose_matrix4(ft, f);
  EXPECT_EQ(ft[4 * 3 + 3], 1);
  graphics_on = 0;
  testing::internal::CaptureStdout();
  // Matrices are stored column by column: the first printed row takes entries 0, 4, 8 and 12.
  const double g[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  print_matrix4(g);
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 32), "1.0000 5.0000 9.0000 13.0000 \n2.");
}

TEST(Sizes, DecimalUnits) {
  EXPECT_EQ(format_byte_size(1500000), "1.50M");
  // The unit is picked before rounding: 999.999 thousand stays in k and rounds to 1000.
  EXPECT_EQ(format_byte_size(999999), "1000k");
  EXPECT_EQ(format_byte_size(12345678), "12.3M");
  EXPECT_EQ(format_byte_size(123456789), "123M");
  EXPECT_EQ(format_byte_size(2500000000.0), "2.500G");
}

TEST(Dates, UtcTimestampShape) {
  std::string stamp = format_utc_timestamp();
  // 19 characters of date and time plus 4 for the zone; a text under 19 characters would make
  // substr(19) throw.
  ASSERT_EQ(stamp.size(), 23u);
  EXPECT_EQ(stamp.substr(19), " UTC");
  EXPECT_EQ(format_date(0, "%F %T", true), "1970-01-01 00:00:00");
}
}  // namespace

namespace {
// Builds a link of components given as bead lists, straight into the store.
void make_link(const std::vector<std::vector<Vec3>>& components) {
  // The copy below does no bounds check, so callers should stay within 100 beads and 10
  // components.
  if (bead_capacity < 100) allocate_beads(100, 1);
  if (component_capacity < 10) allocate_components(10, 1);
  int b = 0;
  component_count = 0;
  for (const auto& beads : components) {
    ComponentRecord& r = component_table[static_cast<std::size_t>(component_count++)];
    r.first = b;
    for (const Vec3& p : beads) bead_positions[b++] = p;
    r.last = b - 1;
  }
  bead_count = b;
}

TEST(KnotHelpers, SameBoundingBoxesOnlyForTwoMatchingComponents) {
  // A bounding box ignores bead order, so the same two corners in reverse match.
  make_link({{{0, 0, 0}, {1, 2, 3}}, {{1, 2, 3}, {0, 0, 0}}});
  EXPECT_TRUE(check_same_bounding_boxes());
  make_link({{{0, 0, 0}, {1, 2, 3}}, {{1, 2, 3}, {0, 0, 0.01}}});
  EXPECT_FALSE(check_same_bounding_boxes());
  make_link({{{0, 0, 0}, {1, 2, 3}}});
  EXPECT_FALSE(check_same_bounding_boxes());
  make_link({});
}
}  // namespace
