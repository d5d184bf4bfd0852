// Timed functions: command lines that run later, after a delay or at a clock time, once or
// repeatedly. Each occupies a slot of a fixed table and is armed as one GLUT timer whose
// value is the slot index. Without graphics there is no timer, and nothing is scheduled.
#pragma once
#include <cstdint>
#include <string>

#include "core/command_args.h"

constexpr int TFUNCTION_SLOTS = 118;
constexpr std::uint32_t TIMER_ACTIVE = 1;
constexpr std::uint32_t TIMER_CANCELLED = 2;
constexpr std::uint32_t TIMER_REPEAT = 4;
constexpr std::uint32_t TIMER_STICKY = 8;

struct TimerEvent {
  std::uint32_t flags = 0;
  std::int32_t priority = 0;
  float due_time = 0;  // program-clock seconds
  float delay = 0;
  float repeat_min = 0;
  float repeat_max = 0;
  float sticky_until = 0;
  std::uint8_t skip_next_run = 0;
  std::string command;
};

extern int tfunction_pending_count;
extern int tfunction_fired_count;
extern int tfunction_late_count;
extern unsigned char tfunction_sticky_on;
extern double tfunction_sticky_seconds;
extern unsigned char tfunction_fired_flag;

// The body of `tfunction'; the slot scheduled, or -1. Other code passes an empty word1, an
// argc of at least 2 and the integer kind.
int schedule_tfunction(const std::string& word1, const std::string& command, int int1, int priority,
                       const std::string& word4, int argc, WordKind kind1, double seconds, double repeat1,
                       double repeat2);
void tfunction_timer_callback(int slot);
// Below 1 means 100.
void cancel_tfunctions_below(int threshold);
void ignore_tfunctions_matching(const std::string& prefix);
void list_pending_tfunctions(const std::string& prefix);
// The largest remaining time over the active slots (at least 0); false when there are none.
bool pending_tfunction_time(double* seconds);
// The slot's record, for tests and listings; null outside the table or before its first use.
const TimerEvent* tfunction_slot(int slot);

void register_tfunction_commands();
