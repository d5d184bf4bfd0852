/*
 * Keeps the values of a strip chart in a ring buffer and handles the `plot` command that sets it
 * up. Values enter through `plot_push_value`, which overwrites the oldest once the buffer is full,
 * and `plot_value_at` reads them back from the oldest on. Both work on the global `strip_chart`,
 * where `numvalues` has to equal the size of `plot_values` because indices are taken modulo it.
 */
#include "lattice/strip_chart.h"

#include <climits>
#include <cmath>
#include <numbers>
#include <string>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "core/program_mode.h"

StripChart strip_chart;
// May stay null; the view width then counts as 0.
int (*plot_view_width_hook)() = nullptr;

namespace {
constexpr int kMinValues = 40;
constexpr int kMaxValues = 10000;

void numvalues_option(CommandArgs& a) {
  StripChart& c = strip_chart;
  if (a.argc >= 2) {
    int n = a.ints[1];
    if (n < kMinValues || n > kMaxValues) {
      // A number outside 40 to 10000 asks for a size that fits the view.
      n = plot_size_from_width(plot_view_width_hook ? plot_view_width_hook() : 0);
      print_message(format_text("using `plot numvalues %d'\n", n));
    }
    c.plot_values.assign(static_cast<std::size_t>(n), 0.0);
    c.numvalues = n;
    // Old positions mean nothing in a buffer of another size, so filling starts again at slot 0.
    c.pushed = c.start = 0;
  }
  print_message(format_text("plotting %d values\n", c.numvalues));
}

void plot_command(CommandArgs& a) {
  // The chart is drawn in the view: without the windows the line is said to need them.
  if (!windows_needed("plot")) return;
  StripChart& c = strip_chart;
  const std::string& w = a.words[1];
  const char* const usage = "plot init|on|off|toggle|sine|lines|points, plot numvalues [N], plot origin [X Y], "
                            "plot scale [S]";
  double real = 0.0;
  int whole = 0;
  const bool numbers = match_option(w, "numvalues") || match_option(w, "origin") || match_option(w, "scale");
  // The limit counts the option word itself: three for `origin X Y`, two for `numvalues N` or
  // `scale S`, one for the rest. All arguments are checked before the chart is touched, so a bad
  // line changes nothing.
  if (!no_more_arguments(a, !numbers ? 1 : match_option(w, "origin") ? 3 : 2, usage)) return;
  if (match_option(w, "numvalues") && a.argc >= 2 &&
      !integer_argument(a, 1, INT_MIN, INT_MAX, "a number of values", &whole))
    return;
  if ((match_option(w, "origin") || match_option(w, "scale")) && a.argc >= 2)
    for (int k = 1; k < a.argc; ++k)
      if (!real_argument(a, k, "a number", &real)) return;
  if (match_option(w, "origin") && a.argc == 2) {
    complain("!plot origin needs two numbers: X Y");
    return;
  }
  if (match_option(w, "init")) {
    c.on = false;
    c.pushed = c.start = 0;
  } else if (match_option(w, "on")) {
    c.on = true;
  } else if (match_option(w, "off")) {
    c.on = false;
  } else if (match_option(w, "toggle")) {
    c.on = !c.on;
  } else if (match_option(w, "numvalues")) {
    numvalues_option(a);
  } else if (match_option(w, "origin")) {
    if (a.argc >= 3) {
      c.origin[0] = a.doubles[1];
      c.origin[1] = a.doubles[2];
    }
    print_message(format_text("plot origin is set to (%f, %f)\n", c.origin[0], c.origin[1]));
  } else if (match_option(w, "scale")) {
    if (a.argc >= 2) c.scale = a.doubles[1];
    print_message(format_text("plot scale is set to %f\n", c.scale));
  } else if (match_option(w, "sine")) {
    // A test signal of 37/24 Hz between 0 and 216.
    const double t = seconds_since_start();
    plot_push_value((std::sin(2 * std::numbers::pi * 37.0 / 24.0 * t) + 1) * 108);
  } else if (match_option(w, "lines")) {
    c.points = false;
  } else if (match_option(w, "points")) {
    c.points = true;
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
    return;
  }
  request_view_redisplay();
}
}  // namespace

// Stores the absolute value. With 40 slots, the 41st push lands in slot 0 and moves `start` to 1,
// now the oldest value. Once full, `pushed` cycles through 40 to 79: after 79 it returns to 40,
// which selects the same slot modulo 40.
void plot_push_value(double v) {
  StripChart& c = strip_chart;
  if (c.plot_values.empty()) return;
  const int n = c.numvalues;
  c.plot_values[static_cast<std::size_t>(c.pushed % n)] = std::fabs(v);
  if (c.pushed >= n) c.start = (c.start + 1) % n;
  // The count stays below a multiple of the size, so that it never overflows on long runs.
  c.pushed = c.pushed >= n ? n + (c.pushed + 1 - n) % n : c.pushed + 1;
}

// `k` must not be negative; in a full buffer 0 is the oldest value and `numvalues - 1` the newest.
double plot_value_at(int k) {
  const StripChart& c = strip_chart;
  if (c.plot_values.empty()) return 0.0;
  return c.plot_values[static_cast<std::size_t>((k + c.start) % c.numvalues)];
}

// Switches the chart off and rewinds it; size, origin and scale are kept.
void reset_plot() {
  strip_chart.on = false;
  strip_chart.pushed = 0;
  strip_chart.start = 0;
}

int plot_size_from_width(int width) {
  // One value per unit of width right of the origin, less a margin of 5: width 600 with origin 10
  // gives 585, and results under 40 are raised to 40.
  const int n = static_cast<int>(std::lround(width - (strip_chart.origin[0] + 5.0)));
  return n < kMinValues ? kMinValues : n;
}

void register_plot_commands() {
  add_reset_step(ResetPlace::kSpecials, reset_plot);
  register_command("plot", plot_command);
}
