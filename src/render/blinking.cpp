#include "render/blinking.h"

#include <cmath>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/view_display.h"

std::vector<std::string> blinkers;
int max_blinkers = 10;
int blink_count = 0;
int blink_next = 0;
int blink_stop_after = 0;
int blink_mode = 0;
bool blink_reversed = false;
double blink_interval = 0.5;
bool blink_active = false;

namespace {
void refuse_more_blinkers() {
  complain("!you're blinking quite enough things already, ignoring you...");
  print_message("     (consider using `blink number MAX', replacing MAX with the number of things you want to blink)\n");
}

void ensure_table() {
  if (blinkers.empty()) blinkers.assign(static_cast<std::size_t>(max_blinkers), std::string());
}

void stop_timer() {
  if (blink_active) {
    blink_active = false;
    execute_silently("tfunc reset");
  }
}

void start_blinking() {
  stop_timer();
  if (blink_count < 2) {
    complain("!not enough blinkers to blink");
    return;
  }
  blink_active = true;
  blink_stop_after = 0;
  execute_command_line(format_text("tfunc %f blink 0 rep %f", blink_interval, blink_interval));
}

void full_reset() {
  stop_timer();
  execute_silently("tfunc reset");
  blink_mode = 0;
  blink_stop_after = 0;
  blink_next = 0;
  blink_count = 0;
  blink_interval = 0.5;
  blink_reversed = false;
}

void blink_step() {
  if (blink_count < 2) return;
  const int shown = blink_next;
  // The blinker runs, then its frame is drawn at once rather than at the next redisplay.
  execute_silently(blinkers[static_cast<std::size_t>(shown)]);
  par::dirty = 1;
  display_view_window();
  if (blink_stop_after != 0 && blink_stop_after == shown + 1) {
    full_reset();
    return;
  }
  blink_next = next_blink_index(shown, blink_count, blink_mode, &blink_reversed);
}

void set_interval(double t) {
  if (!(t > 0)) {
    complain(format_text("!hilarious but invalid value of %f requested for blinking interval", t));
    return;
  }
  blink_interval = t;
  if (blink_active) start_blinking();
}

void report() {
  std::string s = "blinking: ";
  if (blink_count == 0) s += "NOTHING ";
  for (int k = 0; k < blink_count; ++k) s += "`" + blinkers[static_cast<std::size_t>(k)] + "' ";
  s += format_text("at interval %.2f seconds\n", blink_interval);
  print_message(s);
}

void blink_command(CommandArgs& a) {
  if (!graphics_on) return;
  ensure_table();
  const std::string& w1 = a.words[1];
  const int n = a.argc;
  if (n == 0) return blink_step();
  if (n == 1 && match_option(w1, "init")) return full_reset();
  if (n == 1 && match_option(w1, "on")) return start_blinking();
  if (n == 1 && match_option(w1, "off")) return stop_timer();
  if (n == 2 && match_option(w1, "stop")) {
    blink_stop_after = a.ints[1];
    return;
  }
  if (n == 1 && match_option(w1, "toggle")) return blink_active ? stop_timer() : start_blinking();
  if (n == 1 && match_option(w1, "up")) {
    blink_mode = 0;
    return;
  }
  if (n == 1 && match_option(w1, "down")) {
    blink_mode = 1;
    blink_reversed = true;
    return;
  }
  if (n == 1 && match_option(w1, "updown")) {
    blink_mode = 2;
    blink_reversed = false;
    return;
  }
  if (n <= 2 && match_option(w1, "number")) {
    if (n == 2) {
      const int want = a.ints[1];
      if (want < 10 || want > 16008) {
        complain_with_int("!absurd value of %d requested for the number of blinkers", want);
        return;
      }
      stop_timer();
      max_blinkers = want;
      blinkers.assign(static_cast<std::size_t>(want), std::string());
      blink_count = 0;
      blink_next = 0;
    }
    print_message(format_text("maximum number of blinkers is %d\n", max_blinkers));
    return;
  }
  if (n == 2 && match_option(w1, "add")) {
    if (blink_count >= max_blinkers) {
      refuse_more_blinkers();
      return;
    }
    blinkers[static_cast<std::size_t>(blink_count++)] = blinker_line(a.words[2]);
    return;
  }
  if (n == 1) {
    if (w1 == "?") return report();
    if (is_number_kind(a.kinds[0])) return set_interval(a.doubles[0]);
    complain("!improper usage of this command");
    return;
  }
  // The list form: a last word beginning with ' is the interval.
  int count = n;
  const std::string& last = a.words[static_cast<std::size_t>(n)];
  double interval = blink_interval;
  if (!last.empty() && last[0] == '\'') {
    if (n == 2) {
      complain("!improper usage of this command");
      return;
    }
    interval = std::atof(last.c_str() + 1);
    if (!(interval > 0)) {
      complain(format_text("!hilarious but invalid value of %f requested for blinking interval", interval));
      return;
    }
    --count;
  }
  // A list that does not fit is refused whole: no part of it is blinked.
  if (count > max_blinkers) {
    refuse_more_blinkers();
    return;
  }
  stop_timer();
  for (int k = 0; k < count; ++k) blinkers[static_cast<std::size_t>(k)] = blinker_line(a.words[static_cast<std::size_t>(k + 1)]);
  blink_count = count;
  blink_interval = interval;
  blink_next = 0;
  start_blinking();
}
}  // namespace

std::string blinker_line(const std::string& word) {
  if (word.find_first_of(" \t;") == std::string::npos) return "load " + word;
  return word;
}

int next_blink_index(int index, int count, int mode, bool* reversed) {
  if (count <= 0) return 0;
  if (mode == 2) {
    if (!*reversed && index >= count - 1) *reversed = true;
    else if (*reversed && index <= 0) *reversed = false;
    return *reversed ? index - 1 : index + 1;
  }
  const int step = mode == 1 ? -1 : 1;
  return ((index + step) % count + count) % count;
}

void reset_blinking() {
  if (blinkers.empty()) return;
  full_reset();
}

void register_blink_commands() {
  register_command("blink", blink_command);
  add_reset_step(ResetPlace::kWindowCallbacks, reset_blinking);
}
