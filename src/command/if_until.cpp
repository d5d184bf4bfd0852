/*
 * Runs the tests and loops of the command language from three tables of names, whose rows hold
 * function pointers that the provide functions fill in. An `if' picks its form by word count and
 * keywords, evaluates its operands and hands one branch to the line executor. An `until' stores
 * its command in a single global run state, then alternates the condition's test, the limit step
 * and one execution of the command. Commands run this way can come back into the same functions,
 * so settings may change during a run, while a second run is refused.
 */
#include "command/if_until.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"
#include "core/version.h"

namespace {
// ---- if ----

// Debug traces of `if' go to standard output at once, as they are meant for a watching developer.
void debug_trace(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// A measure whose owner is not part of this build yet has no function here; such a name is
// still known, so that a script using it hears why it cannot be tested.
using Measure = double (*)();
void complain_absent(const std::string& name) {
  complain_with_string("!`%s' cannot be measured in this build", name.c_str());
}

struct KeywordRow {
  const char* name;
  Measure measure;  // nullptr: the measuring subsystem is absent
};

double measure_ncomps() { return component_count; }
double measure_nbeads() { return bead_count; }

// Matched with at least four characters, any case, in this order. The geometric measures,
// the energies (mindist) and the crossing count are installed by their owners.
KeywordRow kMeasureKeywords[] = {
    {"thickness", nullptr},
    {"mindist", nullptr},
    {"athickness", nullptr},
    {"ltdiameter", nullptr},
    {"gtdiameter", nullptr},
    {"ncomps", measure_ncomps},
    {"nbeads", measure_nbeads},
    {"xings", nullptr},
    {"nxings", nullptr},
};
// Stays null until provide_bounding_box is called. One call fills both corners of the box, and
// evaluate_if_keyword then picks the single component asked for.
void (*bounding_box_of_link)(Vec3& max, Vec3& min) = nullptr;

// ---- named conditions of `if' ----
using Predicate = bool (*)();
// minimum is the least number of characters handed to match_option_min. The three-letter names ask
// for 3 and tight asks for its whole length, 5; the other rows ask for 4.
struct ConditionRow {
  const char* name;
  std::size_t minimum;
  Predicate holds;  // nullptr: the subsystem that knows is absent
};

bool always() { return true; }
bool never() { return false; }
// The modes are read at each test, so one changed by an earlier command counts at once.
bool knot_mode() { return graph_mode == 0; }
bool is_developer() { return developer_mode != 0; }
bool is_exhibit() { return exhibit_mode != 0; }
bool on_linux() {
#ifdef __linux__
  return true;
#else
  return false;
#endif
}
bool on_macos() {
#ifdef __APPLE__
  return true;
#else
  return false;
#endif
}
// Apple's compilers do not define __unix__, so __APPLE__ is asked for as well and `unix' also
// holds on macOS.
bool on_unix() {
#if defined(__unix__) || defined(__APPLE__)
  return true;
#else
  return false;
#endif
}
bool on_win32() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}
// Side-by-side stereo is left out here, as it has a row of its own, sstereo.
bool start_stereo() { return quad_stereo != 0 || anaglyph_on != 0; }
bool anaglyph() { return anaglyph_on != 0; }
bool start_sstereo() { return sidebyside_stereo != 0; }

// The relaxation installs safe, unsafe and relaxing, its utilities compsep, the lattice engine
// tight and taut, the interaction modes idling, the motion trails accbuffon and the sound sources
// oal.
ConditionRow kNamedConditions[] = {
    {"knotmode", 4, knot_mode},
    {"linux", 4, on_linux},
    {"macos", 4, on_macos},
    {"macosx", 4, on_macos},
    {"win32", 4, on_win32},
    {"dcv", 3, never},
    {"unix", 4, on_unix},
    {"isme", 4, is_developer},
    {"safe", 4, nullptr},
    {"2sap", 4, check_same_bounding_boxes},
    {"compsep", 4, nullptr},
    {"unsafe", 4, nullptr},
    {"tight", 5, nullptr},
    {"taut", 4, nullptr},
    {"anaglyph", 4, anaglyph},
    {"stereo", 4, start_stereo},
    {"sstereo", 4, start_sstereo},
    {"exhibit", 4, is_exhibit},
    {"relaxing", 4, nullptr},
    {"idling", 4, nullptr},
    {"composed", 4, always},
    {"accbuffon", 4, nullptr},
    {"oal", 3, nullptr},
};
}  // namespace

