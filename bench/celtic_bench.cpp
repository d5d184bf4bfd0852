// The Celtic box mesh of 40 x 40 x 40 (9,600 cells): building it, which links every cell
// side through a table of rounded corners, and tracing the knot on it.
#include <benchmark/benchmark.h>

#include "core/parameters.h"
#include "workspace/celtic/celtic.h"

namespace {

void BM_CelticBoxMesh(benchmark::State& state) {
  initialize_parameters();
  par::verbose = 0;
  par::silent = 1;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    build_celtic_box_mesh(4, n, n, n, 0);
    benchmark::DoNotOptimize(celtic_cells.data());
  }
  state.counters["cells"] = static_cast<double>(celtic_cells.size());
}
BENCHMARK(BM_CelticBoxMesh)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_CelticTrace(benchmark::State& state) {
  initialize_parameters();
  par::verbose = 0;
  par::silent = 1;
  build_celtic_box_mesh(4, 40, 40, 40, 0);
  for (auto _ : state) benchmark::DoNotOptimize(trace_celtic_knot(nullptr, nullptr));
}
BENCHMARK(BM_CelticTrace)->Unit(benchmark::kMillisecond);

}  // namespace
