/*
 * Runs command lines after a delay, from a fixed table of slots that is created on the first
 * request made with a graphics window open. A request goes through schedule_tfunction, which
 * either handles a keyword or a listing or has arm_event fill a slot and start a window timer.
 * When that timer fires, the callback runs the command, then arms a fresh slot for a repeating
 * event and frees the old one. Slots are released through free_slot alone, which keeps the pending
 * count and the generations in step with the table.
 */
#include "command/timed_functions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/time_specs.h"

// Raised by arm_event and lowered by free_slot, so it equals the number of active slots.
int tfunction_pending_count = 0;
int tfunction_fired_count = 0;
int tfunction_late_count = 0;
// While on, newly armed events become sticky; events already waiting are left as they are.
unsigned char tfunction_sticky_on = 0;
double tfunction_sticky_seconds = 0;
unsigned char tfunction_fired_flag = 0;

namespace {
constexpr int kDefaultPriority = 51;
// Tolerance in seconds between the due time and the clock before a firing counts as late.
constexpr double kLateSeconds = 0.3;
// A GLUT timer cannot be withdrawn, so a cancelled event frees its slot at once and the slot
// counts a generation: the timer's value carries slot and generation, and a timer whose
// generation has passed finds nothing to do.
constexpr int kSlotBits = 7;  // 118 slots fit in 7 bits
static_assert(TFUNCTION_SLOTS <= (1 << kSlotBits));

// Empty until the first request that finds timers available, then TFUNCTION_SLOTS long for good;
// the other functions take an empty table to mean nothing was scheduled.
std::vector<TimerEvent> tfunction_events;
std::vector<unsigned> slot_generation;

bool timers_available() { return graphics_on && view_window_is_open(); }

// Does nothing on an inactive slot, so freeing twice cannot lower the count twice or skip a
// generation.
void free_slot(int slot) {
  TimerEvent& e = tfunction_events[static_cast<std::size_t>(slot)];
  if (!(e.flags & TIMER_ACTIVE)) return;
  e = TimerEvent{};
  ++slot_generation[static_cast<std::size_t>(slot)];
  --tfunction_pending_count;
}

// An empty prefix matches every command, which is how a listing without arguments shows them all.
bool command_starts_with(const TimerEvent& e, const std::string& prefix) {
  return e.command.compare(0, prefix.size(), prefix) == 0;
}

std::string count_noun(int n, const char* noun) { return format_text("%d %s%s", n, noun, n == 1 ? "" : "s"); }

// The plain number at the start of a word: sign, digits, a point, digits, an exponent.
double leading_number(const std::string& w) {
  std::size_t p = 0;
  if (p < w.size() && (w[p] == '+' || w[p] == '-')) ++p;
  while (p < w.size() && std::isdigit(static_cast<unsigned char>(w[p]))) ++p;
  if (p < w.size() && w[p] == '.') ++p;
  while (p < w.size() && std::isdigit(static_cast<unsigned char>(w[p]))) ++p;
  // The exponent is taken only when a digit follows it: "2e" stops after the 2, "1.5e+3x" gives
  // 1500.
  if (p < w.size() && (w[p] == 'e' || w[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < w.size() && (w[q] == '+' || w[q] == '-')) ++q;
    if (q < w.size() && std::isdigit(static_cast<unsigned char>(w[q]))) {
      p = q;
      while (p < w.size() && std::isdigit(static_cast<unsigned char>(w[p]))) ++p;
    }
  }
  // Only the scanned part is converted, so strtod never sees hexadecimal, "inf" or "nan"; a word
  // without a number gives 0, and so does an overflow such as 1e999.
  double v = std::strtod(w.substr(0, p).c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

void report_late_events(bool speak) {
  // Also keeps the percentage below from dividing by zero.
  if (tfunction_fired_count < 1) return;
  std::string text = format_text("%d of %d (%.1f%%) were bad", tfunction_late_count, tfunction_fired_count,
                                 100.0 * tfunction_late_count / tfunction_fired_count);
  print_message(text + "\n");
  if (speak) execute_command_line("say \"" + text + "\"");
}

// Takes the first free slot and returns its index, or -1 after a complaint when all are active.
int arm_event(const std::string& command, int priority, const std::string& word4, int argc, double seconds,
              double repeat1, double repeat2) {
  int slot = -1;
  for (int k = 0; k < TFUNCTION_SLOTS; ++k)
    if (!(tfunction_events[static_cast<std::size_t>(k)].flags & TIMER_ACTIVE)) {
      slot = k;
      break;
    }
  if (slot < 0) {
    complain("!no timer events available");
    return -1;
  }
  TimerEvent& e = tfunction_events[static_cast<std::size_t>(slot)];
  e = TimerEvent{};
  e.flags = TIMER_ACTIVE;
  e.command = command;
  // Priority counts only when a third argument was given and is at least 1; otherwise it is 51.
  e.priority = argc >= 3 && priority >= 1 ? priority : kDefaultPriority;
  // A negative delay fires almost at once without running the command. With a repeat of 5 seconds,
  // the first real run comes about 5 seconds later.
  if (seconds < 0) {
    seconds = 0.01;
    e.skip_next_run = 1;
  }
  double now = seconds_since_start();
  e.due_time = static_cast<float>(now + seconds);
  e.delay = static_cast<float>(seconds);
  if (match_option(word4, "repeat")) {
    e.flags |= TIMER_REPEAT;
    // One repeat time gives a fixed period, two give the range a random period is drawn from, and
    // none reuses the delay.
    if (argc > 4) {
      e.repeat_min = static_cast<float>(repeat1);
      e.repeat_max = static_cast<float>(argc == 5 ? repeat1 : repeat2);
    } else {
      e.repeat_min = e.repeat_max = static_cast<float>(seconds);
    }
  }
  if (tfunction_sticky_on) {
    e.flags |= TIMER_STICKY;
    e.sticky_until = static_cast<float>(now + tfunction_sticky_seconds);
  }
  // A day-long delay fits easily; anything longer than an int of milliseconds is capped.
  double ms = std::min(seconds * 1000 + 0.5, 2147483647.0);
  // Slot 5 in generation 3 gives 5 + 3 * 128 = 389, which the callback splits back into 5 and 3.
  // Keeping 24 bits of the generation above 7 bits of slot leaves the int non-negative.
  int value = slot | static_cast<int>((slot_generation[static_cast<std::size_t>(slot)] & 0xFFFFFFu) << kSlotBits);
  if (display_hooks.start_timer) display_hooks.start_timer(static_cast<unsigned>(ms), tfunction_timer_callback, value);
  ++tfunction_pending_count;
  return slot;
}
}  // namespace

// Null before the table exists or when out of range; a free slot still yields a pointer, so check
// TIMER_ACTIVE.
const TimerEvent* tfunction_slot(int slot) {
  if (tfunction_events.empty() || slot < 0 || slot >= TFUNCTION_SLOTS) return nullptr;
  return &tfunction_events[static_cast<std::size_t>(slot)];
}

// Returns a slot only when an event was armed; keywords, listings and failures all return -1. The
// keywords are tested before the argument count, so a lone `reset` or `sticky` is not taken as a
// listing prefix.
int schedule_tfunction(const std::string& word1, const std::string& command, int int1, int priority,
                       const std::string& word4, int argc, WordKind kind1, double seconds, double repeat1,
                       double repeat2) {
  if (par::Debug) {
    std::fputs(format_text(">%s< %f >%s< >%f< >%f< %d\n", word1.c_str(), seconds, command.c_str(), repeat1, repeat2,
                           int1)
                   .c_str(),
               stdout);
  }
  if (!timers_available()) return -1;
  if (tfunction_events.empty()) {
    tfunction_events.assign(TFUNCTION_SLOTS, TimerEvent{});
    slot_generation.assign(TFUNCTION_SLOTS, 0);
  }
  if (word1 == "reset" || word1 == "init" || word1 == "ignore") {
    // With no further word the threshold is the default, an integer is a priority threshold, and
    // other text is a command prefix.
    if (argc < 2) cancel_tfunctions_below(0);
    else if (kind1 == kWordInteger) cancel_tfunctions_below(int1);
    else ignore_tfunctions_matching(command);
    return -1;
  }
  if (word1 == "bad" || word1 == "saybad") {
    report_late_events(word1 == "saybad");
    return -1;
  }
  if (word1 == "sticky") {
    if (argc >= 2) {
      tfunction_sticky_seconds = leading_number(command);
      tfunction_sticky_on = 1;
      print_message(format_text("sticky time set to %f seconds\n", tfunction_sticky_seconds));
    } else {
      tfunction_sticky_on = 0;
      print_message("sticky off\n");
    }
    return -1;
  }
  if (argc == 0) {
    list_pending_tfunctions("");
    return -1;
  }
  if (argc == 1) {
    list_pending_tfunctions(word1);
    return -1;
  }
  return arm_event(command, priority, word4, argc, seconds, repeat1, repeat2);
}

void tfunction_timer_callback(int value) {
  int slot = value & ((1 << kSlotBits) - 1);
  unsigned generation = static_cast<unsigned>(value) >> kSlotBits;
  if (tfunction_events.empty() || slot >= TFUNCTION_SLOTS) return;
  auto idx = static_cast<std::size_t>(slot);
  // The event of this timer was cancelled (and its slot freed) since it was armed.
  if ((slot_generation[idx] & 0xFFFFFFu) != generation || !(tfunction_events[idx].flags & TIMER_ACTIVE)) return;
  if (tfunction_events[idx].command.empty()) {
    complain("!Null command found in timer event!");
    free_slot(slot);
    return;
  }
  if (display_hooks.post_view_redisplay) display_hooks.post_view_redisplay();
  tfunction_fired_flag = 1;
  // Copied because the command may cancel this event or have its slot reused while it runs.
  const std::string command = tfunction_events[idx].command;
  const double due = tfunction_events[idx].due_time;
  const unsigned armed_generation = slot_generation[idx];
  if (tfunction_events[idx].skip_next_run)
    tfunction_events[idx].skip_next_run = 0;
  else
    execute_command_line(command);
  ++tfunction_fired_count;
  // The clock is read after the command has run, so a command that takes longer than the tolerance
  // makes its own event late.
  if (std::fabs(due - seconds_since_start()) > kLateSeconds) ++tfunction_late_count;
  // The command may have cancelled its own event: then there is nothing to re-arm or free.
  if (slot_generation[idx] != armed_generation) return;
  const TimerEvent e = tfunction_events[idx];
  if (e.flags & TIMER_REPEAT) {
    double period = rand_real(e.repeat_min, e.repeat_max);
    // The old slot is still active here, so the next run lands in a different one; when none is
    // free the repetition ends. The empty first word and the count of 6 carry the call past the
    // keywords and listings to arm_event with both repeat bounds.
    int next = schedule_tfunction("", e.command, 0, e.priority, "repeat", 6, kWordInteger, period, e.repeat_min,
                                  e.repeat_max);
    if (next >= 0 && (e.flags & TIMER_STICKY)) {
      TimerEvent& n = tfunction_events[static_cast<std::size_t>(next)];
      n.flags |= TIMER_STICKY;
      // Keeps the first deadline; otherwise each repeat armed while sticky is on would push it
      // further away.
      n.sticky_until = e.sticky_until;
    }
  }
  free_slot(slot);
}

void cancel_tfunctions_below(int threshold) {
  if (tfunction_events.empty()) return;
  // Without a positive threshold, priorities up to 99 go, including the default 51, and 100 or
  // more survive. The comparison is strict: a threshold of 51 spares events of priority 51.
  if (threshold < 1) threshold = 100;
  double now = seconds_since_start();
  int cancelled = 0;
  for (int k = 0; k < TFUNCTION_SLOTS; ++k) {
    TimerEvent& e = tfunction_events[static_cast<std::size_t>(k)];
    if (!(e.flags & TIMER_ACTIVE) || e.priority >= threshold) continue;
    // Stickiness protects only until its deadline; after that the event is cancelled like others.
    if ((e.flags & TIMER_STICKY) && now < e.sticky_until) {
      print_message_string(format_text("event %s stuck\n", masked_command_line(e.command).c_str()));
      continue;
    }
    free_slot(k);
    ++cancelled;
  }
  if (cancelled >= 1 && par::verbose)
    print_message(format_text("%s with priority less than %d cancelled\n", count_noun(cancelled, "timer event").c_str(),
                              threshold));
}

void ignore_tfunctions_matching(const std::string& prefix) {
  // An empty prefix would match, and so free, every event.
  if (tfunction_events.empty() || prefix.empty()) return;
  for (int k = 0; k < TFUNCTION_SLOTS; ++k) {
    TimerEvent& e = tfunction_events[static_cast<std::size_t>(k)];
    // Neither priority nor stickiness is looked at, so a sticky event can be removed this way.
    if (!(e.flags & TIMER_ACTIVE) || !command_starts_with(e, prefix)) continue;
    print_message_string(format_text("ignoring tfunction `%s'\n", masked_command_line(e.command).c_str()));
    free_slot(k);
  }
}

void list_pending_tfunctions(const std::string& prefix) {
  if (tfunction_events.empty()) return;
  // The count covers all pending events, even when the prefix narrows the lines that follow.
  print_message(count_noun(tfunction_pending_count, "pending tfunc") + "\n");
  double now = seconds_since_start();
  for (const TimerEvent& e : tfunction_events) {
    if (!(e.flags & TIMER_ACTIVE) || !command_starts_with(e, prefix)) continue;
    std::string line = format_text("`%s' in %.2f seconds, offset was %.2f, expected at %.2f, priority = %d",
                                   masked_command_line(e.command).c_str(), e.due_time - now,
                                   static_cast<double>(e.delay), static_cast<double>(e.due_time), e.priority);
    if (e.flags & TIMER_CANCELLED) line += ", ignore";
    if (e.flags & TIMER_STICKY) line += format_text(", sticky %f", static_cast<double>(e.sticky_until));
    line += e.flags & TIMER_REPEAT ? format_text(", repeat %f %f\n", static_cast<double>(e.repeat_min),
                                                 static_cast<double>(e.repeat_max))
                                   : std::string("\n");
    print_message_string(line);
  }
}

// Gives the wait until the last pending event, not the next one, and 0 when all are overdue. On
// false, *seconds is left untouched.
bool pending_tfunction_time(double* seconds) {
  if (tfunction_events.empty() || tfunction_pending_count < 1) return false;
  double now = seconds_since_start(), longest = 0;
  for (const TimerEvent& e : tfunction_events)
    if (e.flags & TIMER_ACTIVE) longest = std::max(longest, e.due_time - now);
  *seconds = longest;
  return true;
}

namespace {
void tfunction_command(CommandArgs& a) {
  // Timed functions run from the windows' timers: a run without them schedules nothing.
  const std::string typed = a.argc >= 1 ? a.words[0] + " " + a.words[1] : a.words[0];
  if (!windows_needed(typed.c_str())) return;
  std::string w1 = a.words[1], w5 = a.words[5], w6 = a.words[6];
  double seconds = 0, repeat1 = 0, repeat2 = 0;
  if (!parse_time_spec(w1, &seconds) || !parse_time_spec(w5, &repeat1) || !parse_time_spec(w6, &repeat2)) return;
  // Words count the command name as 0 while ints and kinds start at the first argument, so
  // words[2] and ints[1] are the same argument.
  schedule_tfunction(a.words[1], a.words[2], a.ints[1], a.ints[2], a.words[4], a.argc, a.kinds[1], seconds, repeat1,
                     repeat2);
}
}  // namespace

void register_tfunction_commands() { register_command("tfunction,tfunc,tfun", tfunction_command); }
