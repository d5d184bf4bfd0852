/*
 * Drives the rest of the program through longer trials and checks, mainly by running command lines
 * and then measuring the shared knot tables. Sphere trials need a data file opened first and
 * append one row per trial until it is closed. The diagram check installs itself as an idle step,
 * handles one line of its code file per call and removes itself at the end of the file. Counters,
 * trial parameters and open files live at file scope, so they carry over from one command to the
 * next.
 */
#include "extras/test_runs.h"

#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/utility_helpers.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/time_specs.h"
#include "physics/average_crossing_number.h"
#include "physics/dowker_codes.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "physics/relaxation_step.h"
#include "physics/safe_move.h"

// Null until something sets it, and then the diagram check is never stepped. A null step asks for
// the idle callback to be removed.
void (*test_idle_callback_hook)(void (*step)()) = nullptr;

namespace {

// Only rises, so each separated pair gets a number of its own in the record command.
int separation_count = 0;
// Updates made since the last reset. The first two only print blanks and take the time; the third
// switches the text on and shows the first amounts, and the sixth runs the clearing script before
// it updates.
int waste_state = 0;
double waste_total = 0;
double waste_last_time = 0;
// Each update adds waste_nbills * waste_value, 100 * 100 = 10,000 at the start.
int waste_nbills = 100;
int waste_value = 100;

int trial_nsegs = 100;
double trial_radius = 10.0;
int trial_views = 500;
// Filled row by row while the trials run, so in place from the start.
AtomicOutput data_output;
// Owned by data_output; being non-null is also what marks a data file as open.
std::FILE* data_file = nullptr;
std::string data_file_name;
// Goes on counting over several runs into the same file and restarts only when a file is opened.
int data_row = 0;
// Counts over the whole program run and is not reset by a new batch. With graphics on a trial
// takes four lines, so the echo ends at the first line of the third trial.
int echo_count = 0;
// Only the first few trial command lines are echoed, so a long run does not flood the log.
constexpr int kEchoedLines = 9;
constexpr int kMaxTrials = 10000;
// BFACF steps of one try of the size search, and the tries before it gives up.
constexpr int kBfacfStepsPerTry = 25000;
// Together with the steps per try this caps a search at 250 million steps.
constexpr int kBfacfMaxTries = 10000;

void print_trial_parameters() {
  print_message(format_text("Nsegs = %d, Radius = %.2f, Views = %d\n\t", trial_nsegs, trial_radius, trial_views));
}

void run_trial_line(const std::string& line) {
  if (echo_count < kEchoedLines) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
  ++echo_count;
  execute_command_line(line);
}

void open_data_file(const std::string& word) {
  if (data_file) {
    complain("!You must do a `test data close' first!");
    return;
  }
  const std::string name = word + ".csv";
  if (!data_output.open(name, AtomicOutput::Mode::kPublish, false, true)) {
    complain_with_string("!Can't open file `%s' for output!", name.c_str());
    return;
  }
  // Set only after the open has succeeded, so a failed one leaves the state at "no file" and
  // another name can be tried.
  data_file = data_output.file();
  data_file_name = name;
  print_message_string(format_text("File `%s' opened to receive data!\n", name.c_str()));
  print_trial_parameters();
  data_row = 0;
}

void close_data_file() {
  if (!data_file) {
    complain("!no data file opened");
    return;
  }
  // Cleared before the commit so that no use of the stream can follow, and so that a new file can
  // be opened even when the commit fails.
  data_file = nullptr;
  if (!data_output.commit()) return;
  print_message_string(format_text("Data file `%s' closed.\n", data_file_name.c_str()));
  data_file_name.clear();
}

void run_sphere_trials(int n) {
  if (!data_file) {
    complain("!Data file not opened.");
    return;
  }
  if (n < 1 || n > kMaxTrials) {
    complain_with_int("!Absurd value of %d for number of trials.", n);
    return;
  }
  print_message(format_text("Doing %d trials with parameters ", n));
  print_trial_parameters();
  // Silences the commands run below; the loop has no early exit, so the old level is always put
  // back after it.
  const int verbose = par::verbose;
  par::verbose = 0;
  // Each trial builds a new ring, jitters it, fits it to the sphere and measures the result, so no
  // shape carries over from the trial before.
  for (int i = 0; i < n; ++i) {
    run_trial_line(format_text("unknot %d", trial_nsegs));
    run_trial_line("jitter 1.0e19");
    run_trial_line(format_text("fitto sphere %f", trial_radius));
    if (graphics_on) run_trial_line("disp t");
    const int row = data_row++;
    double ratio = 0, average = 0, length = 0;
    // If the commands left nothing in the store, the row is still written, with zeros for the
    // measures.
    if (component_count > 0) edge_length_stats(false, 0, &ratio, &average, &length);
    const double acn = bead_count > 0 ? brute_force_acn(trial_views, false) : 0;
    const double abn = bead_count > 0 ? average_bridge_number(trial_views, 0) : 0;
    std::fprintf(data_file, "%d, %f, %f, %f, %d, %f, %d\n", row, length, acn, abn, trial_nsegs, trial_radius,
                 trial_views);
    // Flushed row by row, so finished trials are handed on even if a long run is cut short.
    std::fflush(data_file);
    print_progress_percent(i, n);
  }
  par::verbose = verbose;
}

std::FILE* diagram_file = nullptr;
std::string diagram_target, diagram_result;
int diagram_pass = 0, diagram_fail = 0;
// Longest piece of a code-file line read at once; longer lines are read in pieces.
constexpr int kDiagramLine = 221;

void set_diagram_idle(void (*step)()) {
  if (test_idle_callback_hook) test_idle_callback_hook(step);
}

// The signed integers of an extracted code, in order.
std::vector<long> code_numbers(const std::string& code) {
  std::vector<long> numbers;
  const char* p = code.c_str();
  while (*p) {
    // A minus sign counts only directly before a digit: "4 -6 - 2" gives 4, -6, 2. Reading p[1] is
    // in bounds because the string ends in a null character.
    if (std::isdigit(static_cast<unsigned char>(*p)) ||
        (*p == '-' && std::isdigit(static_cast<unsigned char>(p[1])))) {
      char* end = nullptr;
      numbers.push_back(std::strtol(p, &end, 10));
      // strtol leaves end just past the number, which is what moves the scan forward.
      p = end;
    } else {
      ++p;
    }
  }
  return numbers;
}

// A code as the text objects show it: only digits, signs and blanks reach a command line,
// so a ";" or a quote in the file cannot run or break anything.
std::string shown_code(const std::string& code) {
  std::string out = code;
  for (char& c : out)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-') c = ' ';
  return out;
}

void end_diagram_check() { set_diagram_idle(nullptr); }

int component_size(int c) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  return r.last - r.first + 1;
}

