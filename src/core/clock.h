// The program clock and stopwatches (steady clock, nanoseconds).
#pragma once
#include <cstdint>

// A monotonic stopwatch: the start time and the last elapsed time, in nanoseconds of the
// steady clock. Constructing, resetting and restarting all set the start to now.
struct Stopwatch {
  std::int64_t start_ns = 0;
  std::int64_t last_elapsed_ns = 0;
  Stopwatch();
  void restart();
  // Seconds since the last restart; also remembered as the last elapsed time.
  double elapsed_seconds();
};

std::int64_t steady_now_ns();
void reset_stopwatch(Stopwatch& watch);
void restart_stopwatch(Stopwatch& watch);
double read_stopwatch_seconds(Stopwatch& watch);
double read_stopwatch_milliseconds(Stopwatch& watch);

// The program clock: restarted first thing at start-up, so times count from program start.
extern Stopwatch program_clock;
// The older name of the program clock, kept for callers that use it.
extern Stopwatch& start_time;
double seconds_since_start();
int milliseconds_since_start();

// Program-clock time of the last unnamed "timer start"; T counts from here.
extern double time_origin;
// The deadline set by "tmax" (the Tmax value of conditions).
extern double tmax_deadline;
// Program-clock times of the last native save and of the last knot load; -1 before any.
extern double last_save_time;
extern double last_load_time;
double seconds_since_time_origin();
