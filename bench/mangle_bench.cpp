// Safe crankshaft passes of `mangle` on a relaxed trefoil: one rotation, the safe test of the
// pairs it changed (an edge at a turned bead against an edge at none, from the link last found
// safe), and the restore of a refused pass.
#include <benchmark/benchmark.h>

#include "bench_links.h"
#include "construct/bead_edits.h"
#include "core/random_numbers.h"

namespace {
void BM_MangleSafePass(benchmark::State& state) {
  place_bench_trefoil(static_cast<int>(state.range(0)));
  seed_rand(11);
  long long kept = 0;
  for (auto _ : state) kept += mangle_passes(1, 20.0, 0, 0, 1);
  state.counters["kept"] = benchmark::Counter(static_cast<double>(kept), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}
// A pass should cost in proportion to the beads: the sizes show how it grows.
BENCHMARK(BM_MangleSafePass)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}  // namespace
