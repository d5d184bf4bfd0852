// The main-file commands: exit, panic, triptych, gflush.
#pragma once

void register_main_commands();
