// Timing of view redraws (`profile`), the operating system's version, and the run-loop
// option of `idle`, which here only says what it would do.
#pragma once
#include <string>

void profile_redraws(const std::string& word, int n, int argc);
// The kernel's major and minor version (both 0 when they cannot be had).
void print_system_environment(int* major, int* minor);
void runloop_idle_stub(int n);
void register_profile_commands();
