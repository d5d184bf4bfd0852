// Function keys F1 to F12, alone or with shift, control or both, each carrying a command line
// that `func` binds and the special-key callback runs.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "core/command_args.h"

struct FunctionKey {
  int key = 0;                         // 1 to 12
  std::optional<std::string> command;  // none while unbound
  int set = 0;
  unsigned char frozen = 0;
};
// Index: key - 1, + 12 with shift, + 24 with control.
extern std::array<FunctionKey, 48> function_keys;
extern int function_keys_ready;
extern int function_keys_silent;

void run_func_command(int i0, int i1, int i2, const CommandArgs& a);
// The special-key callback's entry: key index 0 to 11.
void run_function_key(int shift, int control, int index);
void run_function_key_command(const std::string& command);

void register_function_key_commands();
