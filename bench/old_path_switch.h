// The benchmarks' switch between the current code paths and the ones they replaced: with
// SKEINORA_BENCH_OLD_PATH=1 in the environment every benchmark that has a former path runs it,
// so bench/compare can put the two figures side by side from one build.
#pragma once

#include <cstdlib>

inline bool bench_old_path() {
  const char* v = std::getenv("SKEINORA_BENCH_OLD_PATH");
  return v != nullptr && v[0] == '1' && v[1] == '\0';
}
