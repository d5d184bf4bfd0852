#include "lattice/bfacf_methods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "lattice/bfacf_moves.h"
#include "lattice/lattice_checks.h"
#include "lattice/lattice_energy.h"
#include "lattice/lattice_random.h"
#include "lattice_test_support.h"

namespace {
using lattice_test::edge_at;
using lattice_test::knot_of;
using BfacfMethods = lattice_test::LatticeTest;

void set_fugacity(LatticeKnot* k, double z) {
  for (auto& c : k->component_records) set_component_fugacity(c.get(), z);
}

// The structure is sound and the grid holds exactly the knot.
void expect_consistent(const LatticeKnot* k) {
  ASSERT_EQ(check_lattice_knot(k), 0);
  ASSERT_EQ(count_occupied_sites(k), k->edges_in_use);
}

TEST_F(BfacfMethods, FugacityGivesTheBfacfProbabilities) {
  LatticeComponent c;
  set_component_fugacity(&c, 0.2);
  const double d = 1 + 3 * 0.04;
  EXPECT_DOUBLE_EQ(c.p_plus2, 0.04 / d);
  EXPECT_DOUBLE_EQ(c.p_zero, 1.04 / (2 * d));
  EXPECT_DOUBLE_EQ(c.p_minus2, 1 / d);
  EXPECT_DOUBLE_EQ(c.t1, 4 * c.p_plus2);
  EXPECT_DOUBLE_EQ(c.t3, 1.0);
  EXPECT_DOUBLE_EQ(c.t5, 2 * c.p_zero + 2 * c.p_plus2);
  set_component_fugacity(&c, 0.0);
  EXPECT_EQ(c.p_plus2, 0.0);
  EXPECT_EQ(c.p_zero, 0.5);
  EXPECT_EQ(c.p_minus2, 1.0);
}

// A seed gives the same run, move for move, whatever is done to make the attempts cheaper: the
// figures below were taken from the plain attempt loop (a knot, xBFACF on it, and a link of
// two rings with one edge frozen, whose components each have their own fugacity).
std::uint64_t run_digest(const LatticeKnot* k) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::int64_t v) { h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull; };
  for (const LatticeIVec3& p : lattice_point_list(k)) {
    mix(p.x);
    mix(p.y);
    mix(p.z);
  }
  for (int m : k->move_counts) mix(m);
  for (int w : k->wall_hits) mix(w);
  mix(k->edges_in_use);
  return h;
}

// The engine's own steps of the shared generator and its integer picks give exactly what
// rand_uniform and the draw's arithmetic give, on the states where Schrage's form changes
// branch, the ends of the range, and long runs.
TEST_F(BfacfMethods, TheEngineDrawsTheSharedGeneratorsNumbers) {
  const std::int32_t m = 2147483647;
  std::vector<std::int32_t> states = {1, 2, 16807, 127772, 127773, 127774, 2 * 127773, m - 2, m - 1, m / 2, m / 2 + 1};
  for (std::int32_t s = 1; states.size() < 200000; s = lattice_next_state(s)) states.push_back(s);
  for (std::int32_t s : states) {
    rand_state = s;
    const double first = rand_uniform();
    const std::int32_t one = rand_state;
    rand_uniform();
    ASSERT_EQ(lattice_next_state(s), one) << s;
    ASSERT_EQ(lattice_state_after_two(s), rand_state) << s;
    ASSERT_EQ(lattice_state_uniform(one), first) << s;
  }
  // Picks over ranges up to the integer form's limit, and beyond it.
  std::int32_t s = 12345;
  for (int count : {1, 2, 3, 999, 1000, 108000, 524287, kLatticeExactPickLimit - 7, kLatticeExactPickLimit, 3000000}) {
    for (int first : {0, 1, 5, 4000}) {
      if (first + count > kLatticeExactPickLimit && count <= kLatticeExactPickLimit) continue;
      for (std::int32_t t : {1, 2, m - 2, m - 1}) {
        ASSERT_EQ(lattice_state_pick(t, first, count), static_cast<int>(lattice_state_uniform(t) * count + first));
      }
      // The states whose s count / m lies just above and just below a whole number k.
      for (std::int64_t k = 1; k < count; k += 1 + count / 97) {
        const auto above = static_cast<std::int32_t>((k * m + count - 1) / count);
        for (std::int32_t t : {above, above - 1})
          ASSERT_EQ(lattice_state_pick(t, first, count), static_cast<int>(lattice_state_uniform(t) * count + first))
              << t << " " << first << " " << count;
      }
      for (int i = 0; i < 20000; ++i, s = lattice_next_state(s))
        ASSERT_EQ(lattice_state_pick(s, first, count), static_cast<int>(lattice_state_uniform(s) * count + first))
            << s << " " << first << " " << count;
    }
  }
}

