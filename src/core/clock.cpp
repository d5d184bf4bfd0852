/*
 * Stopwatches over the steady clock, and the program's own clock built on one of them. A reading
 * stores the elapsed nanoseconds in the watch and then scales them, so even reading changes the
 * watch.
 */
#include "core/clock.h"

#include <chrono>

// The steady clock does not follow changes of the wall clock, and its zero is arbitrary, so only
// differences between readings mean anything.
std::int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Stopwatch::Stopwatch() { restart(); }

void Stopwatch::restart() {
  start_ns = steady_now_ns();
  last_elapsed_ns = 0;
}

double Stopwatch::elapsed_seconds() {
  last_elapsed_ns = steady_now_ns() - start_ns;
  return static_cast<double>(last_elapsed_ns) * 1e-9;
}

void reset_stopwatch(Stopwatch& watch) { watch.restart(); }
void restart_stopwatch(Stopwatch& watch) { watch.restart(); }
double read_stopwatch_seconds(Stopwatch& watch) { return watch.elapsed_seconds(); }
double read_stopwatch_milliseconds(Stopwatch& watch) {
  // Called for the nanoseconds it stores, which are then scaled directly to milliseconds.
  watch.elapsed_seconds();
  return static_cast<double>(watch.last_elapsed_ns) * 1e-6;
}

// Started when the program is loaded, and again by program_main.
Stopwatch program_clock;
Stopwatch& start_time = program_clock;
double time_origin = 0.0;
double tmax_deadline = 0.0;
double last_save_time = -1.0;
double last_load_time = -1.0;

double seconds_since_start() { return read_stopwatch_seconds(program_clock); }
// Adding 0.5 rounds to the nearest millisecond: 12.6 becomes 13.
int milliseconds_since_start() { return static_cast<int>(read_stopwatch_milliseconds(program_clock) + 0.5); }
double seconds_since_time_origin() { return seconds_since_start() - time_origin; }
