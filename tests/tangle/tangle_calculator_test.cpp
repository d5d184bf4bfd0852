// The tangle calculator's results checked by invariants of the links it builds: components,
// crossings of the z projection and the determinant of the colouring matrix.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "physics/crossing_engine.h"
#include "tangle/braid_words.h"
#include "tangle/conway_notation.h"
#include "tangle/fraction_programs.h"
#include "tangle/tangle_calculator.h"
#include "tangle/tangle_geometry.h"

namespace {
void fresh() {
  initialize_parameters();
  par::verbose = 0;
  allocate_beads(20000, 1);
  allocate_components(200, 1);
  delete_component(0, "all", 1);
  clear_tangle_stack();
}

// |det| of the colouring matrix with one row and column struck out: arcs run between under
// passes; each crossing gives 2 over - under in - under out.
long long colouring_determinant() {
  find_crossings();
  const CrossingDiagram& d = current_diagram;
  const int n = static_cast<int>(d.crossing_list.size());
  if (n == 0) return component_count == 1 ? 1 : 0;
  // Along every component, the under passes in order; the arc number changes after each.
  std::vector<int> arc_after(static_cast<std::size_t>(n), -1), arc_before(static_cast<std::size_t>(n), -1);
  int arcs = 0;
  std::vector<int> free_arc(static_cast<std::size_t>(component_count), -1);
  for (int c = 0; c < component_count; ++c) {
    std::vector<int> unders;
    const int e = last_edge_of_component(c);
    for (int i = component_table[c].first; i <= e; ++i) {
      std::vector<std::pair<double, int>> here;
      for (int r = 0; r < n; ++r)
        if (d.crossing_list[r].under_segment == i) here.push_back({d.crossing_list[r].under_t, r});
      std::sort(here.begin(), here.end());
      for (auto& h : here) unders.push_back(h.second);
    }
    if (unders.empty()) {
      free_arc[c] = arcs++;  // a component passing under nothing is one arc
      continue;
    }
    const int base = arcs;
    for (std::size_t k = 0; k < unders.size(); ++k) {
      arc_after[unders[k]] = base + static_cast<int>(k);
      arc_before[unders[(k + 1) % unders.size()]] = base + static_cast<int>(k);
    }
    arcs += static_cast<int>(unders.size());
  }
  // The arc of each over pass.
  auto arc_of_edge_at = [&](int segment, double t) {
    int best = -1;
    double best_key = -1e300;
    // The last under pass before (segment, t) along its component gives the arc.
    const int c = component_of_bead(segment);
    for (int r = 0; r < n; ++r) {
      const CrossingRecord& x = d.crossing_list[r];
      if (component_of_bead(x.under_segment) != c) continue;
      double key = x.under_segment + x.under_t;
      const double at = segment + t;
      if (key > at) key -= 1e9;
      if (key > best_key) best_key = key, best = r;
    }
    return best < 0 ? -1 : arc_after[best];
  };
  std::vector<std::vector<double>> m(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(arcs), 0));
  for (int r = 0; r < n; ++r) {
    const CrossingRecord& x = d.crossing_list[r];
    int over = arc_of_edge_at(x.over_segment, x.over_t);
    if (over < 0) over = free_arc[component_of_bead(x.over_segment)];
    m[r][over] += 2;
    m[r][arc_before[r]] -= 1;
    m[r][arc_after[r]] -= 1;
  }
  const int size = std::min(n, arcs) - 1;
  if (size <= 0) return 1;
  double det = 1;
  std::vector<std::vector<double>> a(static_cast<std::size_t>(size), std::vector<double>(static_cast<std::size_t>(size)));
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) a[i][j] = m[i + 1][j + 1];
  for (int col = 0; col < size; ++col) {
    int piv = col;
    for (int r = col + 1; r < size; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    if (std::fabs(a[piv][col]) < 1e-9) return 0;
    if (piv != col) std::swap(a[piv], a[col]), det = -det;
    det *= a[col][col];
    for (int r = col + 1; r < size; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int j = col; j < size; ++j) a[r][j] -= f * a[col][j];
    }
  }
  return std::llround(std::fabs(det));
}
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
