// The line executor: the one entry for command lines from every source.
#pragma once
#include <string>

#include "core/command_args.h"

// Lines refused for non-ASCII bytes among their first ten. bad_input_lines counts those of
// the user's own sources (typed or piped, and command files, whose reader reads it per file);
// bad_typed_lines those the user typed or piped, whose 42nd ends the program; and
// bad_untrusted_lines, apart, those from a file's data, a message or secure input, which end
// nothing.
extern int bad_input_lines;
extern int bad_typed_lines;
extern int bad_untrusted_lines;
extern int repeat_continue;
extern int echo_commands;
extern int eof_gives_nop;
// Set by the Lua binding: while lua_prompt_mode is set, the lines the user types go to the Lua
// line handler (never a line from anywhere else, nor one typed in secure mode).
extern int lua_prompt_mode;
extern void (*execute_lua_line)(const std::string& line);
// Called after every dispatched command; the view installs its redraw check here.
extern void (*check_if_redraw_needed)();
// The longest line the standard-input loop accepts.
constexpr std::size_t kMaxInputLine = 547;

// A word that must never be shown: after a word that abbreviates option (at least
// min_length characters) on a line whose command abbreviates command, the next word is echoed
// (and so recorded and logged) as stars. Registered by the command that keeps the secret.
void add_secret_option(const char* command, const char* option, std::size_t min_length);
// The line with every secret word as stars, also in the command lines it holds (quoted, in
// braces, or as its last words: the body of an alias, a timed function, a function key or a
// key binding). Every place that shows a command line (the echo, the log, a listing of what
// aliases, timed functions and keys will run) shows it through this.
std::string masked_command_line(const std::string& line);

// Returns 1 to go on, 0 when a single command asked to stop the current input loop.
// The line is copied: commands it runs can never change the caller's text.
int execute_command_line(const std::string& line);
// The same for a line the user typed (the Command Window) or piped (standard input): only such
// lines count towards the exit on too many bad input lines.
int execute_typed_line(const std::string& line);
inline int execute_command_line_copy(const std::string& line) { return execute_command_line(line); }
int execute_silently(const std::string& line);
int execute_formatted(const char* format, const char* value);
int execute_formatted(const char* format, long long value);
int read_commands_from_stdin();
// Removes trailing bytes whose signed value is at most 13; returns the new length.
std::size_t strip_line_end(std::string& text);
// Cuts a line into words and parses their values; false (after a complaint) when refused.
bool split_command_words(const std::string& line, CommandArgs& args);
// Runs one parsed command: aliases first, then output redirection and the registry.
int execute_parsed_command(CommandArgs& args);
