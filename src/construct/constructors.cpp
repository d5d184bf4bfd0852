/*
 * Turns the output of an outside program into commands for the running session. A request is
 * located on the search path, tied to a base name for its files and run in passes: each pass
 * starts the program afresh, demands a greeting as its first line, then executes plain lines and
 * reads lines starting with % as directions. Executed lines may start further constructors, so
 * requests nest, sharing one depth counter. The location reports search in the same way but run
 * nothing.
 */
#include "construct/constructors.h"

#include <vector>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/program_exit.h"
#include "core/utility_helpers.h"

std::string constructor_base_name;

namespace {
// Requests now running, one inside another; raised only after the program is found and lowered
// when its passes end.
int construct_depth = 0;

// A name starting with / is taken as a path; any other gets the prefix, so `torus` is looked up as
// SK-cons-torus.
std::string executable_name(const std::string& name) {
  return !name.empty() && name[0] == '/' ? name : "SK-cons-" + name;
}

// What a constructor writes is data from an outside program. The lines of our own programs
// (found in the home's helper folders or beside the executable) run as the user's commands;
// those of any other program run as untrusted as a knot file's lines, so they may build and
// show a link but never write files, start programs or change how the program ends or reports.
// Refused in any case is text that cannot be a command line: bytes outside printable ASCII
// (save tab and the line end).
bool is_plain_text(const std::string& line) {
  for (unsigned char c : line)
    if ((c < 32 && c != '\t' && c != '\n' && c != '\r') || c >= 127) return false;
  return true;
}

struct Request {
  std::string name;
  std::string path;
  // Fixed when the request starts, so a `-basename` given between passes does not move the files
  // of later passes.
  std::string base;
  std::vector<std::string> words;
  // Whether the files under base are deleted at the end; the program's output can only turn this
  // off.
  bool remove = false;
  bool ours = false;
};

// A run that ends in kFailed has already complained, so the caller just stops, as it does for
// kDone.
enum class RunEnd { kAgain, kDone, kFailed };

// Lines are executed inside the callback, so commands that came before a failure have taken effect
// and are not undone.
RunEnd run_once(Request& r, int& pass) {
  // After the path come the base name, the pass number (0 on the first run, 1 on the next) and the
  // user's words.
  std::vector<std::string> argv{r.path, r.base, format_text("%d", pass)};
  argv.insert(argv.end(), r.words.begin(), r.words.end());
  bool first = true, handshake = false, again = false;
  const ProgramOutcome outcome =
      run_program_reading_lines(argv, kConstructorLineLimit, [&](const std::string& line, bool too_long) {
        if (first) {
          first = false;
          // A first line without this prefix is taken as the program's own error text and shown in
          // the complaint.
          if (line.compare(0, 10, "% Skeinora") != 0) {
            std::string shown = line;
            flatten_newlines(shown);
            complain_with_string("!constructor failed, returning: %s", shown.c_str());
            return false;
          }
          handshake = true;
          // argv is already built, so the raised number reaches the next run, not this one.
          ++pass;
          return true;
        }
        if (too_long) {
          complain_with_int("!constructor line longer than %d characters refused", static_cast<long long>(kConstructorLineLimit));
          return true;
        }
        if (line.empty() || line[0] != '%') {
          if (!is_plain_text(line)) {
            complain("!constructor line with characters that are not plain text refused");
          } else {
            UntrustedOrigin origin(UntrustedOrigin::kFileData, !r.ours);
            execute_command_line(line);
          }
        } else if (line.compare(0, 11, "% run again") == 0) {
          // Only noted here: the rest of this pass is still executed, and a signal or non-zero
          // exit status overrides the request.
          again = true;
        } else if (line.compare(0, 15, "% no temp files") == 0) {
          r.remove = false;
        }
        return true;
      });
  if (!outcome.started) {
    complain("!can't open output pipe!");
    return RunEnd::kFailed;
  }
  if (first) {
    // Nothing at all was written: the program's name stands for the missing line.
    complain_with_string("!constructor failed, returning: %s", executable_name(r.name).c_str());
    return RunEnd::kFailed;
  }
  // The callback has already reported the wrong first line, so no second message is given.
  if (!handshake) return RunEnd::kFailed;
  if (!outcome.exited) {
    complain(format_text("!constructor `%s' ended by signal %d", r.name.c_str(), outcome.signal));
    return RunEnd::kFailed;
  }
  if (outcome.status != 0) {
    complain(format_text("!constructor `%s' failed with exit status %d", r.name.c_str(), outcome.status));
    return RunEnd::kFailed;
  }
  return again ? RunEnd::kAgain : RunEnd::kDone;
}

void construct_command(CommandArgs& a) { run_constructor(a); }

void whereis_command(CommandArgs& a) {
  if (a.argc < 1) {
    complain("!usage: whereis FILE");
    return;
  }
  if (no_more_arguments(a, 1, "whereis FILE")) report_file_location(a.words[1]);
}
}  // namespace

