// The proximity map's recomputation (every pair of segments' closest approach) at the map's
// default bead limit of 1500, as a relaxation with the map window open pays it every step.
#include <benchmark/benchmark.h>

#include "bench_links.h"
#include "core/parameters.h"
#include "workspace/proximity_map.h"

namespace {

void BM_RecomputeProximityMap(benchmark::State& state) {
  initialize_parameters();
  par::verbose = 0;
  par::silent = 1;
  map_mode = static_cast<int>(state.range(1));
  place_bench_trefoil(static_cast<int>(state.range(0)));
  recompute_proximity_map();
  for (auto _ : state) {
    recompute_proximity_map();
    benchmark::DoNotOptimize(map_values.data());
  }
  state.counters["pairs"] = static_cast<double>(map_values.size());
}
BENCHMARK(BM_RecomputeProximityMap)
    ->Args({1500, kMapEdges})
    ->Args({1500, kMapBeads})
    ->Args({500, kMapEdges})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