// The text goes through the line executor, so a branch may hold another `if'. Where a command has
// no else part, execute_if passes the text nop, not an empty one.
void run_branch_command(const std::string& text) {
  if (text.empty()) return;
  if (par::Debug) debug_trace(format_text("executing `%s'\n", text.c_str()));
  execute_command_line(text);
}

// Goes through the table from the top and stops at the first name that matches. A known condition
// without a function complains and returns 0, not 1, so execute_if does not add its `badly formed'
// complaint; neither branch runs then.
int test_named_condition(const std::string& name, const std::string& then_command, const std::string& else_command) {
  for (const ConditionRow& row : kNamedConditions) {
    if (!match_option_min(name, row.name, row.minimum)) continue;
    if (!row.holds) {
      complain_with_string("!the condition `%s' cannot be tested in this build", row.name);
      return 0;
    }
    run_branch_command(row.holds() ? then_command : else_command);
    return 0;
  }
  complain_with_string(
      "!unknown condition `%s', choose from: safe  unsafe  stereo  anaglyph  relaxing  idling  linux  win32  macos  "
      "accbuffon  oal  2sap",
      name.c_str());
  return 1;
}

// The sources are tried in a fixed order: the build number, the clock words, the measure table,
// the box keywords and last the parameters. A measure therefore hides a parameter of the same
// name. T and Tmax are compared whole and with case. After false the caller must not use *value.
bool evaluate_if_keyword(const std::string& word, double* value) {
  if (match_option(word, "SKbuild")) {
    *value = build_number;
    return true;
  }
  if (word == "T") {
    *value = seconds_since_time_origin();
    return true;
  }
  if (word == "Tmax") {
    *value = tmax_deadline;
    return true;
  }
  for (const KeywordRow& row : kMeasureKeywords) {
    if (!match_option_min(word, row.name, 4)) continue;
    if (!row.measure) {
      complain_absent(row.name);
      return false;
    }
    *value = row.measure();
    return true;
  }
  // The first letter picks the axis and the fourth the corner. For ymax, 'y' - 'x' is 1 and the
  // final x selects max, giving max[1]; ymin ends in n and gives min[1].
  if (word.size() == 4 && (word[0] == 'x' || word[0] == 'y' || word[0] == 'z') && word[1] == 'm') {
    Vec3 max{}, min{};
    if (bounding_box_of_link) bounding_box_of_link(max, min);
    *value = (word[3] == 'x' ? max : min)[word[0] - 'x'];
    return true;
  }
  if (query_parameter(word, -1, value) > 0) return true;
  complain_with_string(
      "!Unknown keyword `%s', choose from: SKbuild  T  Tmax  thickness  athickness  mindist  ltdiameter  gtdiameter  "
      "<<parameter name>>",
      word.c_str());
  return false;
}

