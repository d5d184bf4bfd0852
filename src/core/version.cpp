/*
 * Answers the console commands that report the program's version, build and machine, and lets the
 * user change the prompt. The handlers become reachable once register_version_commands has run,
 * and each asks no_more_arguments before doing its work. Prompt and build suffix are shared
 * globals, so a change shows wherever they are read next.
 */
#include "core/version.h"

#include <sys/utsname.h>

#include <map>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/home_paths.h"
#include "core/messages.h"

#ifndef SKEINORA_BUILD_DATE
// Expanded when this source is compiled, so rebuilding only other sources leaves the reported time
// as it was.
#define SKEINORA_BUILD_DATE __DATE__ " " __TIME__
#endif

const float version_number = 1.022f;
const int build_number = 5092;
std::string build_suffix;
std::string prompt_string = "Skeinora> ";

namespace {
const char* const kReleaseCodeName = "Larchmere";

// Short names of the computers the program is built on.
const std::map<std::string, std::string>& build_computer_table() {
  static const std::map<std::string, std::string> table = {
      {"localhost", "a local build machine"},
  };
  return table;
}

void version_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "version [s|where]")) return;
  if (a.argc == 1) {
    const std::string& w = a.words[1];
    if (w == "s")
      print_message(format_text("%d %s\n", build_number, get_arch_string().c_str()));
    else if (w == "where")
      print_message(format_text("%s\n", kReleaseCodeName));
    else
      print_message(format_text("unknown option `%s'\n", w.c_str()));
    return;
  }
  std::string arch = get_arch_string();
  // The parenthesis opened here is closed after the optional machine name; with suffix "m" the
  // line starts "Skeinora 1.022 (build 5092m".
  print_message(format_text("%s %.3f (build %d%s", "Skeinora", static_cast<double>(version_number), build_number,
                            build_suffix.c_str()));
  if (arch.size() >= 3) print_message(format_text(" %s", arch.c_str()));
  print_message(")\n");
  print_message(format_text("Compiled at %s on %s\n", SKEINORA_BUILD_DATE, build_description().c_str()));
  print_message_string(format_text("%s Home Directory: %s\n", "Skeinora", home_directory.c_str()));
  print_message_string(format_text("%s Resource Directory: %s  \n", "Skeinora", resource_directory.c_str()));
}

void prompt_command(CommandArgs& a) {
  // With no argument the prompt becomes empty; the initial text is not restored.
  if (no_more_arguments(a, 1, "prompt [TEXT] (a TEXT with blanks in double quotes)"))
    prompt_string = a.argc >= 1 ? a.words[1] : std::string();
}

void arch_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "arch")) return;
  print_message(get_system_name());
  print_message(format_text(" %s\n", get_arch_string().c_str()));
}
}  // namespace

void set_build_suffix() { build_suffix = "m"; }

// Asks the running system, so the answer can differ from the machine the program was compiled on.
std::string get_arch_string() {
  struct utsname u{};
  if (uname(&u) != 0) return "unknown";
  return u.machine;
}

std::string get_system_name() {
  struct utsname u{};
  if (uname(&u) != 0) return "Linux";
  return u.sysname;
}

std::string build_description() {
  std::string host = SKEINORA_BUILD_HOST;
  // Searching backwards from position 0 can match only at the front: "ci-7" matches, "my-ci-7"
  // goes on to the exact lookup in the table.
  if (host.rfind("ci-", 0) == 0) return "the continuous-integration machine";
  auto it = build_computer_table().find(host);
  if (it != build_computer_table().end()) return it->second;
  return "an unknown computer!";
}

void register_version_commands() {
  register_command("prompt", prompt_command);
  register_command("version,vers", version_command);
  register_command("arch", arch_command);
}
