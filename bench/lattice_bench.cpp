// Attempted BFACF moves per second at the cubic lattice's critical fugacity, for knots of
// about 100, 1,000 and 10,000 edges on the front end's 256^3 lattice with its 108,000-record
// pool. Each knot is grown from a unit square (at a higher fugacity, capped at the target
// length), then held within 10% of that length by its edge limits while it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

#include "lattice/bfacf_methods.h"
#include "lattice/bfacf_moves.h"
#include "lattice/lattice_engine.h"
#include "lattice/lattice_obstacles.h"
#include "lattice/lattice_recombination.h"
#include "lattice/strand_passage.h"
#include "lattice/lattice_random.h"
#include "lattice/news_words.h"

namespace {
constexpr double kCriticalZ = 0.2134909;

LatticeKnot* knot_of_length(int length) {
  static std::map<int, std::unique_ptr<LatticeKnot>> knots;
  auto& slot = knots[length];
  if (slot) return slot.get();
  set_lattice_size(256, 256, 256);
  lattice_uniform_source = rand_uniform;
  seed_rand(length);
  std::vector<LatticeIVec3> square;
  news_word_points("NESW", square);
  slot = make_lattice_knot({square}, 108000);
  LatticeKnot* k = slot.get();
  LatticeComponent* c = k->first_component;
  set_component_fugacity(c, 0.3);
  c->max_edges = length;
  while (c->edge_count < length) bfacf_step(k);
  set_component_fugacity(c, kCriticalZ);
  c->min_edges = length - length / 10;
  c->max_edges = length + length / 10;
  for (int i = 0; i < 50 * length; ++i) bfacf_step(k);
  return k;
}

void BM_BfacfAttempts(benchmark::State& state) {
  LatticeKnot* k = knot_of_length(static_cast<int>(state.range(0)));
  constexpr int kBatch = 1000;
  int64_t accepted = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) accepted += bfacf_step(k);
    benchmark::DoNotOptimize(accepted);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["edges"] = k->edges_in_use;
  state.counters["accepted"] = benchmark::Counter(static_cast<double>(accepted) / (state.iterations() * kBatch));
}
BENCHMARK(BM_BfacfAttempts)->Arg(100)->Arg(1000)->Arg(10000);

void BM_XbfacfAttempts(benchmark::State& state) {
  LatticeKnot* k = knot_of_length(static_cast<int>(state.range(0)));
  build_projected_bond_table(k);
  constexpr int kBatch = 1000;
  int64_t accepted = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) accepted += xbfacf_step(k);
    benchmark::DoNotOptimize(accepted);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  k->projected_bonds.clear();
}
BENCHMARK(BM_XbfacfAttempts)->Arg(1000);
}  // namespace

namespace {
// The floor under every method: two draws and the random pick of an edge record.
void BM_DrawAndPickOnly(benchmark::State& state) {
  LatticeKnot* k = knot_of_length(1000);
  constexpr int kBatch = 1000;
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      const double u = lattice_uniform();
      LatticeEdge* e = k->pool[static_cast<std::size_t>(static_cast<int>(u * k->edges_in_use))];
      sum += e->direction + lattice_uniform();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_DrawAndPickOnly);
}  // namespace

namespace {
// The searches of the recombination and strand-passage options over the whole knot: the
// site-id grid is written and cleared once per search, each edge looks at its four sides.
void BM_RecombinationSiteSearch(benchmark::State& state) {
  LatticeKnot* k = knot_of_length(static_cast<int>(state.range(0)));
  int64_t found = 0;
  for (auto _ : state) {
    found += find_recombination_sites(k, nullptr);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * k->edges_in_use);
  state.counters["edges"] = k->edges_in_use;
  state.counters["sites"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}
BENCHMARK(BM_RecombinationSiteSearch)->Arg(1000)->Arg(10000);

void BM_ClaspSearch(benchmark::State& state) {
  LatticeKnot* k = knot_of_length(static_cast<int>(state.range(0)));
  int64_t found = 0;
  for (auto _ : state) {
    found += for_each_clasp(k, nullptr);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * k->edges_in_use);
  state.counters["edges"] = k->edges_in_use;
}
BENCHMARK(BM_ClaspSearch)->Arg(1000)->Arg(10000);

// Whole-grid obstacle edits on the front end's 256^3 lattice (16.8 million sites).
void BM_InvertLattice(benchmark::State& state) {
  LatticeKnot* k = knot_of_length(1000);
  for (auto _ : state) {
    invert_lattice(k);
    benchmark::ClobberMemory();
  }
  // An even number of inversions leaves the knot's grid as it was.
  if (state.iterations() % 2) invert_lattice(k);
  state.SetItemsProcessed(state.iterations() * lattice_size.xyz);
}
BENCHMARK(BM_InvertLattice)->Unit(benchmark::kMillisecond);

void BM_DilateLattice(benchmark::State& state) {
  static std::unique_ptr<LatticeKnot> own;
  set_lattice_size(256, 256, 256);
  std::vector<LatticeIVec3> square;
  news_word_points("NESW", square);
  own = make_lattice_knot({square}, 1000);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(own->occupancy.begin(), own->occupancy.end(), uint8_t{0});
    fill_lattice_box(own.get(), {-20, -20, -20}, {20, 20, 20});
    state.ResumeTiming();
    dilate_lattice(own.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * lattice_size.xyz);
}
BENCHMARK(BM_DilateLattice)->Unit(benchmark::kMillisecond);
}  // namespace
