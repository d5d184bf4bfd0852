// Random knots: the boxes, the ellipsoid, the chain and the Gaussian walk as built, the random
// braid words and tangle strings as drawn, and the refusals that leave the link alone.
#include "construct/random_knots.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/random_numbers.h"
#include "shell/register_all.h"
#include "fresh_store.h"

namespace {
class RandomKnots : public ::testing::Test {
 protected:
  // Commands are registered only if "random" is not yet known, since the registry can already be
  // filled when a later test starts. The fixed seed makes the draws, and so any failure, the same
  // from run to run.
  void SetUp() override {
    if (!command_is_registered("random")) register_all_commands();
    start_with_fresh_store();
    seed_rand(1022);
  }
};

double distance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

TEST_F(RandomKnots, BoxesAndTheEllipsoidHoldEveryBead) {
  execute_command_line("random uniform");
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 80);
  EXPECT_EQ(component_table[0].closed, 1);
  for (int b = 0; b < bead_count; ++b)
    for (int k = 0; k < 3; ++k) {
      // Without box arguments each coordinate falls strictly between -10 and 10.
      EXPECT_GT(bead_positions[b][k], -10.0);
      EXPECT_LT(bead_positions[b][k], 10.0);
    }
  execute_command_line("random euniform 500 0 10");
  ASSERT_EQ(bead_count, 500);
  // One range, 0 to 10, serves all three axes, so the ellipsoid is a ball about (5, 5, 5) of
  // radius 5. The small slack allows for rounding in the distance.
  for (int b = 0; b < bead_count; ++b) EXPECT_LE(distance(bead_positions[b], Vec3{5, 5, 5}), 5.0 + 1e-12);
  // Six numbers are read as a pair for each axis. Checking z against 3 shows that the third pair
  // reached the third axis.
  execute_command_line("random uniform 7 -1 1 -2 2 -3 3");
  ASSERT_EQ(bead_count, 7);
  for (int b = 0; b < bead_count; ++b) EXPECT_LT(std::fabs(bead_positions[b].z), 3.0);
}

TEST_F(RandomKnots, ArgumentCountsBoxesWithoutRoomAndTooFewBeadsAreRefused) {
  // This ten-bead ring is the link that the refused lines below must leave standing, so the counts
  // stay at 10 beads and 1 component throughout the loop.
  execute_command_line("random uniform 10");
  ASSERT_EQ(bead_count, 10);
  // m = 4 and m = 5 are no form; a box of no width would leave the ellipsoid drawing for
  // ever; a negative width is no box either.
  for (const char* line : {"random uniform 50 1 2 3", "random uniform 50 1 2 3 4", "random euniform 500 0 0",
                           "random euniform 50 -1 1 2 2 -1 1", "random uniform 20 5 1", "random uniform 2",
                           "random chain 1", "random chain 10 1 1", "random gaussian 2", "random frobnicate"}) {
    execute_command_line(line);
    EXPECT_EQ(bead_count, 10) << line;
    EXPECT_EQ(component_count, 1) << line;
  }
}

TEST_F(RandomKnots, TheChainIsAnOpenStringOfEqualSteps) {
  execute_command_line("random chain 100 2");
  ASSERT_EQ(bead_count, 100);
  EXPECT_EQ(component_table[0].closed, 0);
  // The string is open, so the loop stops one bead early: 100 beads give 99 steps, and no edge
  // leads from the last bead to the first.
  for (int b = 0; b + 1 < bead_count; ++b) EXPECT_NEAR(distance(bead_positions[b], bead_positions[b + 1]), 2.0, 1e-12);
}

TEST_F(RandomKnots, TheGaussianWalkStartsFromAFreshOpenRecord) {
  execute_command_line("random uniform 10");
  // The old record is given a radius and a closed flag that the walk must not inherit. If the
  // record were reused, the 5.0 or the 1 would show up in the checks below.
  component_table[0].radius = 5.0;
  component_table[0].closed = 1;
  execute_command_line("random gaussian 3");
  ASSERT_EQ(component_count, 1);
  ASSERT_EQ(bead_count, 3);
  EXPECT_EQ(component_table[0].closed, 0);
  EXPECT_EQ(component_table[0].radius, ComponentRecord{}.radius);
  EXPECT_EQ(bead_positions[1].x, 3.0);
  execute_command_line("random gaussian 40 3 0.5");
  EXPECT_EQ(bead_count, 40);
}

TEST_F(RandomKnots, BraidWordsNeverUndoTheirLastLetter) {
  for (int strings : {2, 3, 7}) {
    const std::string line = random_braid_line(strings, 120);
    const std::string prefix = format_text("braid -str %d ", strings);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // line begins with the prefix.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    std::string word;
    // The blanks that group the letters are dropped, so that neighbours in word are neighbours in
    // the braid even across a group boundary.
    for (char c : line.substr(prefix.size()))
      if (c != ' ') word += c;
    EXPECT_EQ(word.size(), 120u);
    // A blank after the 50th and after the 100th letter.
    EXPECT_EQ(line.size(), prefix.size() + 122);
    // Counted from the end, 20 letters follow the second blank, which puts it 21 places back.
    // Before it stand 50 letters and the first blank: 20 + 1 + 50 + 1 = 72.
    EXPECT_EQ(line[line.size() - 21], ' ');
    EXPECT_EQ(line[line.size() - 72], ' ');
    for (std::size_t k = 0; k < word.size(); ++k) {
      // Upper and lower case of a letter share one index, starting at 0 for 'a'. On 3 strings only
      // 'a' and 'b' may occur, hence the bound strings - 1.
      const int index = std::tolower(static_cast<unsigned char>(word[k])) - 'a';
      EXPECT_GE(index, 0);
      EXPECT_LT(index, strings - 1);
      if (k > 0) {
        // The same letter in the other case undoes the one before it, as in "aA". A plain repeat
        // such as "aa" is allowed.
        EXPECT_FALSE(word[k] != word[k - 1] && std::tolower(word[k]) == std::tolower(word[k - 1])) << word;
      }
    }
  }
  // A refused request comes back as an empty string, not as a shortened word.
  EXPECT_EQ(random_braid_line(1, 5), "");
  EXPECT_EQ(random_braid_line(3, 261), "");
  EXPECT_EQ(random_braid_line(27, 10), "");
  execute_command_line("random braid 3 10");
  EXPECT_EQ(component_count, 3);
}

TEST_F(RandomKnots, ASeededTangleStringRepeatsAndEndsInC) {
  seed_rand(44);
  const std::string first = random_tangle_string();
  seed_rand(44);
  EXPECT_EQ(random_tangle_string(), first);
  EXPECT_EQ(first.back(), 'c');
  // The search for a character outside this set finds nothing, so the string uses only these
  // letters.
  EXPECT_EQ(first.find_first_not_of("0i321*#rZc"), std::string::npos) << first;
  seed_rand(44);
  execute_command_line("random tangle");
  EXPECT_GE(component_count, 1);
  const int beads = bead_count;
  seed_rand(44);
  execute_command_line("random tangle");
  // Equal counts show two things: the command draws the same tangle from the same seed, and the
  // second tangle replaces the first instead of joining it.
  EXPECT_EQ(bead_count, beads);
}
}  // namespace
