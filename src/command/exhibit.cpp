/*
 * Picks demo scripts at random, starts them through timed functions and logs how often each was
 * picked. create_table must run before a random pick: it sizes demo_sequences and sets the lag
 * that choose_demo uses to hold back recent picks. A chosen script is not read at once but
 * scheduled as a read line shortly afterwards. The rest keeps the actions, delays and file name
 * for interrupting and restarting an exhibit, and reaches windows and mouse motion through
 * exhibit_hooks, whose members may be null.
 */
#include "command/exhibit.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/timed_functions.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"

// Once create_table has run, this holds demo_count + 1 entries. Loops must stop at demo_count,
// because the last entry is not a demo.
std::vector<DemoSequence> demo_sequences;
int demo_count = 0;
int demo_pick_serial = 0;
// How many further picks must pass before a demo can be picked again; create_table keeps it
// between 0 and demo_count - 1.
int demo_lag = 0;
double exhibit_start_time = 0;
bool demo_windows_closed = false;
std::string exhibit_interrupt_action;
std::string exhibit_restart_action;
// Seconds. A restart command that leaves out a delay keeps the value already here.
double exhibit_restart_delays[2] = {45, 5};
std::string interrupt_file_name = "sk-int.sks";
int interrupt_file_number = 0;
ExhibitHooks exhibit_hooks;
// While true, exhibit fullscreen go does nothing.
bool exhibit_fullscreen_hold = false;

