/*
 * Checks the sequence of rational tangles, given as p/q pairs: its opening order, windows cut from
 * it by count and skip, and the arguments it refuses. Windows that should be accepted mostly go
 * through one helper that also checks the status flag, so those tests compare pairs alone. The
 * refusal test calls the enumeration directly, since it needs the flag and the error text.
 */
#include "tangle/rational_enumeration.h"

#include <gtest/gtest.h>

namespace {

// The flag starts at -1, so an enumeration that never writes it cannot pass for success.
std::vector<RationalPair> take(int count, int skip) {
  int ok = -1;
  std::vector<RationalPair> r = enumerate_rational_tangles(count, skip, ok);
  EXPECT_EQ(ok, 1);
  return r;
}

TEST(RationalEnumeration, BeginsWithTheTanglesOfFewestCrossings) {
  const std::vector<RationalPair> want = {
      {0, 1}, {1, 0}, {1, 1},  {-1, 1}, {2, 1}, {-2, 1}, {1, 2}, {-1, 2}, {3, 1}, {-3, 1}, {1, 3}, {-1, 3}, {3, 2},
      {-3, 2}, {2, 3}, {-2, 3}, {4, 1}, {-4, 1}, {1, 4}, {-1, 4}, {4, 3}, {-4, 3}, {3, 4}, {-3, 4}, {5, 2}};
  const std::vector<RationalPair> got = take(40, 0);
  // Fatal on a wrong size, because the loop below indexes the result; only its first 25 pairs are
  // compared.
  ASSERT_EQ(got.size(), 40u);
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << k;
}

TEST(RationalEnumeration, SkipsIntoTheSequence) {
  EXPECT_EQ(take(5, 1), (std::vector<RationalPair>{{1, 0}, {1, 1}, {-1, 1}, {2, 1}, {-2, 1}}));
  EXPECT_EQ(take(6, 9), (std::vector<RationalPair>{{-3, 1}, {1, 3}, {-1, 3}, {3, 2}, {-3, 2}, {2, 3}}));
  // A window that starts inside a composition's four forms.
  EXPECT_EQ(take(3, 22), (std::vector<RationalPair>{{3, 4}, {-3, 4}, {5, 2}}));
}

TEST(RationalEnumeration, FiveCrossingsComeFromTheirEightSources) {
  // 2 + 2 + 4 + 8 + 16 tangles of fewer crossings come first.
  const std::vector<RationalPair> got = take(32, 32);
  // Each source p/q fills four places, as p/q, -p/q, q/p and -q/p. For k = 2 that is 7/3, -7/3,
  // 3/7 and -3/7 at 8 to 11, and eight sources fill the window of 32.
  const RationalPair sources[8] = {{5, 1}, {5, 4}, {7, 3}, {7, 4}, {7, 2}, {7, 5}, {8, 3}, {8, 5}};
  ASSERT_EQ(got.size(), 32u);
  for (int k = 0; k < 8; ++k) {
    const auto [p, q] = sources[k];
    EXPECT_EQ(got[4 * k], RationalPair(p, q));
    EXPECT_EQ(got[4 * k + 1], RationalPair(-p, q));
    EXPECT_EQ(got[4 * k + 2], RationalPair(q, p));
    EXPECT_EQ(got[4 * k + 3], RationalPair(-q, p));
  }
}

TEST(RationalEnumeration, RefusesCountsOutsideTheWindowAndNegativeSkips) {
  for (const auto& [count, skip] : {std::pair{0, 0}, std::pair{103, 0}, std::pair{5, -1}}) {
    // Preset to the opposite of the expected value, so the refusal must write it.
    int ok = 1;
    EXPECT_TRUE(enumerate_rational_tangles(count, skip, ok).empty());
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(rational_enumeration_error(), "invalid arguments");
  }
  int ok = 0;
  // 102 is the largest count accepted, as 103 is refused above; a huge skip must still fill the
  // window.
  EXPECT_EQ(enumerate_rational_tangles(102, 1000000000, ok).size(), 102u);
  EXPECT_EQ(ok, 1);
}

}  // namespace
