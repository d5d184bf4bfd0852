// Relaxation speed: whole steps with the default forces (springs and repulsion, fast
// collisions), the repulsion sum alone, and the safe-move test of a move phase alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/dynamics_settings.h"
#include "physics/energies.h"
#include "physics/force_terms.h"
#include "physics/pair_sums.h"
#include "physics/relaxation_step.h"
#include "physics/safe_move.h"
#include "shell/register_all.h"
#include "bench_links.h"
#include "old_path_switch.h"

namespace {

// The trefoil with the default dynamics and current working constants.
void build_trefoil(int n) {
  place_bench_trefoil(n);
  reset_dynamics();
  update_force_constants();
  // The former repulsion sum visited every ordered pair, bead row by bead row.
  force_repulsion_row_path(bench_old_path());
}

void BM_RelaxationStep(benchmark::State& state) {
  build_trefoil(static_cast<int>(state.range(0)));
  relax_thread_count = static_cast<int>(state.range(1));
  relax_running = 1;
  par::ittarget = 2000000000;
  for (auto _ : state) {
    relax_step();
    relax_running = 1;
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["stuck"] = stuck_move_count;
}
BENCHMARK(BM_RelaxationStep)
    ->ArgNames({"beads", "threads"})
    ->Args({100, 1})
    ->Args({100, 8})
    ->Args({500, 1})
    ->Args({500, 8})
    ->Args({1000, 1})
    ->Args({1000, 8})
    ->Args({3000, 1})
    ->Args({3000, 8})
    ->Args({20000, 1})
    ->Args({20000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RepulsionSum(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  build_trefoil(n);
  relax_thread_count = static_cast<int>(state.range(1));
  for (auto _ : state) {
    apply_elec_force();
    benchmark::ClobberMemory();
  }
  // Counted as ordered pairs, n (n - 1) per sum, though the sum visits each unordered pair once.
  state.counters["pairs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n * (n - 1.0), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepulsionSum)
    ->ArgNames({"beads", "threads"})
    ->Args({1000, 1})
    ->Args({1000, 8})
    ->Args({3000, 1})
    ->Args({3000, 8})
    ->Args({20000, 1})
    ->Args({20000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same sum with the lane width forced: each vector unit's clone at work on this processor.
void BM_RepulsionSumLanes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  if (width > repulsion_widest_lane_width()) {
    state.SkipWithError("this processor does not run that vector unit");
    return;
  }
  build_trefoil(n);
  relax_thread_count = 1;
  force_repulsion_lane_width(width);
  for (auto _ : state) {
    apply_elec_force();
    benchmark::ClobberMemory();
  }
  force_repulsion_lane_width(0);
  state.counters["pairs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n * (n - 1.0), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepulsionSumLanes)
    ->ArgNames({"beads", "lanes"})
    ->Args({3000, 2})
    ->Args({3000, 4})
    ->Args({3000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The safe-move test of one move phase: every bead proposed 0.05 off its place and tested
// against both neighbours, through the grid (built once per phase) or the plain scan.
void BM_SafeMovePhase(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool grid = state.range(1) != 0;
  build_trefoil(n);
  SafeMoveIndex index;
  long long refused = 0;
  for (auto _ : state) {
    if (grid)
      index.build(par::max_dr);
    else
      index.clear();
    for (int i = 0; i < n; ++i) {
      Vec3 p = bead_positions[i];
      p.z += 0.05;
      refused += !is_safe_move_with(index, p, i, bead_next[i], 0) || !is_safe_move_with(index, p, i, bead_prev[i], 0);
    }
  }
  benchmark::DoNotOptimize(refused);
  state.counters["beads/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SafeMovePhase)
    ->ArgNames({"beads", "grid"})
    ->Args({100, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({3000, 0})
    ->Args({3000, 1})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The grid of a move phase alone, built over the link as the step builds it (slack max-dr).
void BM_SafeMoveGridBuild(benchmark::State& state) {
  build_trefoil(static_cast<int>(state.range(0)));
  SafeMoveIndex index;
  for (auto _ : state) {
    index.build(par::max_dr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SafeMoveGridBuild)->ArgNames({"beads"})->Arg(3000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
// A run whose first steps moved no bead says how near the nearest two edges that share no bead
// are. Here on the torus knot (2, 3) of N beads, whose edges lie nearer than `close', so that no
// bead can move, measured as the notice measures it (SKEINORA_BENCH_OLD_PATH=1: the former
// measure, over every pair of edges).
void BM_StillLinkNotice(benchmark::State& state) {
  place_bench_component(bench_torus_knot_points(2, 3, static_cast<int>(state.range(0))));
  const bool old_path = bench_old_path();
  double nearest = 0.0;
  for (auto _ : state) nearest = old_path ? min_cylinder_distance() : nearest_edge_distance_below(par::close);
  state.counters["nearest"] = nearest;
}
BENCHMARK(BM_StillLinkNotice)
    ->ArgNames({"beads"})
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

long long status_bytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::atoll(line.c_str() + key.size() + 1) * 1024;
  return -1;
}

// The memory that a relaxation step takes as a user meets it: `go 1` typed (so that it leaves
// an undo snapshot; undo:0 leaves none) on a link of N beads that no step has run on yet, as
// the rise of the peak resident size over the size before, per bead. Only the first step in a
// process shows it, so run each alone: --benchmark_filter='BM_RelaxationStepMemory/beads:100000/undo:1'.
void BM_RelaxationStepMemory(benchmark::State& state) {
  static bool commands = false;
  graphics_on = 0;  // so that `go` runs its steps at once, with no bead limit
  if (!commands) register_all_commands();
  commands = true;
  const int n = static_cast<int>(state.range(0));
  build_trefoil(n);
  par::verbose = 0;
  long long before = -1, peak = -1;
  for (auto _ : state) {
    before = status_bytes("VmRSS");
    // Writing 5 sets the peak back to the present size.
    std::ofstream("/proc/self/clear_refs") << "5";
    undo_armed = state.range(1) != 0;
    execute_command_line("go 1");
    peak = status_bytes("VmHWM");
  }
  if (before < 0 || peak < 0) {
    state.SkipWithError("no /proc/self/status here");
    return;
  }
  state.counters["B/bead"] = static_cast<double>(peak - before) / n;
  state.counters["MB"] = static_cast<double>(peak - before) / 1e6;
}
BENCHMARK(BM_RelaxationStepMemory)
    ->ArgNames({"beads", "undo"})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Memory over a session: L typed lines `go 1` (each leaves an undo snapshot) on a link of N
// beads, as the rise of the resident size over each third of the lines. Run it alone.
void BM_TypedStepsMemory(benchmark::State& state) {
  static bool commands = false;
  graphics_on = 0;
  if (!commands) register_all_commands();
  commands = true;
  const int n = static_cast<int>(state.range(0)), lines = static_cast<int>(state.range(1));
  build_trefoil(n);
  par::verbose = 0;
  long long rss[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    rss[0] = status_bytes("VmRSS");
    for (int k = 1; k <= lines; ++k) {
      undo_armed = 1;
      execute_command_line("go 1");
      if (k % (lines / 3) == 0 && k / (lines / 3) <= 3) rss[k / (lines / 3)] = status_bytes("VmRSS");
    }
  }
  for (int third = 1; third <= 3; ++third)
    state.counters["MB+" + std::to_string(third)] = static_cast<double>(rss[third] - rss[third - 1]) / 1e6;
}
BENCHMARK(BM_TypedStepsMemory)
    ->ArgNames({"beads", "lines"})
    ->Args({3000, 1500})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
