#include "core/argument_values.h"

#include <gtest/gtest.h>

#include <string>

#include "core/parameters.h"

namespace {
struct ValueCase {
  const char* word;
  WordKind kind;
  int integer;
  double real;
};

class WordValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(WordValues, ParsesIntegerRealAndKind) {
  const ValueCase& c = GetParam();
  std::string w = c.word;
  int iv = 77;
  double dv = 77.0;
  EXPECT_EQ(parse_word_value(w, &iv, &dv), c.kind) << c.word;
  EXPECT_EQ(iv, c.integer) << c.word;
  EXPECT_DOUBLE_EQ(dv, c.real) << c.word;
}

// 77 marks an output that the word leaves unchanged.
// Numbers read as strtoll and strtod read them: exponents in either case, whole numbers beyond
// an int become reals whose int is the end of the range, and what no double holds, NaN
// included, is malformed. "inf" stays a word (`go infinity`, `light infinite`).
INSTANTIATE_TEST_SUITE_P(Numbers, WordValues,
                         ::testing::Values(ValueCase{"1e3", kWordReal, 1000, 1000.0},
                                           ValueCase{"3E4", kWordReal, 30000, 30000.0},
                                           ValueCase{"1e9", kWordReal, 1000000000, 1e9},
                                           ValueCase{"2.5e-1", kWordReal, 0, 0.25},
                                           ValueCase{".5", kWordReal, 1, 0.5},
                                           ValueCase{"1e12", kWordReal, 2147483647, 1e12},
                                           ValueCase{"-1e12", kWordReal, -2147483647 - 1, -1e12},
                                           ValueCase{"2147483647", kWordInteger, 2147483647, 2147483647.0},
                                           ValueCase{"-2147483648", kWordInteger, -2147483647 - 1, -2147483648.0},
                                           ValueCase{"2147483648", kWordReal, 2147483647, 2147483648.0},
                                           ValueCase{"99999999999", kWordReal, 2147483647, 99999999999.0},
                                           ValueCase{"99999999999/1", kWordReal, 2147483647, 99999999999.0},
                                           ValueCase{"1e-999", kWordReal, 0, 0.0},
                                           ValueCase{"99999999999999999999", kWordMalformed, 0, 0.0},
                                           ValueCase{"1e999", kWordMalformed, 0, 0.0},
                                           ValueCase{"-1e999", kWordMalformed, 0, 0.0},
                                           ValueCase{"1/0", kWordMalformed, 0, 0.0},
                                           ValueCase{"99999999999999999999/2", kWordMalformed, 0, 0.0},
                                           ValueCase{"nan", kWordMalformed, 0, 0.0},
                                           ValueCase{"-NaN", kWordMalformed, 0, 0.0},
                                           ValueCase{"nan(1)", kWordMalformed, 0, 0.0},
                                           ValueCase{"inf", kWordText, 77, 77.0},
                                           ValueCase{"infinity", kWordText, 77, 77.0},
                                           ValueCase{"1e", kWordText, 77, 77.0},
                                           ValueCase{"e5", kWordText, 77, 77.0}));

INSTANTIATE_TEST_SUITE_P(Words, WordValues,
                         ::testing::Values(ValueCase{"3", kWordInteger, 3, 3.0}, ValueCase{"3.", kWordReal, 3, 3.0},
                                           ValueCase{"2.5", kWordReal, 3, 2.5}, ValueCase{"-2.5", kWordReal, -3, -2.5},
                                           ValueCase{"1.2.3", kWordText, 77, 77.0},
                                           ValueCase{"1-2", kWordText, 77, 77.0},
                                           ValueCase{"e", kWordText, 77, 77.0},
                                           ValueCase{"+", kWordText, 77, 77.0},
                                           ValueCase{"-", kWordText, 77, 77.0},
                                           ValueCase{"", kWordText, 77, 77.0},
                                           ValueCase{"0x10", kWordText, 77, 77.0},
                                           ValueCase{"3/4", kWordReal, 1, 0.75},
                                           ValueCase{"-3/4", kWordReal, -1, -0.75},
                                           ValueCase{"1/2/3", kWordText, 77, 77.0},
                                           ValueCase{"3/x", kWordText, 77, 77.0},
                                           ValueCase{"on", kWordInteger, 1, 1.0}, ValueCase{"o", kWordInteger, 1, 1.0},
                                           ValueCase{"t", kWordInteger, 1, 1.0},
                                           ValueCase{"yes", kWordInteger, 1, 1.0},
                                           ValueCase{"off", kWordInteger, 0, 0.0},
                                           ValueCase{"of", kWordInteger, 0, 0.0},
                                           ValueCase{"fa", kWordInteger, 0, 0.0},
                                           ValueCase{"n", kWordInteger, 0, 0.0},
                                           ValueCase{"On", kWordText, 77, 77.0},
                                           ValueCase{"TRUE", kWordText, 77, 77.0},
                                           ValueCase{"\\zz", kWordText, 77, 77.0}));

TEST(WordValues, ParameterFormGivesItsValueAndKind) {
  initialize_parameters();
  std::string w = "\\pcyl-rad";
  int iv = 0;
  double dv = 0;
  EXPECT_EQ(parse_word_value(w, &iv, &dv), kWordReal);
  EXPECT_DOUBLE_EQ(dv, 0.9);
  EXPECT_EQ(iv, 1);
  w = "\\pnsegments";
  EXPECT_EQ(parse_word_value(w, &iv, &dv), kWordInteger);
  EXPECT_EQ(iv, 12);
}

TEST(OptionMatching, PrefixRules) {
  EXPECT_TRUE(match_option("b", "background"));
  EXPECT_TRUE(match_option("background", "background"));
  EXPECT_FALSE(match_option("Back", "background"));
  EXPECT_FALSE(match_option("", "background"));
  EXPECT_FALSE(match_option("backgrounds", "background"));
  EXPECT_FALSE(match_option(static_cast<const char*>(nullptr), "x"));
  EXPECT_TRUE(match_option_nocase("BACK", "background"));
  EXPECT_FALSE(match_option_min("ba", "background", 3));
  EXPECT_TRUE(match_option_min("BAC", "background", 3));
}

TEST(OptionMatching, ArgumentKinds) {
  WordKind kinds[3] = {kWordInteger, kWordReal, kWordText};
  EXPECT_TRUE(check_argument_kinds(kinds, 0, -1, 0, 3));  // last below first: true even with no arguments
  EXPECT_FALSE(check_argument_kinds(kinds, 0, 3, 3, 3));  // last == argc
  EXPECT_TRUE(check_argument_kinds(kinds, 0, 1, 3, 3));
  EXPECT_FALSE(check_argument_kinds(kinds, 0, 2, 3, 3));
  EXPECT_TRUE(check_argument_kinds(kinds, 2, 2, 3, 4));
}

// A whole argument lies in its range after rounding, or is refused with its word; a number
// beyond an int is never taken as the end of the range.
TEST(RangeArguments, WholeNumbersInTheirRangeOnly) {
  initialize_parameters();
  par::silent = 1;
  const struct {
    const char* word;
    bool taken;
    int value;
  } cases[] = {{"5", true, 5},       {"-5", true, -5},      {"10", true, 10},     {"10.4", true, 10},
               {"10.5", false, 0},   {"-5.4", true, -5},    {"-5.5", false, 0},   {"11", false, 0},
               {"1e12", false, 0},   {"2147483648", false, 0}, {"ten", false, 0}};
  for (const auto& c : cases) {
    CommandArgs a;
    a.words[1] = c.word;
    a.argc = 1;
    a.kinds[0] = parse_word_value(a.words[1], &a.ints[0], &a.doubles[0]);
    int out = 77;
    EXPECT_EQ(whole_argument(a, 0, -5, 10, "a test value", &out), c.taken) << c.word;
    EXPECT_EQ(out, c.taken ? c.value : 77) << c.word;
    // A count may be any int, zero and negative ones too, but nothing above.
    const bool above = std::string(c.word) == "1e12" || std::string(c.word) == "2147483648";
    EXPECT_EQ(count_within_int(a, 0, "tests"), !above) << c.word;
  }
  par::silent = 0;
}
}  // namespace