namespace {
constexpr int kMaxDemos = 100000;
constexpr int kStartPriority = 102;
constexpr double kStartDelay = 0.02;

void to_stdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

bool table_exists() {
  if (demo_count >= 1) return true;
  complain("!Demos not initialized.");
  return false;
}

// The line runs later from the timed functions, so the command that asked for it finishes first.
void schedule_read(const std::string& line) {
  schedule_tfunction(" ", line, 0, kStartPriority, "", 3, kWordInteger, kStartDelay, 0, 0);
}

void start_demo(int k) {
  // The bound is one above the start priority, so a start still waiting at 102 is cancelled as
  // well and two sequences do not begin together.
  cancel_tfunctions_below(kStartPriority + 1);
  // The sequences are the exhibit's own scripts, set up in the home, ~/.Skeinora or a folder
  // added by `path`; never the working folder's.
  schedule_read(format_text("read @demo%d.sks", k));
}

void create_table(int count, bool has_lag, int lag) {
  if (count <= 0 || count > kMaxDemos) {
    complain("!Bad value for Ndemos.");
    return;
  }
  demo_count = count;
  // At most count - 1 demos can then be held back at once, which leaves at least one free of the
  // lag. For 8 demos, a lag of 20 becomes 7, and no lag given means 4.
  demo_lag = has_lag ? std::max(0, std::min(count - 1, lag)) : count / 2;
  print_message(format_text("Ndemos set to %d, demo lag set to %d.\n", demo_count, demo_lag));
  demo_sequences.assign(static_cast<std::size_t>(demo_count) + 1, DemoSequence{});
  // The extra entry gets probability 0, so choose_demo could not settle on it even if its index
  // were drawn.
  demo_sequences.back().probability = 0;
  demo_pick_serial = 0;
  // Set so that exit_routine writes the closing log entry when the program ends.
  exhibit_mode = 1;
  write_exhibit_log(true);
}

constexpr const char* kDemoForms =
    "demo, demo K, demo NAME K, demo Ndemos COUNT [LAG], demo prob K PROB [NAME], demo TestP K, demo probs, "
    "demo closewin or demo iconifywin";

// Argument k as a whole number an int holds; otherwise false after the complaint naming what.
bool whole_number(const CommandArgs& a, int k, const char* what) {
  int ignored = 0;
  return integer_argument(a, k, INT_MIN, INT_MAX, what, &ignored);
}

// Every word of a form is read before the form runs: a word where a number belongs, a form
// demo does not have and a sequence that is not there are refused.
bool demo_words_read(const CommandArgs& a) {
  // The tests follow the order of the branches in demo_command. A form added to one has to be
  // added to the other at the same place, or its words are checked by the rules of another form.
  const int c = a.argc;
  const std::string& w = a.words[1];
  // No words need no check, and more than four are refused by demo_command with its own message.
  if (c == 0 || c > 4) return true;
  if (c >= 2 && match_option(w, "Ndemos"))
    return whole_number(a, 1, "a number of demos") && (c < 3 || whole_number(a, 2, "a demo lag")) &&
           no_more_arguments(a, 3, kDemoForms);
  if (w == "TestP" && c == 2) return whole_number(a, 1, "a number of picks");
  if ((w == "probs" || w == "closewin" || w == "iconifywin") && c == 1) return true;
  if (c == 1) {
    if (!is_number_kind(a.kinds[0])) return unknown_option(a, 0, kDemoForms);
    if (!whole_number(a, 0, "a demo sequence")) return false;
    if (a.ints[0] >= 0 && a.ints[0] < demo_count) return true;
    if (demo_count < 1)
      complain(format_text("!no demo sequence %d: no demos are set up (demo Ndemos COUNT)", a.ints[0]));
    else
      complain(format_text("!no demo sequence %d: the demos are 0 to %d", a.ints[0], demo_count - 1));
    return false;
  }
  if (c == 2) return whole_number(a, 1, "a demo number");
  if (match_option(w, "prob")) {
    double p = 0.0;
    return whole_number(a, 1, "a demo sequence") && real_within(a, 2, 0.0, 1.0, "a probability", &p);
  }
  return unknown_option(a, 0, kDemoForms);
}

void demo_command(CommandArgs& a) {
  const int c = a.argc;
  const std::string& w = a.words[1];
  if (!demo_words_read(a)) return;
  // Asked before demo_windows_closed is set, so a refused call does not use up the one closing.
  if ((w == "closewin" || w == "iconifywin") && c == 1 && !windows_needed(format_text("demo %s", w.c_str()).c_str()))
    return;
  if (c > 4) {
    complain("!Wrong number of arguments.");
  } else if (c == 0) {
    if (!table_exists()) return;
    // A negative index means nothing could be picked and the complaint has been made; it must not
    // reach the table.
    const int k = choose_demo();
    if (k < 0) return;
    to_stdout(format_text("%s %.2f\n", demo_sequences[static_cast<std::size_t>(k)].name.c_str(), seconds_since_start()));
    start_demo(k);
  } else if (c >= 2 && match_option(w, "Ndemos")) {
    create_table(a.ints[1], c >= 3, a.ints[2]);
  } else if (w == "TestP" && c == 2) {
    // A trial of the picking: the picks are counted and logged, but no script starts. The counts
    // add to those already in the table, and the start entry written here replaces the log file.
    if (!table_exists()) return;
    write_exhibit_log(true);
    for (int n = 0; n < a.ints[1]; ++n)
      if (choose_demo() < 0) break;
    write_exhibit_log(false);
  } else if (w == "probs" && c == 1) {
    for (int k = 0; k < demo_count; ++k) {
      const DemoSequence& d = demo_sequences[static_cast<std::size_t>(k)];
      std::printf("Demo #%d: p = %f, k = %d, called = %d.\n", k, d.probability, d.lag_countdown, d.pick_count);
    }
    std::fflush(stdout);
  } else if ((w == "closewin" || w == "iconifywin") && c == 1) {
    // Once the flag is set, a second closewin or iconifywin returns without calling the hook.
    if (demo_windows_closed) return;
    demo_windows_closed = true;
    if (exhibit_hooks.close_windows) exhibit_hooks.close_windows(w == "iconifywin");
  } else if (c == 1) {
    if (a.ints[0] >= 0 && a.ints[0] < demo_count) start_demo(a.ints[0]);
  } else if (c == 2) {
    // The name goes into the line as one quoted word: a ";" or "%" in it starts nothing more.
    if (w.find('"') != std::string::npos) {
      complain_with_string("!bad demo name `%s'", w.c_str());
      return;
    }
    schedule_read(format_text("read \"%s%d.sks\"", w.c_str(), a.ints[1]));
  } else if (match_option(w, "prob")) {
    // The values are offset by one from the words: ints[1] is K from words[2] and doubles[2] is
    // PROB from words[3].
    const int k = a.ints[1];
    if (k < 0 || k >= demo_count) {
      complain("!No demo with that number.");
      return;
    }
    DemoSequence& d = demo_sequences[static_cast<std::size_t>(k)];
    d.probability = a.doubles[2];
    // Without a name the old one is replaced by a single blank, which is then what the log shows.
    d.name = c == 4 ? a.words[4] : std::string(" ");
  }
}

void minterrupt_command(CommandArgs& a) {
  constexpr const char* kForms = "minterrupt [NAME [NUMBER]]";
  // The number is read in 64 bits (only |number| modulo 100 is kept): any whole number will do.
  if (a.argc >= 2 && (!is_number_kind(a.kinds[1]) || a.doubles[1] != std::floor(a.doubles[1]))) {
    complain(format_text("!`%s' is not a whole number: %s", a.words[2].c_str(), kForms));
    return;
  }
  if (!no_more_arguments(a, 2, kForms)) return;
  set_interrupt_file(true, a.words[1], std::strtoll(a.words[2].c_str(), nullptr, 10), a.argc);
}

void exhibit_command(CommandArgs& a) {
  constexpr const char* kForms = "exhibit interrupt [ACTION], exhibit restart ACTION [DELAY1 [DELAY2]], exhibit test "
                                 "or exhibit fullscreen [go|N]";
  const std::string& w = a.words[1];
  double delay = 0.0;
  // The delays are words 3 and 4, so k runs over 2 and 3. Both are checked before anything is
  // stored, and a bad second delay leaves the action and the first delay as they were.
  if (a.argc >= 1 && match_option(w, "restart"))
    for (int k = 2; k < a.argc && k < 4; ++k)
      if (!real_within(a, k, 0.0, INFINITY, "a delay in seconds", &delay)) return;
  int hold = 0;
  if (a.argc >= 2 && match_option(w, "fullscreen") && a.words[2] != "go" &&
      !integer_argument(a, 1, INT_MIN, INT_MAX, "go or a number", &hold))
    return;
  // The longest form of each option in words, the option included: restart ACTION DELAY1 DELAY2
  // has four, test one, the others two.
  const int takes = a.argc >= 1 && match_option(w, "restart") ? 4 : a.argc >= 1 && match_option(w, "test") ? 1 : 2;
  if (a.argc >= 1 && (match_option(w, "interrupt") || match_option(w, "restart") || match_option(w, "test") ||
                      match_option(w, "fullscreen")) &&
      !no_more_arguments(a, takes, kForms))
    return;
  if (a.argc >= 1 && match_option(w, "interrupt")) {
    // The count leaves out the option word, so exhibit interrupt alone passes 0 and switches the
    // motion callback off.
    set_exhibit_interrupt_action(a.words[2], a.argc - 1);
  } else if (a.argc >= 1 && match_option(w, "restart")) {
    set_exhibit_restart_action(a.words[2], a.argc - 1, a.doubles[2], a.doubles[3]);
  } else if (a.argc >= 1 && match_option(w, "test")) {
    // The exhibits folder beside the home's folders, never beside the working folder.
    if (run_own_script("../exhibits/ExhibitTest.sks")) execute_command_line("panel set DemoA 10");
  } else if (a.argc >= 1 && match_option(w, "fullscreen")) {
    if (a.argc >= 2 && a.words[2] == "go") {
      if (!exhibit_fullscreen_hold) execute_command_line("fullscreen");
    } else {
      // exhibit fullscreen and exhibit fullscreen 0 set the hold; any other number releases it.
      exhibit_fullscreen_hold = a.argc < 2 || a.ints[1] == 0;
    }
  } else {
    complain(
        "!unknown option, choose from: interrupt ACTION | restart ACTION [DELAY1 [DELAY2]] | test | "
        "fullscreen go|N");
  }
}

void exit_routine() {
  // Without a table write_exhibit_log would complain while the program is leaving, so that case is
  // left out here.
  if (exhibit_mode && demo_count >= 1) write_exhibit_log(false);
}
}  // namespace

