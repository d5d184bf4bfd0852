// The StL writer on a trefoil of 20,000 beads (1.44 million facets), binary and ASCII, beside
// one frame of the same tubes into a counting sink: the writer's cost over the tube itself.
// Files go to a temporary folder; twist fixing is off (it is one more frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_links.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "export/stl_output.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"

namespace {
long long counted = 0;
void count_quad() { ++counted; }
void ignore() {}
void ignore_point(const double*) {}

void set_up() {
  graphics_on = 0;
  initialize_parameters();
  set_nseg_limit(40);
  place_bench_trefoil(20000);
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  par::smart = 0;
}

void BM_CountingFrame(benchmark::State& state) {
  set_up();
  surface_primitives = PrimitiveTable{ignore_point, ignore_point, ignore, ignore, ignore, count_quad,
                                      ignore,       ignore,       ignore, ignore};
  for (auto _ : state) draw_knot_scene();
}
BENCHMARK(BM_CountingFrame)->Unit(benchmark::kMillisecond);

void BM_StlFile(benchmark::State& state) {
  set_up();
  stl_options.flavour = static_cast<int>(state.range(0));
  const auto folder = std::filesystem::temp_directory_path() / "skeinora_stl_bench";
  std::filesystem::create_directories(folder);
  const std::string name = (folder / "knot.stl").string();
  for (auto _ : state) write_stl_file(name, 1, std::string(), 0, 0);
  state.counters["facets"] = stl_facet_count;
  std::filesystem::remove_all(folder);
}
// 1 ASCII, 2 binary. The writer forms and writes the facets on threads of its own: the time is
// the wall clock's, the CPU time that of every thread.
BENCHMARK(BM_StlFile)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}  // namespace
