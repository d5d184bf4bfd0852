// The tangle-equation solver through its entry: the trefoil-to-unknot crossing change, the
// general variant's annotations, the failure scripts, the duplicate numbering and the errors.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../colouring_determinant.h"
#include "../tangle_test_store.h"
#include "tangle/tangle_calculator.h"
#include "tangle/tangle_templates.h"

#include "tangle/ravelix/solver_core.h"
#include "tangle/ravelix/solver_solutions.h"

namespace {
using Lines = std::vector<std::string>;

// The lines of the failure script of one message.
Lines failure_script(const std::string& message, char variant) {
  return {"echo", "echo", "echo \" *** " + message + "\"", "echo", "tsolver init", "spec vwt", "nstring",
          "nstring cm cm \"" + message + "\" 1",
          std::string("nstring cm -20 \"Ravelix-") + variant + " Redux Version Mar 17 2025\"", "history delete last"};
}
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every test starts and ends without an error text.
class RavelixSolve : public testing::Test {
 protected:
  void SetUp() override { ravelix_error_text.clear(); }
  void TearDown() override { ravelix_error_text.clear(); }
};
}  // namespace

TEST_F(RavelixSolve, TrefoilToUnknotByOneCrossingChange) {
  EXPECT_EQ(ravelix_solve({3, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 4}), 1);
  EXPECT_EQ(ravelix_output_lines,
            (Lines{"% A=3 B=1 Z=1 V=1 f1=1 g1=1 filter=1 f2=1 g2=-1 N=0 i=0 j=0 flags=4",
                   "% ignore=1 filter_f2g2=1, Ravelix-X", "tsolver new 1 1 h ?",
                   "tsolver title \"Solution #1 of 1 for h = 0: A = 3, B = 1, Z = -1, V = -1\"",
                   "tsolver title \"Ravelix-X Redux Version Mar 17 2025\"", "tsolver eqbox \"21s\" \"3\"",
                   "tsolver annote \"N(-2/-1 + 1/1) = N(3/1)\"", "tsolver eqbox \"21zs\" \"1\"",
                   "tsolver annote \"N(-2/-1 + 1/-1) = N(-1/-1)\""}));
  // Three candidates, two of them duplicates of the first; the first had i = 1.
  ASSERT_EQ(ravelix_solutions.size(), 3u);
  EXPECT_FALSE(ravelix_solutions[0]->duplicate);
  EXPECT_TRUE(ravelix_solutions[1]->duplicate && ravelix_solutions[2]->duplicate);
  EXPECT_EQ(ravelix_solutions[1]->titles.back(), "(duplicate)");
  // Asking for the second solution: the out-of-range script, and the run fails.
  EXPECT_EQ(ravelix_solve({3, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 4}), 0);
  EXPECT_EQ(ravelix_output_lines, (Lines{"% A=3 B=1 Z=1 V=1 f1=1 g1=1 filter=1 f2=1 g2=-1 N=1 i=0 j=0 flags=4",
                                         "% ignore=1 filter_f2g2=1, Ravelix-X"} +
                                   failure_script("Solution requested (2) out of range 1 to 1", 'X')));
  EXPECT_EQ(ravelix_error_text, "something went wrong (line 232 file ravelix/Ravelix-SK)");
}

TEST_F(RavelixSolve, GeneralVariantAnnotations) {
  EXPECT_EQ(ravelix_solve({1, 1, 4, 1, 0, 1, 1, 1, 0, 0, 0}), 1);
  ASSERT_FALSE(ravelix_solutions.empty());
  const RavelixSolution& s = *ravelix_solutions[0];
  EXPECT_EQ(s.kind, 2);
  EXPECT_EQ(s.letter1, 'i');
  EXPECT_EQ(s.letter2, 'k');
  EXPECT_EQ(s.top_annotations, (Lines{"N((1 - 0k)/(1 + 1k) + 0/1) = N(1/1)", "N(1/1 + 0/1) = N(1/1)"}));
  EXPECT_EQ(s.bottom_annotations,
            (Lines{"N((1 - 0k)/(1 + 1k) + (3 + -4i - k(0 - 0i))/(1 + 4i - k(3 - 4i))) = N(4/1)", "N(1/1 + 3/1) = N(4/1)"}));
  EXPECT_EQ(s.top_equation, (std::array<std::string, 2>{"10s", "1"}));
  EXPECT_EQ(s.bottom_equation, (std::array<std::string, 2>{"13s", "4"}));
  EXPECT_EQ(ravelix_output_lines[2], "tsolver new 7 2 i k");
}

TEST_F(RavelixSolve, DuplicatesNumberedOrSkipped) {
  // 3/1 to 5/1 by a (0/1, 3/1) move: four solutions, two of them duplicates.
  ravelix_solve({3, 1, 5, 1, 0, 1, 3, 1, 0, 0, 0, 0});
  EXPECT_EQ(ravelix_output_lines[2], "tsolver new 4 2 i k");
  ravelix_solve({3, 1, 5, 1, 0, 1, 3, 1, 0, 0, 0, 8});
  EXPECT_EQ(ravelix_output_lines[2], "tsolver new 2 2 i k");
  EXPECT_EQ(ravelix_output_lines[1], "% ignore=1 filter_f2g2=0, Ravelix-R");
}

