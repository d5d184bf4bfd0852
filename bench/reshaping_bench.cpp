// Making a torus knot alternate: the crossing marks of every edge in the z projection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "construct/modifications.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/parameters.h"

namespace {
std::vector<Vec3> torus_knot(int p, int q, int n) {
  std::vector<Vec3> points;
  for (int m = 0; m < n; ++m) {
    const double t = 2.0 * M_PI * (m + 0.25) / n, r = 2.0 + std::cos(q * t);
    points.push_back({r * std::cos(p * t), r * std::sin(p * t), std::sin(q * t)});
  }
  return points;
}

void BM_Alternate(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    initialize_parameters();
    allocate_beads(25000, 1);
    allocate_components(10, 1);
    ready = true;
  }
  const std::vector<Vec3> points = torus_knot(7, 10, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    if (component_count > 0) delete_component(0, "all", 1);
    make_room_for_construction(static_cast<int>(points.size()), 1, 0);
    append_new_component(points.data(), static_cast<int>(points.size()), 1);
    state.ResumeTiming();
    make_alternating("");
  }
}
BENCHMARK(BM_Alternate)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
}  // namespace