bool find_constructor(const std::string& name, bool report, std::string* full_path, bool* ours) {
  const std::string file = executable_name(name);
  FILE* f = nullptr;
  remember_opened_path = 1;
  if (!open_on_path_quietly(file, "x", &f) || !f) {
    remember_opened_path = 0;
    if (report) complain_with_string("!constructor `%s' not found in path", file.c_str());
    return false;
  }
  std::fclose(f);
  // Only the home place counts as ours; when nothing is found the caller's value stays untouched.
  if (ours) *ours = last_opened_place() == SearchPlace::kHome;
  if (full_path) *full_path = last_opened_absolute_path();
  return true;
}

void report_constructor_location(const std::string& name) {
  std::string path;
  if (!find_constructor(name, true, &path)) return;
  print_message_string(format_text("Constructor `%s' executable is `%s'\n", name.c_str(), path.c_str()));
  const std::string standard =
      format_text("%s/%s/%s", resource_directory.c_str(), platform_folder, executable_name(name).c_str());
  if (path != standard) print_message_string(format_text("Standard location is `%s'.\n", standard.c_str()));
}

bool report_file_location(const std::string& file) {
  std::string path;
  if (!locate_file(file, path)) return false;
  print_message_string(path);
  print_message_string("\n");
  return true;
}

void run_constructor(CommandArgs& a) {
  if (a.argc < 1) {
    complain("!needs some parameters");
    return;
  }
  // Both options need exactly one value; with any other count the word falls through and is taken
  // as a constructor name.
  if (a.argc == 2 && a.words[1].size() >= 2 && match_option(a.words[1], "-whereis")) {
    report_constructor_location(a.words[2]);
    return;
  }
  if (a.argc == 2 && a.words[1].size() >= 2 && match_option(a.words[1], "-basename")) {
    constructor_base_name = a.words[2];
    return;
  }
  std::vector<std::string> words;
  for (int k = 2; k <= a.argc; ++k) words.push_back(a.words[static_cast<std::size_t>(k)]);
  run_constructor_words(a.words[1], words);
}

void run_constructor_words(const std::string& name, const std::vector<std::string>& words) {
  // Depths 0 to 7 pass, so eight requests can be nested and a ninth is refused.
  if (construct_depth >= kMaxConstructorDepth) {
    complain_with_int("!constructors nested too deeply (%d)", kMaxConstructorDepth);
    return;
  }
  Request r;
  r.name = name;
  r.remove = constructor_base_name.empty();
  // Leaving here needs no clean-up: the depth is not yet raised and no temporary name has been
  // made.
  if (!find_constructor(r.name, true, &r.path, &r.ours)) return;
  r.base = constructor_base_name.empty() ? make_temporary_file_name() : constructor_base_name;
  r.words = words;
  ++construct_depth;
  int pass = 0;
  // The lines of a constructor not ours are one untrusted source over all its runs.
  UntrustedWork work(!r.ours);
  for (int reruns = 0;; ++reruns) {
    if (run_once(r, pass) != RunEnd::kAgain) break;
    // reruns is 0 during the first run, so a limit of 1000 allows 1001 runs in all before the next
    // request to run again is refused.
    if (reruns >= kMaxConstructorReruns) {
      complain(format_text("!constructor `%s' asked to run again more than %d times; stopped", r.name.c_str(),
                           kMaxConstructorReruns));
      break;
    }
  }
  --construct_depth;
  // Reached after failed runs too. When the program asked to keep its files under a temporary
  // name, neither branch applies and nothing is said.
  if (r.remove)
    remove_temporary_files(r.base.c_str());
  else if (!constructor_base_name.empty())
    execute_command_line("echo *** not removing temporary files");
}

void register_constructor_commands() {
  register_command("construct,cons", construct_command);
  register_command("whereis", whereis_command);
}
