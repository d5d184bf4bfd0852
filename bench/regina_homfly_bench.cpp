// Regina's homfly() (its C++ engine, Debian's regina-normal-dev, a topology program outside
// this project) on the minimal diagrams that BM_HomflyMinimalDiagrams of homfly_bench times:
// each of the 249 knots of the shared table read from its DT code, as our diagram constructor
// draws it. Arg 0 times homfly() alone, the diagrams read beforehand (a diagram keeps its
// polynomial once computed, so each round reads them afresh); arg 1 reading the code as well.
// The time is per diagram, for bench/compare to set beside ours.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <regina-normal/link/link.h>

#include "knot_table_codes.h"

namespace {
void BM_ReginaMinimalDiagrams(benchmark::State& state) {
  std::vector<std::string> codes;
  for (const auto& [name, code] : table_dt_codes()) codes.push_back(code);
  if (codes.size() != 249) {
    state.SkipWithError("the knot table's DT codes were not found");
    return;
  }
  const bool reading = state.range(0) == 1;
  std::size_t answered = 0;
  for (auto _ : state) {
    std::vector<regina::Link> links;
    if (!reading) {
      state.PauseTiming();
      for (const std::string& code : codes) links.push_back(regina::Link::fromDT(code));
      state.ResumeTiming();
      for (regina::Link& link : links) answered += !link.homfly().isZero();
    } else {
      for (const std::string& code : codes) answered += !regina::Link::fromDT(code).homfly().isZero();
    }
  }
  benchmark::DoNotOptimize(answered);
  state.counters["time/diagram"] = benchmark::Counter(static_cast<double>(state.iterations() * codes.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReginaMinimalDiagrams)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}  // namespace
