#include "tangle/reaction_paths.h"

#include <gtest/gtest.h>

#include "core/program_mode.h"

namespace {

// The memo keeps the last six pairs asked about; it belongs to the panel's buttons, so it
// only records with graphics (no GL call is made by the memo itself).
TEST(ReactionPairMemo, IgnoresAPairItHoldsAndDropsTheOldestForTheSeventh) {
  const int was = graphics_on;
  graphics_on = 0;
  memo_reaction_pair(3, 1, 1, 1);
  EXPECT_EQ(reaction_pair_count, 0);
  graphics_on = 1;
  for (int k = 1; k <= 6; ++k) memo_reaction_pair(2 * k + 1, 1, 1, 1);
  memo_reaction_pair(5, 1, 1, 1);
  EXPECT_EQ(reaction_pair_count, 6);
  memo_reaction_pair(15, 1, 3, 2);
  EXPECT_EQ(reaction_pair_count, 6);
  EXPECT_EQ(reaction_pair_memo[0].p1, 5);
  EXPECT_EQ(reaction_pair_memo[4].p1, 13);
  EXPECT_EQ(reaction_pair_memo[5].p1, 15);
  EXPECT_EQ(reaction_pair_memo[5].q2, 2);
  graphics_on = was;
}

}  // namespace
