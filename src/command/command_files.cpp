#include "command/command_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "command/line_executor.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"

int reading_command_file = 0;
std::string last_script_name;
int script_input_enabled = 1;
std::string preferences_folder;
bool (*run_internal_file_hook)(const std::string& name) = nullptr;

namespace {
constexpr int kMaxBadLinesPerFile = 11;
constexpr const char* kResourceFileName = "skeinorarc.sks";
int command_file_depth = 0;
// Set when the nesting limit is reached: every file still open on the call chain stops,
// so that a file reading itself twice cannot branch out.
bool nesting_runaway = false;

// Counts the files being read on the current call chain; refuses one too many.
class NestingGuard {
 public:
  explicit NestingGuard(const std::string& name) {
    if (nesting_runaway) return;
    if (command_file_depth >= kMaxCommandFileDepth) {
      complain(format_text("!command files nested more than %d deep, `%s' not read", kMaxCommandFileDepth,
                           name.c_str()));
      nesting_runaway = true;
      return;
    }
    ++command_file_depth;
    entered_ = true;
  }
  ~NestingGuard() {
    if (entered_ && --command_file_depth == 0) nesting_runaway = false;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
};

}  // namespace

LineRead read_limited_line(FILE* f, std::string& line) {
  line.clear();
  bool overflow = false, any = false;
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
    any = true;
    // Keep one character beyond the limit (and a carriage return) to tell the length.
    if (line.size() < kMaxCommandFileLine + 2)
      line += static_cast<char>(c);
    else
      overflow = true;
  }
  if (c == EOF && !any) return LineRead::End;
  std::size_t length = line.size();
  if (length > 0 && line.back() == '\r') --length;
  if (overflow || length > kMaxCommandFileLine) {
    line.clear();
    return LineRead::TooLong;
  }
  if (c == '\n') line += '\n';
  return LineRead::Line;
}

