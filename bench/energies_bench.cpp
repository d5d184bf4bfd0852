// Knot energies: the MD sum over non-adjacent edge pairs and the symmetric energy over ordered
// bead pairs, both quadratic and summed in fixed chunks over the thread pool.
#include <benchmark/benchmark.h>

#include "bench_links.h"
#include "physics/energies.h"
#include "physics/force_terms.h"

namespace {

template <double (*Energy)()>
void BM_Energy(benchmark::State& state) {
  place_bench_trefoil(static_cast<int>(state.range(0)));
  relax_thread_count = static_cast<int>(state.range(1));
  double e = 0.0;
  for (auto _ : state) benchmark::DoNotOptimize(e = Energy());
  state.counters["energy"] = e;
}

void energy_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"beads", "threads"});
  for (int n : {1000, 5000})
    for (int t : {1, 4}) b->Args({n, t});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Energy<md_energy>)->Name("BM_MdEnergy")->Apply(energy_args);
BENCHMARK(BM_Energy<symmetric_energy>)->Name("BM_SymmetricEnergy")->Apply(energy_args);
BENCHMARK(BM_Energy<min_cylinder_distance>)->Name("BM_MinCylinderDistance")->Apply(energy_args);

}  // namespace
