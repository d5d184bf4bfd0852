/*
 * Pins down the edge cases of the text helpers: cutting, replacing, trimming, changing case,
 * plurals, wrapping, printing and listing a folder. Splitting runs from a table of cases, while
 * the other tests state their inputs inline. The last two touch process-wide state: printing is
 * captured from stdout after graphics_on is cleared, and the folder test changes the working
 * folder and must put it back.
 */
#include "core/string_utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/program_mode.h"

namespace {
using Pieces = std::vector<std::string>;

struct SplitCase {
  const char* delimiter;
  const char* text;
  bool skip_empty;
  Pieces pieces;
};

class SplitString : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitString, CutsAtEveryDelimiter) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(split_string(c.delimiter, c.text, c.skip_empty), c.pieces) << c.text << " at " << c.delimiter;
}

// Matches are taken from the left without overlap: cutting aaa at aa leaves an empty piece and a.
// Empty text still counts as one empty piece unless those are skipped, and an empty delimiter
// gives no pieces at all, even for a,b.
INSTANTIATE_TEST_SUITE_P(
    Edges, SplitString,
    ::testing::Values(SplitCase{",", "a,b,,c", false, {"a", "b", "", "c"}}, SplitCase{",", "a,b,,c", true, {"a", "b", "c"}},
                      SplitCase{",", "", false, {""}}, SplitCase{",", "", true, {}}, SplitCase{"", "a,b", false, {}},
                      SplitCase{"aa", "aaa", false, {"", "a"}}, SplitCase{",", "a,", false, {"a", ""}},
                      SplitCase{" + ", "a + b +", false, {"a", "b +"}}, SplitCase{"ab", "xaby", false, {"x", "y"}}));

TEST(ReplaceAll, NeverSearchesInsertedText) {
  std::string s = "aaa";
  replace_all(s, "a", "aa");
  EXPECT_EQ(s, "aaaaaa");
  s = "aaaa";
  replace_all(s, "aa", "b");
  EXPECT_EQ(s, "bb");
  s = "abc";
  // An empty search text would match at every position, so it has to leave the string alone.
  replace_all(s, "", "x");
  EXPECT_EQ(s, "abc");
  s = "Tue GMT x GMT";
  replace_all(s, "GMT", "UTC");
  EXPECT_EQ(s, "Tue UTC x UTC");
}

TEST(ReplaceAllPairs, AppliesAsManyPairsAsTheShorterListInOrder) {
  std::string s = "abc";
  replace_all_pairs(s, {"a", "b", "c"}, {"b", "x"});
  EXPECT_EQ(s, "xxc");  // a -> b, then every b (the new one too) -> x; c has no partner
}

TEST(TextTests, EmptyArgumentsGiveTheirOwnAnswers) {
  // An empty prefix is refused, although an empty suffix and an empty substring are both accepted
  // below.
  EXPECT_FALSE(starts_with("abc", ""));
  EXPECT_TRUE(starts_with("abc", "ab"));
  EXPECT_FALSE(starts_with("ab", "abc"));
  EXPECT_TRUE(ends_with("abc", ""));
  EXPECT_TRUE(ends_with("abc", "bc"));
  EXPECT_FALSE(ends_with("abc", "BC"));
  EXPECT_FALSE(ends_with("c", "abc"));
  EXPECT_TRUE(contains_substring("abc", ""));
  EXPECT_TRUE(contains_substring("", ""));
  EXPECT_FALSE(contains_substring("abc", "d"));
  std::string name = "knot";
  append_suffix_if_missing(".k", name);
  append_suffix_if_missing(".k", name);
  EXPECT_EQ(name, "knot.k");
}

TEST(Trim, RemovesSetCharactersAtTheEnds) {
  EXPECT_EQ(trim_chars("   ", " "), "");
  EXPECT_EQ(trim_chars(" a b ", ""), " a b ");
  EXPECT_EQ(trim_chars("\t a b \n", " \t\n"), "a b");
  EXPECT_EQ(trim_leading_chars("xxaxx", "x"), "axx");
  EXPECT_EQ(trim_trailing_chars("xxaxx", "x"), "xxa");
  EXPECT_EQ(trim_trailing_chars("xxx", "x"), "");
}