// Draws an index and accepts it with its own probability, drawing again otherwise. Of two free
// demos with probabilities 1.0 and 0.5, the first is therefore picked about twice as often; the
// values need not add up to 1.
int choose_demo() {
  // Index 0 has no entry behind it in this case, so callers test table_exists first.
  if (demo_count < 1) return 0;
  // The drawing loop ends only by accepting a demo. If all were held back or had probability 0 it
  // would run forever, so one candidate is made sure of beforehand.
  bool pickable = false;
  for (int k = 0; k < demo_count; ++k) {
    const DemoSequence& d = demo_sequences[static_cast<std::size_t>(k)];
    if (d.lag_countdown <= 0 && d.probability > 0) pickable = true;
  }
  if (!pickable) {
    complain("!no demo sequence can be picked");
    return -1;
  }
  int k = 0;
  for (;;) {
    k = rand_integer(0, demo_count);
    if (demo_sequences[static_cast<std::size_t>(k)].lag_countdown > 0) continue;
    if (rand_uniform() < demo_sequences[static_cast<std::size_t>(k)].probability) break;
  }
  // The extra 1 is taken off again by the next line, which counts down the picked demo too. With a
  // lag of 2 it stands at 2 after its pick and is free again after two others. Countdowns may fall
  // below 0; that means free as well.
  demo_sequences[static_cast<std::size_t>(k)].lag_countdown = demo_lag + 1;
  for (int j = 0; j < demo_count; ++j) --demo_sequences[static_cast<std::size_t>(j)].lag_countdown;
  DemoSequence& d = demo_sequences[static_cast<std::size_t>(k)];
  d.last_pick = demo_pick_serial++;
  ++d.pick_count;
  return k;
}

