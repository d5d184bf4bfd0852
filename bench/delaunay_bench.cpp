// The Delaunay wire net is triangulated afresh every frame: its cost bounds the frame rate of
// large links (aim: 20 ms or less for 20,000 beads).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "extras/delaunay.h"

namespace {

void BM_TriangulatePoints(benchmark::State& state) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-50, 50);
  std::vector<double> points(2 * static_cast<std::size_t>(state.range(0)));
  for (double& v : points) v = u(rng);
  std::size_t triangles = 0;
  for (auto _ : state) {
    const DelaunayTriangulation d = triangulate_points(points);
    triangles = d.triangles.size() / 3;
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_TriangulatePoints)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
