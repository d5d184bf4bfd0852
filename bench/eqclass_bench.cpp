// Growing a NEWS equivalence class: 0-move walks of 108 moves from a 40-edge ring (an unknot
// whose class is far larger than the words wanted) until the class holds 100,000 words. Each
// pass runs one batch through the front end, takes the canonical word and asks the class
// whether it has it: a hash-set lookup, so the membership test does not grow with the class.
#include <benchmark/benchmark.h>

#include "command/line_executor.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/eqclass.h"
#include "lattice/lattice_engine.h"

namespace {
void BM_EqClassExpand(benchmark::State& state) {
  const auto words = static_cast<std::size_t>(state.range(0));
  register_bfacf_commands();
  register_eqclass_commands();
  allocate_beads(20000, 1);
  allocate_components(100, 1);
  par::verbose = 0;
  set_lattice_size(256, 256, 256);
  execute_command_line("clk jitter 0");
  for (auto _ : state) {
    state.PauseTiming();
    seed_rand(5);
    eq_classes.clear();
    eqclass_settings.same_limit = 1000;
    eqclass_settings.steps = 108;
    execute_command_line("clk news NNNNNNNNNNEEEEEEEEEESSSSSSSSSSWWWWWWWWWW");
    EqClass* c = locate_eq_class(true);
    state.ResumeTiming();
    expand_eq_class(c, words);
    benchmark::DoNotOptimize(c->members.size());
  }
  state.counters["words"] = static_cast<double>(eq_classes.empty() ? 0 : eq_classes.back().members.size());
}
BENCHMARK(BM_EqClassExpand)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
