// The crossing engine and the exact average crossing number on torus knots.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/knot_store.h"
#include "physics/average_crossing_number.h"
#include "physics/crossing_engine.h"
#include "bench_links.h"
#include "old_path_switch.h"

namespace {
// The (p, q) torus knot with n beads, as the only component of the store.
void make_torus_knot(int p, int q, int n) { place_bench_component(bench_torus_knot_points(p, q, n)); }

void BM_FindCrossings(benchmark::State& state) {
  make_torus_knot(7, 10, static_cast<int>(state.range(0)));
  crossing_pair_search = state.range(1) ? PairSearch::kEveryPair : PairSearch::kAutomatic;
  unsigned n = 0;
  for (auto _ : state) {
    n = find_crossings();
    free_crossing_list();
  }
  crossing_pair_search = PairSearch::kAutomatic;
  state.counters["crossings"] = n;
}
BENCHMARK(BM_FindCrossings)->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);

// A star of n long edges through the middle, every pair of edges crossing, each bead at its
// own depth: n - 3 crossings on every edge. The first bead moves a little further before each
// build, so that the diagram is made afresh (a kept one would be handed back).
void BM_FindCrossingsEveryPairCrossing(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Vec3> points;
  for (int i = 0; i < n; ++i) {
    const double a = M_PI * i * (1.0 + 1.0 / n), r = 1.0 + 0.01 * std::sin(0.7 * i);
    points.push_back({r * std::cos(a), r * std::sin(a), 0.05 * std::sin(1.3 * i)});
  }
  place_bench_component(points);
  unsigned crossings = 0;
  for (auto _ : state) {
    bead_positions[0].z += 1e-9;
    crossings = find_crossings();
    free_crossing_list();
  }
  state.counters["crossings"] = crossings;
}
BENCHMARK(BM_FindCrossingsEveryPairCrossing)->Arg(300)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The guard every diagram command runs first (with the crossing estimate along z).
void BM_CheckPreconditions(benchmark::State& state) {
  make_torus_knot(7, 10, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(check_crossing_preconditions());
}
BENCHMARK(BM_CheckPreconditions)->Arg(20000)->Unit(benchmark::kMillisecond);

// The exact average crossing number; with SKEINORA_BENCH_OLD_PATH=1 the former scalar loop (four
// arcsines a pair, one pair after another), which bench/compare runs beside it.
void BM_ExactAcn(benchmark::State& state) {
  make_torus_knot(3, 4, static_cast<int>(state.range(0)));
  acn_threads = static_cast<int>(state.range(1));
  acn_use_reference_path = bench_old_path();
  for (auto _ : state) benchmark::DoNotOptimize(compute_exact_acn());
  acn_threads = 0;
  acn_use_reference_path = false;
  const double n = static_cast<double>(state.range(0));
  state.counters["pairs/s"] = benchmark::Counter(n * (n - 3) / 2 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["ns/pair"] = benchmark::Counter(n * (n - 3) / 2 * state.iterations(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                 benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ExactAcn)
    ->ArgNames({"beads", "threads"})
    ->ArgsProduct({{1000, 3000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The lane kernel at each forced width (2 SSE2, 4 AVX2, 8 AVX-512 or two AVX2 registers), one thread.
void BM_ExactAcnWidth(benchmark::State& state) {
  make_torus_knot(3, 4, 3000);
  acn_threads = 1;
  force_acn_lane_width(static_cast<int>(state.range(0)));
  state.counters["width"] = acn_lane_width();
  for (auto _ : state) benchmark::DoNotOptimize(compute_exact_acn());
  force_acn_lane_width(0);
  acn_threads = 0;
}
BENCHMARK(BM_ExactAcnWidth)->ArgName("width")->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
