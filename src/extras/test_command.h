// The `test` command: the program's own self-tests, measurements and experiments, each
// reached by a keyword.
#pragma once
#include <string>

#include "core/command_args.h"

void test_command(CommandArgs& args);
void register_test_commands();

// What the test keywords need of the shell and the device links, filled at start-up; each is
// called only when set (the passive-motion one only with graphics).
struct TestCommandHooks {
  void (*set_passive_motion)(void (*handler)(int x, int y)) = nullptr;
  void (*hand_tracker_stub)() = nullptr;
  int (*glut_elapsed_ms)() = nullptr;
  // Turns lighting off in the current GL context.
  void (*lighting_off)() = nullptr;
};
extern TestCommandHooks test_command_hooks;

// The files of the record and image checks and the folder of the demo data.
extern std::string test_knot_file;
extern std::string test_image_file;
// Relative to the home, where the distance table ships.
extern std::string test_demo_folder;
