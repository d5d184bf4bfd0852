// The catalogue generator's reading of PD codes and its plane layout (tools/pd_layout.h).
#include "pd_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each group of four lists the edge labels around one crossing, so n crossings use the labels 1 to
// 2n, each exactly twice: here n = 2 and labels 1 to 4.
const std::string kHopf = "[[4,1,3,2],[2,3,1,4]]";
const std::string kWhitehead = "[[6,1,7,2],[10,7,5,8],[4,5,1,6],[2,10,3,9],[8,4,9,3]]";
const std::string kBorromean = "[[6,1,7,2],[12,8,9,7],[4,12,1,11],[10,5,11,6],[8,4,5,3],[2,9,3,10]]";

TEST(PdLayout, MalformedCodesAreRefusedWithTheirReason) {
  // The later codes pass the checks named before theirs, so each reason is reached on its own:
  // with n = 2 the labels 5 and 6 exceed 4; then 1 occurs three times and 4 once; then every label
  // occurs twice and only the directions clash.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not a PD code"},
      {"[[1,2,3]]", "not a PD code"},
      {"[[0,1,2,1]]", "not a PD code"},
      {"[[1,5,2,6],[2,6,1,5]]", "an edge label beyond 2n"},
      {"[[1,1,2,1],[2,3,3,4]]", "an edge label that is not used exactly twice"},
      {"[[4,1,3,2],[3,2,4,1]]", "edges whose directions disagree"},
  };
  for (const auto& [code, why] : cases) {
    pd::Diagram g;
    std::string reason;
    EXPECT_FALSE(pd::read_pd_code(code, g, reason)) << code;
    EXPECT_EQ(reason, why) << code;
  }
}

TEST(PdLayout, ComponentsSignsLinkingNumbersAndDeterminants) {
  struct Case {
    std::string code;
    int components;
    std::vector<std::vector<int>> linking;
    long long determinant;
  };
  // A linking number is half the signed crossings between two components: the Hopf link's two
  // negative crossings give -1. The Whitehead link's cancel to 0, so there only the determinant
  // shows that it is linked.
  const std::vector<Case> cases = {
      {kHopf, 2, {{0, -1}, {-1, 0}}, 2},
      {kWhitehead, 2, {{0, 0}, {0, 0}}, 8},
      {"[[1,5,2,4],[3,1,4,6],[5,3,6,2]]", 1, {{0}}, 3},  // a trefoil
  };
  for (const Case& c : cases) {
    pd::Diagram g;
    std::string why;
    ASSERT_TRUE(pd::read_pd_code(c.code, g, why)) << c.code << ": " << why;
    EXPECT_EQ(g.components(), c.components) << c.code;
    const pd::CrossingData data = pd::crossing_data(g);
    EXPECT_EQ(data.linking_numbers(), c.linking) << c.code;
    EXPECT_EQ(pd::determinant(g), c.determinant) << c.code;
    // Every crossing is passed once over and once under.
    std::vector<int> over(static_cast<std::size_t>(g.n), 0), under(static_cast<std::size_t>(g.n), 0);
    // A pass pairs a crossing's id, from 0 to n - 1, with 1 for over; the id indexes the tallies
    // directly.
    for (const auto& comp : data.passes)
      for (const auto& [id, o] : comp) (o == 1 ? over : under)[static_cast<std::size_t>(id)]++;
    EXPECT_EQ(over, std::vector<int>(static_cast<std::size_t>(g.n), 1)) << c.code;
    EXPECT_EQ(under, std::vector<int>(static_cast<std::size_t>(g.n), 1)) << c.code;
  }
  // Reversing one component of the Hopf link changes the sign of its crossings.
  pd::Diagram g;
  std::string why;
  ASSERT_TRUE(pd::read_pd_code(kHopf, g, why));
  // Both crossings lie between the two components, so reversing either one flips both signs and -1
  // becomes 1.
  EXPECT_EQ(pd::crossing_data(g).reversed(1).linking_numbers(), (std::vector<std::vector<int>>{{0, 1}, {1, 0}}));
}

TEST(PdLayout, LayoutsCrossExactlyAtTheCodesCrossings) {
  for (const std::string& code : {kHopf, kWhitehead, kBorromean}) {
    pd::Diagram g;
    pd::Layout layout;
    std::string why;
    ASSERT_TRUE(pd::read_pd_code(code, g, why)) << code << ": " << why;
    // The layout must hold with no rounds as well as with ten, and the second call reuses the
    // object the first one filled.
    for (int rounds : {0, 10}) {
      ASSERT_TRUE(pd::lay_out(g, layout, 10.0, rounds, why)) << code << ": " << why;
      std::vector<pd::Ring> rings;
      EXPECT_TRUE(pd::build_rings(g, layout, 1.0, 0.5, 0.5, rings)) << code;
      EXPECT_EQ(static_cast<int>(rings.size()), g.components());
      // The projected rings may neither gain nor lose a crossing: 2, 5 and 6 for the three codes.
      EXPECT_EQ(pd::shadow_crossings(rings), g.n);
    }
  }
  // A code whose rotations admit no plane drawing (two faces for two crossings) is refused.
  pd::Diagram g;
  pd::Layout layout;
  std::string why;
  // The labels and directions are consistent, so reading succeeds and the refusal is left to the
  // layout. By Euler's formula a connected plane diagram has n + 2 faces, which is 4 here.
  ASSERT_TRUE(pd::read_pd_code("[[1,4,2,3],[2,4,3,1]]", g, why)) << why;
  EXPECT_FALSE(pd::lay_out(g, layout, 10.0, 0, why));
  EXPECT_EQ(why, "the diagram is not planar and connected");
}

}  // namespace