// Tells three forms apart by word count and the place of `then': 3 or 5 words for a named
// condition, 4 or 6 for `exists FILE', 5 or 7 for a comparison. Five words fit two forms, so it
// matters whether `then' is the second word or the fourth. Each form returns once handled, and
// what fits none reaches the complaint at the bottom.
void execute_if(const std::string a_in[7], int argc, WordKind kind1, WordKind kind3, double r1, double r3) {
  // A copy of its own, since a missing else part is filled in as a[6] below, and the branch text
  // must stay as it is while its command runs.
  std::string a[7];
  for (int i = 0; i < 7; ++i) a[i] = a_in[i];
  if (par::Debug)
    debug_trace(format_text("|%s|%s|%s|%s|%s|%s|%s|\n%f %f\n%d\n", a[0].c_str(), a[1].c_str(), a[2].c_str(),
                            a[3].c_str(), a[4].c_str(), a[5].c_str(), a[6].c_str(), r1, r3, argc));
  if ((argc == 3 || argc == 5) && a[1] == "then" && (argc == 3 || a[3] == "else")) {
    if (test_named_condition(a[0], a[2], argc == 5 ? a[4] : std::string("nop")) == 0) return;
    complain("!badly formed `if' command");
    return;
  }
  if ((argc == 4 || argc == 6) && a[0] == "exists" && a[2] == "then" && (argc == 4 || a[4] == "else")) {
    // The name as given, relative to the working folder: not along the search paths.
    FILE* f = open_regular_file(a[1]);
    if (f) std::fclose(f);
    run_branch_command(f ? a[3] : (argc == 6 ? a[5] : std::string("nop")));
    return;
  }
  if ((argc == 5 || argc == 7) && a[3] == "then" && (argc == 5 || a[5] == "else")) {
    if (argc == 5) a[6] = "nop";
    double v1 = r1, v3 = r3;
    if (a[0].compare(0, 4, "athi") == 0 && r3 < 0) {
      v1 = 1.08;
    } else {
      // Numbers arrive ready in r1 and r3, so only words are looked up. A failed lookup has
      // already complained, and the command ends without running either branch.
      if (kind1 == kWordText && !evaluate_if_keyword(a[0], &v1)) return;
      if (kind3 == kWordText && !evaluate_if_keyword(a[2], &v3)) return;
    }
    if (par::Debug) debug_trace(format_text("rpar0 is %f and rpar2 is %f\n", v1, v3));
    const std::string& op = a[1];
    // The values are compared as doubles without a tolerance, so == and != suit counts better than
    // computed reals. With three components, `if ncomps == 3 then A else B' compares 3.0 with 3.0
    // and runs A.
    bool holds;
    if (op == "<") holds = v1 < v3;
    else if (op == "<=") holds = v1 <= v3;
    else if (op == ">") holds = v1 > v3;
    else if (op == ">=") holds = v1 >= v3;
    else if (op == "==") holds = v1 == v3;
    else if (op == "!=") holds = v1 != v3;
    else {
      complain_with_string("unknown relational operator `%s'", op.c_str());
      complain("!badly formed `if' command");
      return;
    }
    run_branch_command(holds ? a[4] : a[6]);
    return;
  }
  if (argc == 2) complain("obsolete form of if statement");
  complain("!badly formed `if' command");
}

void if_command(CommandArgs& c) {
  std::string a[7];
  // Words count from 1 while kinds and doubles count from 0, so kinds[2] and doubles[2] belong to
  // words[3]. Seven words are read whatever argc is, so words must reach index 7.
  for (int i = 0; i < 7; ++i) a[i] = c.words[static_cast<std::size_t>(i) + 1];
  execute_if(a, c.argc, c.kinds[0], c.kinds[2], c.doubles[0], c.doubles[2]);
}

