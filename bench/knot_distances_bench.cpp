// The knot-distance table: decoding the shipped file, and a shortest-path query between two
// 13-crossing knots (the search twice over the universe, the graph and its script).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "tangle/ravelix/hopmeter.h"

namespace {
const std::string kTable = SKEINORA_SOURCE_DIR "/resources/basic/tDistvalues3.lzwe";

// The loader prints its notes on the console; they are part of what a load costs.
void BM_LoadDistanceTable(benchmark::State& state) {
  for (auto _ : state) {
    set_hopmeter_error("");
    benchmark::DoNotOptimize(run_hopmeter({0, 0}, kTable));
  }
}
BENCHMARK(BM_LoadDistanceTable)->Unit(benchmark::kMillisecond);

void BM_ShortestPathBetween13CrossingKnots(benchmark::State& state) {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "knot_distances_bench";
  std::filesystem::create_directories(scratch);
  hopmeter_scratch_directory = scratch.string();
  run_hopmeter({0, 0}, kTable);
  // Knots 800 (13/1) and 1503 (377/233), as knot numbers, in the plane layout.
  for (auto _ : state) {
    if (!distance_table_loaded()) run_hopmeter({0, 0}, kTable);
    if (!run_hopmeter({static_cast<int>(state.range(0)), 1503, 8 + 32 + 64 + 128, 0, 0, 0}, kTable)) {
      state.SkipWithError(hopmeter_error_text.c_str());
      break;
    }
  }
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_ShortestPathBetween13CrossingKnots)->Arg(800)->Arg(1000)->Unit(benchmark::kMillisecond);
}  // namespace
