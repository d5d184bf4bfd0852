// Console message output: every informational text leaves through print_message.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Output sinks, owned by their features (record, redirection, start-up log, Lua capture).
extern FILE* record_file;
extern FILE* echo_file;
extern FILE* startup_log_file;
// The start-up log (-log) holds every line typed: a private file (mode 0600) put in place at
// once, so that it can be read while the program runs. False when it cannot be had, without a
// complaint (a refused name still says why).
bool open_startup_log(const std::string& name);
// Closes the log at exit; false after "!error writing file" when it was not written whole.
bool close_startup_log();
extern int lua_capture_output;
// Set by the Lua binding: receives the text while lua_capture_output is set.
extern void (*capture_output_text)(const char* text);
// Where text for the screen goes with graphics on: the Command Window installs its console
// here; until it does, text goes to standard output.
extern void (*console_text_sink)(const char* text);
void write_console_text(const char* text);
extern int supersilent;

// The text as a terminal or the Command Window may show it: a control character (other than a
// line end or a tab) becomes its caret form, ESC as "^[", DEL as "^?", and a C1 control (in its
// two-byte UTF-8 form, or as a raw byte 0x80 to 0x9F that is no part of a well-formed UTF-8
// character) as "M-^[" and the like, so that no text from a file, a message or a line can
// retitle the terminal, set its clipboard or move its cursor. Well-formed UTF-8 text, and
// other bytes from 0xA0 (Latin-1 letters), stay as they are.
std::string shown_text(const std::string& text);

// Longest text print_message accepts; longer texts go through print_message_string.
constexpr std::size_t kMaxPrintedText = 398;

void print_message(const char* text);
inline void print_message(const std::string& text) { print_message(text.c_str()); }
void print_message_string(const std::string& text);
// A long text of many lines, a line at a time (each with its line end).
void print_message_lines(const std::string& text);

// printf-style formatting into a std::string: no buffer can overflow.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

void print_formatted_string(const char* format, const char* value);
void print_formatted_char(const char* format, int value);
void print_formatted_double(const char* format, double value);
void print_formatted_int(const char* format, long long value);
void print_vector(const double v[3]);
// A usage text without its leading and trailing white space, and one newline.
void print_usage(const char* text);
