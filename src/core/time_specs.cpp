/*
 * Reads and writes durations, clock times and dates, and runs the timer commands. The unnamed
 * timer is a pair of marks on the scale of seconds_since_start(), while named timers are
 * stopwatches kept in a map. The timer command checks its arguments and hands them to
 * run_timer_option, which the \E form also uses to get its text. A time specification with a colon
 * goes through the clock-time parser and becomes the wait until that time; others are a number
 * with an optional unit.
 */
#include "core/time_specs.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"

double timer_start_time = 0.0;
double timer_stop_time = 0.0;

namespace {
// Ordered by name, so `timer list` prints the timers in that order and not in the order of their
// creation.
std::map<std::string, Stopwatch> named_timers;

// Pieces of text between separators, empty pieces kept.
std::vector<std::string> split_keeping_empty(const std::string& text, char separator) {
  // There is always one piece more than there are separators, and parse_clock_time relies on this:
  // two pieces mean exactly one sign.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

// A base-10 integer with optional leading blanks and sign; false when there is none or it
// does not fit an int.
bool read_int_field(const std::string& text, long long* out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoll reports overflow only through errno and does not clear it on success, so an old value
  // has to be removed first.
  errno = 0;
  long long v = std::strtoll(begin, &end, 10);
  // Reading stops at the first character that is not a digit, so "30x" gives 30. On failure the
  // output is left as it was.
  if (end == begin || errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
  *out = v;
  return true;
}

void erase_all(std::string& text, const std::string& what) {
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p)) text.erase(p, what.size());
}

bool ends_with_text(const std::string& text, const char* suffix) {
  std::string s = suffix;
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// Gives 22 October 1959, 12:22:00, as tm_mon counts from 0. parse_date starts from this date, so
// fields missing in its text take their values from here, and it returns the same date for text it
// can't read.
std::tm default_date() {
  std::tm tm{};
  tm.tm_year = 1959 - 1900;
  tm.tm_mon = 9;
  tm.tm_mday = 22;
  tm.tm_hour = 12;
  tm.tm_min = 22;
  tm.tm_sec = 0;
  tm.tm_isdst = 0;
  return tm;
}

std::string elapsed_text(double since) { return format_duration(seconds_since_start() - since); }

void print_since(double when, const char* nothing, const char* since_format) {
  // A negative time means that the event has not happened yet.
  if (when < 0)
    print_message(nothing);
  else
    print_formatted_string(since_format, elapsed_text(when).c_str());
}

void timer_command(CommandArgs& a) {
  constexpr const char* kForms =
      "timer, timer start [NAME], timer check [NAME], timer stop, timer print, timer list, timer reset, timer saved, "
      "timer loaded, timer run or timer die SECONDS";
  const std::string& w = a.words[1];
  const bool named = w == "start" || w == "check" || w == "write";
  double seconds = 0.0;
  // A bad number is refused here with a message, before run_timer_option converts the same word
  // with atof.
  if (w == "die" && a.argc >= 2 && !real_argument(a, 1, "a number of seconds", &seconds)) return;
  if (!no_more_arguments(a, named || w == "die" ? 2 : 1, kForms)) return;
  // This is a copy, so the option "write" given on the command line changes only the copy and
  // prints nothing.
  std::string second = a.argc >= 2 ? a.words[2] : std::string();
  run_timer_option(a.argc >= 1 ? a.words[1] : std::string(), &second, a.argc);
}

void tmax_command(CommandArgs& a) {
  double seconds = 0.0;
  if (a.argc >= 1 && !real_argument(a, 0, "a number of seconds", &seconds)) return;
  // Without an argument seconds is still 0, and the deadline becomes the present moment.
  if (no_more_arguments(a, 1, "tmax SECONDS")) tmax_deadline = seconds_since_start() + seconds;
}

// "\E": the time since the timer was started, as a duration text.
WordKind elapsed_time_form(std::string& word, int*, double*) {
  // The count of 2 tells the "write" option that there is a word to fill, and the word is then
  // replaced by the elapsed time.
  run_timer_option("write", &word, 2);
  return kWordText;
}
}  // namespace

// Each unit is used until the value reaches the next one: 90 gives "1.50 minutes" and 7200 gives
// "2.00 hours". Negative values take the first branch and stay in seconds.
std::string format_duration(double s) {
  if (s < 0.3) return format_text("%f seconds", s);
  if (s < 60) return format_text("%.2f seconds", s);
  double m = s / 60;
  if (m < 60) return format_text("%.2f minutes", m);
  double h = m / 60;
  if (h < 24) return format_text("%.2f hours", h);
  double d = h / 24;
  if (d < 365.24) return format_text("%.2f days", d);
  return format_text("%.4f years", d / 365.24);
}

bool parse_time_spec(std::string& text, double* seconds) {
  *seconds = 0.0;
  // Empty text, or text that starts with a letter, counts as 0 seconds and as success.
  if (text.empty() || std::isalpha(static_cast<unsigned char>(text[0]))) return true;
  if (text.find(':') != std::string::npos) {
    std::string now = format_date(std::time(nullptr), "%T");
    return seconds_until_clock_time(now, text, seconds);
  }
  double multiplier = 1.0;
  // A text of one character can't hold both a number and a unit, so it is read as plain seconds.
  if (text.size() >= 2) {
    unsigned char last = static_cast<unsigned char>(text.back());
    switch (std::tolower(last)) {
      case 'd': multiplier = 86400; break;
      case 'h': multiplier = 3600; break;
      case 'm': multiplier = 60; break;
      case 's': multiplier = 1; break;
      default:
        if (std::isalpha(last)) {
          complain_with_string("!unknown time specification `%s'", text.c_str());
          return false;
        }
        // Zero only marks that there is no unit to remove; the multiplier goes back to 1 below, so
        // "30" means 30 seconds.
        multiplier = 0;  // no unit letter
    }
    // The unit is cut from the caller's own string: "2h" gives 7200 seconds and comes back as "2".
    if (multiplier != 0)
      text.pop_back();
    else
      multiplier = 1.0;
  }
  const char* begin = text.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  if (end == begin) {
    complain_with_string("!bad time specification `%s", text.c_str());
    return false;
  }
  *seconds = v * multiplier;
  return true;
}

bool parse_clock_time(const std::string& given, int* seconds) {
  std::string text = given;
  long long offset = 0;
  auto plus = split_keeping_empty(text, '+');
  // One plus or minus sign splits off an offset in seconds: "10:30+90" is 37800 + 90 = 37890. The
  // minus sign is looked for only when there is not exactly one plus.
  if (plus.size() == 2) {
    if (!read_int_field(plus[1], &offset)) {
      complain("!bad time specification");
      return false;
    }
    text = plus[0];
  } else {
    auto minus = split_keeping_empty(text, '-');
    if (minus.size() == 2) {
      if (!read_int_field(minus[1], &offset)) {
        complain("!bad time specification");
        return false;
      }
      offset = -offset;
      text = minus[0];
    }
  }
  // The offset is already cut off, so the suffix belongs before it, as in "3pm+60". An "am" is
  // only removed, while "pm" adds twelve hours: "3:00pm" is 10800 + 43200 = 54000.
  if (ends_with_text(text, "am")) {
    erase_all(text, "am");
  } else if (ends_with_text(text, "pm")) {
    erase_all(text, "pm");
    offset += 43200;
  }
  auto fields = split_keeping_empty(text, ':');
  long long value[3] = {0, 0, 0};
  if (fields.size() <= 3) {
    // Fields are hours, minutes and seconds from the left, and those not given stay 0: "7:15" is
    // 26100 seconds.
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (!read_int_field(fields[f], &value[f])) {
        complain("!bad time specification");
        return false;
      }
  }
  // Each field fits an int, so the sum can't overflow a long long and may be tested against the
  // int range afterwards.
  long long total = value[0] * 3600 + value[1] * 60 + value[2] + offset;
  if (total > INT_MAX || total < INT_MIN) {
    complain("!bad time specification");
    return false;
  }
  *seconds = static_cast<int>(total);
  return true;
}

bool seconds_until_clock_time(const std::string& from, const std::string& to, double* seconds) {
  int a = 0, b = 0;
  if (!parse_clock_time(from, &a) || !parse_clock_time(to, &b)) return false;
  long long d = static_cast<long long>(b) - a;
  // An earlier clock time means the next day: from 23:00 to 1:00 the difference is -79200, which
  // becomes 7200. Equal times give 0.
  if (b < a) d += 86400;
  *seconds = static_cast<double>(d);
  return true;
}

std::tm parse_date(const std::string& text) {
  std::string t = text;
  // The letters h, m and s also act as separators, so "1999-12-31_23h59m58s" falls into six
  // numbers.
  for (char& c : t)
    if (c == ':' || c == '-' || c == '_' || c == 'h' || c == 'm' || c == 's') c = ' ';
  std::vector<std::string> pieces;
  for (const auto& p : split_keeping_empty(t, ' '))
    if (!p.empty()) pieces.push_back(p);
  std::tm tm = default_date();
  auto badly_formed = [&] {
    print_message_string("badly formed date `" + text + "'\n");
    return default_date();
  };
  if (pieces.size() >= 8) return badly_formed();
  int* fields[6] = {&tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec};
  // A seventh piece is accepted but not read; eight or more were refused above.
  for (std::size_t k = 0; k < pieces.size() && k < 6; ++k) {
    long long v = 0;
    // A piece that is not a number makes the whole date unreadable.
    if (!read_int_field(pieces[k], &v)) return badly_formed();
    // A tm counts years from 1900 and months from 0, so "2001-3" stores 101 and 2. Values are not
    // checked against the calendar here.
    if (k == 0) v -= 1900;
    if (k == 1) v -= 1;
    *fields[k] = static_cast<int>(v);
  }
  return tm;
}

std::string seconds_between_dates(const std::string& date1, const std::string& date2, bool as_duration) {
  std::tm a = parse_date(date1), b = parse_date(date2);
  // Both dates are taken as standard time, so a change to or from daylight saving between them
  // adds or removes no hour.
  a.tm_isdst = 0;
  b.tm_isdst = 0;
  std::time_t ta = std::mktime(&a), tb = std::mktime(&b);
  if (ta == static_cast<std::time_t>(-1) || tb == static_cast<std::time_t>(-1)) {
    complain("!date out of range");
    return std::string();
  }
  // The result is positive when the second date is the later one.
  double d = std::difftime(tb, ta) + 0.5;
  if (as_duration) return format_duration(static_cast<double>(static_cast<long long>(d)));
  return format_text("%lld", static_cast<long long>(d));
}

void print_date_fields(const std::string& text) {
  std::tm tm = parse_date(text);
  print_message(format_text("y %d m %d d %d h %d m %d s %d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                            tm.tm_hour, tm.tm_min, tm.tm_sec));
}

void start_named_timer(const std::string& name) {
  auto it = named_timers.find(name);
  if (it == named_timers.end()) {
    if (par::verbose) print_formatted_string("creating timer `%s'\n", name.c_str());
    it = named_timers.emplace(name, Stopwatch()).first;
  }
  // Reached for new and existing timers alike, so starting a name again restarts its stopwatch.
  restart_stopwatch(it->second);
}

void print_named_timer(const std::string& name) {
  auto it = named_timers.find(name);
  if (it == named_timers.end()) {
    print_formatted_string("no timer named `%s'\n", name.c_str());
    return;
  }
  print_message_string(name + ": " + format_duration(read_stopwatch_seconds(it->second)) + "\n");
}

void clear_named_timers() { named_timers.clear(); }

// argc counts the option itself, so word is read or written only from 2 upwards, and 0 stands for
// a bare `timer`.
void run_timer_option(const std::string& option, std::string* word, int argc) {
  if (argc == 0) {
    print_message(elapsed_text(timer_start_time) + "\n");
  } else if (option == "start") {
    if (argc >= 2) {
      start_named_timer(*word);
    } else {
      // The unnamed start also moves time_origin to the same moment; starting a named timer
      // touches neither.
      timer_start_time = seconds_since_start();
      time_origin = timer_start_time;
    }
  } else if (option == "list") {
    for (auto& [name, watch] : named_timers)
      print_message_string(name + ": " + format_duration(read_stopwatch_seconds(watch)) + "\n");
  } else if (option == "reset") {
    // Removes the named timers only; the start and stop marks of the unnamed timer remain.
    clear_named_timers();
  } else if (option == "stop") {
    // Only records a mark. `timer` and `timer check` go on counting from the start, while `timer
    // print` shows the span between the two marks.
    timer_stop_time = seconds_since_start();
  } else if (match_option(option, "print")) {
    print_message(format_duration(timer_stop_time - timer_start_time));
  } else if (option == "check") {
    if (argc >= 2)
      print_named_timer(*word);
    else
      print_message(elapsed_text(timer_start_time) + "\n");
  } else if (option == "write") {
    if (argc >= 2) *word = elapsed_text(timer_start_time);
  } else if (option == "saved") {
    print_since(last_save_time, "nothing has been saved\n", "%s since something saved\n");
  } else if (option == "loaded") {
    print_since(last_load_time, "nothing has been loaded\n", "%s since something loaded\n");
  } else if (option == "run") {
    print_formatted_string("%s Skeinora run time\n", format_duration(seconds_since_start()).c_str());
  } else if (option == "die") {
    double limit = argc >= 2 ? std::atof(word->c_str()) : 0.0;
    // The limit counts from the last unnamed start: with a limit of 10 and a start 4 seconds ago,
    // 6 seconds remain. Once the result is negative, the commands below end the program.
    double remaining = limit - (seconds_since_start() - timer_start_time);
    if (remaining < 0) {
      print_message("ooops! gotta go...");
      run_command_line("echo -f");
      run_command_line("nap 2");
      run_command_line("exit f");
    } else {
      print_formatted_double("i still got %f seconds left!  HA!\n", remaining);
    }
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
  }
}

void register_timer_commands() {
  register_command("tmax", tmax_command);
  register_command("timer", timer_command);
  register_backslash_form('E', elapsed_time_form);
}
