#include "extras/test_runs.h"

#include <cmath>
#include <cstdio>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/time_specs.h"
#include "physics/geometric_measures.h"

namespace {

int separation_count = 0;
int waste_state = 0;
double waste_total = 0;
double waste_last_time = 0;
int waste_nbills = 100;
int waste_value = 100;

void centre_and_radius(Vec3& centre, double* radius) {
  Vec3 max, min;
  knot_bbox_centroid_radius(max, min, centre, radius);
}

void waste_update() {
  const double increment = static_cast<double>(waste_value) * waste_nbills;
  waste_total += increment;
  const double now = seconds_since_start();
  // Without an increment there is no rate to project from: the counter shows blank lines.
  if (waste_total > 0 && waste_state >= 2 && increment > 0) {
    execute_command_line(format_text("txt c -60 \"Congratulations!  You've wasted $%s of the public's funds!\"",
                                     format_with_commas(waste_total).c_str()));
    execute_command_line("txt c -90 \"Spending at this rate, you will successfully waste\"");
    const double seconds = (1e9 - waste_total) * (now - waste_last_time) / increment;
    execute_command_line(format_text("txt c -120 \"ONE BILLION DOLLARS in about %s!\"", format_duration(seconds).c_str()));
  } else {
    execute_command_line("txt c -60 \" \"");
    execute_command_line("txt c -90 \" \"");
    execute_command_line("txt c -120 \" \"");
  }
  ++waste_state;
  waste_last_time = now;
}

}  // namespace

std::string format_with_commas(double v) {
  const std::string digits = format_text("%.0f", v);
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t k = 0; k < n; ++k) {
    out += digits[k];
    const std::size_t after = n - k - 1;
    // A sign stands before the first group, never followed by a comma.
    if (after > 0 && after % 3 == 0 && digits[k] != '-') out += ',';
  }
  return out;
}

void format_table_test() {
  for (double v = 1.08; v < 1.4e9; v *= 1.4) std::printf("%f  %s\n", v, format_with_commas(v).c_str());
  std::fflush(stdout);
}

void script_guard_test() {
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.last - r.first + 1 < 4) execute_command_line("exit f");
  }
}

void separation_recorder_test() {
  if (bead_count >= 12 || component_count != 2) return;
  Vec3 c0, c1;
  double r0 = 0, r1 = 0;
  execute_command_line("save |tmp");
  execute_command_line("keep 0");
  centre_and_radius(c0, &r0);
  execute_command_line("load |tmp");
  execute_command_line("keep 1");
  centre_and_radius(c1, &r1);
  const double d = std::sqrt((c0.x - c1.x) * (c0.x - c1.x) + (c0.y - c1.y) * (c0.y - c1.y) + (c0.z - c1.z) * (c0.z - c1.z));
  if (r0 + r1 > d) return;
  ++separation_count;
  execute_command_line(format_text("~record %d", separation_count));
}

void spending_counter_test(const std::string& word, int value) {
  if (!word.empty() && match_option(word, "reset")) {
    waste_state = 0;
    waste_total = 0;
  } else if (word == "clear") {
    waste_total = 0;
    return;
  } else if (word == "nbills") {
    waste_nbills = value;
    return;
  } else if (word == "value") {
    waste_value = value;
    return;
  } else if (waste_state == 2) {
    execute_command_line("txt on");
  } else if (waste_state == 5) {
    execute_command_line("<waste-clear.sks");
  }
  waste_update();
}
