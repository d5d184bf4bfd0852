/*
 * Checks the two moves that pass one strand of a knot through another: at a clasp, which shortens
 * the ring by 4 edges, and at a parallel site, which lengthens it by 10. Each test builds a ring
 * around a known site, looks for partners or counts sites, then asks for a random passage and
 * compares the edge counts. A passage returns 1 when done and 0 when refused, and a refusal must
 * leave the length unchanged. Component limits, spare pool records and the number of components
 * decide whether a passage is allowed.
 */
#include "lattice/strand_passage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "lattice/lattice_checks.h"
#include "lattice_test_support.h"

namespace {
using namespace lattice_test;

class StrandPassage : public LatticeTest {};

// Two bumps hooked through each other around the origin, joined into one 24-edge ring.
constexpr const char* kClasp = "SEENEDDSSWWUNNUUSUWWDDNE";
// Two strands running east at y = 1 and y = 3 with free room above, below and between.
constexpr const char* kParallel = "EEEESUWWWWWNNNDEEEEENDWWWWWWSSSUEE";

// Holds the clasps reported so far so that each new one can be compared with them. It must be
// cleared before a search, or clasps from an earlier one would count as well.
std::vector<std::pair<LatticeIVec3, LatticeIVec3>> seen;
void note_clasp(const LatticeIVec3& p, const LatticeIVec3& q) {
  // The same clasp seen from its other edge would arrive with the points swapped.
  for (const auto& [a, b] : seen) EXPECT_FALSE(a == q && b == p);
  seen.push_back({p, q});
}

TEST_F(StrandPassage, ClaspPassageShortensByFourAndClaspsCountOnce) {
  auto k = knot_of(kClasp, {-1, 1, 0});
  // This edge runs east from the origin, and the other runs up from the site just north of it.
  // Each belongs to a different bump, and the partner search must lead from either one to the
  // other.
  LatticeEdge* e = edge_at(k.get(), {0, 0, 0});
  LatticeEdge* f = edge_at(k.get(), {0, 1, 0});
  EXPECT_EQ(find_clasp_partner(k.get(), e), f);
  EXPECT_EQ(find_clasp_partner(k.get(), f), e);
  seen.clear();
  EXPECT_EQ(for_each_clasp(k.get(), note_clasp), 1);
  EXPECT_EQ(seen.size(), 1u);
  const int before = k->edges_in_use;
  ASSERT_EQ(random_clasp_pass(k.get()), 1);
  EXPECT_EQ(k->edges_in_use, before - 4);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  EXPECT_EQ(count_occupied_sites(k.get()), k->edges_in_use);
  // The grid of ids must be back to zeros after the passage, just as recombination has to leave
  // it.
  for (int id : k->site_ids) ASSERT_EQ(id, 0);
}

TEST_F(StrandPassage, ParallelSitePassageLengthensByTenButNeverForLinks) {
  auto k = knot_of(kParallel, {-1, 1, 0});
  // The edge runs east along y = 1, and its partner lies on the strand at y = 3, two units away.
  EXPECT_NE(find_parallel_site_partner(k.get(), edge_at(k.get(), {1, 1, 0})), nullptr);
  const int before = k->edges_in_use;
  ASSERT_EQ(random_parsite_pass(k.get()), 1);
  EXPECT_EQ(k->edges_in_use, before + 10);
  EXPECT_EQ(k->first_component->edge_count, before + 10);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  EXPECT_EQ(count_occupied_sites(k.get()), k->edges_in_use);

  // The component's maximum and the pool's spare records are respected.
  set_component_edge_limits(k.get(), 0, k->edges_in_use + 9, -1);
  const int now = k->edges_in_use;
  // The first passage may have used up the only site, so the refusal is tested only if one
  // remains. The length check below holds in both cases.
  if (for_each_parallel_site(k.get(), nullptr) > 0) {
    EXPECT_EQ(random_parsite_pass(k.get()), 0);
  }
  EXPECT_EQ(k->edges_in_use, now);
}

TEST_F(StrandPassage, LinksGetClaspPassagesButNoParallelSitePassages) {
  auto k = make_lattice_knot({points_of(kParallel, {-1, 1, 0}), points_of("NESW", {8, 8, 0})}, 4096);
  ASSERT_NE(k, nullptr);
  // The site is still found when a second component is present. It is the passage that refuses
  // links, not the search.
  EXPECT_GT(for_each_parallel_site(k.get(), nullptr), 0);
  EXPECT_EQ(random_parsite_pass(k.get()), 0);
  auto clasp = make_lattice_knot({points_of(kClasp, {-1, 1, 0}), points_of("NESW", {8, 8, 0})}, 4096);
  ASSERT_NE(clasp, nullptr);
  EXPECT_EQ(random_clasp_pass(clasp.get()), 1);
  // The link starts with 24 + 4 = 28 edges, and the clasp passage removes 4.
  EXPECT_EQ(clasp->edges_in_use, 24);
  EXPECT_EQ(check_lattice_knot(clasp.get()), 0);
}

TEST_F(StrandPassage, PassagesRefuseBelowTheMinimumAndWithoutSpareRecords) {
  auto k = knot_of(kClasp, {-1, 1, 0});
  // A passage would leave 24 - 4 = 20 edges, below the minimum of 22, so it is refused.
  set_component_edge_limits(k.get(), 22, 2000000000, -1);
  EXPECT_EQ(random_clasp_pass(k.get()), 0);
  EXPECT_EQ(k->edges_in_use, 24);
  auto tight = knot_of(kParallel, {-1, 1, 0}, 40);  // six spare records
  // The ring uses 34 of the 40 records, and ten more would need 44. The passage must be refused
  // before it changes anything, as the knot still has to pass its check.
  EXPECT_EQ(random_parsite_pass(tight.get()), 0);
  EXPECT_EQ(tight->edges_in_use, 34);
  EXPECT_EQ(check_lattice_knot(tight.get()), 0);
}

TEST_F(StrandPassage, SmallKnotsNeverPass) {
  auto k = knot_of("NNNEEESSSWWW");
  EXPECT_EQ(random_clasp_pass(k.get()), 0);
  EXPECT_EQ(random_parsite_pass(k.get()), 0);
  // A null knot counts as having no sites: both the passage and the search return 0.
  EXPECT_EQ(random_clasp_pass(nullptr), 0);
  EXPECT_EQ(for_each_clasp(nullptr, nullptr), 0);
}
}  // namespace