// ---- until ----
namespace {
// A large count instead of a flag: the limit tests compare with it as with any other number, and
// it still fits an int.
constexpr int kNoLimit = 1000000000;
constexpr double kGraphicsTimeLimit = 10.22;
constexpr double kHeadlessTimeLimit = 60.0;

// Kept from one run to the next until until_reset puts a new object in its place. The time limit
// of 0 stands only before the first reset, which execute_until makes before it uses the settings.
struct UntilSettings {
  double time_limit = 0;
  bool time_limit_given = false;  // set by `until timelimit', not the default
  int trials_limit = kNoLimit;
  int complaints_limit = kNoLimit;
  bool once = false;
  bool verbose = false;
  // An absent text means that no follow-up was set. They belong to the condition being reached,
  // the time running out and the trials running out.
  std::optional<std::string> success, timeout, trialsout;
};
UntilSettings until_settings;
bool until_initialised = false;

// The state of the one run. until_run_condition fills it and clears command and condition at the
// end, while until_step reads it and counts the trials.
struct UntilRun {
  std::optional<std::string> command;  // present exactly while a run is under way
  // The word as the user typed it, which may differ from the table's name; the closing message
  // shows it.
  std::string condition;
  double start = 0;
  // Worked out once at the start, so a timelimit set by the repeated command counts from the next
  // run. The trials and complaints limits are read anew at each step.
  double deadline = 0;
  int trials = 0;
  // Set on each path where until_step returns false. It tells a run that was cut short from one
  // whose condition was reached, as both leave the loop.
  bool failed = false;
  // False again while window events are answered, which is how request_until_stop tells the user's
  // `go 0' from one inside the repeated command.
  bool in_trial = false;         // the repeated command is running
  bool stop_requested = false;   // the user's go 0 between trials
};
UntilRun until_run;

// An interrupt (Ctrl-C) while a run is under way ends the run, not the program.
volatile std::sig_atomic_t until_interrupted = 0;
extern "C" void note_until_interrupt(int) { until_interrupted = 1; }

// The interrupt's own handling while the run lasts; the one before it afterwards.
class InterruptEndsRun {
 public:
  InterruptEndsRun() {
    // Cleared before the handler goes in, so an interrupt left from an earlier run cannot end this
    // one.
    until_interrupted = 0;
    // sa_flags stays zero. Without SA_RESTART, a blocking system call can return early with EINTR
    // when Ctrl-C comes.
    struct sigaction mine{};
    mine.sa_handler = note_until_interrupt;
    sigemptyset(&mine.sa_mask);
    installed_ = sigaction(SIGINT, &mine, &before_) == 0;
  }
  // Puts back the saved action only if the constructor's sigaction succeeded, as before_ was not
  // filled in otherwise.
  ~InterruptEndsRun() {
    if (installed_) sigaction(SIGINT, &before_, nullptr);
  }
  // A copy would restore the earlier action twice, the first time possibly while the run still
  // lasts.
  InterruptEndsRun(const InterruptEndsRun&) = delete;
  InterruptEndsRun& operator=(const InterruptEndsRun&) = delete;

