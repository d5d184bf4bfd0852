// The store's hot walks: the pair iterators that the relaxation and the crossing code run
// every step, over a link of two rings.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/knot_store.h"
#include "core/parameters.h"

namespace {
// Each benchmark calls this before its timed loop, so setup stays out of the figures.
void build_two_rings(int beads_each) {
  initialize_parameters();
  allocate_beads(2 * beads_each + 10, 1);
  allocate_components(10, 1);
  // The loop fills records 0 and 1 but appends at bead_count, so it relies on the store being
  // empty here.
  delete_component(0, "all", 1);
  for (int c = 0; c < 2; ++c) {
    ComponentRecord& r = component_table[c];
    r.first = bead_count;
    // The range is inclusive: with 500 beads each, the rings take beads 0 to 499 and 500 to 999.
    r.last = bead_count + beads_each - 1;
    r.closed = 1;
    for (int k = 0; k < beads_each; ++k) {
      const double t = 2.0 * 3.14159265358979 * k / beads_each;
      bead_positions[bead_count + k] = Vec3{std::cos(t) + c, std::sin(t), 0.0};
    }
    // Advanced only after the positions are written, since they use bead_count as the ring's
    // offset.
    bead_count += beads_each;
    ++component_count;
  }
  link_all_components();
}

void BM_NonadjacentEdgePairs(benchmark::State& state) {
  build_two_rings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double sum = 0.0;
    for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
      sum += compute_squared_distance(bead_positions[i], bead_positions[j]);
    });
    benchmark::DoNotOptimize(sum);
  }
  // A closed ring has as many edges as beads. Of N edges, each pairs with N - 3, leaving out
  // itself and its two neighbours, and halving counts each pair once: 500 beads per ring give 1000
  // * 997 / 2 = 498,500.
  state.SetItemsProcessed(state.iterations() * (2 * state.range(0)) * (2 * state.range(0) - 3) / 2);
}
BENCHMARK(BM_NonadjacentEdgePairs)->Arg(500)->Arg(2000);

void BM_EdgeWalk(benchmark::State& state) {
  build_two_rings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double length = 0.0;
    for_each_edge([&](int i, int) { length += compute_vector_distance(bead_positions[i], bead_positions[bead_next[i]]); });
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_EdgeWalk)->Arg(20000);
}  // namespace
