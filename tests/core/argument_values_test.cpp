/*
 * Tests how the words of a command line become numbers, kinds and checked arguments. The first
 * suites hand single words to parse_word_value; the later ones put words into a CommandArgs, by
 * hand or through line_of, and pass it to readers that take or refuse an argument. What a refusal
 * says is read back through the output hook: SaidBy installs keep_complaint, which gathers the
 * pieces in complaints, and SaidBy::text joins them. Some readers also depend on process-wide
 * values such as component_count and bead_count, so a test that changes these puts them back
 * itself.
 */
#include "core/argument_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
// The int and the real are expected separately because the int is derived from the real by
// rounding and by stopping at the ends of the range: 2.5e-1 gives 0 beside 0.25, and 1e12 gives
// 2147483647 beside 1e12.
struct ValueCase {
  const char* word;
  WordKind kind;
  int integer;
  double real;
};

// Holds no state of its own; it only ties the one test body below to the ValueCase rows of both
// lists, Numbers and Words.
class WordValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(WordValues, ParsesIntegerRealAndKind) {
  const ValueCase& c = GetParam();
  std::string w = c.word;
  // Both outputs start at 77 rather than 0, because a malformed word such as 1/0 writes 0 and 0.0,
  // while a text word must write nothing. With a start of 0 the two results would look the same.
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

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, and 3/4 is 0.75 with an int of 1.
// The kind follows the spelling and not the value: "3." is a real although it equals 3. Boolean
// words match by lower-case prefix, where "o" already means on and "of" is the shortest form of
// off; "On" and "TRUE" stay text.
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

// A plain TEST that shares only the suite name and does not use the fixture. The parameterised
// runs are registered as Numbers/WordValues and Words/WordValues, so the names do not collide.
TEST(WordValues, ParameterFormGivesItsValueAndKind) {
  initialize_parameters();
  // The word is a backslash and p followed by the parameter's name. The value 0.9 comes back as a
  // real, with its int rounded to 1.
  std::string w = "\\pcyl-rad";
  int iv = 0;
  double dv = 0;
  EXPECT_EQ(parse_word_value(w, &iv, &dv), kWordReal);
  EXPECT_DOUBLE_EQ(dv, 0.9);
  EXPECT_EQ(iv, 1);
  // The kind comes from the parameter that is named, so the same form now gives an integer.
  w = "\\pnsegments";
  EXPECT_EQ(parse_word_value(w, &iv, &dv), kWordInteger);
  EXPECT_EQ(iv, 12);
}

// A word matches when it is a non-empty prefix of the option, in the same case, and no longer than
// the option. The nocase form drops the case rule. The min form drops it too and asks for a least
// length: "ba" has 2 of the 3 letters needed, "BAC" has all 3.
TEST(OptionMatching, PrefixRules) {
  EXPECT_TRUE(match_option("b", "background"));
  EXPECT_TRUE(match_option("background", "background"));
  EXPECT_FALSE(match_option("Back", "background"));
  EXPECT_FALSE(match_option("", "background"));
  EXPECT_FALSE(match_option("backgrounds", "background"));
  // The cast gives the null the type of a C string, so it is a null pointer of that type that must
  // be refused.
  EXPECT_FALSE(match_option(static_cast<const char*>(nullptr), "x"));
  EXPECT_TRUE(match_option_nocase("BACK", "background"));
  EXPECT_FALSE(match_option_min("ba", "background", 3));
  EXPECT_TRUE(match_option_min("BAC", "background", 3));
}

// After the kinds come the first and last index, then argc, then a mask of the kinds allowed. A
// mask of 3 takes integers and reals, a mask of 4 takes text.
TEST(OptionMatching, ArgumentKinds) {
  WordKind kinds[3] = {kWordInteger, kWordReal, kWordText};
  EXPECT_TRUE(check_argument_kinds(kinds, 0, -1, 0, 3));  // last below first: true even with no arguments
  EXPECT_FALSE(check_argument_kinds(kinds, 0, 3, 3, 3));  // last == argc
  EXPECT_TRUE(check_argument_kinds(kinds, 0, 1, 3, 3));
  // Index 2 is text, which the mask 3 leaves out, so one wrong kind fails the whole span.
  EXPECT_FALSE(check_argument_kinds(kinds, 0, 2, 3, 3));
  EXPECT_TRUE(check_argument_kinds(kinds, 2, 2, 3, 4));
}

// A whole argument lies in its range after rounding, or is refused with its word; a number
// beyond an int is never taken as the end of the range.
TEST(RangeArguments, WholeNumbersInTheirRangeOnly) {
  initialize_parameters();
  par::silent = 1;
  // The range is -5 to 10 and is applied after rounding: 10.4 becomes 10 and fits, 10.5 becomes 11
  // and does not, and -5.5 becomes -6, below the range.
  const struct {
    const char* word;
    bool taken;
    int value;
  } cases[] = {{"5", true, 5},       {"-5", true, -5},      {"10", true, 10},     {"10.4", true, 10},
               {"10.5", false, 0},   {"-5.4", true, -5},    {"-5.5", false, 0},   {"11", false, 0},
               {"1e12", false, 0},   {"2147483648", false, 0}, {"ten", false, 0}};
  for (const auto& c : cases) {
    CommandArgs a;
    // words[0] is the command's place, so argument 0 is words[1], while kinds, ints and doubles
    // count from argument 0.
    a.words[1] = c.word;
    a.argc = 1;
    a.kinds[0] = parse_word_value(a.words[1], &a.ints[0], &a.doubles[0]);
    int out = 77;
    EXPECT_EQ(whole_argument(a, 0, -5, 10, "a test value", &out), c.taken) << c.word;
    EXPECT_EQ(out, c.taken ? c.value : 77) << c.word;
    // A count may be any int, zero and negative ones too, but nothing above.
    const bool above = std::string(c.word) == "1e12" || std::string(c.word) == "2147483648";
    // Only the size matters here. 10.5, 11 and even the text word "ten" pass, while 1e12 and
    // 2147483648, whose ints were cut to the end of the range, are refused.
    EXPECT_EQ(count_within_int(a, 0, "tests"), !above) << c.word;
  }
  // The flag is shared by the whole process, so it is set to 0 for the tests that follow.
  par::silent = 0;
}

// ---- Checked readers ----
std::vector<std::string> complaints;
// Each piece is copied into a std::string, so it outlasts the buffer the text came from. One
// message arrives in several pieces, which SaidBy::text joins.
void keep_complaint(const char* text) { complaints.emplace_back(text); }

// The command `test' with the given words, parsed as the executor parses them.
CommandArgs line_of(std::initializer_list<const char*> words) {
  CommandArgs a;
  a.words[0] = "test";
  for (const char* w : words) {
    // argc counts the arguments without the command and is raised only after the slot is filled,
    // so until then it is also the index of the argument being added.
    const auto k = static_cast<std::size_t>(a.argc);
    a.words[k + 1] = w;
    a.kinds[k] = parse_word_value(a.words[k + 1], &a.ints[k], &a.doubles[k]);
    ++a.argc;
  }
  return a;
}

// What a reader said: the complaint's text without " *** " and the line end, or "" for none.
struct SaidBy {
  // Clearing first limits the text to what is said during this object's life. Only one object may
  // be alive at a time: a second one would empty the first one's pieces, and its destructor would
  // end the capture for both.
  SaidBy() {
    complaints.clear();
    capture_output_text = keep_complaint;
    lua_capture_output = 1;
  }
  // The flag goes down before the function is removed, the reverse of the constructor, so the
  // capture is not left switched on with a null function.
  ~SaidBy() {
    lua_capture_output = 0;
    capture_output_text = nullptr;
  }
  // Static because the pieces live in the shared vector. Several messages are joined without a
  // separator, which is why some expected texts below run one sentence straight into the next.
  static std::string text() {
    std::string s;
    for (const auto& c : complaints)
      if (c != " *** " && c != "\n") s += c;
    return s;
  }
};

// Each reader takes the forms it promises and refuses every other with one message that names
// the word and what was wanted, leaving its output as it was.
TEST(CheckedReaders, TakeTheRightFormsAndNameTheWordOtherwise) {
  initialize_parameters();
  const struct {
    const char* word;  // nullptr: the argument is not given
    int reader;        // 0 real_argument, 1 positive_real, 2 real_within [-1, 1], 3 integer_argument [3, max],
                       // 4 integer_argument [0, 9]
    double value;      // what is read, or 77 when refused
    const char* said;
  } cases[] = {
      {"2.5", 0, 2.5, ""},
      {"-1e3", 0, -1000.0, ""},
      {"abc", 0, 77, "`abc' is not a scale factor"},
      {nullptr, 0, 77, "test needs a scale factor"},
      {"0", 1, 77, "`0' is not a scale factor above 0"},
      {"-2", 1, 77, "`-2' is not a scale factor above 0"},
      {"1/4", 1, 0.25, ""},
      {"1.5", 2, 77, "`1.5' is not a scale factor from -1 to 1"},
      {"-1", 2, -1.0, ""},
      {"80", 3, 80, ""},
      {"80.0", 3, 80, ""},
      {"3.5", 3, 77, "`3.5' is not a number of beads of 3 or more"},
      {"many", 3, 77, "`many' is not a number of beads of 3 or more"},
      {"-50", 3, 77, "`-50' is not a number of beads of 3 or more"},
      {"2147483648", 3, 77, "`2147483648' is not a number of beads of 3 or more"},
      {"10", 4, 77, "`10' is not a number of beads from 0 to 9"},
      {"9", 4, 9, ""},
  };
  for (const auto& c : cases) {
    // A null word stands for a line with no arguments, where the message has no word to quote and
    // begins with the command's name instead.
    const CommandArgs a = c.word ? line_of({c.word}) : line_of({});
    SaidBy said;
    double real = 77;
    int whole = 77;
    bool taken = false;
    switch (c.reader) {
      case 0: taken = real_argument(a, 0, "a scale factor", &real); break;
      case 1: taken = positive_real(a, 0, "a scale factor", &real); break;
      case 2: taken = real_within(a, 0, -1, 1, "a scale factor", &real); break;
      // With the largest int as its upper end the range is worded "of 3 or more"; with 9 it is
      // "from 0 to 9". 2147483648 must be refused although its int was cut to 2147483647, which
      // would lie inside this range.
      case 3: taken = integer_argument(a, 0, 3, 2147483647, "a number of beads", &whole); break;
      default: taken = integer_argument(a, 0, 0, 9, "a number of beads", &whole); break;
    }
    // Readers 3 and 4 write whole and the others write real, so the one that was used is compared.
    // A refusal must leave it at 77.
    const double got = c.reader >= 3 ? whole : real;
    EXPECT_EQ(taken, std::string(c.said).empty()) << (c.word ? c.word : "(none)");
    EXPECT_DOUBLE_EQ(got, c.value) << (c.word ? c.word : "(none)");
    EXPECT_EQ(SaidBy::text(), c.said) << (c.word ? c.word : "(none)");
  }
}

// Components and beads are read against the link as it is; options by prefix, in list order.
TEST(CheckedReaders, IndicesOfTheLinkAndOptionWords) {
  initialize_parameters();
  // The counts are changed without adding components or beads, and go back at the end of the test.
  // An ASSERT in between would return before that; EXPECT carries on after a failure.
  const int components = component_count, beads = bead_count;
  component_count = 3;
  bead_count = 80;
  // With three components "last" is 2 and "ntlast" is 1. For options the value is the place in the
  // list, so "m" gives 1 for mm.
  const struct {
    const char* word;
    int reader;  // 0 component, 1 bead, 2 option of {legacy, mm, az}
    int value;
    const char* said;
  } cases[] = {
      {"2", 0, 2, ""},
      {"last", 0, 2, ""},
      {"ntlast", 0, 1, ""},
      {"3", 0, 77, "`3' is not a component of the link (0 to 2)"},
      {"-1", 0, 77, "`-1' is not a component of the link (0 to 2)"},
      {"red", 0, 77, "`red' is not a component of the link (0 to 2)"},
      {"1.5", 0, 77, "`1.5' is not a component of the link (0 to 2)"},
      {"79", 1, 79, ""},
      {"999", 1, 77, "`999' is not a bead of the link (0 to 79)"},
      {"m", 2, 1, ""},
      {"l", 2, 0, ""},
      {"nosuch", 2, 77, "`nosuch' is not an option of test: legacy, mm, az"},
  };
  for (const auto& c : cases) {
    const CommandArgs a = line_of({c.word});
    SaidBy said;
    int out = 77;
    bool taken = c.reader == 0   ? component_argument(a, 0, &out)
                 : c.reader == 1 ? bead_argument(a, 0, &out)
                                 : option_argument(a, 0, {"legacy", "mm", "az"}, &out);
    EXPECT_EQ(taken, std::string(c.said).empty()) << c.word;
    EXPECT_EQ(out, c.value) << c.word;
    EXPECT_EQ(SaidBy::text(), c.said) << c.word;
  }
  {
    SaidBy said;
    int out = 77;
    // The caller's own message is used for a whole number outside the range, as with 80 when there
    // are 80 beads. A word that is not a whole number, such as 2.5, gets the general wording with
    // the name "a bead". The leading exclamation mark does not appear in the captured text.
    EXPECT_TRUE(index_argument(line_of({"79"}), 0, bead_count, "a bead", "!no bead %s here", &out));
    EXPECT_EQ(out, 79);
    EXPECT_FALSE(index_argument(line_of({"80"}), 0, bead_count, "a bead", "!no bead %s here", &out));
    EXPECT_FALSE(index_argument(line_of({"2.5"}), 0, bead_count, "a bead", "!no bead %s here", &out));
    EXPECT_EQ(out, 79);
    EXPECT_EQ(SaidBy::text(), "no bead 80 here`2.5' is not a bead");
  }
  {
    SaidBy said;
    int out = 77;
    EXPECT_TRUE(component_index(line_of({"last"}), 0, "!no component %s", &out));
    EXPECT_EQ(out, 2);
    // The same split as for index_argument: 3 is a number out of range and gets the caller's
    // message, while "red" gets the general one.
    EXPECT_FALSE(component_index(line_of({"3"}), 0, "!no component %s", &out));
    EXPECT_FALSE(component_index(line_of({"red"}), 0, "!no component %s", &out));
    EXPECT_EQ(SaidBy::text(), "no component 3`red' is not a component of the link (0 to 2)");
  }
  {
    // With one component the message says "only 0" in place of a range from 0 to 0.
    component_count = 1;
    SaidBy said;
    int out = 77;
    EXPECT_FALSE(component_argument(line_of({"1"}), 0, &out));
    EXPECT_EQ(SaidBy::text(), "`1' is not a component of the link (only 0)");
  }
  {
    // An empty link has no valid index, so the message says so and gives no range.
    component_count = 0;
    SaidBy said;
    int out = 77;
    EXPECT_FALSE(component_argument(line_of({"0"}), 0, &out));
    EXPECT_EQ(SaidBy::text(), "`0' is not a component: the link is empty");
  }
  component_count = components;
  bead_count = beads;
  {
    SaidBy said;
    EXPECT_TRUE(no_more_arguments(line_of({"1", "2"}), 2, "test A B"));
    // The 2 is the number of arguments the command takes, so the first word refused is argument 2,
    // "abc".
    EXPECT_FALSE(no_more_arguments(line_of({"1", "2", "abc"}), 2, "test A B"));
    EXPECT_EQ(SaidBy::text(), "`abc' is more than test takes: test A B");
  }
  {
    SaidBy said;
    Vec3 p{7, 7, 7};
    // Reading starts at argument 1, which skips "x". The next call fails at "b" after a good first
    // coordinate, and the last one lacks a third word; p keeps the first point in both cases, so a
    // point is stored only once all three coordinates are read.
    EXPECT_TRUE(point_argument(line_of({"x", "1", "-2", "1/2"}), 1, "a coordinate", &p));
    EXPECT_FALSE(point_argument(line_of({"1", "b", "3"}), 0, "a coordinate", &p));
    EXPECT_FALSE(point_argument(line_of({"1", "2"}), 0, "a coordinate", &p));
    EXPECT_DOUBLE_EQ(p.x, 1);  // the refused points leave it as it was
    EXPECT_DOUBLE_EQ(p.y, -2);
    EXPECT_DOUBLE_EQ(p.z, 0.5);
    EXPECT_EQ(SaidBy::text(), "`b' is not a coordinatetest needs a coordinate");
  }
  {
    // A switch takes the boolean words and 1 or 0; any other word or number is refused.
    const struct {
      const char* word;
      int on;  // -1: refused
    } switches[] = {{"on", 1}, {"off", 0}, {"yes", 1}, {"no", 0}, {"t", 1}, {"1", 1}, {"0", 0},
                    {"2", -1}, {"0.5", -1}, {"abc", -1}};
    // 0.5 shows that the int alone cannot decide: it rounds to 1, which would read as on, yet the
    // word must be refused.
    for (const auto& c : switches) {
      SaidBy said;
      bool on = false;
      EXPECT_EQ(switch_argument(line_of({c.word}), 0, "on|off", &on), c.on >= 0) << c.word;
      if (c.on >= 0) EXPECT_EQ(on, c.on == 1) << c.word;
      else EXPECT_EQ(SaidBy::text(), std::string("`") + c.word + "' is not on or off: test on|off") << c.word;
    }
    // The objects made in the loop are gone by now, so this one starts a fresh capture without the
    // loop's last message.
    SaidBy said;
    bool on = false;
    EXPECT_FALSE(switch_argument(line_of({}), 0, "on|off", &on));
    EXPECT_EQ(SaidBy::text(), "test needs on or off: test on|off");
  }
  {
    SaidBy said;
    EXPECT_FALSE(argument_given(line_of({}), 0, "a number of steps"));
    // unknown_option is expected to return false once it has spoken, like the refusing readers;
    // its message quotes the usage text as given.
    EXPECT_FALSE(unknown_option(line_of({"x"}), 0, "to X Y Z | X Y Z"));
    EXPECT_EQ(SaidBy::text(), "test needs a number of steps`x' is not an option of test: to X Y Z | X Y Z");
  }
}
}  // namespace
