// The aggregate's contact test runs for every walker step: 1,000 walkers for 100 sweeps
// against a 10,000-segment aggregate, through the uniform grid of midpoints and through the
// plain scan of every segment (aim: the grid at least 10 times faster in the same run).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/random_numbers.h"
#include "core/vectors.h"
#include "extras/dla.h"

namespace {

// A branching tree of grown-sized segments about the origin, and walkers on its launch sphere.
struct Start {
  std::vector<DlaSegment> segments;
  std::vector<Vec3> walkers;
  double radius = 0;
};

const Start& start_state() {
  static const Start s = [] {
    reset_dla(0);
    seed_rand(2024);
    add_dla_segment(Vec3{}, Vec3{});
    while (dla.segments.size() < 10000) {
      const DlaSegment& from = dla.segments[static_cast<std::size_t>(rand_integer(0, static_cast<int>(dla.segments.size())))];
      Vec3 d, end;
      random_unit_vector(d);
      mult_vector(d, d, 0.08);
      add_vector(end, from.end, d);
      add_dla_segment(from.end, end);
    }
    dla.walkers.assign(1000, Vec3{});
    for (int i = 0; i < 1000; ++i) launch_dla_walker(i);
    Start out{dla.segments, dla.walkers, dla.radius};
    reset_dla(0);
    return out;
  }();
  return s;
}

void run_sweeps(benchmark::State& state, bool plain) {
  const Start& s = start_state();
  std::size_t grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reset_dla(0);
    for (const DlaSegment& g : s.segments) add_dla_segment(g.start, g.end);
    dla.walkers = s.walkers;
    dla.radius = s.radius;
    dla.plain_scan = plain;
    seed_rand(77);
    Vec3 q;
    find_dla_contact(Vec3{}, q);  // the grid is built outside the timing
    state.ResumeTiming();
    run_dla_steps(100);
    grown = dla.segments.size() - s.segments.size();
    benchmark::DoNotOptimize(grown);
  }
  state.counters["stuck"] = static_cast<double>(grown);
  dla.plain_scan = false;
}

void BM_DlaSweepsPlainScan(benchmark::State& state) { run_sweeps(state, true); }
void BM_DlaSweepsContactGrid(benchmark::State& state) { run_sweeps(state, false); }
BENCHMARK(BM_DlaSweepsPlainScan)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DlaSweepsContactGrid)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