 private:
  struct sigaction before_{};
  bool installed_ = false;
};

const char* yes_no(bool b) { return b ? "yes\n" : "no\n"; }

// Above a minute the time is shown in a second form: 60 prints as 60.00 seconds alone, while 90
// prints as 90.00 seconds with format_duration's text in brackets.
void print_time_limit() {
  double t = until_settings.time_limit;
  print_message(format_text("Time limit set to %.2f seconds", t));
  print_message(t > 60 ? format_text(" (%s).\n", format_duration(t).c_str()) : std::string(".\n"));
}

void print_until_settings() {
  print_time_limit();
  print_message(format_text("Trials limit set to %d trials.\n", until_settings.trials_limit));
  print_message(format_text("Complaints limit set to %d complaints.\n", until_settings.complaints_limit));
  print_message(std::string("Do at least once: ") + yes_no(until_settings.once));
  print_message(std::string("Verbose: ") + yes_no(until_settings.verbose));
  const std::pair<const char*, const std::optional<std::string>*> slots[] = {
      {"execute success", &until_settings.success},
      {"execute timeout", &until_settings.timeout},
      {"execute trialsout", &until_settings.trialsout}};
  for (const auto& [label, text] : slots) {
    print_message(format_text("%s ", label));
    print_message(*text ? format_text("`%s'  ", (*text)->c_str()) : std::string("not set "));
  }
  print_message("\n");
}

void run_if_set(const std::optional<std::string>& text) {
  if (text) execute_command_line(*text);
}

// One row of the until conditions: the command is repeated while `repeat` says so.
enum class ValueKind { None, Real, Integer };
// kind decides whether a value stands between the name and the command, and how it is read. repeat
// gets that value, or 0 for a condition without one, and answers true while the goal is not
// reached, the reverse of what the name says.
struct UntilCondition {
  const char* name;
  ValueKind kind;
  bool (*repeat)(double value);  // nullptr: the measure's subsystem is absent
};

bool repeat_ncomps(double n) { return component_count != static_cast<int>(n); }
// The count n itself is not enough: with `nbeadslt 100' a knot of 100 beads goes on and one of 99
// ends the run.
bool repeat_nbeadslt(double n) { return bead_count >= static_cast<int>(n); }
bool repeat_nbeads(double n) { return bead_count != static_cast<int>(n); }

// The rows of the relaxation, the geometric measures, the energies, the average crossing number,
// the invariants, the crossing engine and the sequence files are installed by their owners.
UntilCondition kUntilConditions[] = {
    {"safe", ValueKind::None, nullptr},
    {"unsafe", ValueKind::None, nullptr},
    {"degenerate", ValueKind::None, nullptr},
    {"knotted", ValueKind::None, nullptr},
    {"insphere", ValueKind::Real, nullptr},
    {"thickerthan", ValueKind::Real, nullptr},
    {"athickerthan", ValueKind::Real, nullptr},
    {"energy", ValueKind::Real, nullptr},
    {"acn", ValueKind::Real, nullptr},
    {"xing", ValueKind::Real, nullptr},
    {"lxing", ValueKind::Real, nullptr},
    {"ncomps", ValueKind::Integer, repeat_ncomps},
    {"nbeadslt", ValueKind::Integer, repeat_nbeadslt},
    {"ltdiameter", ValueKind::Real, nullptr},
    {"gtdiameter", ValueKind::Real, nullptr},
    {"Ncomps", ValueKind::Integer, repeat_ncomps},
    {"Nbeads", ValueKind::Integer, repeat_nbeads},
    {"Nxings", ValueKind::Integer, nullptr},
    {"NxingsLE", ValueKind::Integer, nullptr},
    {"seqend", ValueKind::None, nullptr},
};

// The words from `first` to the end of the line as one command line. A single word stands as
// it is, so that a quoted command line runs whole; several are joined by blanks, and a word that
// the line executor would cut again (one holding a blank, a ";" or a "%", or an empty one) goes
// back into quotes.
std::string command_from_words(const CommandArgs& c, int first) {
  if (first > c.argc) return std::string();
  if (first == c.argc) return c.words[static_cast<std::size_t>(first)];
  std::string line;
  for (int k = first; k <= c.argc; ++k) {
    const std::string& w = c.words[static_cast<std::size_t>(k)];
    if (k > first) line += ' ';
    // The words x, `a b' and `y;z' become x "a b" "y;z", so the blank and the semicolon inside
    // them do not split the line anew.
    const bool requote = w.empty() || w.find_first_of(" ;%") != std::string::npos;
    line += requote ? '"' + w + '"' : w;
  }
  return line;
}

// A run of the condition named by the first argument; the command is the rest of the line after
// the condition and, when it takes one, its value.
void until_run_condition(const CommandArgs& c) {
  const std::string& name = c.words[1];
  const UntilCondition* cond = nullptr;
  // The first row that match_option accepts is used, so table order decides if a typed word fits
  // more than one name.
  for (const UntilCondition& row : kUntilConditions)
    if (match_option(name, row.name)) {
      cond = &row;
      break;
    }
  if (!cond) {
    complain_with_string(
        "!Unknown condition `%s' (choose from: safe, unsafe, thickerthan <value>, energy <value>, xing <value>, "
        "Ncomps N, Nbeads N, degenerate)",
        name.c_str());
    return;
  }
  if (!cond->repeat) {
    complain_with_string("!the condition `%s' cannot be tested in this build", cond->name);
    return;
  }
  // Word 1 is the name. `until ncomps 3 CMD' has its command at word 3, while a condition without
  // a value, as in `until safe CMD', has it at word 2.
  const int command_at = cond->kind == ValueKind::None ? 2 : 3;
  if (c.argc < command_at) {
    complain("!needs more parameters");
    return;
  }
  // The condition's value is a number (a whole one for counts); a word would be read as 0.
  int whole = 0;
  double real = 0.0;
  const std::string what = format_text("a %snumber for %s", cond->kind == ValueKind::Integer ? "whole " : "", cond->name);
  if ((cond->kind == ValueKind::Integer && !integer_argument(c, 1, INT_MIN, INT_MAX, what.c_str(), &whole)) ||
      (cond->kind == ValueKind::Real && !real_argument(c, 1, what.c_str(), &real)))
    return;
  const std::string command = command_from_words(c, command_at);
  const double value = cond->kind == ValueKind::Integer ? whole : real;
  // Compared with the row's name, not the typed word, so the check applies however the user wrote
  // it.
  if ((std::string(cond->name) == "ltdiameter" || std::string(cond->name) == "gtdiameter") && value <= 0) {
    complain_with_double("diameter (%f) must be positive", value);
    return;
  }
  // From here on the run counts as under way. The early returns lie above, because one after this
  // point would leave command set and make execute_until refuse each later run.
  until_run.command = command;
  until_run.condition = name;
  until_run.start = seconds_since_start();
  until_run.deadline = until_run.start + until_settings.time_limit;
  until_run.trials = 0;
  until_run.failed = false;
  until_run.stop_requested = false;
  // The counter lives outside the run state. Starting it from zero makes the complaints limit
  // apply to this run alone.
  complaint_count = 0;
  // Lives until the function returns, so the success, timeout and trialsout commands also run with
  // Ctrl-C caught.
  const InterruptEndsRun interrupt_ends_run;
  // The run's texts are our own copies: the repeated command may change anything else.
  const std::string cmd = *until_run.command;
  const auto trial = [&cmd] {
    until_run.in_trial = true;
    execute_command_line(cmd);
    until_run.in_trial = false;
    // Between trials the windows answer: what the user types or clicks meanwhile runs, and
    // `go 0' ends the run.
    if (display_hooks.answer_window_events) display_hooks.answer_window_events();
  };
  // This trial does not go through until_step, so no limit is tested before it, but it is counted:
  // with a trials limit of 3, two more can follow.
  if (until_settings.once) {
    trial();
    ++until_run.trials;
  }
  // The condition is tested before the limits, so a goal reached by the last allowed trial counts
  // as success. If it holds at the start and `once' is off, the command does not run at all. When
  // program_running goes false, the loop ends without a message or a follow-up command.
  while (cond->repeat(value) && program_running) {
    if (!until_step()) break;
    trial();
  }
  if (!until_run.failed && program_running) {
    // command is still set here, so an until inside the success command is refused as nested.
    run_if_set(until_settings.success);
    if (until_settings.verbose)
      print_message(format_text("condition `%s' achieved after %s, %d trials\n", until_run.condition.c_str(),
                                format_duration(seconds_since_start() - until_run.start).c_str(), until_run.trials));
  }
  until_run.command.reset();
  until_run.condition.clear();
}
}  // namespace