// The x ratio of two pair forces, and the exponent of the law's fall-off between them.
void print_fall_off(double f1, double f2) {
  const double r = f1 / f2;
  // The forces are taken at distances 1 and 2, so their ratio is 2 to the power of the exponent:
  // an inverse-square law gives a ratio of 4 and an exponent of 2.
  const double e = std::log(r) / std::log(2.0);
  print_message(format_text("f1 / f2 = %f, log_2 (%f) = %f, %f\n", r, r, e, std::pow(2.0, e)));
}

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
    // The remaining amount times the seconds per unit spent in the last interval. With 30,000
    // spent, 10,000 per update and 2 seconds since the last one, 999,970,000 * 2 / 10,000 gives
    // 199,994 seconds.
    const double seconds = (1e9 - waste_total) * (now - waste_last_time) / increment;
    execute_command_line(format_text("txt c -120 \"ONE BILLION DOLLARS in about %s!\"", format_duration(seconds).c_str()));
  } else {
    execute_command_line("txt c -60 \" \"");
    execute_command_line("txt c -90 \" \"");
    execute_command_line("txt c -120 \" \"");
  }
  // State and time advance on blank updates as well, so the first projection already has an
  // earlier time to measure from.
  ++waste_state;
  waste_last_time = now;
}

}  // namespace

// Rounds to a whole number, then puts a comma wherever a multiple of three digits is still to
// come: 1234567 has six left after the 1 and three after the 4, giving 1,234,567.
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
  // The factor 1.4 takes the values through every length from one digit to ten, so each comma
  // position turns up.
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
  // `keep` drops the other component, so the link is saved first and loaded again before the
  // second one is measured.
  execute_command_line("save |tmp");
  execute_command_line("keep 0");
  centre_and_radius(c0, &r0);
  execute_command_line("load |tmp");
  execute_command_line("keep 1");
  centre_and_radius(c1, &r1);
  const double d = std::sqrt((c0.x - c1.x) * (c0.x - c1.x) + (c0.y - c1.y) * (c0.y - c1.y) + (c0.z - c1.z) * (c0.z - c1.z));
  // Bounding spheres that do not overlap prove the two components apart. Radii 1 and 2 at distance
  // 2.5 are passed over; at 3 or more the pair is recorded.
  if (r0 + r1 > d) return;
  ++separation_count;
  execute_command_line(format_text("~record %d", separation_count));
}

