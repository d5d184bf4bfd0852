// The orderly exit, and outside programs.
#pragma once
#include <string>
#include <vector>

// Features that must shut down at exit register here (MIDI, OSC, preferences...).
void add_exit_routine(void (*routine)());
[[noreturn]] void exit_program(int status = 0);
// Runs an outside program with an argument vector (never through a shell); the exit status or -1.
int run_program(const std::vector<std::string>& argv);
