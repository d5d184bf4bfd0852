// Making a torus knot alternate: the crossing marks of every edge in the z projection.
#include <benchmark/benchmark.h>

#include <vector>

#include "construct/modifications.h"
#include "bench_links.h"

namespace {
void BM_Alternate(benchmark::State& state) {
  const std::vector<Vec3> points = bench_torus_knot_points(7, 10, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    place_bench_component(points);
    state.ResumeTiming();
    make_alternating("");
  }
}
BENCHMARK(BM_Alternate)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
}  // namespace
