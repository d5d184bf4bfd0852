#include "lattice/bfacf_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lattice/bfacf_methods.h"
#include "lattice/lattice_checks.h"
#include "lattice_test_support.h"

namespace {
using lattice_test::edge_at;
using lattice_test::knot_of;
using BfacfMoves = lattice_test::LatticeTest;

TEST_F(BfacfMoves, PlusTwoPushesAnEdgeOutAndTakesTwoSpareRecords) {
  auto k = knot_of("NESW");
  LatticeEdge* e = edge_at(k.get(), {0, 0, 0});  // the N edge
  LatticeEdge* spare1 = k->pool[4];
  LatticeEdge* spare2 = k->pool[5];
  ASSERT_EQ(bfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kWest], kWest), 1);
  EXPECT_EQ(k->edges_in_use, 6);
  EXPECT_EQ(e->component->edge_count, 6);
  EXPECT_EQ(e->prev, spare1);
  EXPECT_EQ(e->next, spare2);
  EXPECT_EQ(e->start, (LatticeIVec3{-1, 0, 0} + k->offset));
  EXPECT_EQ(k->move_counts[kPlus2Moves], 1);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  EXPECT_EQ(count_occupied_sites(k.get()), 6);
  EXPECT_EQ(lattice_news_word(k.get()), "NEESWW");
  // Pushing the same edge back in is a -2 move of the U it now sits in.
  ASSERT_EQ(bfacf_minus2_move(k.get(), e->component, e), 1);
  EXPECT_EQ(k->edges_in_use, 4);
  EXPECT_EQ(e->start, k->offset);
  EXPECT_EQ(k->move_counts[kMinus2Moves], 1);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  EXPECT_EQ(count_occupied_sites(k.get()), 4);
}

TEST_F(BfacfMoves, PlusTwoNeedsThreeSparePoolSlots) {
  for (int spare : {2, 3}) {
    auto k = knot_of("NESW", {}, 4 + spare);
    LatticeEdge* e = edge_at(k.get(), {0, 0, 0});
    EXPECT_EQ(bfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kWest], kWest), spare >= 3 ? 1 : 0) << spare;
  }
}

TEST_F(BfacfMoves, EdgeLimitsAllowOneStepPastThem) {
  auto k = knot_of("NESW");
  LatticeComponent* c = k->first_component;
  c->max_edges = 4;
  LatticeEdge* e = edge_at(k.get(), {0, 0, 0});
  EXPECT_EQ(bfacf_plus2_move(k.get(), c, e, kLatticeSteps[kWest], kWest), 1);  // at the maximum: grows once
  EXPECT_EQ(bfacf_plus2_move(k.get(), c, e, kLatticeSteps[kWest], kWest), 0);  // 6 > 4
  EXPECT_EQ(c->edge_count, 6);
  c->min_edges = 6;
  EXPECT_EQ(bfacf_minus2_move(k.get(), c, e), 1);  // at the minimum: shrinks once
  EXPECT_EQ(c->edge_count, 4);
  c->min_edges = 0;
  EXPECT_EQ(bfacf_minus2_move(k.get(), c, e), 0);  // four edges never shrink
  EXPECT_EQ(k->move_counts[kMinus2Moves], 1);
  EXPECT_EQ(k->move_counts[kPlus2Moves], 1);
}

TEST_F(BfacfMoves, OnlyAByteOfOneBlocks) {
  auto k = knot_of("NESW");
  LatticeEdge* e = edge_at(k.get(), {0, 0, 0});
  const LatticeIVec3 a = e->start + kLatticeSteps[kWest];
  k->site(a) = 1;
  EXPECT_EQ(bfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kWest], kWest), 0);
  EXPECT_EQ(k->edges_in_use, 4);
  k->site(a) = 2;  // another value (a marker, a dilation in progress) does not block
  EXPECT_EQ(bfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kWest], kWest), 1);
  EXPECT_EQ(k->site(a), 1);
}

