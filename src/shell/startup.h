// Start-up: the fixed order in which the program comes up; it sets the mode flags.
#pragma once
#include <string>

#include "core/program_mode.h"

// Start-up steps that later features add (colour init, resource files, windows); each runs
// at its place in the sequence when installed.
struct StartupHooks {
  void (*after_home_found)() = nullptr;
};
extern StartupHooks startup_hooks;

int program_main(int argc, char** argv);
// The option scan alone (used by program_main; exposed for tests).
void scan_startup_options(int argc, char** argv);