TEST_F(BfacfMethods, ASeedGivesTheSameRunAsAlways) {
  set_lattice_size(64, 64, 64);
  auto k = knot_of("NESW", {0, 0, 0}, 2000);
  set_fugacity(k.get(), 0.3);
  // Every limit set here, whatever another test left as the default.
  k->first_component->min_edges = 4;
  k->first_component->max_edges = 300;
  while (k->edges_in_use < 300) bfacf_step(k.get());
  set_fugacity(k.get(), 0.2134909);
  k->first_component->min_edges = 270;
  for (int i = 0; i < 200000; ++i) bfacf_step(k.get());
  EXPECT_EQ(run_digest(k.get()), 15743863223377085857u);
  build_projected_bond_table(k.get());
  for (int i = 0; i < 100000; ++i) xbfacf_step(k.get());
  EXPECT_EQ(run_digest(k.get()), 11300935482950883903u);

  auto link =
      make_lattice_knot({lattice_test::points_of("NNEESSWW"), lattice_test::points_of("NNEESSWW", {1, 1, 1})}, 2000);
  ASSERT_NE(link, nullptr);
  set_component_fugacity(link->first_component, 0.25);
  set_component_fugacity(link->first_component->next, 0.19);
  for (LatticeComponent* c = link->first_component; c; c = c->next) {
    c->min_edges = 4;
    c->max_edges = 400;
  }
  ASSERT_EQ(freeze_edge_at_point(link.get(), {0, 0, 0}), 1);
  for (int i = 0; i < 200000; ++i) bfacf_step(link.get());
  EXPECT_EQ(run_digest(link.get()), 1184529921845621504u);
}

TEST_F(BfacfMethods, EveryMethodKeepsTheKnotSelfAvoidingAndTheGridExact) {
  for (int method : {kMethodBfacf, kMethodKjc, kMethodMove0, kMethodBfacfq, kMethodXbfacf, kMethodPivot}) {
    SCOPED_TRACE(testing::Message() << "method " << method);
    auto k = knot_of("NNNEEESSSWWW");
    set_fugacity(k.get(), 0.22);
    if (method == kMethodBfacfq) init_q_probs(k.get(), 16008, 0, 0.22, 2.0);
    if (method == kMethodXbfacf) build_projected_bond_table(k.get());
    if (method == kMethodKjc || method == kMethodMove0 || method == kMethodPivot) {
      // Grow the square into a longer, bumpier polygon first so that the fixed-length methods have room.
      set_fugacity(k.get(), 0.3);
      for (int i = 0; i < 3000; ++i) bfacf_step(k.get());
    }
    const int length = k->edges_in_use;
    BfacfStepFunction step = bfacf_step_function(method);
    ASSERT_NE(step, nullptr);
    int changed = 0;
    for (int i = 0; i < 20000; ++i) {
      changed += step(k.get());
      if (i % 500 == 0) expect_consistent(k.get());
    }
    expect_consistent(k.get());
    EXPECT_GT(changed, 100);
    if (method == kMethodKjc || method == kMethodMove0 || method == kMethodPivot) {
      EXPECT_EQ(k->edges_in_use, length);
    }
    if (method == kMethodXbfacf) {
      // The table kept by the moves equals one built afresh, and no two edges share a projected bond.
      const auto kept = k->projected_bonds;
      build_projected_bond_table(k.get());
      EXPECT_EQ(kept, k->projected_bonds);
      EXPECT_EQ(std::count(kept.begin(), kept.end(), uint8_t{1}), k->edges_in_use);
    }
  }
  EXPECT_EQ(bfacf_step_function(3), nullptr);
}

