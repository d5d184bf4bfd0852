#include "command/echo_record.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "core/version.h"

std::string record_file_name;

namespace {
// echo assembles its line in a buffer of this many bytes (terminator included).
constexpr std::size_t kEchoBufferSize = 800;
constexpr int kMaxRecordFileTries = 100000;

// Anything at all under the name, a dangling link too, keeps the name taken.
bool name_taken(const std::string& name) {
  struct stat st{};
  return ::lstat(name.c_str(), &st) == 0;
}

// What the program prints, typed lines among it: a private file, filled while commands run.
// Never destroyed: record_file points into it, and text printed while the program ends still
// finds it whole.
AtomicOutput& record_output_file = *new AtomicOutput;

void close_record_file() {
  if (!record_file) return;
  record_file = nullptr;
  if (!record_output_file.commit()) return;
  if (par::verbose) print_formatted_string("recorded information in file `%s'\n", record_file_name.c_str());
}

void echo_command(CommandArgs& a) { echo_words(a); }

void read_command(CommandArgs& a) {
  if (a.argc == 1)
    read_command_file(a.words[1]);
  else if (a.argc >= 2)
    read_script_with_parameters(a);
}

void record_command(CommandArgs& a) {
  if (file_writes_refused("record")) return;
  record_output(a);
}
}  // namespace

void echo_words(const CommandArgs& a) {
  if (a.argc == 1) {
    if (a.words[1] == "-f") return print_message("\t");
    if (a.words[1] == "-p") return print_message(prompt_string);
    if (a.words[1] == "-n") return;
  }
  bool newline = !(a.argc >= 1 && a.words[1] == "-n");
  std::string text;
  int first = newline ? 1 : 2;
  for (int k = first; k <= a.argc; ++k) {
    const std::string& w = a.words[static_cast<std::size_t>(k)];
    if (k > first) text += ' ';
    text += w == "\\f" ? last_script_name : w;
  }
  if (newline) text += '\n';
  // The line never grows past the buffer; print_message refuses what it cannot print.
  if (text.size() > kEchoBufferSize - 1) text.resize(kEchoBufferSize - 1);
  print_message(text);
}

void open_record_file(const std::string& base) {
  std::string name = base + ".txt";
  for (int k = 1; name_taken(name); ++k) {
    if (k > kMaxRecordFileTries) {
      complain_with_string("!can't open file `%s' for writing", name.c_str());
      return;
    }
    name = format_text("%s-%d.txt", base.c_str(), k);
  }
  record_file_name = name;
  if (!record_output_file.open(name, AtomicOutput::Mode::kPublish, true, true)) {
    complain_with_string("!can't open file `%s' for writing", name.c_str());
    return;
  }
  FILE* f = record_output_file.file();
  if (par::verbose) print_formatted_string("file `%s' opened for recording information\n", name.c_str());
  std::fprintf(f, "%% recorded %s\n\n", format_utc_timestamp().c_str());
  record_file = f;
}

void record_output(const CommandArgs& a) {
  close_record_file();
  if (a.argc == 0) return;
  if (a.argc >= 3) complain("!extra arguments ignored");
  std::string command = a.argc >= 2 ? a.words[2] : std::string();
  open_record_file(a.words[1]);
  if (a.argc == 1) return;
  execute_command_line(command);
  close_record_file();
}

void print_if_verbose(const std::string& text) {
  if (par::verbose) print_message_string(text);
}

void print_visible_characters(const std::string& text) {
  std::string shown;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\r')
      shown += "!!CR";
    else if (c == '\n')
      shown += "!!NL";
    else if (c < 13 || c >= 128)
      shown += "!!XX";
    else
      shown += ch;
  }
  print_message_string(shown + "\n");
}

void register_echo_commands() {
  register_command("echo", echo_command);
  register_command("read", read_command);
  register_command("record", record_command);
}
