#include "physics/relaxation_driver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "command/if_until.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/time_specs.h"
#include "physics/dynamics_settings.h"
#include "physics/energies.h"
#include "physics/relaxation_step.h"
#include "physics/safe_move.h"

int relax_steps_left = 0;
int relax_bead_limit = 3000;
// Far in the past, so that a refusal in the first seconds after start-up is explained too.
double bead_limit_message_time = -1e30;
double relax_frame_interval = 0.1;
double last_limited_step_time = -1022.0;
double rmsgo_timeout = 4.0;
int rmsgo_verbose = 1;
double rmsgo_start_time = 0.0;
RelaxationShellHooks relax_shell_hooks;
int cpanel_idle_draw = 1;

namespace {

// 0 normal; 1 relaxation (idle relax_idle); 13 frame-limited (idle relax_idle_limited).
void enter_mode(int mode) {
  if (graphics_on) request_interaction_mode(mode);
}
// Drawing happens only with graphics.
void draw_view_with_graphics() {
  if (graphics_on) draw_view_now();
}
void redisplay_panel() {
  if (graphics_on) request_window_redisplay(1);
}
void take_undo_snapshot() {
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
}
// A synchronous run draws the panel once first, outside the kiosk mode.
void draw_panel_before_run(bool panel_wanted) {
  if (graphics_on && !exhibit_mode && panel_wanted && relax_shell_hooks.draw_control_panel)
    relax_shell_hooks.draw_control_panel();
}
// A synchronous run draws at once: no idle call comes between its steps.
void draw_if_due() {
  if (graphics_on && (par::dstep < 1 || par::iteration % par::dstep == 0)) draw_view_with_graphics();
}

std::string count_of_steps(int n) { return format_text("%d %s", n, n == 1 ? "step" : "steps"); }

// What a run says of itself while it lasts. A run whose first steps move no bead at all is
// held by the safe-move test (beads nearer each other than `close'): said once, with what
// helps. With graphics a run that lasts reports its steps and their rate now and then.
class RunWatch {
 public:
  void begin(int total) {
    total_ = total;
    steps_ = 0;
    start_time_ = last_report_ = seconds_since_start();
    reported_ = false;
    start_.assign(bead_positions.data(), bead_positions.data() + bead_count);
    watching_stillness_ = bead_count > 0;
  }
  void after_step() {
    ++steps_;
    if (watching_stillness_ && steps_ >= kStillSteps) check_stillness();
    if (!graphics_on) return;
    const double now = seconds_since_start();
    if (now - last_report_ < (reported_ ? kReportInterval : kFirstReport)) return;
    last_report_ = now;
    reported_ = true;
    const std::string done = total_ >= kEndlessRun ? count_of_steps(steps_)
                                                   : format_text("%d of %s", steps_, count_of_steps(total_).c_str());
    print_message(format_text("relaxing: %s, %.1f steps a second (go 0 stops)\n", done.c_str(), rate(now)));
  }
  void end() {
    if (watching_stillness_ && steps_ > 0) check_stillness();
    if (!reported_) return;
    reported_ = false;
    const double now = seconds_since_start();
    print_message(format_text("relaxed %s in %s (%.1f steps a second)\n", count_of_steps(steps_).c_str(),
                              format_duration(now - start_time_).c_str(), rate(now)));
  }

 private:
  static constexpr int kStillSteps = 20;
  static constexpr double kFirstReport = 3.0, kReportInterval = 10.0;
  double rate(double now) const { return now > start_time_ ? steps_ / (now - start_time_) : 0.0; }
  void check_stillness() {
    watching_stillness_ = false;
    if (static_cast<int>(start_.size()) != bead_count ||
        !std::equal(start_.begin(), start_.end(), bead_positions.data(), are_vectors_equal))
      return;
    const double nearest = nearest_edge_distance_below(par::close);
    if (!(nearest < par::close)) return;
    print_message_string(format_text(
        " *** no bead moved in %s: the nearest edges that share no bead are %.3g apart, nearer than `close' (%g),\n"
        "     and the safe-move test refuses every move that leaves them that near. Fewer beads (`nbeads N' for a\n"
        "     knot, `refine nbeads N' for a link) or a smaller `close' (close = %.2g) let the link move.\n",
        count_of_steps(steps_).c_str(), nearest, par::close, 0.9 * nearest));
  }
  std::vector<Vec3> start_;
  int total_ = 0, steps_ = 0;
  double start_time_ = 0, last_report_ = 0;
  bool reported_ = false, watching_stillness_ = false;
};
RunWatch run_watch;

}  // namespace

