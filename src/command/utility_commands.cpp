/*
 * Implements a set of small independent commands for directories, waiting, dates, text splitting
 * and files. Each handler checks its arguments first, complains and returns if they do not fit,
 * and only then acts and prints its result. The handlers share little state: pushd and popd work
 * on one directory stack, and `util last` reads a name through a pointer set elsewhere. Nothing
 * can be called by name until register_utility_commands has run.
 */
#include "command/utility_commands.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <vector>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"
#include "core/vectors.h"

std::deque<std::string> directory_stack;

// Spins on the clock instead of sleeping, so the thread stays busy for the whole wait. Zero or
// negative seconds end the loop at its first test.
void busy_wait_seconds(double seconds) {
  if (!graphics_on) return;
  const double until = seconds_since_start() + seconds;
  while (seconds_since_start() < until) {
  }
}

void pause_seconds(double seconds) { busy_wait_seconds(seconds); }

const std::string* last_loaded_file_name = nullptr;

namespace {
std::string current_directory() {
  // When getcwd fails, as for a path that does not fit in 4096 bytes or a folder that has been
  // deleted, the result is an empty string.
  std::vector<char> buf(4096);
  if (!::getcwd(buf.data(), buf.size())) return std::string();
  return buf.data();
}

void pwd_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "pwd")) print_message_string(current_directory() + "\n");
}

void cd_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "cd FOLDER (a FOLDER with blanks in double quotes)")) return;
  if (::chdir(a.words[1].c_str()) != 0) complain_with_string("!directory `%s' doesn't exists", a.words[1].c_str());
}

void pushd_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "pushd FOLDER (a FOLDER with blanks in double quotes)")) return;
  // The old directory has to be saved before chdir, since afterwards it could no longer be asked
  // for. If the change fails the entry is taken off again, and the stack is as it was.
  directory_stack.push_back(current_directory());
  if (::chdir(a.words[1].c_str()) != 0) {
    complain_with_string("!directory `%s' doesn't exist", a.words[1].c_str());
    directory_stack.pop_back();
    return;
  }
  if (par::Debug) print_directory_stack_top();
}

void popd_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "popd")) return;
  if (directory_stack.empty()) {
    complain("!directory stack empty");
    return;
  }
  // The entry goes only once the change has succeeded. After a failure it stays on the stack for
  // another try, and the current directory and the entry are printed.
  if (::chdir(directory_stack.back().c_str()) == 0)
    directory_stack.pop_back();
  else
    print_directory_stack_top();
}

void rmsd_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "rmsd")) print_component_rmsd();
}

// noop takes any words and does nothing with them: it stands where a line must be and nothing
// should run.
void noop_command(CommandArgs&) {}

// A nap holds the one thread: nothing is drawn and no key is read until it ends, so it lasts at
// most a day.
constexpr double kLongestNap = 86400.0;

// Argument 0 is the first word after the command's name. The usage text is built from words[0], so
// it shows the name the user typed, nap or pause.
void nap_command(CommandArgs& a) {
  double seconds = 0.0;
  if (!real_within(a, 0, 0.0, kLongestNap, "a number of seconds", &seconds) ||
      !no_more_arguments(a, 1, format_text("%s SECONDS", a.words[0].c_str()).c_str()))
    return;
  busy_wait_seconds(seconds);
}

// A reference of the strftime conversions that `date` accepts.
constexpr const char* kStrftimeReference = "https://man7.org/linux/man-pages/man3/strftime.3.html";

void date_command(CommandArgs& a) {
  constexpr const char* kForms = "date [-u] [FORMAT], date -info";
  // Two arguments are accepted only with -u first: `date -u iso` passes, `date iso -u` is refused.
  if (a.argc == 2 && a.words[1] != "-u") {
    unknown_option(a, 0, kForms);
    return;
  }
  if (!no_more_arguments(a, 2, kForms)) return;
  if (a.argc == 1 && a.words[1] == "-info") {
    execute_command_line(format_text("www %s", kStrftimeReference));
    return;
  }
  std::string format = "%a %e %b %Y %T %Z";
  // The format is the last word unless that is -u itself. For `date -u iso` it is words[2], which
  // becomes "%F %T %Z"; `date -u` alone keeps the default format.
  if (a.argc >= 1 && a.words[static_cast<std::size_t>(a.argc)] != "-u") {
    format = a.words[static_cast<std::size_t>(a.argc)];
    if (format == "iso") format = "%F %T %Z";
  }
  std::string text = format_date(std::time(nullptr), format.c_str(), a.argc >= 1 && a.words[1] == "-u");
  // The replacement covers the whole text, so GMT written literally in the user's format also
  // comes out as UTC.
  replace_all(text, "GMT", "UTC");
  print_message_string(text + "\n");
}

