#include "physics/safe_move.h"

#include <gtest/gtest.h>

#include <string>

#include "../link_builders.h"
#include "core/component_commands.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"

namespace {

using namespace link_builders;

using SafeMoveTest = RelaxationFixture;

// Two parallel strands along x, the second `gap` above the first in y.
void two_strands(double gap) {
  build_link({straight_chain(5, 1.0, Vec3{0, 0, 0}), straight_chain(5, 1.0, Vec3{0, gap, 0})});
}

TEST_F(SafeMoveTest, ParallelEdgesCloserThanCloseAreRefused) {
  struct Case {
    double gap;
    int safe;
  } cases[] = {{0.1, 0}, {0.13, 1}, {0.5, 1}};
  for (const Case& c : cases) {
    two_strands(1.0);
    // Move bead 7 of the second strand (an inner bead) to lie `gap` above bead 2.
    const Vec3 p{2.0, c.gap, 0.0};
    bead_positions[6].y = c.gap;
    bead_positions[8].y = c.gap;
    EXPECT_EQ(is_safe_move(p, 7, 6, 1) && is_safe_move(p, 7, 8, 1), c.safe) << c.gap;
  }
}

TEST_F(SafeMoveTest, AMoveThroughAnotherStrandIsRefused) {
  // Strand A along x at z = 0; strand B along y crossing above it at z = 0.5.
  ComponentSpec a = straight_chain(5, 1.0, Vec3{-2, 0, 0});
  ComponentSpec b;
  b.closed = false;
  for (int k = 0; k < 5; ++k) b.beads.push_back(Vec3{0, -2.0 + k, 0.5});
  build_link({a, b});
  // Pull bead 7 (B's middle, above A's bead 2) down through A, in steps of 0.1.
  const int i = 7;
  int refused_at = -1;
  for (int step = 1; step <= 10; ++step) {
    const Vec3 p{0.0, 0.0, 0.5 - 0.1 * step};
    if (!is_safe_move(p, i, bead_next[i], 1) || !is_safe_move(p, i, bead_prev[i], 1)) {
      refused_at = step;
      break;
    }
    bead_positions[i] = p;
  }
  ASSERT_NE(refused_at, -1);
  EXPECT_GE(bead_positions[i].z, 0.12);  // it stopped above the other strand
  EXPECT_EQ(is_position_safe(), 1);
}

TEST_F(SafeMoveTest, SelfAvoidanceFlagsApplyPerComponentClass) {
  // A ring whose far side we bring onto its near side: only self-contact.
  ComponentSpec ring = torus_knot(1, 0, 12, 2.0, 0.0);
  build_link({ring});
  const Vec3 p = bead_positions[0];  // bead 6 onto bead 0's place
  EXPECT_EQ(is_safe_move(p, 6, 5, 0), 0);
  selfavoid_flags[0] = 0;
  EXPECT_EQ(is_safe_move(p, 6, 5, 0), 1);
  // Components 0 and 6 share a flag; other components are always avoided.
  std::vector<ComponentSpec> seven;
  for (int c = 0; c < 7; ++c) seven.push_back(straight_chain(3, 1.0, Vec3{0, 10.0 * c, 0}));
  build_link(seven);
  selfavoid_flags[0] = 0;
  EXPECT_EQ(is_safe_move(bead_positions[18], 20, 19, 6), 1);  // bead 20 onto bead 18 of its own chain
  selfavoid_flags[0] = 1;
  EXPECT_EQ(is_safe_move(Vec3{0.5, 0, 0}, 20, 19, 6), 0);     // into component 0
  selfavoid_flags[0] = 0;
  EXPECT_EQ(is_safe_move(Vec3{0.5, 0, 0}, 20, 19, 6), 0);
  selfavoid_flags[0] = 1;
}

TEST_F(SafeMoveTest, EdgesAtTheTestedEndsNeverCount) {
  // Bead 1 proposed right beside edge 2-3, which meets the tested edge at bead 2.
  build_link({straight_chain(4, 1.0)});
  const Vec3 p{2.5, 0.01, 0.0};
  EXPECT_EQ(is_safe_move(p, 1, 2, 0), 1);
  // The same spot beside an edge of another component is refused.
  build_link({straight_chain(4, 1.0), straight_chain(2, 1.0, Vec3{2, 0, 0.05})});
  EXPECT_EQ(is_safe_move(p, 1, 2, 0), 0);
}

TEST_F(SafeMoveTest, TheClosingLinkOfAnOpenComponentIsNoEdge) {
  // An open strand whose ends lie 2 apart, and a second strand passing between them.
  ComponentSpec u;
  u.closed = false;
  u.beads = {Vec3{-1, 0, 0}, Vec3{-1, 3, 0}, Vec3{1, 3, 0}, Vec3{1, 0, 0}};
  ComponentSpec other = straight_chain(2, 1.0, Vec3{0, 0, -0.5});
  other.beads[1] = Vec3{0, 0, 0.5};
  build_link({u, other});
  EXPECT_EQ(is_position_safe(), 1);
  u.closed = true;
  build_link({u, other});
  EXPECT_EQ(is_position_safe(), 0);
  clear_link();
  EXPECT_EQ(is_position_safe(), 1);
}

// Random moves of random beads, each tested through the grid and by the plain scan, one edge
// or both edges of a bead at once; the number refused.
int check_grid_against_plain_scan(SafeMoveIndex& index, double slack, int queries, const std::string& label) {
  int refused = 0;
  for (int q = 0; q < queries; ++q) {
    const int i = rand_integer(0, bead_count);
    const int c = component_of_bead(i);
    const int j = rand_integer(0, 2) ? bead_next[i] : bead_prev[i];
    Vec3 d{rand_real(-1, 1), rand_real(-1, 1), rand_real(-1, 1)};
    normalize_vector(d, d);
    // Half the moves aim at a random bead's neighbourhood, so that many are refused.
    Vec3 p;
    const Vec3& from = rand_integer(0, 2) ? bead_positions[i] : bead_positions[rand_integer(0, bead_count)];
    add_vector(p, from, Vec3{d.x * slack, d.y * slack, d.z * slack});
    const int plain = is_safe_move(p, i, j, c);
    EXPECT_EQ(index.test(p, i, j, c), plain) << label << " query " << q;
    refused += plain == 0;
    // Both edges of the bead at once, as the move phase tests them.
    const int other = j == bead_next[i] ? bead_prev[i] : bead_next[i];
    if (other >= 0 && other != j) {
      EXPECT_EQ(index.test_both(p, i, j, other, c), plain && is_safe_move(p, i, other, c)) << label << " query " << q;
    }
    if (::testing::Test::HasFailure()) break;
  }
  return refused;
}

// The grid must give exactly the plain scan's answer: random links, random proposed moves.
TEST_F(SafeMoveTest, GridIndexAgreesWithThePlainScan) {
  seed_rand(2024);
  for (int trial = 0; trial < 6; ++trial) {
    std::vector<ComponentSpec> comps;
    const int ncomp = 1 + trial % 3;
    for (int c = 0; c < ncomp; ++c) {
      ComponentSpec s = torus_knot(2 + c, 3, 150, 4.0 + 0.3 * c, 1.5);
      for (Vec3& p : s.beads) p.z += rand_real(-0.3, 0.3);
      s.closed = c != 1;
      comps.push_back(s);
    }
    build_link(comps);
    selfavoid_flags[0] = trial % 2 == 0;
    par::close = 0.12 + 0.2 * (trial % 3);
    const double slack = 0.3;
    SafeMoveIndex index;
    ASSERT_TRUE(index.build(slack));
    EXPECT_FALSE(index.hashed());
    const int refused = check_grid_against_plain_scan(index, slack, 3000, "trial " + std::to_string(trial));
    if (selfavoid_flags[0] || ncomp > 1) {
      EXPECT_GT(refused, 100) << trial;
    }
  }
  selfavoid_flags[0] = 1;
}

// A link spread out in space (its box mostly empty) is held in the hashed table, whose buckets
// each hold the edges of several cells, also at coordinates so large that the cells are much
// wider than the edges; an edge across many cells is on the list every query scans, and a query
// box larger than the table visits every bucket once. The answers stay the plain scan's.
TEST_F(SafeMoveTest, HashedGridAgreesWithThePlainScan) {
  struct Case {
    const char* name;
    double apart;      // how far the second knot lies from the first, along every axis
    bool long_edge;    // an open strand of one long edge between them
  };
  const Case cases[] = {
      {"two knots far apart", 400.0, false},
      {"two knots ten billion apart", 1e10, false},
      {"a long edge between them", 400.0, true},
  };
  seed_rand(77);
  for (const Case& k : cases) {
    std::vector<ComponentSpec> comps;
    for (int c = 0; c < 2; ++c) {
      ComponentSpec s = torus_knot(2 + c, 3, 200, 4.0, 1.5);
      for (Vec3& p : s.beads) {
        p.z += rand_real(-0.3, 0.3);
        if (c == 1) p = Vec3{p.x + k.apart, p.y + k.apart, p.z + k.apart};
      }
      comps.push_back(s);
    }
    if (k.long_edge) {
      ComponentSpec strand;
      strand.closed = false;
      strand.beads = {Vec3{1, 1, 0.2}, Vec3{k.apart - 1, k.apart - 1, k.apart - 0.2}};
      comps.push_back(strand);
    }
    build_link(comps);
    par::close = 0.3;
    const double slack = 0.3;
    SafeMoveIndex index;
    ASSERT_TRUE(index.build(slack)) << k.name;
    EXPECT_TRUE(index.hashed()) << k.name;
    const int refused = check_grid_against_plain_scan(index, slack, 3000, k.name);
    EXPECT_GT(refused, 100) << k.name;
  }
}

TEST_F(SafeMoveTest, DeletingABeadSlidesItOrRefuses) {
  par::dbmin = 5;
  bead_slide_test_hook = bead_slide_test;
  build_link({torus_knot(1, 0, 8, 3.0, 0.0)});
  EXPECT_EQ(+delete_bead(3), 1);
  EXPECT_EQ(bead_count, 7);
  EXPECT_EQ(component_table[0].last, 6);
  EXPECT_EQ(bead_next[6], 0);
  EXPECT_EQ(+delete_bead(3), 1);
  EXPECT_EQ(+delete_bead(3), 1);  // dbmin + 1 beads: one more may go
  EXPECT_EQ(+delete_bead(3), 0);  // dbmin beads: refused
  EXPECT_EQ(bead_count, 5);
  EXPECT_EQ(+delete_bead(-1), 0);
  EXPECT_EQ(+delete_bead(5), 0);
  // A bead whose removal would cut through another strand stays.
  ComponentSpec v;
  v.closed = false;
  v.beads = {Vec3{-3, 0, 0}, Vec3{-2, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 2, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}, Vec3{3, 0, 0}};
  ComponentSpec bar = straight_chain(3, 1.0, Vec3{0, 1, -1});
  for (int k = 0; k < 3; ++k) bar.beads[k] = Vec3{0, 1, -1.0 + k};
  build_link({v, bar});
  EXPECT_EQ(+delete_bead(3), 0);
  EXPECT_DOUBLE_EQ(bead_positions[3].y, 2.0);
  EXPECT_TRUE(try_delete_bead(3, true));  // forced
}

}  // namespace
