#include "knotio/internal_files.h"

#include <cstdlib>
#include <unordered_map>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/program_exit.h"

namespace {
std::unordered_map<std::int32_t, InternalFile> internal_files;
std::unordered_map<std::string, std::int32_t> internal_file_names;
std::int32_t internal_file_counter = 0;

bool run_internal_file_by_reader(const std::string& name) { return run_internal_file(name) != 0; }

// The editor command: the words of $EDITOR when it is set, else the desktop's opener. The words
// are split at blanks and passed as an argument vector, so nothing in them or in the file name
// is read by a shell.
std::vector<std::string> editor_command() {
  std::vector<std::string> words;
  const char* editor = std::getenv("EDITOR");
  if (editor && *editor) {
    std::string text = editor, word;
    for (char c : text + " ") {
      if (c == ' ' || c == '\t') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
  }
  if (words.empty()) words.push_back("xdg-open");
  return words;
}

void show_file_in_editor(std::string name) {
  std::vector<std::string> argv = editor_command();
  // A name that begins with a minus sign would be taken for an option.
  if (!name.empty() && name[0] == '-') name = "./" + name;
  std::string shown;
  for (const std::string& w : argv) shown += w + " ";
  print_message_string(shown + "\"" + name + "\"\n");
  argv.push_back(name);
  run_program(argv);
}

// The one form is file show NAME: another use used to do nothing without a word.
void file_command(CommandArgs& a) {
  if (a.argc == 2 && a.words[1] == "show") {
    show_file_in_editor(a.words[2]);
    return;
  }
  if (a.argc >= 1 && a.words[1] != "show") {
    unknown_option(a, 0, "file show NAME");
    return;
  }
  if (argument_given(a, 1, "the name of a file to show: file show NAME")) no_more_arguments(a, 2, "file show NAME");
}
}  // namespace

std::int32_t open_internal_file(const std::string& name) {
  const std::int32_t handle = ++internal_file_counter;
  internal_file_names[name] = handle;
  internal_files[handle] = InternalFile{name, {}, true};
  return handle;
}

void write_internal_line(std::int32_t handle, const std::string& text) {
  auto it = internal_files.find(handle);
  if (it == internal_files.end() || !it->second.open) {
    complain_with_string("!internal file `%s' is closed", it == internal_files.end() ? "" : it->second.name.c_str());
    return;
  }
  it->second.lines.push_back(text);
}

void write_internal_line_by_name(const std::string& name, const std::string& text) {
  if (std::int32_t handle = find_internal_file(name)) write_internal_line(handle, text);
}

void close_internal_file(std::int32_t handle) {
  auto it = internal_files.find(handle);
  if (it != internal_files.end()) it->second.open = false;
}

void close_internal_file_by_name(const std::string& name) {
  if (std::int32_t handle = find_internal_file(name)) close_internal_file(handle);
}

std::int32_t find_internal_file(const std::string& name) {
  auto it = internal_file_names.find(name);
  if (it == internal_file_names.end()) {
    complain_with_string("!can't find internal file `%s'", name.c_str());
    return 0;
  }
  return it->second;
}

int run_internal_file(const std::string& name) {
  const std::int32_t handle = find_internal_file(name);
  if (!handle) return 0;
  // A copy: lines the file writes to itself while it runs wait for the next run, and a run
  // that clears the tables cannot pull the lines from under this loop.
  const std::vector<std::string> lines = internal_files[handle].lines;
  for (const std::string& line : lines) execute_command_line(line);
  return 1;
}

void clear_internal_files() {
  internal_files.clear();
  internal_file_names.clear();
}

const InternalFile* internal_file(std::int32_t handle) {
  auto it = internal_files.find(handle);
  return it == internal_files.end() ? nullptr : &it->second;
}

void register_file_commands() {
  run_internal_file_hook = run_internal_file_by_reader;
  register_command("file", file_command);
}
