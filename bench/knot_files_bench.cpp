// The native knot file of a large link: `save` and `load` as typed, on a trefoil of N beads in
// the default coordinate section (three big-endian floats a bead). The files go to a temporary
// folder, which is the working folder while the benchmarks run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_links.h"
#include "command/line_executor.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "knotio/knot_memory.h"
#include "knotio/native_knot_file.h"
#include "shell/register_all.h"

namespace {
std::filesystem::path made_folder;

// The program's commands, the default parameters and a fresh working folder, once.
const std::filesystem::path& bench_folder() {
  static const std::filesystem::path folder = [] {
    graphics_on = 0;
    register_all_commands();
    initialize_parameters();
    find_Skeinora_home();  // the search paths, the working folder first
    const auto f = std::filesystem::temp_directory_path() / ("skeinora_knot_files_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(f);
    std::filesystem::current_path(f);
    made_folder = f;
    return f;
  }();
  return folder;
}

void place_link(int n) {
  bench_folder();
  place_bench_trefoil(n);
  par::verbose = 0;
}

void BM_SaveKnotFile(benchmark::State& state) {
  place_link(static_cast<int>(state.range(0)));
  for (auto _ : state) execute_command_line("save bench.k");
  const auto size = std::filesystem::file_size(bench_folder() / "bench.k");
  state.SetBytesProcessed(static_cast<long long>(size) * state.iterations());
}
BENCHMARK(BM_SaveKnotFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadKnotFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  place_link(n);
  execute_command_line("save bench.k");
  const auto size = std::filesystem::file_size(bench_folder() / "bench.k");
  for (auto _ : state) execute_command_line("load bench.k");
  if (bead_count != n) state.SkipWithError("the file did not load");
  state.SetBytesProcessed(static_cast<long long>(size) * state.iterations());
}
BENCHMARK(BM_LoadKnotFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A long session of small loads, each a typed line that leaves an undo snapshot: N loads of a
// trefoil of 100 beads after the memory was cleared, the time of a load. The snapshots pile up
// within `undomem` (64 MiB, a few hundred thousand of these), so a load must not look through
// all of them.
void BM_LoadInALongSession(benchmark::State& state) {
  place_link(100);
  execute_command_line("save small.k");
  const int loads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    execute_command_line("undo init");
    state.ResumeTiming();
    for (int k = 0; k < loads; ++k) {
      undo_armed = 1;
      execute_command_line("load small.k");
    }
  }
  if (!knot_memory_has("undo" + std::to_string(loads - 1))) state.SkipWithError("no snapshot was left");
  state.counters["time/load"] = benchmark::Counter(static_cast<double>(loads) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadInALongSession)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The file's bytes alone, formatted into a stream that keeps nothing (/dev/null): what `save`
// takes beyond holding and writing them.
void BM_FormatKnotFile(benchmark::State& state) {
  place_link(static_cast<int>(state.range(0)));
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (!sink) {
    state.SkipWithError("no /dev/null");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(write_native_knot_file(sink, 0));
  std::fclose(sink);
}
BENCHMARK(BM_FormatKnotFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Removes the folder when the program ends.
struct RemoveFolder {
  ~RemoveFolder() {
    if (made_folder.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(made_folder, ignored);
  }
} remove_folder;
}  // namespace
