#include "core/clock.h"

#include <chrono>

std::int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Stopwatch::restart() {
  start_ns = steady_now_ns();
  last_elapsed_ns = 0;
}

double Stopwatch::elapsed_seconds() {
  last_elapsed_ns = steady_now_ns() - start_ns;
  return static_cast<double>(last_elapsed_ns) * 1e-9;
}

// Started when the program is loaded, and again by program_main.
Stopwatch start_time = [] {
  Stopwatch s;
  s.restart();
  return s;
}();

double seconds_since_start() { return start_time.elapsed_seconds(); }