TEST_F(BfacfMethods, AKnotWithEveryEdgeFrozenNeverChanges) {
  for (int method : {kMethodBfacf, kMethodKjc, kMethodMove0, kMethodBfacfq, kMethodXbfacf, kMethodPivot}) {
    auto k = knot_of("NNEESSWW");
    set_fugacity(k.get(), 0.3);
    init_q_probs(k.get(), 100, 0, 0.3, 1.0);
    build_projected_bond_table(k.get());
    freeze_component(k.get(), 0, 1);
    ASSERT_EQ(k->first_selectable, k->edges_in_use);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(bfacf_step_function(method)(k.get()), 0);
    EXPECT_EQ(lattice_news_word(k.get()), "NNEESSWW");
  }
}

TEST_F(BfacfMethods, AtZeroFugacityTheKnotOnlyShrinks) {
  auto k = knot_of("NNNEEESSSWWW");
  set_fugacity(k.get(), 0.0);
  int last = k->edges_in_use;
  for (int i = 0; i < 20000; ++i) {
    bfacf_step(k.get());
    ASSERT_LE(k->edges_in_use, last);
    last = k->edges_in_use;
  }
  EXPECT_EQ(k->edges_in_use, 4);
  EXPECT_EQ(k->move_counts[kPlus2Moves], 0);
}

TEST_F(BfacfMethods, QTableWithQOneReplaysBfacf) {
  auto plain = knot_of("NNNEEESSSWWW");
  auto tabled = knot_of("NNNEEESSSWWW");
  set_fugacity(plain.get(), 0.21);
  init_q_probs(tabled.get(), 16008, 0, 0.21, 1.0);
  const auto& row = tabled->q_table[40];
  EXPECT_NEAR(row[0], plain->first_component->p_plus2, 1e-15);
  EXPECT_NEAR(row[2], plain->first_component->p_minus2, 1e-15);
  EXPECT_EQ(tabled->q_table[3][0], 0.0);  // rows below 4 stay empty
  seed_rand(77);
  for (int i = 0; i < 30000; ++i) bfacf_step(plain.get());
  seed_rand(77);
  for (int i = 0; i < 30000; ++i) bfacfq_step(tabled.get());
  EXPECT_EQ(lattice_news_word(plain.get()), lattice_news_word(tabled.get()));
  EXPECT_EQ(lattice_point_list(plain.get()), lattice_point_list(tabled.get()));
  // A knot as long as the table has rows is left alone.
  init_q_probs(tabled.get(), tabled->edges_in_use, 0, 0.21, 1.0);
  EXPECT_EQ(bfacfq_step(tabled.get()), 0);
}

TEST_F(BfacfMethods, KjcCrankshaftRebuildsTheUWhenItsTurnIsBlocked) {
  auto k = knot_of("NNESSW");
  LatticeEdge* top = edge_at(k.get(), {0, 2, 0});  // the E edge of the top U
  ASSERT_EQ(top->pool_index, 2);
  // The crankshaft would turn the U up to (0, 1, 1); block that site.
  k->site(LatticeIVec3{0, 1, 1} + k->offset) = 1;
  play({2.5 / 6, 0.9, 0.3});  // pick slot 2; the unused draw; perpendicular index 1 (Up)
  EXPECT_EQ(kjc_step(k.get()), 1);
  EXPECT_EQ(lattice_news_word(k.get()), "NNESSW");
  EXPECT_EQ(k->edges_in_use, 6);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  // Unblocked, the same draws turn it.
  k->site(LatticeIVec3{0, 1, 1} + k->offset) = 0;
  play({(top->pool_index + 0.5) / 6, 0.9, 0.3});
  EXPECT_EQ(kjc_step(k.get()), 1);
  EXPECT_NE(lattice_news_word(k.get()), "NNESSW");
  EXPECT_EQ(k->edges_in_use, 6);
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
}

TEST_F(BfacfMethods, ARefusedPivotLeavesKnotAndGridAsTheyWere) {
  auto k = knot_of("NNNNNEEEEESSSSSWWWWW");
  int refused = 0, accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    const auto before = lattice_point_list(k.get());
    const auto grid = k->occupancy;
    if (pivot_step(k.get())) {
      ++accepted;
    } else {
      ++refused;
      ASSERT_EQ(lattice_point_list(k.get()), before);
      ASSERT_TRUE(grid == k->occupancy);
    }
    ASSERT_EQ(check_lattice_knot(k.get()), 0);
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(accepted, 0);
  EXPECT_EQ(k->edges_in_use, 20);
}

TEST_F(BfacfMethods, PivotGivesUpOnAKnotWithoutAFarPair) {
  auto k = knot_of("NESW");
  EXPECT_EQ(pivot_step(k.get()), 0);
}

