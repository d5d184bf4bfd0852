/*
 * Shows a list of commands in turn on a timer, so that several knots alternate in the view.
 * blink_command checks the whole line before it changes the list, the order or the timer;
 * start_blinking hands the interval to tfunc. A blink command without arguments shows one entry
 * through blink_step, which then picks the following index with next_blink_index. The table has
 * max_blinkers slots, and blink_count says how many of them are in use.
 */
#include "render/blinking.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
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

// Sizes the table once, on the first command that passes its checks; after that the entries can be
// indexed directly.
void ensure_table() {
  if (blinkers.empty()) blinkers.assign(static_cast<std::size_t>(max_blinkers), std::string());
}

void stop_timer() {
  // The reset goes out only if blinking has set the timer, so `blink off' while idle leaves tfunc
  // alone.
  if (blink_active) {
    blink_active = false;
    execute_silently("tfunc reset");
  }
}

void start_blinking() {
  // Stopping first lets this serve as a restart too: set_interval calls it to replace a running
  // timer by one with the new interval.
  stop_timer();
  if (blink_count < 2) {
    complain("!not enough blinkers to blink");
    return;
  }
  blink_active = true;
  // A stop entry set earlier is dropped here, so `blink stop N' has to come after the start.
  blink_stop_after = 0;
  execute_command_line(format_text("tfunc %f blink 0 rep %f", blink_interval, blink_interval));
}

// Empties the list through its count alone: the old strings and the table size chosen with `blink
// number' stay.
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
  // N counts from 1 and shown from 0: after `blink stop 3' the entry at index 2 is the last one
  // drawn. The list is then cleared as well, not just the timer.
  if (blink_stop_after != 0 && blink_stop_after == shown + 1) {
    full_reset();
    return;
  }
  blink_next = next_blink_index(shown, blink_count, blink_mode, &blink_reversed);
}

void set_interval(double t) {
  // Written as a negation so that a NaN is refused along with zero and negative values.
  if (!(t > 0)) {
    complain(format_text("!hilarious but invalid value of %f requested for blinking interval", t));
    return;
  }
  blink_interval = t;
  // The running timer was given the old interval in its command, so it has to be set anew.
  if (blink_active) start_blinking();
}

void report() {
  std::string s = "blinking: ";
  if (blink_count == 0) s += "NOTHING ";
  for (int k = 0; k < blink_count; ++k) s += "`" + blinkers[static_cast<std::size_t>(k)] + "' ";
  s += format_text("at interval %.2f seconds\n", blink_interval);
  print_message(s);
}

constexpr const char* kBlinkForms =
    "blink A B ... ['T], add A, on, off, toggle, init, up, down, updown, ?, stop N, number [N], T";

// A blinker word without blanks or ";" names a knot file to load: one that cannot be found
// would blink nothing. Knots in memory and the names load gives a meaning of its own (the
// last file, the last saves, the quick saves, the preferences) are looked up when they run.
bool blinker_found(const std::string& word) {
  // Command lines pass unchecked. Letting the empty word through here also means that word[0]
  // below is a real character.
  if (word.find_first_of(" \t;") != std::string::npos || word.empty()) return true;
  const char c = word[0];
  if (std::strchr("|\\-*&", c)) return true;
  if (c == '.' && word.compare(0, 2, "..") != 0 && word.find('/') == std::string::npos) return true;
  if (c == '/' && word.size() <= 4) return true;
  std::string name = word;
  // The star is cut for the search only: `trefoil*' is looked up as `trefoil', while the stored
  // entry keeps it.
  if (name.size() > 1 && name.back() == '*') name.pop_back();
  if (exists_on_path(name)) return true;
  complain(format_text("!`%s' is not a knot file that can be found: %s", word.c_str(), kBlinkForms));
  return false;
}

// The interval after the ' of the list form's last word.
bool quoted_interval(const std::string& word, double* interval) {
  char* end = nullptr;
  const double t = std::strtod(word.c_str() + 1, &end);
  // `'0.5' gives 0.5, whereas a lone quote, `'0.5s' and `'inf' are refused. Zero and negative
  // values pass here and are refused in blink_command.
  if (word.size() < 2 || !end || *end != '\0' || !std::isfinite(t)) {
    complain(format_text("!`%s' is not an interval in seconds: %s", word.c_str(), kBlinkForms));
    return false;
  }
  *interval = t;
  return true;
}

bool one_word_form(const std::string& w) {
  for (const char* form : {"init", "on", "off", "toggle", "up", "down", "updown", "number"})
    if (match_option(w, form)) return true;
  return w == "?";
}

// Every word of the line read before anything changes.
bool blink_words_valid(const CommandArgs& a) {
  const std::string& w1 = a.words[1];
  const int n = a.argc;
  int whole = 0;
  // words[0] is not an argument, so words[k] goes with kinds[k - 1] and ints[k - 1]: in `stop 3'
  // the 3 is words[2] and ints[1].
  if (n == 0 || (n == 1 && one_word_form(w1))) return true;
  if (n == 1 && is_number_kind(a.kinds[0])) return true;
  if (n == 1) return unknown_option(a, 0, kBlinkForms);
  if (n == 2 && match_option(w1, "stop")) return integer_argument(a, 1, 0, INT_MAX, "an entry to stop after", &whole);
  if (n == 2 && match_option(w1, "number"))
    return integer_argument(a, 1, INT_MIN, INT_MAX, "a number of blinkers", &whole);
  if (n == 2 && match_option(w1, "add")) return blinker_found(a.words[2]);
  int count = n;
  const std::string& last = a.words[static_cast<std::size_t>(n)];
  if (!last.empty() && last[0] == '\'') {
    double interval = 0;
    // With two words the interval is not read, as blink_command refuses a single entry with an
    // interval anyway.
    if (n > 2 && !quoted_interval(last, &interval)) return false;
    --count;
  }
  for (int k = 1; k <= count; ++k)
    if (!blinker_found(a.words[static_cast<std::size_t>(k)])) return false;
  return true;
}

void blink_command(CommandArgs& a) {
  if (!blink_words_valid(a) || !windows_needed("blink")) return;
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
    // next_blink_index reads this flag in the up and down mode only, and `updown' sets it afresh.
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
      // The table is replaced by an empty one, so a new size discards the list even when it grows;
      // the timer must not run on into it.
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
    // Adding does not start the timer: the entry waits for `blink on', or for a running timer to
    // reach its index.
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
    quoted_interval(last, &interval);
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
  // At least two entries are certain here, since a single word and a single entry with an interval
  // have both returned above.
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
    // The direction turns at an end before the step is taken, so three entries run 0 1 2 1 0 1.
    // This needs a count of at least 2, which blink_step checks.
    if (!*reversed && index >= count - 1) *reversed = true;
    else if (*reversed && index <= 0) *reversed = false;
    return *reversed ? index - 1 : index + 1;
  }
  const int step = mode == 1 ? -1 : 1;
  // % keeps the sign of its left side, hence the added count: going down from 0 in a list of 3, -1
  // % 3 is -1, and (-1 + 3) % 3 gives 2.
  return ((index + step) % count + count) % count;
}

void reset_blinking() {
  // An empty table means that no blink command has got past its checks, so there is nothing to
  // undo.
  if (blinkers.empty()) return;
  full_reset();
}

void register_blink_commands() {
  register_command("blink", blink_command);
  add_reset_step(ResetPlace::kWindowCallbacks, reset_blinking);
}
