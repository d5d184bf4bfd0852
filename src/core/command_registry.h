// The command registry: every command is a named handler; lookups are exact.
#pragma once
#include <initializer_list>
#include <string>

#include "core/command_args.h"

struct CommandRecord {
  std::string name;
  CommandHandler handler = nullptr;
  std::string all_names;
  int use_count = 0;
};

// Result of the last command: a handler sets it to 0 to stop the current input loop.
extern int executor_continue;
extern int developer_mode;
// Second label of the control-panel button pressed last (kept by the panel library).
extern std::string last_button_name;

void register_command(const char* names, CommandHandler handler);
bool dispatch_command(const std::string& name, CommandArgs& args);
bool command_is_registered(const std::string& name);
const CommandRecord* find_command(const std::string& name);
void show_command_help(const std::string& name);
void load_help_texts();
// Runs a command with the given words as its arguments, without parsing them as a line.
int run_command_with_words(const std::string& name, std::initializer_list<std::string> words);
// Runs a whole command line (aliases, assignments, several commands) through the line
// executor, which installs itself here at start-up; 1 and nothing done before that.
extern int (*command_line_executor)(const std::string& line);
int run_command_line(const std::string& line);