double total_displacement() {
  double sum = 0.0;
  for (int i = 0; i < bead_count; ++i) sum += compute_squared_distance(bead_positions[i], bead_scratch[i]);
  return std::sqrt(sum);
}

int check_relax_bead_limit() {
  if (!graphics_on || bead_count <= relax_bead_limit) return 0;
  const double now = seconds_since_start();
  if (now >= bead_limit_message_time + 5.3232) {
    print_message(format_text("\n *** Number of beads (%d) exceeds the limit allowed for relaxation (%d)", bead_count,
                              relax_bead_limit));
    print_message(format_text("\n     To increase the limit, enter the command `go beadlimit %d'\n", bead_count + 1));
    bead_limit_message_time = now + 5.3232;
  }
  relax_steps_left = -1;
  enter_mode(0);
  relax_running = 0;
  if (par::dstep >= 22) draw_view_with_graphics();
  redisplay_panel();
  return 1;
}

namespace {
// n steps (at least one) at once. A run that was asked for (`watched`) says what it does as it
// goes; one that serves another command (a trial of natsize, a row of snaff) does not, or it
// would say so at every trial.
void run_steps(int n, bool watched) {
  if (graph_mode && !relax_hooks.graph_relax_step) {
    complain("not implemented yet");
    return;
  }
  n = std::max(n, 1);
  relax_running = 1;
  draw_panel_before_run(cpanel_wanted && cpanel_idle_draw);
  if (watched) run_watch.begin(n);
  for (int k = 0; k < n && relax_running; ++k) {
    relax_step();
    if (watched) run_watch.after_step();
    draw_if_due();
  }
  if (watched) run_watch.end();
  relax_running = 0;
}
}  // namespace

void run_relaxation_steps(int n) { run_steps(n, false); }

namespace {
// Without graphics an idle-driven run becomes a synchronous one; graph mode has no idle runs.
// True when the run was dealt with here.
bool handled_without_idle_run(int n) {
  if (!graphics_on) {
    run_steps(n, true);
    return true;
  }
  if (graph_mode && !relax_hooks.graph_relax_step) {
    complain("Not implemented yet.");
    return true;
  }
  return false;
}
}  // namespace

void start_relaxation(int n) {
  if (handled_without_idle_run(n)) return;
  if (n < 1) {
    if (relax_running) run_watch.end();
    relax_running = 0;
    relax_steps_left = 0;
    enter_mode(0);
    return;
  }
  relax_running = 1;
  if (check_relax_bead_limit()) return;
  relax_steps_left = n;
  take_undo_snapshot();
  run_watch.begin(n);
  enter_mode(1);
}

void relax_button_changed(int n) {
  if (check_relax_bead_limit()) return;
  if (!relax_running) {
    run_watch.end();
    relax_steps_left = 0;
    enter_mode(0);
  } else {
    relax_steps_left = n;
    take_undo_snapshot();
    run_watch.begin(n);
    enter_mode(1);
  }
}

void relax_idle() {
  const int before = relax_steps_left--;
  if (before >= 1 && relax_running) {
    relax_step();
    run_watch.after_step();
    return;
  }
  run_watch.end();
  enter_mode(0);
  relax_running = 0;
  // With a large dstep the last steps would otherwise never be shown.
  if (par::dstep >= 22) draw_view_with_graphics();
  redisplay_panel();
}

