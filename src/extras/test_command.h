// The `test` command: the program's own self-tests, measurements and experiments, each
// reached by a keyword.
#pragma once
#include "core/command_args.h"

void test_command(CommandArgs& args);
void register_test_commands();