double default_run_seconds() { return graphics_on ? kGraphicsTimeLimit : kHeadlessTimeLimit; }

bool until_running() { return until_run.command.has_value(); }

// The request is just a mark that until_step finds. The condition is tested once more before that,
// so if it holds by then the run still ends as a success.
bool request_until_stop() {
  if (!until_running() || until_run.in_trial) return false;
  until_run.stop_requested = true;
  return true;
}

// Replacing the whole object also returns later added fields to their defaults. until_run is left
// alone, so a run under way keeps its deadline. graphics_on is read now, and a later change of it
// does not move the limit.
void until_reset() {
  until_settings = UntilSettings{};
  until_settings.time_limit = default_run_seconds();
  until_initialised = true;
}

// Needs a run under way, since it dereferences command. The tests go from stop or interrupt to
// time, trials and complaints, and the first that applies ends the run. If time and trials run out
// together, just the timeout command is executed. A stop, an interrupt or too many complaints has
// no follow-up command.
bool until_step() {
  const std::string& cmd = *until_run.command;
  double elapsed = seconds_since_start() - until_run.start;
  if (until_interrupted || until_run.stop_requested) {
    print_message(format_text("Until operation `%s' %s after %.1f seconds (%d trials), condition not achieved.\n",
                              cmd.c_str(), until_interrupted ? "interrupted" : "stopped", elapsed, until_run.trials));
    until_run.failed = true;
    return false;
  }
  if (seconds_since_start() > until_run.deadline) {
    print_message(format_text("Until operation `%s' aborted after %.1f seconds (%d trials), condition not achieved.\n",
                              cmd.c_str(), until_settings.time_limit, until_run.trials));
    if (!until_settings.time_limit_given)
      print_message(format_text("(%.2f seconds is the time limit when none is given: `until timelimit SECONDS' "
                                "or `until timelimit none' sets another)\n",
                                until_settings.time_limit));
    until_run.failed = true;
    run_if_set(until_settings.timeout);
    return false;
  }
  // trials holds the number already let through. With a limit of 2, the first two calls see 0 and
  // 1 and pass, and the third sees 2 and ends the run.
  if (until_run.trials >= until_settings.trials_limit) {
    print_message(format_text("Until operation `%s' aborted after %d trials (%.1f seconds), condition not achieved.\n",
                              cmd.c_str(), until_run.trials, elapsed));
    until_run.failed = true;
    run_if_set(until_settings.trialsout);
    return false;
  }
  if (complaint_count >= until_settings.complaints_limit) {
    print_message(format_text("Until operation `%s' aborted because of too many complaints (%lld) after %d trials / "
                              "%.1f seconds, condition not achieved.\n",
                              cmd.c_str(), complaint_count, until_run.trials, elapsed));
    until_run.failed = true;
    return false;
  }
  ++until_run.trials;
  return true;
}

