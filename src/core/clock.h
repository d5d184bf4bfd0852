// The program clock and stopwatches (steady clock, nanoseconds).
#pragma once
#include <cstdint>

struct Stopwatch {
  std::int64_t start_ns = 0;
  std::int64_t last_elapsed_ns = 0;
  void restart();
  // Seconds since the last restart; also remembered as the last elapsed time.
  double elapsed_seconds();
};

std::int64_t steady_now_ns();
// The program clock: restarted first thing at start-up.
extern Stopwatch start_time;
double seconds_since_start();
