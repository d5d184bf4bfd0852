// The knots the lattice-knot page's Load subpanel offers are what their labels say: NEWS words
// of closed self-avoiding polygons of the smallest lattice length of their type, with the
// determinant of that type.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "knot_determinant.h"
#include "lattice/news_words.h"

namespace {
struct Offered {
  std::string label, word;
};

std::vector<Offered> offered_knots() {
  std::ifstream in(std::string(SKEINORA_TEST_DATA) + "/../resources/basic/bfacf/init-load.sks");
  std::vector<Offered> out;
  const std::regex line(R"re(^button bfacf (Minimal_\S+) "clk news ([NEWSUD]+)")re");
  std::string text;
  std::smatch m;
  while (std::getline(in, text))
    if (std::regex_search(text, m, line)) out.push_back({m[1], m[2]});
  return out;
}

TEST(BfacfSetupScripts, MinimalKnotsHaveTheirLengthsAndDeterminants) {
  const std::vector<Offered> knots = offered_knots();
  ASSERT_EQ(knots.size(), 2u);
  const struct {
    const char* label;
    std::size_t length;
    int64_t determinant;
  } kExpected[] = {{"Minimal_3_1_(24)", 24, 3}, {"Minimal_4_1_(30)", 30, 5}};
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(knots[k].label, kExpected[k].label);
    EXPECT_EQ(knots[k].word.size(), kExpected[k].length) << knots[k].label;
    std::vector<LatticeIVec3> sites;
    ASSERT_EQ(news_word_points(knots[k].word, sites), kNewsPathOk) << knots[k].label;
    std::set<std::vector<int>> distinct;
    std::vector<Vec3> points;
    for (const LatticeIVec3& p : sites) {
      distinct.insert({p.x, p.y, p.z});
      points.push_back(Vec3{double(p.x), double(p.y), double(p.z)});
    }
    EXPECT_EQ(distinct.size(), sites.size()) << knots[k].label << " visits a site twice";
    EXPECT_EQ(lattice_test::knot_determinant(points), kExpected[k].determinant) << knots[k].label;
  }
}
}  // namespace