void write_exhibit_log(bool starting) {
  if (!table_exists()) return;
  const std::string date = format_date();
  std::string text;
  if (starting) {
    text = format_text("Skeinora exhibit started at %s with %d sequences.\n", date.c_str(), demo_count);
    // The closing entry measures its duration from here, so each new start entry, also that of
    // TestP, begins the time again.
    exhibit_start_time = seconds_since_start();
  } else {
    text = format_text("Skeinora exhibit exited at  %s after ", date.c_str()) +
           format_duration(seconds_since_start() - exhibit_start_time) + ".\n\n";
    long long sum = 0;
    int most = 0, least = 0;
    for (int k = 0; k < demo_count; ++k) {
      const int n = demo_sequences[static_cast<std::size_t>(k)].pick_count;
      sum += n;
      // Strict comparisons, so of several demos with equal counts the lowest number is named, for
      // the least as for the most.
      if (n > demo_sequences[static_cast<std::size_t>(most)].pick_count) most = k;
      if (n < demo_sequences[static_cast<std::size_t>(least)].pick_count) least = k;
    }
    const DemoSequence& dm = demo_sequences[static_cast<std::size_t>(most)];
    const DemoSequence& dl = demo_sequences[static_cast<std::size_t>(least)];
    text += format_text("%lld demo sequences called.\n", sum);
    text += format_text("Sequence #%d (%s) called most with %d times.\n", most, dm.name.c_str(), dm.pick_count);
    text += format_text("Sequence #%d (%s) called least with %d times.\n\n", least, dl.name.c_str(), dl.pick_count);
    // The shares below divide by the sum, so they are left out when nothing was picked.
    if (sum >= 1)
      for (int k = 0; k < demo_count; ++k) {
        const DemoSequence& d = demo_sequences[static_cast<std::size_t>(k)];
        // The last figure compares a demo with an even share: with 4 demos and 20 picks, one
        // picked 10 times gets 10 * 4 / 20 = 2.000, twice its share.
        text += format_text("Sequence #%d (%s) called %d times (%.3f, %.3f).\n", k, d.name.c_str(), d.pick_count,
                            d.probability, static_cast<double>(d.pick_count) * demo_count / static_cast<double>(sum));
      }
  }
  if (!started_from_command_line) {
    to_stdout(text);
    return;
  }
  AtomicOutput log;
  // A start entry replaces the old log and a closing entry is added to it, so the file holds the
  // latest start and what followed.
  if (!log.open("SKexhibit.log", starting ? AtomicOutput::Mode::kReplace : AtomicOutput::Mode::kAppend, false, true))
    return;
  std::fputs(text.c_str(), log.file());
  log.commit();
}