TEST(Case, ChangesOnlyAsciiLetters) {
  // The last two bytes are one UTF-8 letter and must pass through unchanged.
  EXPECT_EQ(make_lower_case("AbC-\xc3\x89"), "abc-\xc3\x89");
  EXPECT_EQ(capitalise_word("gumby"), "Gumby");
  EXPECT_EQ(capitalise_word("ZOIK"), "Zoik");
  EXPECT_EQ(capitalise_word(""), "");
}

TEST(FormatCountNoun, PluralUnlessOne) {
  EXPECT_EQ(format_count_noun(1, "file"), "1 file");
  EXPECT_EQ(format_count_noun(0, "file"), "0 files");
  EXPECT_EQ(format_count_noun(-1, "file"), "-1 files");
  EXPECT_EQ(format_count_noun(2, "alias"), "2 aliases");
  EXPECT_EQ(format_count_noun(1, "alias"), "1 alias");
  EXPECT_EQ(format_count_noun(3, "alternate name"), "3 alternate names");
}

TEST(WrapAtDelimiters, ClosesALineAfterThePieceThatPassesTheLimit) {
  // The delimiter counts towards the length and stays at the end of its line: a alone has 1
  // character, a with its delimiter has 4, which passes 3 and closes the line.
  EXPECT_EQ(wrap_at_delimiters(" + ", "a + b + c", 3), (Pieces{"a + ", "b + ", "c"}));
  EXPECT_EQ(wrap_at_delimiters(" + ", "a + b + c", 0), (Pieces{"a + b + c"}));
  // The empty piece between the two commas is dropped, so this result joins to one comma fewer
  // than the input.
  EXPECT_EQ(wrap_at_delimiters(",", "a,b,,c", 1), (Pieces{"a,", "b,", "c"}));
  EXPECT_EQ(wrap_at_delimiters(",", "a,b,,c", 0), (Pieces{"a,b,c"}));
  EXPECT_EQ(wrap_at_delimiters(" + ", " + a + b", 0), (Pieces{"a + b"}));
  EXPECT_EQ(wrap_at_delimiters(",", "", 5), Pieces{});
  // Joined, the lines give the text back whenever no empty piece was dropped.
  const std::string poly = "z^-2.( a^-4 -2.a^-2 + 1 ) + ( a^-4 -3.a^-2 + 2 ) + z^4.( 1 +a^2 )";
  for (int limit : {5, 10, 15, 20, 45}) {
    std::string joined;
    for (const auto& l : wrap_at_delimiters(" + ", poly, limit)) joined += l;
    EXPECT_EQ(joined, poly) << limit;
  }
}

TEST(PrintLines, PrintsExactlyTheCharactersOfTheText) {
  graphics_on = 0;
  for (const std::string& text : std::vector<std::string>{"one\ntwo\n", "one\ntwo", "\n\n", "", std::string(900, 'x') + "\ny"}) {
    testing::internal::CaptureStdout();
    print_lines(text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  }
}

TEST(ListDirectory, PlainFilesOnlyWithPathsOutsideTheWorkingFolder) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sk-list-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "a.k") << "x";
  std::ofstream(dir / ".hidden") << "x";
  Pieces names = list_directory(dir.string());
  // The order of folder entries is not promised, so sort before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Pieces{dir.string() + "/.hidden", dir.string() + "/a.k"}));

  fs::path here = fs::current_path();
  fs::current_path(dir);
  names = list_directory(".");
  // Restore the working folder before the checks and before dir is removed, as later tests share
  // it.
  fs::current_path(here);
  EXPECT_EQ(names, Pieces{"a.k"});
  EXPECT_TRUE(list_directory((dir / "missing").string()).empty());
  fs::remove_all(dir);
}
}  // namespace