void util_command(CommandArgs& a) {
  constexpr const char* kForms = "util UTC, util sbd DATE1 DATE2 [FLAG], util ftime SECONDS or util last";
  const std::string& option = a.words[1];
  double seconds = 0.0;
  // The checks are sorted by option and all run before any output. An unknown option passes
  // through them untouched and reaches the last branch, which lists the choices.
  if (option == "sbd" && !(argument_given(a, 1, "two dates") && argument_given(a, 2, "two dates"))) return;
  if (option == "ftime" && !real_argument(a, 1, "a number of seconds", &seconds)) return;
  if ((option == "UTC" || option == "last") && !no_more_arguments(a, 1, kForms)) return;
  if (option == "ftime" && !no_more_arguments(a, 2, kForms)) return;
  if (option == "sbd" && !no_more_arguments(a, 4, kForms)) return;
  if (option == "UTC") {
    print_message(format_utc_timestamp() + "\n");
  } else if (option == "sbd") {
    // The flag is the fourth argument, at index 3 because numbers count from 0. A 0 or a word that
    // is not a number leaves it off.
    const bool as_duration = is_number_kind(a.kinds[3]) && a.doubles[3] != 0.0;
    print_message_string(seconds_between_dates(a.words[2], a.words[3], as_duration) + "\n");
  } else if (option == "ftime") {
    print_message_string(format_duration(seconds) + "\n");
  } else if (option == "last") {
    // The pointer is null until a loader sets it, and the name it points at may still be empty;
    // both cases count as nothing loaded.
    if (!last_loaded_file_name || last_loaded_file_name->empty())
      print_message("no last file loaded\n");
    else
      print_message_string(*last_loaded_file_name + "\n");
  } else {
    print_message_string(format_text("unknown option `%s'\nchoose from: UTC sbd ftime last\n", option.c_str()));
  }
}

void explode_command(CommandArgs& a) {
  if (a.argc < 2) {
    print_message("Usage: explode DELIMITER STRING [MAXLENGTH]\n");
    return;
  }
  // The limit stays 0 when no MAXLENGTH is given, the same value as an explicit 0.
  int limit = 0;
  if ((a.argc >= 3 && !integer_argument(a, 2, 0, INT_MAX, "a line length", &limit)) ||
      !no_more_arguments(a, 3, "explode DELIMITER STRING [MAXLENGTH]"))
    return;
  for (const auto& line : wrap_at_delimiters(a.words[1], a.words[2], limit)) print_message_string(line + "\n");
}

void tempfile_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "tempfile [PREFIX]")) return;
  // The argument switches the command from making to removing: with a PREFIX it clears temporary
  // files, and without one it prints a new name.
  if (a.argc == 1)
    remove_temporary_files(a.words[1].c_str());
  else
    print_message_string(make_temporary_file_name() + "\n");
}

void which_command(CommandArgs& a) {
  if (a.argc < 1) {
    print_message("Usage:\n");
    print_message("  which FILENAME\n");
    print_message("  finds where FILENAME is located\n");
    return;
  }
  if (!no_more_arguments(a, 1, "which FILENAME")) return;
  // The file is opened only to learn where it was found, so it is closed at once. last_opened_path
  // must be read before anything else is opened.
  FILE* f = nullptr;
  if (open_on_path_quietly(a.words[1], "r", &f)) {
    std::fclose(f);
    print_message_string(last_opened_path() + "\n");
  } else {
    print_message_string(format_text("file `%s' not found\n", a.words[1].c_str()));
  }
}
}  // namespace

void print_component_rmsd() {
  if (component_count != 2) {
    complain("!must have exactly 2 components");
    return;
  }
  const ComponentRecord& a = component_table[0];
  const ComponentRecord& b = component_table[1];
  // Comparing last - first compares the bead counts, as both are one less than the count. Equal
  // sizes are what make half of bead_count the offset between partners below.
  if (a.last - a.first != b.last - b.first) {
    complain("!components must be same size");
    return;
  }
  // Bead i of the first component against bead i of the second: the beads of the two follow
  // one another from bead 0. The sum is not divided by the number of pairs.
  const int h = bead_count / 2;
  // With beads 0 to 9 and 10 to 19, h is 10 and bead 3 is paired with bead 13. If each of the ten
  // pairs were 2 apart, the sum would be 40 and the printed value about 6.32, not 2.
  double sum = 0.0;
  for (int i = 0; i < h; ++i) sum += compute_squared_distance(bead_positions[i], bead_positions[i + h]);
  print_message(format_text("%f\n", std::sqrt(sum)));
}

// The current directory is printed by running the command line "pwd", so this relies on that
// command being registered.
void print_directory_stack_top() {
  execute_command_line("pwd");
  print_message_string(directory_stack.empty() ? std::string("empty\n") : directory_stack.back() + "\n");
}

void register_utility_commands() {
  // `until` and `if` join this list with control flow, at their places (until first, if after
  // nap); `seed` is registered by the random numbers beside this list.
  register_command("util", util_command);
  // A comma separates the names under which one handler can be called.
  register_command("rmsd,rmsdistance", rmsd_command);
  register_command("pwd,cwd", pwd_command);
  register_command("cd", cd_command);
  register_command("pushd", pushd_command);
  register_command("popd", popd_command);
  // The name nop is also used by the button code, as the command given with a section's label.
  register_command("noop,nop", noop_command);
  register_command("nap,pause", nap_command);
  register_command("date", date_command);
  register_command("explode", explode_command);
  register_command("tempfile", tempfile_command);
  register_command("which", which_command);
}