TEST_F(BfacfMoves, ZeroMoveFlipsACornerUnlessBlockedOrFrozen) {
  // The boundary of an L of three cells; its inner corner at (1, 1, 0) can flip out to (2, 2, 0).
  auto k = knot_of("NNESESWW");
  LatticeEdge* inner = edge_at(k.get(), {1, 2, 0});  // S, then E from the inner corner
  LatticeEdge* outer = edge_at(k.get(), {0, 2, 0});  // E, then S: its far site is on the knot
  EXPECT_EQ(bfacf_zero_move(k.get(), 0, outer), 0);
  inner->frozen = 1;
  EXPECT_EQ(bfacf_zero_move(k.get(), 0, inner), 0);
  inner->frozen = 0;
  inner->next->frozen = 1;
  EXPECT_EQ(bfacf_zero_move(k.get(), 0, inner), 0);
  inner->next->frozen = 0;
  k->site(LatticeIVec3{2, 2, 0} + k->offset) = 1;
  EXPECT_EQ(bfacf_zero_move(k.get(), 0, inner), 0);
  k->site(LatticeIVec3{2, 2, 0} + k->offset) = 0;
  EXPECT_EQ(k->move_counts[kZeroMoves], 0);
  ASSERT_EQ(bfacf_zero_move(k.get(), 0, inner), 1);
  EXPECT_EQ(k->move_counts[kZeroMoves], 1);
  EXPECT_EQ(lattice_news_word(k.get()), "NNEESSWW");
  EXPECT_EQ(k->site(LatticeIVec3{1, 1, 0} + k->offset), 0);
  EXPECT_EQ(count_occupied_sites(k.get()), 8);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
}

TEST_F(BfacfMoves, WallMarginRefusesOrRecentres) {
  set_lattice_size(16, 16, 16);
  // An N edge at knot x = 6 lies at lattice x = 14 = X - 2; pushing it east meets the margin.
  for (int recentre : {0, 1}) {
    auto k = knot_of("NWSE", {6, 0, 0});
    ASSERT_TRUE(k);
    k->auto_recentre = static_cast<uint8_t>(recentre);
    LatticeEdge* e = edge_at(k.get(), {6, 0, 0});
    EXPECT_EQ(bfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kEast], kEast), recentre) << recentre;
    EXPECT_EQ(k->wall_hits[kEast], 1);
    EXPECT_EQ(k->edges_in_use, recentre ? 6 : 4);
    EXPECT_EQ(check_lattice_knot(k.get()), 0);
  }
}

TEST_F(BfacfMoves, MetropolisRejectsUphillMovesWithTheBoltzmannOdds) {
  EXPECT_EQ(metropolis_reject(1.0, 0.5), 0);
  EXPECT_EQ(metropolis_reject(1.0, 1.0), 0);
  int rejected = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) rejected += metropolis_reject(0.0, 1.0);
  const double expected = 1.0 - std::exp(-1.0);
  EXPECT_NEAR(rejected / double(n), expected, 4.0 * std::sqrt(expected * (1 - expected) / n));
}

TEST_F(BfacfMoves, XbfacfRefusesToStackBondsInTheProjection) {
  auto k = knot_of("NESW");
  build_projected_bond_table(k.get());
  LatticeEdge* e = edge_at(k.get(), {0, 0, 0});
  // A horizontal edge pushed up or down would reuse its own projected bond.
  EXPECT_EQ(xbfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kUp], kUp), 0);
  EXPECT_EQ(xbfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kDown], kDown), 0);
  // The plain move allows it.
  EXPECT_EQ(bfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kUp], kUp), 1);
  EXPECT_EQ(bfacf_minus2_move(k.get(), e->component, e), 1);
  build_projected_bond_table(k.get());
  EXPECT_EQ(xbfacf_plus2_move(k.get(), e->component, e, kLatticeSteps[kWest], kWest), 1);
  EXPECT_TRUE(projected_bond_used(k.get(), {15, 16, 16}, kNorth));
  EXPECT_FALSE(projected_bond_used(k.get(), {16, 16, 16}, kNorth));
  EXPECT_EQ(xbfacf_minus2_move(k.get(), e->component, e), 1);
  EXPECT_TRUE(projected_bond_used(k.get(), {16, 16, 16}, kNorth));
  EXPECT_FALSE(projected_bond_used(k.get(), {15, 16, 16}, kNorth));
}

TEST_F(BfacfMoves, XbfacfRefusesAVerticalEdgePushedSideways) {
  // Pushed east, the vertical edge would get two horizontal neighbours over the same bond.
  auto k = knot_of("NEUSWD");
  build_projected_bond_table(k.get());
  LatticeEdge* up = edge_at(k.get(), {1, 1, 0});
  ASSERT_EQ(up->direction, kUp);
  EXPECT_EQ(xbfacf_plus2_move(k.get(), up->component, up, kLatticeSteps[kEast], kEast), 0);
  EXPECT_EQ(k->edges_in_use, 6);
  EXPECT_EQ(bfacf_plus2_move(k.get(), up->component, up, kLatticeSteps[kEast], kEast), 1);
}

}  // namespace
