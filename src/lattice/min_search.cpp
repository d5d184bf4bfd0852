/*
 * Keeps the smallest knot seen during a run and acts on it through command lines. Lengths are
 * watched at two places: search_move_reaches_target looks at the engine after a move and can end
 * the batch, while the candidate checks look at the bead count of the shown knot, save it as "min"
 * and may run the user's commands. All of them share bfacf_settings, which the option handlers at
 * the end fill in. A flag marks the time when the search's own commands run, so that these do not
 * set off further checks.
 */
#include "lattice/min_search.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"
#include "lattice/bfacf_front_end.h"

namespace {
// The search's own command lines (and the lines they run) never start another round of them:
// a batch run from inside one skips the checks, so a command that restarts the search cannot
// recurse without end.
bool search_commands_running = false;

// The destructor clears the flag whatever it was before, so guards must not be nested; both users
// make sure the flag is off before creating one.
struct CommandsRunning {
  CommandsRunning() { search_commands_running = true; }
  ~CommandsRunning() { search_commands_running = false; }
};

// A copy of the line runs, so that the command may replace the settings that hold it.
void run_copy(const std::optional<std::string>& line) {
  if (!line) return;
  const std::string copy = *line;
  execute_command_line(copy);
}

// The run stops and the smallest knot comes back, snapped onto the lattice.
void bring_back_minimum() {
  if (bfacf_settings.run_flag) execute_command_line("bfacf stop");
  // Snapping comes last, so that it acts on the knot after centring has moved it.
  execute_command_line("load |min");
  execute_command_line("centre");
  execute_command_line("trans to lattice");
}

// A shown knot of at least least beads and fewer than the best becomes the best, lowers the
// target and is kept as "min"; false for any other.
bool take_candidate(int least) {
  BfacfSettings& s = bfacf_settings;
  const int b = bead_count;
  // The comparison is strict, so a knot that only equals the best is not saved again.
  if (search_commands_running || b < least || b >= s.best_beads) return false;
  s.best_beads = b;
  // Closed lattice polygons have even length, so the next shorter one has two edges fewer: a best
  // of 24 gives a target of at most 22. A target that is already lower stays.
  s.target_edges = std::min(s.target_edges, b - 2);
  search_commands_running = true;
  execute_command_line("save |min");
  search_commands_running = false;
  return true;
}
}  // namespace

void check_min_step_candidate() {
  BfacfSettings& s = bfacf_settings;
  // Four beads make the smallest closed lattice polygon, a unit square.
  if (!take_candidate(4)) return;
  CommandsRunning guard;
  print_message(format_text(
      "Found min step candidate with %d steps, saving to |min (minimum possible is %d, target is %d).\n",
      s.best_beads, s.smallest_edges, s.target_edges));
  // The target command waits for target_beads: with 30 set, a best of 32 runs the improvement
  // command and a best of 30 brings the minimum back and runs the target command. Without a target
  // command, every improvement runs the improvement command.
  if (!s.target_command) {
    run_copy(s.improvement_command);
  } else if (s.best_beads <= s.target_beads) {
    bring_back_minimum();
    run_copy(s.target_command);
  } else {
    run_copy(s.improvement_command);
  }
  // The counts are read after the commands above, so they describe the knot those left in the
  // store.
  if (s.new_min_command)
    execute_command_line(format_text("%s %d %d", s.new_min_command->c_str(), bead_count, component_count));
}

void check_min_stick_candidate() {
  const BfacfSettings& s = bfacf_settings;
  // Six straight sticks are the fewest that can form a knot, the trefoil.
  if (!take_candidate(6)) return;
  print_message(format_text(
      "Found min stick candidate with %d sticks (alt), saving to |min (minimum possible is %d, target is %d).\n",
      s.best_beads, s.smallest_edges, s.target_edges));
}