void spending_counter_test(const std::string& word, int value) {
  // The empty word is kept away from match_option, so a bare call is an ordinary update. A reset
  // goes on to the update below and counts as the first one, while clear, nbills and value return
  // without counting.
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
    run_own_script("waste-clear.sks");
  }
  waste_update();
}

void sphere_trials_test(const CommandArgs& a) {
  // The number of arguments picks the action: none shows the parameters, one closes or opens a
  // file, two run trials and three set the parameters. A file therefore cannot be given a name
  // that match_option takes for "close".
  const int words = a.argc - 1;
  const std::string& w = a.words[2];
  if (words == 0) {
    print_trial_parameters();
  } else if (words == 1) {
    if (match_option(w, "close"))
      close_data_file();
    else
      open_data_file(w);
  } else if (words == 2) {
    if (match_option(w, "run")) run_sphere_trials(a.ints[2]);
  } else if (words == 3) {
    trial_nsegs = a.ints[1];
    trial_radius = a.doubles[2];
    trial_views = a.ints[3];
    print_trial_parameters();
  }
}

void bfacf_size_search(int target) {
  if (component_count < 2) return;
  long long steps = 0;
  int tries = 0;
  // The complaint count is compared after each try, since that is how a failed command shows
  // itself here.
  const long long complaints = complaint_count;
  // A target of 50 accepts 46 to 54, and both of the first two components must be inside at the
  // same moment.
  auto in_window = [target](int c) { return component_size(c) >= target - 4 && component_size(c) <= target + 4; };
  while (!(in_window(0) && in_window(1))) {
    if (tries == kBfacfMaxTries) {
      complain_with_int("!no size in the window after %d trials; giving up", tries);
      return;
    }
    execute_command_line(format_text("bfacf step %d", kBfacfStepsPerTry));
    steps += kBfacfStepsPerTry;
    ++tries;
    // A refused step (no lattice link, say) would refuse every later one too.
    if (complaint_count != complaints || component_count < 2) return;
  }
  print_message(format_text("did %lld iterations, %d trials\n", steps, tries));
}

// The time printed is the total for ten evaluations, not the time of one.
void elec_timing_test() {
  update_force_constants();
  const int start = milliseconds_since_start();
  for (int k = 0; k < 10; ++k) apply_elec_force();
  print_message(format_text("%d ms\n", milliseconds_since_start() - start));
}

void falloff_test() {
  update_force_constants();
  zero_velocities_and_forces();
  apply_aelec_force();
  // The velocity array is borrowed to keep the first law's forces while the second is computed, so
  // the knot's velocities are lost.
  for (int b = 0; b < bead_count; ++b) bead_velocities[b] = bead_forces[b];
  apply_elec_force();
  double low = 1e8, high = -1e8;
  int low_bead = -1, high_bead = -1;
  for (int b = 0; b < bead_count; ++b) {
    const double force = compute_length(bead_forces[b]);
    // Beads without force are left out, as the ratio would divide by zero. If none is left, the
    // starting bounds are printed with bead -1.
    if (force == 0) continue;
    const double ratio = compute_length(bead_velocities[b]) / force;
    if (ratio < low) low = ratio, low_bead = b;
    if (ratio > high) high = ratio, high_bead = b;
  }
  print_message(format_text("min = %f for bead %d, max = %f for bead %d.\n", low, low_bead, high, high_bead));
}

// Replaces the current knot, then places beads 0 and 1 on the x axis at distance 1 and then 2, so
// the x component alone carries the pair force.
void force_law_test(const std::string& law) {
  execute_command_line("knot");
  execute_command_line("ago 2");
  if (bead_count < 2) return;
  update_force_constants();
  // Any word other than pmech or amech selects the electric force.
  void (*pair_force)(int, int, Vec3&) = law == "pmech" ? mech_pair_force : law == "amech" ? amech_pair_force : elec_pair_force;
  Vec3 f1, f2;
  bead_positions[0] = {0, 0, 0};
  bead_positions[1] = {1, 0, 0};
  pair_force(0, 1, f1);
  bead_positions[1] = {2, 0, 0};
  pair_force(0, 1, f2);
  par::dirty = 1;
  print_fall_off(f1.x, f2.x);
}

