// The command registry: every command is a named handler; lookups are exact.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/command_args.h"

struct CommandRecord {
  std::string name;
  CommandHandler handler = nullptr;
  std::string all_names;
  int use_count = 0;
  // Whether the command may run untrusted (from a knot file, or in secure mode).
  bool untrusted_ok = false;
  // Whether a line typed in secure mode may run it although a knot file may not (exit).
  bool typed_secure_ok = false;
};

// Result of the last command: a handler sets it to 0 to stop the current input loop.
extern int executor_continue;
extern int developer_mode;
// Second label of the control-panel button pressed last (kept by the panel library).
extern std::string last_button_name;

void register_command(const char* names, CommandHandler handler);
// Removes one name; the command's other names stay. For a command put in for a while (a
// stand-in) whose place was empty before.
void unregister_command(const std::string& name);
bool dispatch_command(const std::string& name, CommandArgs& args);
bool command_is_registered(const std::string& name);
const CommandRecord* find_command(const std::string& name);
// Every registered name, in name order.
std::vector<std::string> registered_command_names();
// The commands that may run untrusted, by their first names: they change only what a knot
// file may own (parameters, colours, materials, lights, the view, drawing modes, the link) or
// only report. Every other command, and any command added later, is refused untrusted.
extern const char* const kUntrustedSafeCommands[];
bool command_is_untrusted_safe(const std::string& first_name);
// What a user typing in secure mode may run besides: leaving the program.
extern const char* const kSecureTypedCommands[];
void show_command_help(const std::string& name);
// Where help starts (`help' alone, `?'): how to ask for a command's help, then every command.
void show_help_overview();
void load_help_texts();
// The entries of a help file's text, in file order: entries are separated by lines of three
// hyphens, an entry's first line is its key (a command's first name, untrimmed) and the rest,
// trimmed at both ends and ended by one line end, its text. Entries with an empty key are left out.
std::vector<std::pair<std::string, std::string>> parse_help_entries(const std::string& text);
// Runs a command with the given words as its arguments, without parsing them as a line.
int run_command_with_words(const std::string& name, std::initializer_list<std::string> words);
// The same, with each word's number read as a typed word's would be (no backslash forms):
// for values that come from data, so that quotes, ";" or "%" in them stay part of one word.
int run_command_with_values(const std::string& name, std::initializer_list<std::string> words);
// Runs a whole command line (aliases, assignments, several commands) through the line
// executor, which installs itself here at start-up; 1 and nothing done before that.
extern int (*command_line_executor)(const std::string& line);
int run_command_line(const std::string& line);
