// The Command Window console. Without a Command Window its text goes to standard output.
#pragma once

extern int command_window_present;
void console_write(const char* text);