// Rooted, oriented polygons of n steps from the origin, by number of corners.
void enumerate_polygons(int n, std::map<std::pair<int, int>, double>& counts) {
  std::set<std::tuple<int, int, int>> visited{{0, 0, 0}};
  std::vector<int> dirs;
  std::function<void(LatticeIVec3)> walk = [&](LatticeIVec3 p) {
    const int depth = static_cast<int>(dirs.size());
    for (int d = 0; d < 6; ++d) {
      const LatticeIVec3 q = p + kLatticeSteps[d];
      const int left = n - depth - 1;
      if (std::abs(q.x) + std::abs(q.y) + std::abs(q.z) > left) continue;
      if (left == 0) {
        if (!(q == LatticeIVec3{})) continue;
        dirs.push_back(d);
        int corners = 0;
        for (int i = 0; i < n; ++i) corners += dirs[i] != dirs[(i + n - 1) % n];
        counts[{n, corners}] += 1;
        dirs.pop_back();
        continue;
      }
      if (!visited.insert({q.x, q.y, q.z}).second) continue;
      dirs.push_back(d);
      walk(q);
      dirs.pop_back();
      visited.erase({q.x, q.y, q.z});
    }
  };
  walk({});
}

// With edges picked uniformly, BFACF with the move probabilities of fugacity z samples a
// polygon of n edges and energy E with weight n z^n exp(-E) (n^q z^n exp(-E) for BFACFq),
// which per rooted polygon is z^n exp(-E) (n^(q-1) z^n exp(-E)). A long run at a fixed seed
// must reproduce the resulting distribution over length and corner count.
void check_stationary_distribution(int method, double z, double q, double stiffness) {
  seed_rand(2024);
  lattice_corner_stiffness = stiffness;
  lattice_site_energy = stiffness != 0.0 ? lattice_corner_energy : nullptr;
  auto k = knot_of("NESW");
  k->energy_weighting = stiffness != 0.0;
  set_fugacity(k.get(), z);
  if (method == kMethodBfacfq) init_q_probs(k.get(), 16008, 0, z, q);
  const double w = method == kMethodBfacfq ? q - 1.0 : 0.0;

  std::map<std::pair<int, int>, double> expected;
  for (int n : {4, 6, 8}) enumerate_polygons(n, expected);
  EXPECT_EQ(expected[std::make_pair(4, 4)], 24);  // 3 squares, 4 starts, 2 ways round
  double total = 0;
  for (auto& [key, count] : expected) {
    count *= std::pow(key.first, w) * std::pow(z, key.first) * std::exp(-stiffness * key.second);
    total += count;
  }
  std::map<std::pair<int, int>, double> seen;
  double samples = 0;
  BfacfStepFunction step = bfacf_step_function(method);
  const int attempts = 3000000;
  for (int i = 0; i < attempts; ++i) {
    step(k.get());
    const int n = k->edges_in_use;
    if (n > 8) continue;
    seen[{n, count_lattice_corners(k.get())}] += 1;
    samples += 1;
  }
  EXPECT_EQ(check_lattice_knot(k.get()), 0);
  for (auto& [key, weight] : expected) {
    const double p = weight / total;
    if (p < 0.01) continue;
    const double observed = seen[key] / samples;
    // Successive states are correlated; the bound allows for an effective sample fifty
    // times smaller than the number of attempts (a wrong weight of a length or of a corner
    // moves these fractions by several times the bound).
    const double sigma = std::sqrt(p * (1 - p) / (samples / 50.0));
    EXPECT_NEAR(observed, p, 4 * sigma) << "n " << key.first << " corners " << key.second;
  }
  lattice_site_energy = nullptr;
  lattice_corner_stiffness = 0.0;
}

TEST_F(BfacfMethods, BfacfSamplesTheGrandCanonicalWeights) { check_stationary_distribution(kMethodBfacf, 0.18, 1, 0.0); }

TEST_F(BfacfMethods, MetropolisWeightingKeepsDetailedBalance) {
  check_stationary_distribution(kMethodBfacf, 0.3, 1, 0.7);
}

TEST_F(BfacfMethods, BfacfqWeightsLengthsByTheirPower) { check_stationary_distribution(kMethodBfacfq, 0.15, 2.0, 0.0); }

}  // namespace
