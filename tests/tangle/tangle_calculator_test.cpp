// The tangle calculator's results checked by invariants of the links it builds: components,
// crossings of the z projection and the determinant of the colouring matrix.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "physics/crossing_engine.h"
#include "colouring_determinant.h"
#include "tangle_test_store.h"
#include "tangle/braid_words.h"
#include "tangle/conway_notation.h"
#include "tangle/fraction_programs.h"
#include "tangle/tangle_calculator.h"
#include "tangle/tangle_geometry.h"

namespace {
void fresh() { fresh_tangle_store(200); }

}  // namespace

TEST(FractionPrograms, ExpansionsAndPrograms) {
  EXPECT_EQ(calculator_fraction_expand(7, 3), (std::vector<long long>{2, 2, 1}));
  EXPECT_EQ(calculator_fraction_expand(-7, 3), (std::vector<long long>{-2, -2, -1}));
  EXPECT_EQ(calculator_fraction_expand(13, 5), (std::vector<long long>{2, 1, 1, 1, 1}));
  EXPECT_EQ(calculator_fraction_expand(1, 0), (std::vector<long long>{0, -1, 1}));
  EXPECT_EQ(calculator_fraction_expand(2, 4), (std::vector<long long>{0, 1, 1}));
  const struct {
    long long p, q;
    const char* program;
  } cases[] = {{7, 3, "12*2*"},   {-7, 3, "12*2*z"}, {3, 7, "32*0*"}, {-2, 1, "2z"}, {-1, 2, "11*0*z"},
               {13, 5, "11*1*1*2*"}, {10, 3, "12*3*"}, {0, 1, "0"},   {1, 0, "i"},   {10, 1, "(10)"}};
  for (const auto& c : cases) EXPECT_EQ(rational_to_tcalc_string(c.p, c.q).value_or("none"), c.program) << c.p << "/" << c.q;
  // The calculator keeps at most 19 terms: the Fibonacci ratio needs 20.
  EXPECT_FALSE(rational_to_tcalc_string(17711, 10946).has_value());
  EXPECT_FALSE(rational_to_tcalc_string(0, 0).has_value());
}

TEST(ConwayNotation, OperatorStrings) {
  const struct {
    const char* notation;
    const char* ops;
  } cases[] = {{"3", "3N"},          {"21", "21*N"},      {"i", "iN"},          {"", "1N"},
               {"6*", "111111a"},    {"3*", "111S"},      {"1*", "1N"},         {"2.2.2", "222111a"},
               {".2.2", "221111b"},  {"2..3", "213111a"}, {"6*2:2", "212111a"}, {"2,2", "2r2r#N"},
               {"3,2,2", "3r2r#2r#N"}, {"(3,2),2", "3r2r#r2r#N"}, {"[2,2]", "2r2r#N"}, {"2+3", "2+3*N"},
               {"2-", "2-N"},        {"8*", "11111111f"}, {"312", "31*2*N"}};
  for (const auto& c : cases) EXPECT_EQ(conway_to_tcalc_string(c.notation).value_or("none"), c.ops) << c.notation;
  for (const char* bad : {"3 2", "2i", "*3", "5*.....", "5*", "2*1", "7**", "2#3"})
    EXPECT_FALSE(conway_to_tcalc_string(bad).has_value()) << bad;
  // Deep nesting stops at the stack limit, without recursion.
  std::string deep(20000, '(');
  deep += "3";
  deep += std::string(20000, ')');
  EXPECT_FALSE(conway_to_tcalc_string(deep).has_value());
  std::string fine(3000, '(');
  fine += "3";
  fine += std::string(3000, ')');
  EXPECT_EQ(conway_to_tcalc_string(fine).value_or("none"), "3N");
}

TEST(TangleCalculator, LinksCheckedByInvariants) {
  const struct {
    const char* program;
    int components;
    long long det;
  } cases[] = {{"3", 1, 3}, {"0", 2, 0}, {"(13/5)", 1, 13}, {"31*2*", 1, 11}, {"(7/3)", 1, 7}, {"2", 2, 2},
               {"5", 1, 5}, {"(1,2,2)", 1, 7}, {"3r2r#2r#", 2, 16}};
  for (const auto& c : cases) {
    fresh();
    eval_tangle_string(c.program);
    EXPECT_EQ(component_count, c.components) << c.program;
    if (c.det) {
      EXPECT_EQ(colouring_determinant(), c.det) << c.program;
    }
    EXPECT_EQ(tangle_stack_size(), 0) << c.program;
  }
}

TEST(TangleGeometry, EndsAndLoops) {
  fresh();
  par::tgspace = 1;
  load_tangle_geometry_parameters();
  Tangle* t = new_basic_tangle(1);
  add_horizontal_twist(t);
  add_horizontal_twist(t);
  EXPECT_DOUBLE_EQ(t->ends[kNW]->position.x, 0);
  EXPECT_DOUBLE_EQ(t->ends[kNW]->position.y, 3);
  EXPECT_DOUBLE_EQ(t->ends[kNE]->position.x, 9);
  EXPECT_DOUBLE_EQ(t->ends[kNE]->position.y, 3);
  clear_tangle_stack();
  // 1N is one ring of 12 beads, 0N two rings of 6 (before long edges are split).
  fresh();
  par::tgas = 0;
  eval_tangle_string("1");
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 12);
  eval_tangle_string("0");
  EXPECT_EQ(component_count, 2);
  EXPECT_EQ(bead_count, 12);
  // Two infinity tangles added hold a closed loop; the duplicate copies it as a ring.
  for (char c : std::string("ii#!")) apply_tangle_operator(c);
  ASSERT_EQ(tangle_stack_size(), 2);
  EXPECT_EQ(tangle_bead_count(tangle_from_top(0)), tangle_bead_count(tangle_from_top(1)));
  copy_tangles_to_arena(1);
  EXPECT_EQ(component_count, 3);
  clear_tangle_stack();
}

