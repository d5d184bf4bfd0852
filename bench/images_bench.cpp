// The noise volume five shading programs make at every load (64^3 texels, four octaves: about
// a million noise evaluations), and a 1024 x 1024 raw PPM read through the image reader.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/home_paths.h"
#include "core/parameters.h"
#include "render/image_readers.h"
#include "render/noise_texture.h"

namespace {

void BM_NoiseVolume(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto volume = make_noise_texture_data();
    bytes = volume.size();
    benchmark::DoNotOptimize(volume.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NoiseVolume)->Unit(benchmark::kMillisecond);

void BM_ReadPpm(benchmark::State& state) {
  static const bool home = find_Skeinora_home() != 0;
  if (!home) {
    state.SkipWithError("no Skeinora home (set SKEINORA_HOME)");
    return;
  }
  par::verbose = 0;  // no "file of size ... read" line for every read
  const int side = static_cast<int>(state.range(0));
  const std::string path = (std::filesystem::temp_directory_path() / "skeinora_bench.ppm").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << side << " " << side << "\n255\n" << std::string(static_cast<std::size_t>(3 * side * side), 'x');
  }
  for (auto _ : state) {
    ImagePixels image = load_raw_pnm_image(path);
    benchmark::DoNotOptimize(image.pixels.data());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadPpm)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