// Brings codes to one spacing so that they can be compared as text. A character is kept if it is a
// digit or a minus sign, stands right before a digit, or is a blank before a minus sign. Runs of
// blanks thus shrink to one: "  4  6  -2 " becomes "4 6 -2".
std::string extract_code(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string out;
  for (; i < text.size(); ++i) {
    const char c = text[i], n = i + 1 < text.size() ? text[i + 1] : '\0';
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    const bool next_digit = std::isdigit(static_cast<unsigned char>(n)) != 0;
    if (digit || c == '-' || next_digit || (is_blank_char(c) && n == '-')) out += c;
  }
  return out;
}

void start_diagram_check(const std::string& name) {
  if (!graphics_on) {
    complain("!nuthin' yet");
    return;
  }
  // A check still in progress is dropped in favour of the new one; the pointer is then nulled so
  // that a failed open cannot leave it on a closed file.
  if (diagram_file) std::fclose(diagram_file);
  diagram_file = nullptr;
  if (!open_on_path(name, "r", &diagram_file)) return;
  diagram_target.clear();
  diagram_result.clear();
  diagram_pass = diagram_fail = 0;
  run_own_script("init-diagram-test.sks");
  // Installed last, once the file is open and the counters and display are ready for the first
  // step.
  set_diagram_idle(diagram_check_step);
}

void diagram_check_step() {
  char buffer[kDiagramLine + 1];
  // A missing file and the end of the file take the same way out, which also makes a late call
  // after the end harmless.
  if (!diagram_file || !std::fgets(buffer, sizeof buffer, diagram_file)) {
    if (diagram_file) std::fclose(diagram_file);
    diagram_file = nullptr;
    end_diagram_check();
    return;
  }
  std::string line(buffer);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  int a = 0, b = 0;
  if (std::sscanf(line.c_str(), "%d %d", &a, &b) != 2) {
    complain("!bad input");
    end_diagram_check();
  }
  execute_command_line(format_text("txt right;txt font 4;txt c -40 %d", a));
  execute_command_line(format_text("txt left;txt font 3;txt c -45 %d", b));
  // Blank the two leading numbers: up to the second digit that a blank follows.
  int ends = 0;
  // For "3 1 4 6 2" the blanking stops after index 2, and the code is taken from index 3 on as "4
  // 6 2". Testing for a following blank makes a number such as 12 count once.
  std::size_t k = 0;
  for (; k < line.size() && ends < 2; ++k) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[k])) != 0;
    if (digit && (k + 1 >= line.size() || is_blank_char(line[k + 1]))) ++ends;
    line[k] = ' ';
  }
  diagram_target = extract_code(line.substr(k));
  std::string command = "diagram";
  // The command is rebuilt from parsed integers, so no other text from the file can enter it.
  for (long v : code_numbers(diagram_target)) command += format_text(" %ld", v);
  execute_command_line(command);
  std::string code;
  get_dowker_code_string(&code, nullptr);
  diagram_result = extract_code(code);
  execute_command_line(format_text(
      "txt lineskip -22;txt font 4;txt centre;txt c 30 \"%s\";txt font 3;txt c a result",
      shown_code(diagram_result).c_str()));
  execute_command_line(format_text("txt font 4;txt centre;txt c a \"%s\"", shown_code(diagram_target).c_str()));
  execute_command_line("txt font 3");
  execute_command_line("txt c a target");
  const int safe = is_position_safe();
  // A pass needs both: the code read back equals the one asked for, and the position built for it
  // is reported safe.
  if (diagram_result == diagram_target && safe) {
    ++diagram_pass;
  } else {
    ++diagram_fail;
    std::fprintf(stderr, "\n%d %d: safe is %d\n%s\n%s\n\n", a, b, safe, diagram_target.c_str(),
                 diagram_result.c_str());
    std::fflush(stderr);
  }
  execute_command_line(format_text("txt font 4;txt left;txt 10 20 \"%d pass\"", diagram_pass));
  execute_command_line(format_text("txt right;txt -10 20 \"%d fail\"", diagram_fail));
  execute_command_line("disp t");
}
