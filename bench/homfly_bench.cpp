// HOMFLY-PT of the 249 knots of the shared knot table (3_1 to 10_165): each knot's minimal
// stick polygon with every edge cut into equal pieces (about 200 beads, as the invariant test
// takes it), and the `homfly` command on it, its output captured. Arg 0 is the command as
// users type it (through the ktools scripts), arg 1 the legacy route the scripts call. The
// time is per knot: the diagram, the helper's computation and the answer.
//
// With SKEINORA_BENCH_DIAGRAMS=FOLDER each knot's crossing data (the input of the HOMFLY
// computation) and its answer are first written there as NAME.dat and NAME.homfly, for the
// comparison with Regina in bench/compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_links.h"
#include "command/line_executor.h"
#include "core/bead_splitting.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/polynomial_invariants.h"
#include "shell/register_all.h"

namespace {
std::string captured;
void capture(const char* text) { captured += text; }

// The table's stick polygons by name.
const std::vector<std::pair<std::string, std::vector<Vec3>>>& table_knots() {
  static std::vector<std::pair<std::string, std::vector<Vec3>>> knots;
  if (!knots.empty()) return knots;
  const auto folder = std::filesystem::path(SKEINORA_SOURCE_DIR) / "tests/physics/fixtures/knots/stick";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".txt" || name.find('_') == std::string::npos) continue;
    std::ifstream in(entry.path());
    std::vector<Vec3> corners;
    Vec3 p;
    while (in >> p.x >> p.y >> p.z) corners.push_back(p);
    knots.emplace_back(name, corners);
  }
  std::sort(knots.begin(), knots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return knots;
}

// The polygon as the only component, every edge cut into equal pieces, about 200 beads.
void place_knot(const std::vector<Vec3>& corners) {
  place_bench_component(corners);
  split_every_edge(std::max(1, 200 / static_cast<int>(corners.size())));
}

void set_up() {
  static bool ready = false;
  graphics_on = 0;
  if (!ready) {
    initialize_parameters();
    register_all_commands();
    find_Skeinora_home();
    add_search_paths(SKEINORA_TOOLS_DIR, 'x');
    ready = true;
  }
  lua_capture_output = 1;
  capture_output_text = capture;
}

// Each knot's crossing data and answer, for the comparison with another program.
void write_diagrams(const char* folder) {
  std::filesystem::create_directories(folder);
  homfly_legacy = true;
  for (const auto& [name, corners] : table_knots()) {
    place_knot(corners);
    const std::string base = (std::filesystem::path(folder) / name).string();
    captured.clear();
    execute_command_line("homfly " + base + ".dat");
    // The answer lines, without the note that the data was written.
    std::string answer = captured.substr(0, captured.find("crossing data written"));
    std::ofstream(base + ".homfly") << answer;
  }
  homfly_legacy = false;
}

void BM_HomflyTableKnots(benchmark::State& state) {
  set_up();
  const auto& knots = table_knots();
  if (knots.size() != 249) {
    state.SkipWithError("the knot table's stick polygons were not found");
    return;
  }
  if (const char* folder = std::getenv("SKEINORA_BENCH_DIAGRAMS")) write_diagrams(folder);
  homfly_legacy = state.range(0) == 1;
  std::size_t answers = 0;
  for (auto _ : state) {
    for (const auto& [name, corners] : knots) {
      place_knot(corners);
      captured.clear();
      execute_command_line("homfly");
      answers += captured.size() > 1;
    }
  }
  homfly_legacy = false;
  lua_capture_output = 0;
  state.counters["answered"] = static_cast<double>(answers) / (state.iterations() * knots.size());
  state.counters["time/knot"] = benchmark::Counter(static_cast<double>(state.iterations() * knots.size()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                 benchmark::Counter::kIs1000);
}
BENCHMARK(BM_HomflyTableKnots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