void start_limited_relaxation(int n) {
  if (handled_without_idle_run(n)) return;
  relax_running = 1;
  relax_steps_left = std::max(n, 1);
  run_watch.begin(relax_steps_left);
  enter_mode(13);
}

void relax_idle_limited() {
  const int before = relax_steps_left--;
  if (before < 1 || !relax_running) {
    run_watch.end();
    enter_mode(0);
    relax_running = 0;
    redisplay_panel();
    return;
  }
  double now = seconds_since_start();
  while (now < last_limited_step_time + relax_frame_interval) now = seconds_since_start();
  last_limited_step_time = now;
  relax_step();
  run_watch.after_step();
}

void relax_until(int n, double seconds) {
  if (graph_mode) {
    complain("Not implemented yet.");
    return;
  }
  n = std::max(n, 1);
  relax_running = 1;
  if (par::verbose >= 1)
    print_message(format_text("Relaxing for %d iterations or %.1f seconds, whichever is less\n", n, seconds));
  draw_panel_before_run(true);
  const double t0 = seconds_since_start();
  run_watch.begin(n);
  for (int k = 0; k < n && relax_running; ++k) {
    relax_step();
    run_watch.after_step();
    draw_if_due();
    if (seconds_since_start() - t0 > seconds) break;
  }
  run_watch.end();
  relax_running = 0;
}

