// Command files (scripts of command lines) and the resource files run at start-up.
#pragma once
#include <cstdio>
#include <string>

#include "core/command_args.h"

// 1 while a command file is being read; a nested file clears it when it ends.
extern int reading_command_file;
// The name of the last file opened along the search path ("\f" of echo).
extern std::string last_script_name;
// A file stops reading when this is 0; reset sets it to 1 again.
extern int script_input_enabled;
// The user's preferences folder ($HOME/.Skeinora) once it is known; empty before.
extern std::string preferences_folder;
// Runs an internal (in-memory) file for names that begin with ":"; installed by the knot memory.
extern bool (*run_internal_file_hook)(const std::string& name);

// The longest line a command file may hold; longer lines are refused whole.
constexpr std::size_t kMaxCommandFileLine = 279;
// How deeply command files may read one another before the next one is refused.
constexpr int kMaxCommandFileDepth = 64;

// One line of a command file, with its line end. A line longer than the limit is consumed
// whole, never stored, and refused (TooLong), so no piece of it runs and no line that never
// ends can fill memory.
enum class LineRead { Line, TooLong, End };
LineRead read_limited_line(FILE* f, std::string& line);

// Reads a command file: "x.lua" runs Lua, ":name" an internal file, "&" the distribution's
// resource file, "&name" a file of the preferences folder, anything else a file found along
// the search paths. 1 when the name was handled, 0 when a plain file could not be opened.
int read_command_file(const std::string& name);
// The same for a "<FILE" line: refused (0 after a complaint calling the file shown) while the
// line that asks is untrusted.
int read_command_file_unless_untrusted(const std::string& name, const std::string& shown);
// The one way the code runs a script of its own (a page's set-up, a feature's script, an example
// a button runs): NAME is looked for as one of the program's own files ("@NAME", file_access.h),
// in the home's folders, ~/.Skeinora and folders added by `path`, never in the working folder,
// so that a file that came with the others there never runs in its place. Refused, as "<FILE"
// is, for lines that may not read command files. 1 when it ran.
int run_own_script(const std::string& name);
// The command line that runs it the same way, for a button, a menu entry or a timed function.
std::string own_script_line(const std::string& name);
// Runs DIR/NAME (no search paths); 0 when DIR is empty or the file cannot be opened.
int execute_file_in_directory(const std::string& dir, const std::string& name);
// The "skeinorarc.sks" files at start-up: the home's, the user's, and the working folder's
// when the working folder serves (home_paths.h); 1 when the working folder's one ran.
int run_user_rc_files();
// "read FILE ARGS...": the file's "% PARAM " names are replaced by the arguments.
void read_script_with_parameters(const CommandArgs& args);
// The folder $HOME/.Skeinora, created when missing; false when it cannot be had.
bool open_preferences_folder();
// The path with every blank, "#" and "%" written as "#" and two hexadecimal digits, so that it
// stays one word of a command line.
std::string escape_path_chars(const std::string& path);
