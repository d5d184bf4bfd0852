/*
 * Builds small lattice knots, damages them on purpose and checks what the consistency checks
 * report. check_lattice_knot returns 0 for a sound knot or the code of the first fault it meets,
 * while check_lattice_occupancy works on the grid and empties it. The last case covers the
 * routines that end the process instead of returning.
 */
#include "lattice/lattice_checks.h"

#include <gtest/gtest.h>

#include "lattice/bfacf_methods.h"
#include "lattice_test_support.h"

namespace {
using lattice_test::edge_at;
using lattice_test::knot_of;
using LatticeChecks = lattice_test::LatticeTest;
using LatticeChecksDeathTest = lattice_test::LatticeTest;

TEST_F(LatticeChecks, AFreshKnotPassesBothChecksAndTheOccupancyCheckEmptiesTheGrid) {
  auto k = knot_of("NNEESSWW");
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(check_lattice_occupancy(k.get()), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "checking lattice ... \n\nfound 8 OCCUPIED, 0 EMPTY\n\n\n\nchecking entire lattice to see if it's EMPTY\n"
            "lattice checks out!\n");
  // The occupancy check uses the knot up: its sites are cleared so that the rest of the grid can
  // be tested for emptiness. A caller must not go on with the knot afterwards.
  EXPECT_EQ(count_occupied_sites(k.get()), 0);
  EXPECT_EQ(check_lattice_occupancy(nullptr), 0);
}

TEST_F(LatticeChecks, CodesNameTheFirstFailure) {
  LatticeKnot empty;
  EXPECT_EQ(check_lattice_knot(&empty), 0);
  empty.edges_in_use = 3;  // more edges in use than the pool has slots
  EXPECT_EQ(check_lattice_knot(&empty), 1);
  auto bare = knot_of("NESW");
  bare->first_component = nullptr;
  EXPECT_EQ(check_lattice_knot(bare.get()), 6);

  struct Case {
    const char* what;
    int code;
    void (*spoil)(LatticeKnot*);
  };
  // Each fault is shaped to reach its own code. The moved start leaves the polygon's sites, yet
  // gives 9 for not meeting its neighbour rather than 8. The ring case lowers both counts to 7, so
  // the totals still agree and only the eight-edge ring fails to close. The total case claims 9
  // edges where the component has 8.
  const Case cases[] = {
      {"pool index", 1, [](LatticeKnot* k) { k->pool[2]->pool_index = 5; }},
      {"prev link", 2, [](LatticeKnot* k) { k->first_component->first->prev = k->pool[3]; }},
      {"next link", 3, [](LatticeKnot* k) { k->first_component->first->next = k->pool[7]; }},
      {"component", 5, [](LatticeKnot* k) { k->first_component->first->next->component = nullptr; }},
      {"occupancy", 8, [](LatticeKnot* k) { k->site(k->first_component->first->next->start) = 0; }},
      {"start", 9, [](LatticeKnot* k) { k->first_component->first->next->next->start.z += 1; }},
      {"direction", 10, [](LatticeKnot* k) { k->first_component->first->direction = kSouth; }},
      {"ring", 4, [](LatticeKnot* k) { k->first_component->edge_count = 7; k->edges_in_use = 7; }},
      {"total", 6, [](LatticeKnot* k) { k->edges_in_use = 9; }},
  };
  for (const Case& c : cases) {
    // A fresh knot for each case keeps one fault from hiding the next.
    auto k = knot_of("NNEESSWW");
    c.spoil(k.get());
    EXPECT_EQ(check_lattice_knot(k.get()), c.code) << c.what;
  }
}

TEST_F(LatticeChecks, AComponentOfFewerThanFourEdgesFailsFirst) {
  // Three points: the closing step is no lattice step, so the component opens with two edges.
  auto engine = std::make_unique<LatticeKnot>();
  LatticeComponent* c = add_lattice_component(engine.get());
  const LatticeIVec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  for (int i = 0; i < 3; ++i) append_lattice_edge(engine.get(), c, p[i], p[(i + 1) % 3]);
  build_lattice_edge_pool(engine.get(), true, 16, {0, 0, 0}, {1, 1, 0});
  EXPECT_EQ(c->edge_count, 2);
  // On a longer component this broken link would give code 2; getting 7 shows that the size is
  // tested before the links are walked.
  engine->pool[0]->next->prev = nullptr;  // a per-edge fault is not reached
  EXPECT_EQ(check_lattice_knot(engine.get()), 7);
}

// EXPECT_EXIT runs its statement in a child process, so neither the exit nor a cleared grid
// reaches the parent. An exit status keeps eight bits, which turns 343 into 87.
TEST_F(LatticeChecksDeathTest, InternalFaultsEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto k = knot_of("NNEESSWW");
  k->site(k->first_component->first->start) = 0;
  EXPECT_EXIT(lattice_check_or_exit(k.get(), "recombination"), testing::ExitedWithCode(102),
              "fails at recombination with code 8");
  auto obstacle = knot_of("NESW");
  obstacle->site({3, 4, 5}) = 1;
  EXPECT_EXIT(check_lattice_occupancy(obstacle.get()), testing::ExitedWithCode(102),
              "lattice location 3 4 5 is not EMPTY as it should be!");
  EXPECT_EXIT(lattice_fatal("grid lost"), testing::ExitedWithCode(102), "grid lost");
  EXPECT_EXIT(lattice_panic("no pool"), testing::ExitedWithCode(343 & 0xff), "panick exit!  no pool");
}

}  // namespace