// Settings and `execute' are handled before the check for a run under way, so the repeated command
// may change them. The slots of the second argument are read before argc is looked at, so
// CommandArgs must hold them even for a bare `until'.
void execute_until(const CommandArgs& c) {
  const int argc = c.argc;
  const std::string &a1 = c.words[1], &a2 = c.words[2];
  const int int2 = c.ints[1];
  const WordKind kind2 = c.kinds[1];
  const double real2 = c.doubles[1];
  // Done at first use and not when the globals are built, as the default time limit depends on
  // graphics_on.
  if (!until_initialised) until_reset();
  if (argc == 0) {
    print_until_settings();
    return;
  }
  // The settings' values are numbers (timelimit also takes none), and each takes one.
  constexpr const char* kSettingForms =
      "until timelimit [SECONDS|none], until trialslimit [N], until complaintslimit [N], until verbose [yes|no], "
      "until once [yes|no]";
  const bool setting = match_option(a1, "timelimit") || match_option(a1, "trialslimit") ||
                       match_option(a1, "complaintslimit") || match_option(a1, "verbose") || match_option(a1, "once");
  if (setting && !no_more_arguments(c, 2, kSettingForms)) return;
  if (setting && argc >= 2 && kind2 == kWordText && !match_option(a1, "timelimit")) {
    complain(format_text("!`%s' is not a number: %s", a2.c_str(), kSettingForms));
    return;
  }
  // The number read into whole is not used further. The call is made for its check, and the
  // branches below take int2.
  int whole = 0;
  if (setting && argc >= 2 && !match_option(a1, "timelimit") &&
      !integer_argument(c, 1, INT_MIN, INT_MAX, "a whole number", &whole))
    return;
  if (match_option(a1, "timelimit")) {
    if (argc >= 2) {
      // Stands before the test of the kind, so `no' is refused whether it was read as a word or as
      // a number.
      if (a2 == "no") {
        complain("!bad usage");
        return;
      }
      if (kind2 == kWordText) {
        if (a2 == "none") {
          // Unlimited is a large finite number of seconds, so the deadline sum and its test need
          // no special case.
          until_settings.time_limit = 8830080.0;
          until_settings.time_limit_given = true;
          print_message("until time is unlimited\n");
        } else {
          complain_with_string("!unknown option `%s'", a2.c_str());
        }
        return;
      }
      until_settings.time_limit = real2 > 0 ? real2 : kGraphicsTimeLimit;
      until_settings.time_limit_given = true;
    }
    print_time_limit();
    return;
  }
  if (match_option(a1, "trialslimit")) {
    // A value below 1 lifts the limit: 0 and -5 both give kNoLimit, while 1 is kept.
    if (argc >= 2) until_settings.trials_limit = int2 < 1 ? kNoLimit : int2;
    print_message(format_text("Trials limit set to %d trials.\n", until_settings.trials_limit));
    return;
  }
  if (match_option(a1, "complaintslimit")) {
    // Unlike trialslimit, 0 is kept as a limit here, and only a negative number lifts it.
    if (argc >= 2) until_settings.complaints_limit = int2 < 0 ? kNoLimit : int2;
    print_message(format_text("Complaints limit set to %d complaints.\n", until_settings.complaints_limit));
    return;
  }
  if (match_option(a1, "verbose")) {
    if (argc >= 2) until_settings.verbose = int2 != 0;
    print_message(std::string("Verbose: ") + yes_no(until_settings.verbose));
    return;
  }
  if (match_option(a1, "once")) {
    if (argc >= 2) until_settings.once = int2 != 0;
    print_message(std::string("Do at least once: ") + yes_no(until_settings.once));
    return;
  }
  if (match_option(a1, "execute")) {
    // Points into until_settings, so one assignment serves the three follow-ups. An unknown word
    // leaves it null and changes no setting.
    std::optional<std::string>* slot = nullptr;
    if (match_option(a2, "success")) slot = &until_settings.success;
    else if (match_option(a2, "timeout")) slot = &until_settings.timeout;
    else if (match_option(a2, "trialsout")) slot = &until_settings.trialsout;
    if (!slot) {
      complain("!unknown option, choose from: success  timeout  trialsout");
      return;
    }
    *slot = command_from_words(c, 3);
    return;
  }
  if (argc < 2) {
    complain("!needs more parameters");
    return;
  }
  // The run state is single: an until inside the command of another would overwrite it.
  if (until_running()) {
    complain_with_string("!until cannot run inside another until (running `%s')", until_run.command->c_str());
    return;
  }
  until_run_condition(c);
}

