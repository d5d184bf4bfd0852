// The orderly exit, and outside programs.
#pragma once
#include <string>
#include <vector>

// Features that must shut down at exit register here (MIDI, OSC, preferences...).
void add_exit_routine(void (*routine)());
[[noreturn]] void exit_program(int status = 0);
// Runs an outside program with an argument vector (never through a shell); the exit status or -1.
int run_program(const std::vector<std::string>& argv);
// The same with the child's standard input read from the file `input` and its standard output
// written to the file `output` (created or emptied), both opened here; the program is found as
// given (a name without "/" along PATH). The exit status, -1 when it could not be started or
// ended by a signal; outside programs refused in this state are complained about.
int run_program_with_files(const std::vector<std::string>& argv, const std::string& input, const std::string& output);
