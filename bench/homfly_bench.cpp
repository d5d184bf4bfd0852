// HOMFLY-PT of the 249 knots of the shared knot table (3_1 to 10_165): each knot's minimal
// stick polygon with every edge cut into equal pieces (about 200 beads, as the invariant test
// takes it), and the `homfly` command on it, its output captured. Arg 0 is the command as
// users type it (through the ktools scripts), arg 1 the legacy route the scripts call. The
// time is per knot: the diagram, the helper's computation and the answer.
//
// BM_HomflyLargeDiagrams times the command on larger diagrams by class: the (2, n) torus knots
// to n = 301 and the (3, n) ones to n = 100 (coefficients past 64 bits), the (7, 8) torus knot
// (a wide closed braid), views of figure-eight lattice knots after BFACF runs near the
// critical fugacity (seeds 1-20, views along the three axes and one generic), 20 to 400
// crossings, and the diagrams that only a full simplification reaches (class 4). Each
// diagram's answer is checked to be the same on a second call.
//
// BM_HomflyMinimalDiagrams times the command on the minimal diagrams of the same 249 knots:
// each built once by `diagram` from the table's DT code (the diagram constructor draws it with
// the knot's crossing number of crossings) and kept in named memory; each call loads one (not
// timed) and runs `homfly` on it, as a script of such calls does once the helper serves.
//
// With SKEINORA_BENCH_DIAGRAMS=FOLDER each diagram's crossing data (the input of the HOMFLY
// computation) and its answer are first written there as NAME.dat and NAME.homfly, for the
// comparison with Regina in bench/compare (the table knots as 3_1 ..., their minimal diagrams
// as minimal-3_1 ..., the others as torus-P-Q and lattice-SEED-VIEW).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_links.h"
#include "knot_table_codes.h"
#include "command/line_executor.h"
#include "command/lua_engine.h"
#include "core/bead_splitting.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/polynomial_invariants.h"
#include "shell/register_all.h"

namespace {
// What a command line printed, as a script's capture takes it.
std::string output_of(const std::string& line) {
  std::string text;
  for (const std::string& l : capture_output_of([&] { execute_command_line(line); })) text += l;
  return text;
}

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
  capture_output_text = append_captured_text;
}

// The current link's crossing data and answer, for the comparison with another program: NAME.dat
// and NAME.homfly in the folder.
void write_diagram(const char* folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  const std::string base = (std::filesystem::path(folder) / name).string();
  homfly_legacy = true;
  const std::string written = output_of("homfly " + base + ".dat");
  homfly_legacy = false;
  // The answer lines, without the note that the data was written.
  std::ofstream(base + ".homfly") << written.substr(0, written.find("crossing data written"));
}