namespace {

// Runs the lines of an open file until its end or until a line asks to stop the input.
// Files found along the search paths also stop at too many non-ASCII lines, when script input
// is switched off or when the program is leaving.
void run_file_lines(FILE* f, const std::string& name, bool search_path_file) {
  reading_command_file = 1;
  if (search_path_file) bad_input_lines = 0;
  std::string line;
  int line_number = 0;
  for (;;) {
    LineRead got = read_limited_line(f, line);
    if (got == LineRead::End || nesting_runaway) break;
    ++line_number;
    if (search_path_file && (!script_input_enabled || !program_running)) break;
    if (got == LineRead::TooLong) {
      complain(format_text("!line %d of `%s' is longer than %zu characters, ignored", line_number, name.c_str(),
                           kMaxCommandFileLine));
      continue;
    }
    // Each line of the file is one the user wrote: its warnings are said again.
    begin_complaint_line();
    if (execute_command_line(line) == 0) break;
    if (search_path_file && bad_input_lines >= kMaxBadLinesPerFile) {
      complain("File seems to contain non-ascii characters, ignoring remainder of file.");
      break;
    }
  }
  reading_command_file = 0;
}

bool ends_with_text(const std::string& text, const char* suffix) {
  std::string s = suffix;
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

bool file_exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

void write_user_template(const std::string& path) {
  AtomicOutput out;
  // A preferences folder we cannot write to is not worth a complaint.
  if (!out.open(path, AtomicOutput::Mode::kReplace, false, true)) return;
  FILE* f = out.file();
  std::fprintf(f, "%% This is your User Skeinora Resource file `%s'\n", kResourceFileName);
  std::fprintf(f, "%% created on %s\n", format_date(std::time(nullptr), "%a %e %b %Y %T %Z").c_str());
  std::fprintf(f, "%% and located in the folder %s\n", preferences_folder.c_str());
  std::fputs(
      "\n"
      "% Put here the changes to the default settings that should apply to all\n"
      "% your Skeinora sessions.  This file is never altered when Skeinora is\n"
      "% upgraded.\n"
      "\n"
      "% USER CUSTOMIZATIONS\n"
      "\n"
      "% RESET\n"
      "% The alias `.user-reset' is run after `reset' or `reset all'.  It is\n"
      "% initially the command `noop', which does nothing.  Redefine it to set a\n"
      "% parameter, for example\n"
      "%   alias .user-reset \"hstart = 77\"\n"
      "% or to run any command or Lua script.\n"
      "alias .user-reset \"noop\"\n"
      "\n"
      "% IMAGES\n"
      "%pdfout -path /Library/TeX/texbin/epspdf\n"
      "% the converter between EPS and PDF that `pdfout' uses\n"
      "%lximgout -path /opt/local/bin/convert\n"
      "% the image converter program that `lximgout' uses\n"
      "\n"
      "silent = false\n",
      f);
  out.commit();
}
}  // namespace

int read_command_file(const std::string& name) {
  if (ends_with_text(name, ".lua")) {
    // The name reaches `lua run' as a value, whatever characters it holds.
    run_command_with_words("lua", {"run", name});
    return 1;
  }
  if (!name.empty() && name[0] == ':') {
    std::string internal = name.substr(1);
    // Without knot memory there are no internal files to find.
    if (run_internal_file_hook)
      run_internal_file_hook(internal);
    else
      complain_with_string("!can't find internal file `%s'", internal.c_str());
    return 1;
  }
  if (name == "&") {
    execute_file_in_directory(resource_directory, kResourceFileName);
    return 1;
  }
  if (!name.empty() && name[0] == '&') {
    if (preferences_folder.empty()) open_preferences_folder();
    execute_file_in_directory(preferences_folder, name.substr(1));
    return 1;
  }
  NestingGuard guard(name);
  if (!guard.entered()) return 1;
  FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return 0;
  last_script_name = name;
  if (par::Debug) print_message_string("Reading input from file `" + name + "'.\n");
  const OwnScriptLines own(opened_own_file(name));
  run_file_lines(f, name, true);
  std::fclose(f);
  return 1;
}

int read_command_file_unless_untrusted(const std::string& name, const std::string& shown) {
  // An untrusted line may not run, nor show in complaints, the lines of another file.
  if (running_untrusted()) {
    complain_with_string("!secure mode: `<%s' refused, command files may not be read", shown.c_str());
    return 0;
  }
  return read_command_file(name);
}

int run_own_script(const std::string& name) { return read_command_file_unless_untrusted(own_file(name), name); }

std::string own_script_line(const std::string& name) { return "<" + own_file(name); }

int execute_file_in_directory(const std::string& dir, const std::string& name) {
  if (dir.empty()) return 0;
  std::string path = dir + "/" + name;
  if (par::Debug) std::printf("Looking for `%s' ... ", path.c_str());
  FILE* f = open_regular_file(path);
  if (par::Debug) {
    if (f)
      std::printf("found.\nReading file `%s' from directory `%s'.\n", name.c_str(), dir.c_str());
    else
      std::printf("not found.\n");
    std::fflush(stdout);
  }
  if (!f) return 0;
  NestingGuard guard(path);
  // The home's scripts (its resource file, a page's examples) are our own.
  const OwnScriptLines own(dir == resource_directory || dir == home_directory);
  if (guard.entered()) run_file_lines(f, path, false);
  std::fclose(f);
  return 1;
}

bool open_preferences_folder() {
  if (!preferences_folder.empty()) return true;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return false;
  std::string path = std::string(home) + "/.Skeinora";
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  preferences_folder = path;
  return true;
}

std::string escape_path_chars(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '%')
      out += format_text("#%02x", static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

int run_user_rc_files() {
  if (par::Debug) {
    std::printf("\nLooking for `%s' files...\n", kResourceFileName);
    std::fflush(stdout);
  }
  if (!execute_file_in_directory(resource_directory, kResourceFileName))
    std::fprintf(stderr, "\n  *** `%s' file not found!\n  *** Skeinora may not be properly installed.\n",
                 kResourceFileName);
  if (open_preferences_folder()) {
    std::string user_file = preferences_folder + "/" + kResourceFileName;
    if (file_exists(user_file))
      execute_file_in_directory(preferences_folder, kResourceFileName);
    else
      write_user_template(user_file);
  }
  // The working folder's file may have come with the files found there: it runs only when the
  // user lets the working folder serve (`workfolder on` in the user's file, or -workfolder),
  // and in secure mode it is as untrusted as they are.
  if (!working_folder_serves) return 0;
  UntrustedOrigin origin(UntrustedOrigin::kSecureInput, secure_mode != 0);
  return execute_file_in_directory(".", kResourceFileName);
}

void read_script_with_parameters(const CommandArgs& args) {
  const std::string& name = args.words[1];
  NestingGuard guard(name);
  if (!guard.entered()) return;
  FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return;
  const bool own = opened_own_file(name);
  std::vector<std::string> values;
  for (int k = 2; k <= args.argc; ++k) values.push_back(args.words[static_cast<std::size_t>(k)]);
  std::vector<std::string> parameters, lines;
  std::string line;
  for (;;) {
    LineRead got = read_limited_line(f, line);
    if (got == LineRead::End) break;
    if (got == LineRead::TooLong) {
      complain(format_text("!a line of `%s' is longer than %zu characters, ignored", name.c_str(),
                           kMaxCommandFileLine));
      continue;
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.empty()) continue;
    if (line.rfind("% PARAM ", 0) == 0) {
      parameters.clear();
      std::vector<std::string> pieces;
      std::size_t start = 0;
      for (;;) {
        std::size_t blank = line.find(' ', start);
        pieces.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
      }
      for (std::size_t p = 2; p < pieces.size(); ++p) parameters.push_back(pieces[p]);
    }
    // Each parameter in turn, left to right, never rescanning text just put in.
    std::size_t n = parameters.size() < values.size() ? parameters.size() : values.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& from = parameters[i];
      if (from.empty()) continue;
      for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + values[i].size())) {
        line.replace(at, from.size(), values[i]);
      }
    }
    lines.push_back(line);
  }
  std::fclose(f);
  const OwnScriptLines own_lines(own);
  for (const auto& l : lines) {
    if (l == "exit") break;
    execute_command_line(l);
  }
}
