// The crossing-number sphere: every triangle of the subdivided icosahedron needs the crossing
// count of the whole link seen along its direction. Level 4 (5120 triangles) of a 500-bead
// knot must finish well inside the default 8-second limit of one subdivision.
#include <benchmark/benchmark.h>

#include "bench_links.h"
#include "extras/scenery_drawing.h"

namespace {

void BM_CrossingSphere(benchmark::State& state) {
  place_bench_trefoil(static_cast<int>(state.range(0)));
  crossing_sphere.level = static_cast<int>(state.range(1));
  crossing_sphere.time_limit = 1e9;
  std::vector<SphereTriangle> triangles;
  for (auto _ : state) {
    build_crossing_sphere(triangles, nullptr, nullptr);
    benchmark::DoNotOptimize(triangles.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(BM_CrossingSphere)->Args({500, 4})->Unit(benchmark::kMillisecond);

}  // namespace