namespace {

// The words of go and ago, read before anything runs: counts are whole numbers of steps, rates
// and times are above 0, and no form takes more words than it names.
bool go_words_read(const CommandArgs& a) {
  const std::string usage = format_text("%s [N], %s N limit FPS, %s until N SECONDS, %s infinity, %s beadlimit [N] "
                                        "or %s setlimit FPS",
                                        a.words[0].c_str(), a.words[0].c_str(), a.words[0].c_str(),
                                        a.words[0].c_str(), a.words[0].c_str(), a.words[0].c_str());
  const std::string& first = a.words[1];
  int n = 0;
  double x = 0.0;
  auto whole_steps = [&](int k) {
    const double v = a.doubles[static_cast<std::size_t>(k)];
    if (!is_number_kind(a.kinds[static_cast<std::size_t>(k)]) || v == std::floor(v)) return true;
    complain(format_text("!`%s' is not a whole number of steps", a.words[static_cast<std::size_t>(k) + 1].c_str()));
    return false;
  };
  if (a.argc < 1) return true;
  if (match_option_nocase(first, "until"))
    return argument_given(a, 1, "a number of steps and of seconds: go until N SECONDS") && whole_steps(1) &&
           count_argument(a, 1, "steps", &n) && positive_real(a, 2, "a number of seconds", &x) &&
           no_more_arguments(a, 3, usage.c_str());
  if (match_option_nocase(first, "infinity") || match_option_nocase(first, "forever"))
    return no_more_arguments(a, 1, usage.c_str());
  if (match_option(first, "beadlimit"))
    return (a.argc < 2 || integer_argument(a, 1, 0, INT_MAX, "a number of beads", &n)) &&
           no_more_arguments(a, 2, usage.c_str());
  if (match_option(first, "setlimit"))
    return positive_real(a, 1, "a number of steps per second", &x) && no_more_arguments(a, 2, usage.c_str());
  if (!whole_steps(0)) return false;
  if (a.argc >= 2 && !match_option(a.words[2], "limit")) return no_more_arguments(a, 1, usage.c_str());
  if (a.argc >= 2)
    return positive_real(a, 2, "a number of steps per second", &x) && no_more_arguments(a, 3, usage.c_str());
  return true;
}

// The common body of go and ago.
void go_body(CommandArgs& a, bool asked_synchronous) {
  if (!go_words_read(a)) return;
  // `go 0' typed or clicked while an until run waits between its trials ends that run (and a
  // run of the view, as always).
  if (!asked_synchronous && a.argc >= 1 && is_number_kind(a.kinds[0]) && a.doubles[0] == 0 && request_until_stop()) {
    if (graphics_on) start_relaxation(0);
    return;
  }
  // Inside an until run the steps are the trial: they are made before the condition is tested
  // again, not left to the view's idle loop, which waits until the run is over.
  const bool synchronous = asked_synchronous || until_running();
  const int argc = a.argc;
  const std::string& first = a.words[1];
  int n = a.ints[0];
  if (argc >= 1) {
    if (match_option_nocase(first, "until")) {
      relax_until(a.ints[1], a.doubles[2]);
      return;
    }
    if (match_option_nocase(first, "infinity") || match_option_nocase(first, "forever")) {
      // Only the idle loop of the windows can be stopped (by a key or a button); a run
      // without them, or a synchronous one, would never end.
      if (synchronous || !graphics_on) {
        complain_with_string("!`%s' runs until it is stopped, and nothing can stop it here: give a number of steps",
                             first.c_str());
        return;
      }
      n = kEndlessRun;
    }
    if (match_option(first, "beadlimit")) {
      if (argc >= 2) relax_bead_limit = a.ints[1];
      if (par::verbose >= 2) print_message(format_text("relaxation bead limit set to %d\n", relax_bead_limit));
      return;
    }
  } else {
    n = graphics_on && !synchronous ? kEndlessRun : 0;
  }
  if (argc >= 1 && match_option(first, "setlimit")) {
    if (a.doubles[1] > 0.0) relax_frame_interval = 1.0 / a.doubles[1];
    return;
  }
  // A count that is no number, a negative one or one beyond an int runs nothing: say so.
  if (argc >= 1 && n != kEndlessRun && !count_argument(a, 0, "steps", &n)) return;
  if (check_relax_bead_limit()) return;
  take_undo_snapshot();
  if (argc <= 2) {
    if (synchronous)
      run_steps(n, true);
    else
      start_relaxation(n);
    return;
  }
  if (!match_option(a.words[2], "limit")) return;
  last_limited_step_time = -1022.0;
  const double fps = a.doubles[2];
  if (fps > 0.0) {
    relax_frame_interval = 1.0 / fps;
    if (par::Debug) std::printf("trying to limit fps to %f seconds between frames\n", relax_frame_interval);
    start_limited_relaxation(n);
  }
}

void go_command(CommandArgs& a) { go_body(a, false); }
void ago_command(CommandArgs& a) { go_body(a, true); }

void rmsgo_command(CommandArgs& a) {
  constexpr const char* kForms = "rmsgo DISTANCE, rmsgo init, rmsgo timeout [SECONDS] or rmsgo verbose";
  const std::string& first = a.words[1];
  // The distance and the timeout are numbers, and no form takes more than one.
  double value = 0.0;
  const bool timeout = a.argc >= 1 && match_option(first, "timeout");
  if ((timeout && a.argc >= 2 && !real_within(a, 1, 0.0, INFINITY, "a number of seconds", &value)) ||
      (a.argc >= 1 && a.kinds[0] != kWordText && !real_argument(a, 0, "a distance", &value)) ||
      (a.argc >= 1 && a.kinds[0] == kWordText && !timeout && !match_option(first, "verbose") &&
       !match_option(first, "init") && !unknown_option(a, 0, kForms)) ||
      !no_more_arguments(a, timeout ? 2 : 1, kForms))
    return;
  if (timeout) {
    if (a.argc == 2) rmsgo_timeout = value;
    print_message(format_text("rmsgo timeout set to %.2f seconds\n", rmsgo_timeout));
    return;
  }
  if (a.argc >= 1 && match_option(first, "verbose")) {
    rmsgo_verbose = 1;
    return;
  }
  if (bead_count <= 2) {
    complain("!too few beads!");
    return;
  }
  if (a.argc >= 1 && match_option(first, "init")) {
    rmsgo_start_time = seconds_since_start();
    for (int i = 0; i < bead_count; ++i) bead_scratch[i] = bead_positions[i];
    return;
  }
  const double target = a.doubles[0];
  int steps = 0;
  relax_running = 1;
  while (total_displacement() < target) {
    relax_step();
    ++steps;
    if (graphics_on && (par::dstep < 1 || par::iteration % par::dstep == 0)) draw_view_now();
    if (seconds_since_start() - rmsgo_start_time > rmsgo_timeout) {
      if (rmsgo_verbose) print_message(format_text("timed out after %s\n", count_of_steps(steps).c_str()));
      relax_running = 0;
      return;
    }
  }
  relax_running = 0;
  if (rmsgo_verbose) print_message(count_of_steps(steps) + "\n");
}

// One colour byte of the trace image: coordinates from -10/s to 10/s span the range.
unsigned char trace_byte(double coordinate) {
  const double s = par::scale / 0.35;
  double v = 0.5 + 0.05 * s * coordinate;
  if (!(v >= 0.0)) v = 0.0;
  if (v > 1.0) v = 1.0;
  return static_cast<unsigned char>(254.0 * v);
}

void snaff_command(CommandArgs& a) {
  if (a.argc < 1) {
    complain("!needs a file name");
    return;
  }
  std::string name = a.words[1];
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".ppm") != 0) name += ".ppm";
  int rows = 40, steps = 2;
  if (!count_within_int(a, 1, "rows") || !count_within_int(a, 2, "steps") ||
      (a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a number of rows", &rows)) ||
      (a.argc >= 3 && !integer_argument(a, 2, 0, INT_MAX, "a number of steps per row", &steps)) ||
      !no_more_arguments(a, 3, "snaff FILE [ROWS [STEPS]]"))
    return;
  // An image needs at least one pixel each way; refuse before the file is made.
  if (rows < 1) {
    complain_with_int("!bad number of rows (%d)", rows);
    return;
  }
  if (bead_count < 1) {
    complain("!no beads to trace");
    return;
  }
  AtomicOutput out;
  if (!out.open(name)) return;
  FILE* f = out.file();
  print_message(format_text("Writing a PPM trace image file of size %dx%d pixels, %d relaxation steps per row.\n",
                            bead_count, rows, steps));
  std::fprintf(f, "P6\n%d %d\n255\n", bead_count, rows);
  std::vector<unsigned char> row(static_cast<std::size_t>(bead_count) * 3);
  for (int r = 0; r < rows; ++r) {
    for (int b = 0; b < bead_count; ++b) {
      row[3 * b] = trace_byte(bead_positions[b].x);
      row[3 * b + 1] = trace_byte(bead_positions[b].y);
      row[3 * b + 2] = trace_byte(bead_positions[b].z);
    }
    std::fwrite(row.data(), 1, row.size(), f);
    run_relaxation_steps(steps);
    if ((r - 19) % 20 == 0) print_progress_percent(r, rows);
  }
  if (!out.commit()) return;
  print_message(format_text("\nImage data written to file `%s'.\n", name.c_str()));
}

}  // namespace

void register_relaxation_commands() {
  add_reset_step(ResetPlace::kSession, [] { cpanel_idle_draw = 1; });
  add_reset_step(ResetPlace::kShapes, [] { bead_rmass_on = 0; });
  // A run in the view ends at its next idle step, which finds nothing left to do.
  add_reset_step(ResetPlace::kRelaxation, [] {
    relax_running = 0;
    relax_steps_left = 0;
  });
  provide_if_condition("safe", [] { return is_position_safe() != 0; });
  provide_if_condition("unsafe", [] { return is_position_safe() == 0; });
  provide_if_condition("relaxing", [] { return relax_running != 0; });
  provide_until_condition("safe", [](double) { return is_position_safe() == 0; });
  provide_until_condition("unsafe", [](double) { return is_position_safe() != 0; });
  register_command("go", go_command);
  register_command("ago", ago_command);
  register_command("rmsgo", rmsgo_command);
  register_command("safe", safe_command);
  register_command("snaff", snaff_command);
  register_command("rmass,mass", rmass_command);
}
