// Outside constructor programs: `construct NAME args...` finds SK-cons-NAME on the execute
// path, runs it with a base name for its files, a pass number and the arguments, and executes
// every line it writes as a command line, pass after pass while it asks to run again; the
// lines of a program not ours run untrusted.
#pragma once
#include <string>
#include <vector>

#include "core/command_args.h"

// A fixed base name for the constructors' files (`construct -basename BASE`); empty when none.
extern std::string constructor_base_name;
// The longest output line executed: 554 characters, its newline counted.
constexpr std::size_t kConstructorLineLimit = 554;
// "% run again" is honoured this often per request at most.
constexpr int kMaxConstructorReruns = 1000;
// `construct` lines nested through constructors' output stop at this depth.
constexpr int kMaxConstructorDepth = 8;

void run_constructor(CommandArgs& args);
// The request itself, for a caller that has the words already: constructor `name` runs with
// them as its arguments after the base name and pass, however many.
void run_constructor_words(const std::string& name, const std::vector<std::string>& words);
// ours (when given) is set when the program is one of ours: found in the home's helper
// folders or beside the executable, not in the user's plug-ins, an added folder or a path.
bool find_constructor(const std::string& name, bool report, std::string* full_path = nullptr, bool* ours = nullptr);
void report_constructor_location(const std::string& name);
bool report_file_location(const std::string& file);

void register_constructor_commands();