TEST(TangleCalculator, HugeIntegerTangleIsRefusedBeforeItIsBuilt) {
  fresh();
  eval_tangle_string("3");
  const int beads = bead_count;
  eval_tangle_string("(2000000000)");
  EXPECT_EQ(bead_count, beads);
  EXPECT_EQ(tangle_stack_size(), 0);
  eval_tangle_string("(99999999999)");
  EXPECT_EQ(bead_count, beads);
}

TEST(BraidWords, ExpansionStringsAndLimits) {
  fresh();
  std::string w = "aB(cd)";
  EXPECT_EQ(preprocess_braid_word(w), "a*B*(c*d)");
  w = "a^2b";
  EXPECT_EQ(preprocess_braid_word(w), "a^2*b");
  EXPECT_EQ(expand_braid_word("(c*b^2)^3", 1000).word, "cbbcbbcbb");
  EXPECT_EQ(expand_braid_word("a^12", 1000).word, "aaaaaaaaaaaa");
  std::string word = "a";
  EXPECT_EQ(parse_braid_word('l', -1, false, "", "", word), 1);
  EXPECT_EQ(component_count, 2);
  word = "B^2";
  EXPECT_EQ(parse_braid_word('c', -1, false, "", "", word), 1);
  EXPECT_EQ(component_count, 3);
  word = "(cb^2)^3DcA";
  EXPECT_EQ(parse_braid_word('l', 7, false, "", "", word), 1);
  EXPECT_EQ(component_count, 7);
  word = "a0";  // the braid of a, then the parse error
  EXPECT_EQ(parse_braid_word('l', -1, false, "", "", word), 1);
  EXPECT_EQ(component_count, 2);
  // An exponent whose expansion passes the bead limit is refused, the store untouched.
  word = "a^999999999999";
  EXPECT_EQ(parse_braid_word('l', -1, false, "", "", word), 0);
  EXPECT_EQ(component_count, 2);
  word = "a^5000";
  EXPECT_EQ(parse_braid_word('l', -1, false, "", "", word), 0);
  EXPECT_EQ(component_count, 2);
  std::string deep = std::string(20000, '(') + "a" + std::string(20000, ')');
  EXPECT_EQ(parse_braid_word('l', -1, false, "", "", deep), 0);
  EXPECT_EQ(braid_hspace.x, 5.000056);
}

// The TeX macro goes to the end of the file, one line per call, also after a parse error; the
// caller's word is written as typed (brackets, explicit "*"), not the expanded one.
TEST(BraidWords, TexMacroLines) {
  fresh();
  char pattern[] = "/tmp/braid-tex-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern), old = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const SearchPathList saved = write_path_list;
  write_path_list = {{"."}};
  const std::string file = "braids";
  std::string word = "c^3aB(cd)^3";
  EXPECT_EQ(parse_braid_word('l', -1, true, file, "X", word), 1);
  word = "a*B^2*[cd]";
  EXPECT_EQ(parse_braid_word('l', -1, true, file + ".tex", "Y", word), 1);
  word = "a)";  // the braid of a, then the parse error; the macro is written all the same
  parse_braid_word('l', -1, true, file, "Z", word);
  std::ifstream in(file + ".tex");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "\\def\\X{$ \\sigma_{3}^{3}\\sigma_{1}\\sigma_{2}^{-1} (\\sigma_{3}\\sigma_{4})^{3} $}\n"
            "\\def\\Y{$ \\sigma_{1} \\relax \\sigma_{2}^{-2} \\relax (\\sigma_{3}\\sigma_{4}) $}\n"
            "\\def\\Z{$ \\sigma_{1}) $}\n");
  write_path_list = saved;
  std::filesystem::current_path(old);
  std::filesystem::remove_all(folder);
}

// Every two-bridge knot of the table, built from its fraction p/q and from its continued
// fraction: one component whose determinant is p.
TEST(TangleCalculator, TwoBridgeKnotsOfTheTable) {
  std::ifstream in(SKEINORA_TEST_DATA "/tangle/fixtures/two_bridge_knots_upto10.csv");
  ASSERT_TRUE(in.good());
  std::string line;
  std::getline(in, line);
  int rows = 0;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string name, p, q, fraction, cf;
    std::getline(ss, name, ',');
    std::getline(ss, p, ',');
    std::getline(ss, q, ',');
    std::getline(ss, fraction, ',');
    std::getline(ss, cf, ',');
    std::string terms = cf;
    for (char& c : terms)
      if (c == ' ') c = ',';
    for (const std::string& prog : {"(" + fraction + ")", "(" + terms + ")"}) {
      fresh();
      eval_tangle_string(prog);
      EXPECT_EQ(component_count, 1) << name << " " << prog;
      EXPECT_EQ(colouring_determinant(), std::stoll(p)) << name << " " << prog;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 95);
}
