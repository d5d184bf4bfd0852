// The error reporter: failures are reported, not thrown.
#pragma once
#include <string>

extern long long complaint_count;
extern int exhibit_mode;

void complain(const char* message);
inline void complain(const std::string& message) { complain(message.c_str()); }
void complain_with_int(const char* format, long long value);
void complain_with_two(const char* format, long long a, long long b);
void complain_with_string(const char* format, const char* value);
void complain_with_double(const char* format, double value);
void complain_at_source_line(const char* message, int line, const char* module);
void complain_about_view_typing();
// A warning (a text without "!") is not repeated while the same command line goes on saying
// it (a relaxation step by step, a loop of trials): a new line of the user's own starts afresh,
// so that every wrong line typed or read from a command file gets its answer.
void begin_complaint_line();
[[noreturn]] void panic_exit(const char* reason);
