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
[[noreturn]] void panic_exit(const char* reason);
