#include "core/messages.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/complain.h"
#include "core/parameters.h"
#include "core/program_mode.h"

FILE* record_file = nullptr;
FILE* echo_file = nullptr;
FILE* startup_log_file = nullptr;
int lua_capture_output = 0;
void (*capture_output_text)(const char* text) = nullptr;
void (*console_text_sink)(const char* text) = nullptr;
int supersilent = 0;

namespace {
std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

template <typename T>
std::string vformat_one(const char* format, T value) {
  int n = std::snprintf(nullptr, 0, format, value);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::snprintf(buf.data(), buf.size(), format, value);
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

void write_sink(FILE* f, const char* text, std::size_t n) {
  if (f && n) std::fwrite(text, 1, n, f);
}
}  // namespace

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = vformat(format, args);
  va_end(args);
  return s;
}

void print_message(const char* text) {
  if (!text) return;
  std::size_t n = std::strlen(text);
  if (n > kMaxPrintedText) {
    complain_with_int("!output length (%d) is too long!!", static_cast<long long>(n));
    return;
  }
  write_sink(record_file, text, n);
  if (par::silent || supersilent) return;
  write_sink(echo_file, text, n);
  // Captured text is a script's to read: it is not shown, so the log does not hold it either.
  if (lua_capture_output && capture_output_text) {
    capture_output_text(text);
    return;
  }
  write_sink(startup_log_file, text, n);
  // The log is read while the program runs (tail -f, the end-to-end tests): keep it current.
  if (startup_log_file) std::fflush(startup_log_file);
  if (graphics_on) {
    write_console_text(text);
    return;
  }
  // One write and one flush per message, so output keeps its order with
  // standard error and reaches a pipe at once.
  std::fwrite(text, 1, n, stdout);
  std::fflush(stdout);
}

void write_console_text(const char* text) {
  if (!text) return;
  if (console_text_sink) {
    console_text_sink(text);
    return;
  }
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void print_message_string(const std::string& text) {
  if (text.size() < kMaxPrintedText) {
    print_message(text.c_str());
    return;
  }
  std::size_t half = text.size() / 2;
  print_message_string(text.substr(0, half));
  print_message_string(text.substr(half));
}

void print_message_lines(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    print_message_string(text.substr(start, end - start));
    start = end;
  }
}

void print_formatted_string(const char* format, const char* value) {
  print_message(vformat_one(format, value ? value : "(null)"));
}
void print_formatted_char(const char* format, int value) { print_message(vformat_one(format, value)); }
void print_formatted_double(const char* format, double value) { print_message(vformat_one(format, value)); }
void print_formatted_int(const char* format, long long value) {
  // Callers write "%d"; widen the conversion so the 64-bit value prints whole.
  std::string f(format);
  for (std::size_t p = f.find("%d"); p != std::string::npos; p = f.find("%d", p + 3)) f.replace(p, 2, "%lld");
  print_message(vformat_one(f.c_str(), value));
}

void print_vector(const double v[3]) { print_message(format_text("%f %f %f", v[0], v[1], v[2])); }

void print_usage(const char* text) {
  std::string s(text ? text : "");
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  const std::size_t b = s.find_last_not_of(" \t\r\n");
  s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  print_message_string(s + "\n");
}