TEST_F(RavelixSolve, FailuresAndErrors) {
  // The trefoil and its mirror are two crossing changes apart.
  EXPECT_EQ(ravelix_solve({3, 1, 3, 2, 0, 1, 1, 1, 0, 0, 0, 4}), 0);
  const Lines scenery = {"scenery init", "txt init", "txt on", "txt centre", "txt fcolour hsv:102/.6/.6", "txt fill on",
                         "txt font 4",
                         "txt c 150 \"find path between N(3/1) and N(3/2)\" \"ravelix 3drp short 3 1 3 2\""};
  EXPECT_EQ(ravelix_output_lines,
            (Lines{"% A=3 B=1 Z=3 V=2 f1=1 g1=1 filter=1 f2=1 g2=-1 N=0 i=0 j=0 flags=4",
                   "% ignore=1 filter_f2g2=1, Ravelix-X"} +
             scenery + failure_script("It is not possible to convert N(3/1) into N(3/2) via a single crossing change.", 'X') +
             failure_script("Solution requested (1) out of range 1 to 0", 'X')));

  EXPECT_EQ(ravelix_solve({3, 1, 1, 1, 0, 1, 1, 1, 0, 0}), 0);
  EXPECT_EQ(ravelix_error_text, "too few arguments (line 894 file ravelix/Ravelix)");
  EXPECT_TRUE(ravelix_output_lines.empty());
  EXPECT_EQ(ravelix_solve({4, 2, 1, 1, 0, 1, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(ravelix_error_text, "A (4) and B (2) must be relatively prime (line 814 file ravelix/Ravelix)");
  EXPECT_EQ(ravelix_solve({3, 1, 6, 4, 0, 1, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(ravelix_error_text, "V (4) and Z (6) must be relatively prime (line 820 file ravelix/Ravelix)");
  EXPECT_EQ(ravelix_solve({0, 2, 1, 1, 0, 1, 1, 1, 0, 0, 0}), 0);
  EXPECT_TRUE(ravelix_output_lines.empty());
  // Two rational solutions with numerator 0 and the same T meet in the duplicate test.
  EXPECT_EQ(ravelix_solve({0, 1, -7, 1, 0, 1, 2, 1, 0, 0, 0}), 0);
  EXPECT_EQ(ravelix_error_text, "Divide by 0 (line 143 file ravelix/Ravelix-SK)");
  // Products beyond 32 bits end the run instead of giving wrong solutions.
  EXPECT_EQ(ravelix_solve({2147483647, 2, 2147483645, 2, 0, 1, 2, 1, 0, 0, 0}), 0);
  EXPECT_EQ(ravelix_error_text, "numbers too large for the solver (line 896 file ravelix/Ravelix)");
  EXPECT_EQ(ravelix_solve({3, 1, 1, 1, 0, 1, 3000000000LL, 1, 0, 0, 0}), 0);
  EXPECT_EQ(ravelix_error_text, "numbers too large for the solver (line 896 file ravelix/Ravelix)");
}

// Z = A and Z = -A skip two enumerations each (their dividend is 0); the runs still solve.
TEST_F(RavelixSolve, EqualNumeratorsSkipEnumerations) {
  EXPECT_EQ(ravelix_solve({5, 2, 5, 1, 0, 1, 1, 1, 0, 0, 0, 8}), 1);
  EXPECT_EQ(ravelix_solve({5, 2, -5, 1, 0, 1, 1, 1, 0, 0, 0, 8}), 1);
  EXPECT_EQ(ravelix_output_lines[2].rfind("tsolver new ", 0), 0u);
}

// Every recorded solution, rational or not, is drawn by its programs: built with the shipped
// sum template, the left sides close to the links of the right sides (same determinant).
TEST_F(RavelixSolve, EquationProgramsBuildTheirLinks) {
  fresh_tangle_store();
  ASSERT_TRUE(load_shipped_knot("Ravelix-sum.k"));
  install_tangle_template("s");
  auto det_of = [](const std::string& program) {
    fresh_tangle_store();
    eval_tangle_string(program);
    return colouring_determinant();
  };
  int nonrational = 0, checked = 0;
  const std::vector<std::vector<RavInt>> runs = {{3, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 4}, {5, 2, 1, 1, 0, 1, 1, 1, 0, 0, 0, 4},
                                                 {7, 2, 3, 1, 0, 1, 1, 1, 0, 0, 0, 4}, {1, 1, 4, 1, 0, 1, 1, 1, 0, 0, 0},
                                                 {3, 1, 5, 1, 0, 1, 3, 1, 0, 0, 0, 0}, {5, 1, 7, 2, 0, 1, 2, 1, 0, 0, 0, 0},
                                                 {9, 2, 5, 2, 1, 2, 1, 1, 0, 1, 0, 0}, {7, 3, 5, 1, 0, 1, 1, 1, 0, 0, 0, 8}};
  for (const auto& args : runs) {
    ravelix_solve(args);
    for (const auto& s : ravelix_solutions) {
      if (s->top_equation[0].empty() || s->bottom_equation[0].empty()) continue;
      nonrational += s->top_equation[0].find_first_of("#&") != std::string::npos;
      ++checked;
      EXPECT_EQ(det_of(s->top_equation[0]), det_of(s->top_equation[1])) << s->top_equation[0] << " / " << s->top_equation[1];
      EXPECT_EQ(det_of(s->bottom_equation[0]), det_of(s->bottom_equation[1]))
          << s->bottom_equation[0] << " / " << s->bottom_equation[1];
    }
  }
  EXPECT_GT(checked, 20);
  EXPECT_GT(nonrational, 0);
}