// Times `homfly` on the diagrams kept in named memory, each loaded (not timed) before its call.
void time_stored_diagrams(benchmark::State& state, const std::vector<std::string>& names) {
  std::size_t answered = 0, calls = 0;
  for (auto _ : state)
    for (const std::string& name : names) {
      state.PauseTiming();
      execute_command_line("load |" + name);
      state.ResumeTiming();
      answered += output_of("homfly").find('v') != std::string::npos;
      ++calls;
    }
  state.counters["answered"] = static_cast<double>(answered) / static_cast<double>(calls);
  state.counters["time/diagram"] = benchmark::Counter(static_cast<double>(calls),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sets the program up for a benchmark of the table's 249 knots; false (the benchmark skipped,
// saying what was missing) when `count` is not 249.
bool ready_for_the_table(benchmark::State& state, std::size_t count, const char* missing) {
  set_up();
  if (count == 249) return true;
  state.SkipWithError(missing);
  return false;
}

void BM_HomflyTableKnots(benchmark::State& state) {
  const auto& knots = table_knots();
  if (!ready_for_the_table(state, knots.size(), "the knot table's stick polygons were not found")) return;
  // Google Benchmark calls the function more than once: the diagrams are written on the first call.
  static bool written = false;
  if (const char* folder = std::getenv("SKEINORA_BENCH_DIAGRAMS"); folder && !written) {
    for (const auto& [name, corners] : knots) {
      place_knot(corners);
      write_diagram(folder, name);
    }
    written = true;
  }
  homfly_legacy = state.range(0) == 1;
  std::size_t answers = 0;
  for (auto _ : state) {
    for (const auto& [name, corners] : knots) {
      place_knot(corners);
      answers += output_of("homfly").size() > 1;
    }
  }
  homfly_legacy = false;
  state.counters["answered"] = static_cast<double>(answers) / (state.iterations() * knots.size());
  state.counters["time/knot"] = benchmark::Counter(static_cast<double>(state.iterations() * knots.size()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                 benchmark::Counter::kIs1000);
}
BENCHMARK(BM_HomflyTableKnots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds the minimal diagrams once, each in named memory as "minimal-NAME"; their names.
const std::vector<std::string>& minimal_diagrams() {
  static std::vector<std::string> names;
  if (!names.empty()) return names;
  for (const auto& [name, code] : table_dt_codes()) {
    execute_command_line("verbose = 0");
    execute_command_line("diagram " + code);
    names.push_back("minimal-" + name);
    execute_command_line("save |" + names.back());
  }
  return names;
}

void BM_HomflyMinimalDiagrams(benchmark::State& state) {
  set_up();
  const auto& names = minimal_diagrams();
  if (!ready_for_the_table(state, names.size(), "the knot table's DT codes were not found")) return;
  // Written on the first call, as in BM_HomflyTableKnots.
  static bool written = false;
  if (const char* folder = std::getenv("SKEINORA_BENCH_DIAGRAMS"); folder && !written) {
    for (const std::string& name : names) {
      execute_command_line("load |" + name);
      write_diagram(folder, name);
    }
    written = true;
  }
  time_stored_diagrams(state, names);
}
BENCHMARK(BM_HomflyMinimalDiagrams)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A large diagram: its name and the commands that build it.
struct LargeDiagram {
  std::string name, build;
};

// Class 0: (2, n) torus knots; 1: (3, n); 2: the (7, 8) knot; 3: the lattice views; 4: the
// diagrams that only a full simplification reaches (wide closed braids, torus knots past 64
// bits, a braid about another axis, a split link, a cable, a relaxed connected sum, lattice
// views of 300 to 570 crossings); 5: cables and doubles of relaxed ten-crossing knots that keep
// 40 to 56 crossings and a treewidth of 7 or 8 after simplification.
const std::vector<LargeDiagram>& large_diagrams(int kind) {
  static std::vector<LargeDiagram> classes[6];
  std::vector<LargeDiagram>& c = classes[kind];
  if (!c.empty()) return c;
  auto torus = [&](int p, int q) {
    c.push_back({"torus-" + std::to_string(p) + "-" + std::to_string(q),
                 "torus " + std::to_string(p) + " " + std::to_string(q) + " " + std::to_string(40 * q)});
  };
  // The views of one BFACF run of `steps` from the seed: along z, y, x and (with four) a slant,
  // the first after the run and each turning the knot on from the one before.
  auto lattice_views = [&](const std::string& prefix, int seed, long steps, int count) {
    const char* views[][2] = {{"z", ""}, {"y", "about x 1/4"}, {"x", "about y 1/4"}, {"g", "about x 37; about y 23"}};
    std::string build = "verbose = 0; seed " + std::to_string(seed) +
                        "; clk news SDDDNNUUUUSWSDDNNNEEDSSWWWUUEE; clk z 0.2134; clk step " + std::to_string(steps);
    for (int v = 0; v < count; ++v) {
      if (*views[v][1]) build += std::string("; ") + views[v][1];
      c.push_back({prefix + std::to_string(seed) + "-" + views[v][0], build});
      build.clear();
    }
  };
  if (kind == 0)
    for (int n : {101, 151, 201, 251, 301}) torus(2, n);
  if (kind == 1)
    for (int n : {50, 61, 74, 88, 100}) torus(3, n);
  if (kind == 2) torus(7, 8);
  if (kind == 4) {
    std::string abc27;
    for (int k = 0; k < 27; ++k) abc27 += "abc";
    c.push_back({"torus-8-9", "torus 8 9 0"});
    c.push_back({"torus-9-10", "torus 9 10 0"});
    c.push_back({"torus-10-11", "torus 10 11 0"});
    c.push_back({"torus-7-8-at-448", "torus 7 8 448"});
    c.push_back({"torus-5-26", "torus 5 26 0"});
    c.push_back({"torus-5-51", "torus 5 51 0"});
    c.push_back({"torus-3-34-slanted", "torus 3 34 680; about x 60"});
    c.push_back({"braid-abc-27", "braid -closed " + abc27});
    c.push_back({"split-10_46-10_89", "knot 10_46; trans 100 0 0; save |piece; knot 10_89; load combine |piece"});
    c.push_back({"cable-9_14", "knot number 50; go 200; cable"});
    c.push_back({"sum-10_31-10_31", "load " + std::string(SKEINORA_SOURCE_DIR) + "/tests/physics/fixtures/sum_10_31_10_31.txt"});
    // Seven seeds whose views after 12 million steps have 147 to 570 crossings (17 of the 21
    // past 290).
    for (int seed : {3, 10, 13, 14, 16, 5, 11}) lattice_views("lattice-long-", seed, 12000000, 3);
  }
  if (kind == 5)
    for (int n : {66, 178, 186, 194, 202, 250})
      for (const char* op : {"cable", "double"})
        c.push_back({std::string(op) + "-" + std::to_string(n), "knot number " + std::to_string(n) + "; go 200; " + op});
  if (kind == 3) {
    for (int seed = 1; seed <= 20; ++seed) lattice_views("lattice-", seed, 600000, 4);
  }
  return c;
}

// Builds each diagram of the class once (a lattice view after the ones before it) and keeps
// the link of each in named memory.
void build_large(int kind) {
  static bool built[6] = {};
  if (built[kind]) return;
  if (bead_capacity < 40000) allocate_beads(40000, 1);
  if (component_capacity < 8) allocate_components(8, 1);
  for (const LargeDiagram& d : large_diagrams(kind)) {
    for (std::size_t at = 0; at < d.build.size();) {
      const std::size_t end = std::min(d.build.find("; ", at), d.build.size());
      execute_command_line(d.build.substr(at, end - at));
      at = end + 2;
    }
    execute_command_line("save |" + d.name);
  }
  built[kind] = true;
}

void BM_HomflyLargeDiagrams(benchmark::State& state) {
  set_up();
  const int kind = static_cast<int>(state.range(0));
  build_large(kind);
  const auto& diagrams = large_diagrams(kind);
  const char* folder = std::getenv("SKEINORA_BENCH_DIAGRAMS");
  std::size_t steady = 0;
  std::vector<std::string> names;
  for (const LargeDiagram& d : diagrams) {
    execute_command_line("load |" + d.name);
    const std::string first = output_of("homfly");
    steady += first == output_of("homfly");
    if (folder) write_diagram(folder, d.name);
    names.push_back(d.name);
  }
  time_stored_diagrams(state, names);
  state.counters["same twice"] = static_cast<double>(steady) / static_cast<double>(diagrams.size());
}
BENCHMARK(BM_HomflyLargeDiagrams)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}  // namespace
