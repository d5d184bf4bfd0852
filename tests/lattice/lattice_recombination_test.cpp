/*
 * Checks recombination, which takes two edges on opposite sides of a unit square and replaces them
 * with the square's other two sides. A search lists the pairs that the global
 * recombination_settings admit, and a random recombination performs one of them under the same
 * settings. Tests follow the component lengths, since a reconnection keeps the total number of
 * edges while it splits, joins or rearranges rings.
 */
#include "lattice/lattice_recombination.h"

#include <gtest/gtest.h>

#include <vector>

#include "lattice/lattice_checks.h"
#include "lattice_test_support.h"

namespace {
using namespace lattice_test;

// The settings are global, so they return to their defaults both before and after each test.
// Otherwise a distance window or a limiting flag would carry over into the next one.
class Recombination : public LatticeTest {
 protected:
  void SetUp() override {
    LatticeTest::SetUp();
    recombination_settings = RecombinationSettings{};
  }
  void TearDown() override {
    recombination_settings = RecombinationSettings{};
    LatticeTest::TearDown();
  }
};

// Lengths are given in the order of the component list, so the comparisons also check that order.
std::vector<int> component_lengths(const LatticeKnot* k) {
  std::vector<int> out;
  for (const LatticeComponent* c = k->first_component; c; c = c->next) out.push_back(c->edge_count);
  return out;
}

// The search callback receives only the two edges and a number, so the ids are gathered in a
// variable outside the test. It must be cleared before each search that uses it.
std::vector<std::pair<int, int>> found_pairs;
void collect(LatticeEdge* e, LatticeEdge* g, int) { found_pairs.push_back({e->id, g->id}); }

TEST_F(Recombination, UnitSquarePairSplitsTheRingAndTwoComponentsJoin) {
  auto k = knot_of("NNNESSSW");
  // The ring is a 1 x 3 rectangle with three unit squares between its long sides. Only the middle
  // one counts, because at either end the two sides are joined by a single edge.
  ASSERT_EQ(find_recombination_sites(k.get(), nullptr), 1);
  ASSERT_EQ(perform_random_recombination(k.get()), 1);
  // Cutting the middle pair and adding the two rungs leaves a unit square at each end, so 8 edges
  // become 4 + 4.
  EXPECT_EQ(component_lengths(k.get()), (std::vector<int>{4, 4}));
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  EXPECT_EQ(k->first_component->index, 0);
  EXPECT_EQ(k->last_component->index, 1);
  // The two squares share the unit square they came from: recombining them joins them again.
  ASSERT_EQ(find_recombination_sites(k.get(), nullptr), 1);
  ASSERT_EQ(perform_random_recombination(k.get()), 1);
  EXPECT_EQ(component_lengths(k.get()), (std::vector<int>{8}));
  EXPECT_EQ(k->component_count, 1);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
}

TEST_F(Recombination, SeparateSquaresJoinIntoOneRing) {
  auto k = make_lattice_knot({points_of("NESW"), points_of("NESW", {2, 0, 0})}, 4096);
  ASSERT_NE(k, nullptr);
  // The facing sides at x = 1 and x = 2 are the only pair one unit apart, and joining across them
  // gives 4 + 4 = 8 edges.
  ASSERT_EQ(perform_random_recombination(k.get()), 1);
  EXPECT_EQ(component_lengths(k.get()), (std::vector<int>{8}));
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
}

TEST_F(Recombination, LimitingKeepsPairsInsideComponentsOutOfALink) {
  auto k = make_lattice_knot({points_of("NNNESSSW"), points_of("NESW", {6, 0, 0})}, 4096);
  ASSERT_NE(k, nullptr);
  // The only site lies inside the 8-edge ring, as the other square is too far away to form a pair
  // with it. Limiting therefore brings the count from 1 to 0, and the random recombination then
  // has nothing to perform.
  EXPECT_EQ(find_recombination_sites(k.get(), nullptr), 1);
  recombination_settings.limiting = true;
  EXPECT_EQ(find_recombination_sites(k.get(), nullptr), 0);
  EXPECT_EQ(perform_random_recombination(k.get()), 0);
  EXPECT_EQ(component_lengths(k.get()), (std::vector<int>{8, 4}));
}

TEST_F(Recombination, DistanceWindowSelectsPairs) {
  auto k = knot_of("NNNESSSW");  // its one site lies 4 edges apart along the ring
  struct Case { int min, max, expected; };
  // Both bounds are inclusive, so {4, 4} admits the distance 4. A maximum of 0 means no upper
  // bound, which is why {4, 0} admits it while {0, 3} does not.
  for (Case c : {Case{0, 0, 1}, Case{4, 4, 1}, Case{5, 6, 0}, Case{0, 3, 0}, Case{4, 0, 1}}) {
    recombination_settings.min_distance = c.min;
    recombination_settings.max_distance = c.max;
    EXPECT_EQ(find_recombination_sites(k.get(), nullptr), c.expected) << c.min << ".." << c.max;
  }
  // Across components the distance is a billion: only an unlimited window admits it.
  auto two = make_lattice_knot({points_of("NESW"), points_of("NESW", {2, 0, 0})}, 4096);
  recombination_settings.min_distance = 10;
  recombination_settings.max_distance = 20;
  EXPECT_EQ(find_recombination_sites(two.get(), nullptr), 0);
  recombination_settings.max_distance = 0;
  EXPECT_EQ(find_recombination_sites(two.get(), nullptr), 1);
}

TEST_F(Recombination, NoCandidatesChangesNothingAndFrozenFlagsStay) {
  auto k = knot_of("NNEESSWW");
  LatticeEdge* e = edge_at(k.get(), {0, 0, 0});
  ASSERT_EQ(freeze_edge_at_point(k.get(), {0, 0, 0}), 1);
  // On a 2 x 2 square the opposite sides are two units apart, so no pair spans a unit square. The
  // call returns 0 and must leave the ring and the frozen flag as they were.
  EXPECT_EQ(perform_random_recombination(k.get()), 0);
  EXPECT_EQ(component_lengths(k.get()), (std::vector<int>{8}));
  EXPECT_EQ(e->frozen, 1);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  // The site-id grid is left empty for the next search.
  for (int id : k->site_ids) ASSERT_EQ(id, 0);
}

TEST_F(Recombination, InvertedRepeatReversesTheArcBetweenParallelEdges) {
  auto k = knot_of("EEEUWWNDEENUWWWSSD");
  // This mode pairs edges that run the same way. Reconnecting them reverses the arc in between, so
  // the ring stays a single component of n edges instead of splitting.
  recombination_settings.direct = false;
  found_pairs.clear();
  ASSERT_EQ(find_recombination_sites(k.get(), collect), 2);
  // Each pair once: the first edge has the larger id.
  for (auto [a, b] : found_pairs) EXPECT_GT(a, b);
  const int n = k->edges_in_use;
  // The result equals the number of sites the search found, 2 here, and not the number of
  // recombinations carried out.
  ASSERT_EQ(perform_random_recombination(k.get()), 2);
  EXPECT_EQ(component_lengths(k.get()), (std::vector<int>{n}));
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  EXPECT_EQ(count_occupied_sites(k.get()), n);
}

TEST_F(Recombination, ShortOrAdjacentPairsAreRefused) {
  auto k = knot_of("NESW");
  LatticeEdge* n = edge_at(k.get(), {0, 0, 0});
  LatticeEdge* s = edge_at(k.get(), {1, 1, 0});
  // The two sides of one square are joined through a single edge at each end.
  EXPECT_EQ(perform_recombination(k.get(), n, s), 0);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
}
}  // namespace