void set_target_commands(const std::string& first, const std::string& second) {
  BfacfSettings& s = bfacf_settings;
  s.target_command.reset();
  s.improvement_command.reset();
  if (!first.empty()) {
    s.target_command = first;
    print_message_string(format_text("found target command set to `%s'\n", first.c_str()));
  }
  if (!second.empty()) {
    s.improvement_command = second;
    print_message_string(format_text("found improvement command set to `%s'\n", second.c_str()));
  }
}

bool search_move_reaches_target(const LatticeKnot* engine) {
  BfacfSettings& s = bfacf_settings;
  const int e = engine->edges_in_use;
  if (e < s.smallest_edges) s.smallest_edges = e;
  if (e > s.target_edges) return false;
  // Each hit asks for a shorter knot next time: at a target of 30, a knot of 30 edges ends the
  // batch and the target becomes 28.
  s.target_edges = e - 2;
  return true;
}

void stop_at_target_after_batch() {
  if (!bfacf_settings.stop_at_target || search_commands_running) return;
  CommandsRunning guard;
  bring_back_minimum();
}

void reset_min_search() {
  BfacfSettings& s = bfacf_settings;
  s.search_on = false;
  s.new_min_command.reset();
  // With no best, the next shown knot that is large enough counts as an improvement. A target of 0
  // edges is below any real length, so it ends no batch.
  s.best_beads = kNoMinimum;
  s.smallest_edges = kNoMinimum;
  s.target_edges = 0;
  s.target_beads = 0;
  s.stop_at_target = false;
  s.target_command.reset();
  s.improvement_command.reset();
}

void bfacf_search_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  const int flag = a.argc >= 2 ? a.ints[1] : 0;
  // Switching on forgets the best beads but not the smallest length seen; switching off keeps
  // both.
  if (flag != 0) s.best_beads = kNoMinimum;
  s.search_on = flag != 0;
  if (par::verbose)
    print_message(std::string("Searching for minimal step candidate is turned ") + (s.search_on ? "on.\n" : "off.\n"));
  if (a.argc >= 3 && s.search_on) {
    s.new_min_command = a.words[3];
    print_message_string(format_text("will execute command `%s' when new minimum found\n", a.words[3].c_str()));
  }
}

void bfacf_target_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  // The word list runs one ahead of the numbers: words[2] is the text of ints[1].
  const std::string& w = a.words[2];
  if (match_option(w, "min")) {
    s.target_edges = s.smallest_edges;
  } else if (match_option(w, "savem2")) {
    s.target_edges = s.best_beads - 2;
  } else if (match_option(w, "stop")) {
    if (!set_switch_from_word(&s.stop_at_target, a.words[3], a.ints[2], a.argc - 1, "stop when target is reached"))
      complain_with_string("!unknown option `%s'", a.words[3].c_str());
    // The stop and run forms leave the target length alone, so they return before it is reported.
    return;
  } else if (match_option(w, "run")) {
    set_target_commands(a.words[3], a.words[4]);
    return;
  } else {
    s.target_edges = a.ints[1];
  }
  if (par::verbose) print_message(format_text("target set to %d\n", s.target_edges));
}

void bfacf_ntarget_option(CommandArgs& a) {
  // This is the bead count that releases the target command, separate from the edge target that
  // ends batches.
  bfacf_settings.target_beads = a.ints[1];
  print_message(format_text("targetNew set to %d\n", bfacf_settings.target_beads));
}

void bfacf_stick_option(CommandArgs& a) {
  int most = 0;
  if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a number of sticks", &most) ||
      !no_more_arguments(a, 2, "clk stick N"))
    return;
  // A result of 0 prints nothing.
  const int r = report_corners_if_few(a.ints[1], bfacf_engine);
  if (r != 0)
    print_message(format_text("at %s, found stick candidate with %d sticks (%d steps)\n",
                              format_duration(seconds_since_start()).c_str(), r,
                              bfacf_engine ? bfacf_engine->edges_in_use : 0));
}