void set_exhibit_interrupt_action(const std::string& action, int count) {
  // Any count other than 1 only removes the callback; the stored action text stays.
  if (count == 1) {
    exhibit_interrupt_action = action;
    if (exhibit_hooks.set_passive_motion) exhibit_hooks.set_passive_motion(exhibit_interrupt_motion);
    to_stdout(format_text("Exhibit interrupt action set to `%s'.\n", action.c_str()));
  } else if (exhibit_hooks.set_passive_motion) {
    exhibit_hooks.set_passive_motion(nullptr);
  }
}

void set_exhibit_restart_action(const std::string& action, int count, double delay1, double delay2) {
  // count is the number of words after restart: the action, then up to two delays. With none,
  // nothing changes.
  if (count <= 0) return;
  exhibit_restart_action = action;
  if (count >= 2) exhibit_restart_delays[0] = delay1;
  if (count >= 3) exhibit_restart_delays[1] = delay2;
  to_stdout(format_text("Exhibit restart action set to `%s', after a delay of %.1f seconds.\n", action.c_str(),
                        exhibit_restart_delays[1]));
}

void set_interrupt_file(bool verbose, const std::string& name, long long number, int count) {
  if (count < 1) {
    interrupt_file_name = "sk-int.sks";
    interrupt_file_number = 0;
  } else {
    // Names are cut to 17 characters, so a longer one loses its ending.
    interrupt_file_name = name.substr(0, 17);
    // |number| in 64 bits: the most negative value has no positive twin, so take the
    // remainder first.
    interrupt_file_number = count >= 2 ? static_cast<int>(std::llabs(number % 100)) : 0;
  }
  if (verbose)
    print_message(format_text("File: `%s', number = %d.\n", interrupt_file_name.c_str(), interrupt_file_number));
}

void exhibit_interrupt_motion(int, int) {
  // Motion is ignored during the first two seconds and until a timed function has fired.
  if (seconds_since_start() < 2.0 || !tfunction_fired_flag) return;
  // Cleared before the action runs, so the stream of motion events sets it off once, until another
  // timed function fires. It is used up even when no action is set.
  tfunction_fired_flag = 0;
  if (exhibit_interrupt_action.empty()) return;
  to_stdout(format_text("exhibit interrupted, executing `%s'.\n", exhibit_interrupt_action.c_str()));
  execute_command_line(exhibit_interrupt_action);
}

void read_abcd_values(int& a, int& b) {
  // No outside input device is read here: both channels stay 0.
  a = 0;
  b = 0;
}

void print_abcd_values() {
  int a = 0, b = 0;
  read_abcd_values(a, b);
  print_message(format_text("%d %d\n", a, b));
}

void register_exhibit_commands() {
  register_command("demo", demo_command);
  register_command("minterrupt", minterrupt_command);
  register_command("abcd", [](CommandArgs& a) {
    if (no_more_arguments(a, 0, "abcd")) print_abcd_values();
  });
  register_command("exhibit", exhibit_command);
  // Puts the default name and number in place silently, through the same path that minterrupt uses
  // without arguments.
  set_interrupt_file(false, "", 0, 0);
  add_exit_routine(exit_routine);
}