void until_command(CommandArgs& c) { execute_until(c); }

// Sets the pointer where the full name is equal, case included. A name not in the table changes
// nothing and gives no sign of it, but untested_if_until_rows still lists the row that was meant.
void provide_if_measure(const char* name, double (*measure)()) {
  for (KeywordRow& row : kMeasureKeywords)
    if (std::strcmp(row.name, name) == 0) row.measure = measure;
}

void provide_if_condition(const char* name, bool (*holds)()) {
  for (ConditionRow& row : kNamedConditions)
    if (std::strcmp(row.name, name) == 0) row.holds = holds;
}

// `ncomps' and `Ncomps' are separate rows in this table, so a function meant for both spellings
// has to be installed twice.
void provide_until_condition(const char* name, bool (*repeat)(double value)) {
  for (UntilCondition& row : kUntilConditions)
    if (std::strcmp(row.name, name) == 0) row.repeat = repeat;
}

void provide_bounding_box(void (*box)(Vec3& max, Vec3& min)) { bounding_box_of_link = box; }

// Built from the live tables at each call, so the answer shrinks as owners install their
// functions.
std::vector<std::string> untested_if_until_rows() {
  std::vector<std::string> rows;
  for (const KeywordRow& row : kMeasureKeywords)
    if (!row.measure) rows.push_back(std::string("if measure ") + row.name);
  for (const ConditionRow& row : kNamedConditions)
    if (!row.holds) rows.push_back(std::string("if condition ") + row.name);
  for (const UntilCondition& row : kUntilConditions)
    if (!row.repeat) rows.push_back(std::string("until ") + row.name);
  if (!bounding_box_of_link) rows.push_back("bounding box");
  return rows;
}

void register_if_until_commands() {
  register_command("until", until_command);
  register_command("if", if_command);
}
