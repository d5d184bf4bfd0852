/*
 * Checks how closed lattice paths are written as words of the letters N, E, W, S, U and D, and how
 * the different spellings of one path reduce to a single canonical word. The step functions work
 * on a shared current word and a shared best word, so a test loads a word, applies steps and reads
 * the result, and the order of calls matters. Canonical form is the alphabetically least word over
 * rotations, starting points and reversal, with mirror images added on request. The last test
 * passes words through a knot and back.
 */
#include "lattice/news_words.h"

#include <gtest/gtest.h>

#include <set>

#include "lattice_test_support.h"

namespace {
using lattice_test::knot_of;
using NewsWords = lattice_test::LatticeTest;

// A trefoil traced on the lattice: 88 steps, self-avoiding, with no mirror symmetry.
const char* const kTrefoil = "EDEENDENENUNNUUNWUWWWSWDWSDSWSDSWSDSSESUESEUEUNEUNENNDNWNDNWNDNWDWNWWWUWSUUSSUSESEDSEEDE";

// Takes the word by value because the reduction rewrites it in place; the caller's word stays as
// it was for later comparisons.
std::string canonical(std::string word, bool achiral = false) {
  EXPECT_TRUE(canonical_news_word(word, achiral));
  return word;
}

TEST(NewsWordsCanonical, TheUnitSquareInEverySpellingGivesOneWord) {
  for (const char* w : {"NESW", "ENWS", "UEDW", "WSEN", "SWNE", "DNUS", "NUSD", "EUWD"})
    EXPECT_EQ(canonical(w), "DEUW") << w;
  EXPECT_EQ(canonical("DEUW"), "DEUW");
}

TEST(NewsWordsCanonical, FiltersBeforeAnythingElse) {
  // Lower-case letters are dropped, not converted, so nothing is left here, and an empty word
  // still counts as a success. In the next line the small s goes and the capital S stays, which
  // leaves NESW.
  EXPECT_EQ(canonical("n e s w"), "");
  EXPECT_EQ(canonical("N-E s1S W\n"), canonical("NESW"));
  std::string w = "a N b";
  news_filter(w);
  EXPECT_EQ(w, "N");
}

TEST(NewsWordsCanonical, IsInvariantUnderRotationShiftAndReversal) {
  const std::string trefoil = kTrefoil;
  std::vector<LatticeIVec3> pts;
  ASSERT_EQ(news_word_points(trefoil, pts), kNewsPathOk);
  const std::string c = canonical(trefoil);
  // Reducing a word that is already canonical must not change it.
  EXPECT_EQ(canonical(c), c);
  std::string turned = trefoil;
  news_load_current(turned);
  news_rotate_x();
  news_rotate_z();
  news_shift();
  news_shift();
  news_reverse();
  turned = news_current_word();
  // Guards the test itself: if the turns, shifts and reversal had cancelled out, the comparison
  // that follows would prove nothing.
  EXPECT_NE(turned, trefoil);
  EXPECT_EQ(canonical(turned), c);
}

TEST(NewsWordsCanonical, MirrorImagesDifferUnlessAchiral) {
  const std::string trefoil = kTrefoil;
  news_load_current(trefoil);
  news_negate();  // the point reflection: the mirror image
  const std::string mirror = news_current_word();
  EXPECT_NE(canonical(trefoil), canonical(mirror));
  // With the flag set, the mirror images are searched too, so both words reach the same least
  // spelling.
  EXPECT_EQ(canonical(trefoil, true), canonical(mirror, true));
}

TEST(NewsWordsCanonical, TheTurnSequenceVisitsAllTwentyFourRotations) {
  // An asymmetric word shows every rotation as a different word.
  std::set<std::string> seen;
  news_load_current("NNEUW");
  const std::string start = news_current_word();
  for (char t : std::string("xxxxzyyyyzxxxxzyyyyxzzzzxxzzzzxz")) {
    if (t == 'x') news_rotate_x();
    if (t == 'y') news_rotate_y();
    if (t == 'z') news_rotate_z();
    seen.insert(news_current_word());
  }
  // A cube has 24 rotations, and the 32 turns must pass through each of them. The starting word is
  // not inserted beforehand; it enters the set when the turns come back to it.
  EXPECT_EQ(seen.size(), 24u);
  EXPECT_EQ(news_current_word(), start);
}

TEST(NewsWordsSteps, MapsAndShifts) {
  news_load_current("NEWSUD");
  news_rotate_x();
  // Loading all six letters makes the result a readable map: under a turn about x, N becomes U, U
  // becomes S, S becomes D and D becomes N, while E and W stay.
  EXPECT_EQ(news_current_word(), "UEWDSN");
  news_load_current("NEWSUD");
  news_rotate_y();
  EXPECT_EQ(news_current_word(), "NDUSEW");
  news_load_current("NEWSUD");
  news_rotate_z();
  EXPECT_EQ(news_current_word(), "WNSEUD");
  news_load_current("NNE");
  news_reverse();
  // Walking a path backwards reverses the order and flips each letter: NNE read from the end is E,
  // N, N, which becomes WSS.
  EXPECT_EQ(news_current_word(), "WSS");
  news_shift();
  EXPECT_EQ(news_current_word(), "SSW");
  EXPECT_EQ(canonical("NESW"), "DEUW");  // leaves DEUW as the best word
  news_load_current("EUWD");
  news_keep_least();
  EXPECT_EQ(news_best_word(), "DEUW");  // not smaller: kept
  news_load_current("DEEE");
  news_keep_least();
  // DEEE replaces DEUW because the words first differ in the third letter, where E comes before U.
  EXPECT_EQ(news_best_word(), "DEEE");
  news_load_current("WDEU");
  news_shift_search();
  EXPECT_EQ(news_current_word(), "WDEU");  // unchanged
  EXPECT_EQ(news_best_word(), "DEEE");
  news_load_current("EEDD");  // a rotation of it is smaller than the best
  news_shift_search();
  // The rotation DDEE beats DEEE at the second letter. The search records it as the best word but
  // puts the current word back to its starting point.
  EXPECT_EQ(news_best_word(), "DDEE");
  EXPECT_EQ(news_current_word(), "EEDD");
  // The best word left over, DDEE, is smaller than DEUW. Getting DEUW shows that each reduction
  // starts its search afresh and ignores the old best.
  EXPECT_EQ(canonical("WUED"), "DEUW");
}

TEST_F(NewsWords, WordsLoadIntoTheEngineAndComeBack) {
  std::vector<LatticeIVec3> pts;
  EXPECT_EQ(news_word_points("NNEESSWW", pts), kNewsPathOk);
  // There is one point per step; the return to the start is not repeated as a ninth point.
  EXPECT_EQ(pts.size(), 8u);
  EXPECT_EQ(news_word_points("NNE", pts), kNewsDoesNotClose);
  // NS does close, but two steps do not make a polygon, so it gets its own result code.
  EXPECT_EQ(news_word_points("NS", pts), kNewsTooShort);
  EXPECT_EQ(news_word_points("NxSW", pts), kNewsNotNews);
  // A failed word leaves the list empty, so points from an earlier successful call cannot be
  // mistaken for its result.
  EXPECT_TRUE(pts.empty());
  auto k = knot_of("NNEESSWW");
  EXPECT_EQ(lattice_news_word(k.get()), "NNEESSWW");
  std::string w = lattice_news_word(k.get());
  EXPECT_EQ(canonical(w), canonical("EESSWWNN"));
  auto trefoil = knot_of(kTrefoil);
  ASSERT_TRUE(trefoil);
  EXPECT_EQ(lattice_news_word(trefoil.get()), kTrefoil);
}

}  // namespace
