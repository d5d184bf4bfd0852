#include "core/messages.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/atomic_output.h"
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

// Never destroyed: text printed while the program ends still finds it whole.
AtomicOutput& startup_log = *new AtomicOutput;

void write_sink(FILE* f, const char* text, std::size_t n) {
  if (f && n) std::fwrite(text, 1, n, f);
}

bool is_shown_as_it_is(unsigned char c) { return c == '\n' || c == '\t' || (c >= 32 && c != 127); }

void append_caret_form(std::string& out, unsigned char c) {
  out += '^';
  out += c == 127 ? '?' : static_cast<char>(c + 64);
}

// Puts text that is escaped already where the screen's text goes with graphics on.
void put_console_text(const std::string& shown) {
  if (console_text_sink) {
    console_text_sink(shown.c_str());
    return;
  }
  std::fputs(shown.c_str(), stdout);
  std::fflush(stdout);
}
}  // namespace

namespace {
// The length of the well-formed UTF-8 character that begins at text[k] (2 to 4 bytes: no
// overlong form, no surrogate, nothing beyond U+10FFFF), or 0 when none begins there.
std::size_t utf8_length_at(const std::string& text, std::size_t k) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const unsigned c = byte(k);
  std::size_t n = 0;
  unsigned low = 0x80, high = 0xbf;  // the range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (byte(k + 1) < low || byte(k + 1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if ((byte(k + i) & 0xc0) != 0x80) return 0;
  return n;
}
}  // namespace

std::string shown_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) {
      if (is_shown_as_it_is(c))
        out += text[k];
      else
        append_caret_form(out, c);
      continue;
    }
    const std::size_t n = utf8_length_at(text, k);
    if (n == 2 && c == 0xc2 && static_cast<unsigned char>(text[k + 1]) < 0xa0) {
      // A C1 control in its UTF-8 form.
      out += "M-";
      append_caret_form(out, static_cast<unsigned char>(static_cast<unsigned char>(text[++k]) - 0x80));
    } else if (n > 0) {
      out.append(text, k, n);
      k += n - 1;
    } else if (c < 0xa0) {
      // A byte of 0x80 to 0x9F outside a character is a C1 control to a terminal that reads
      // eight-bit bytes (0x9B starts a control sequence as ESC [ does): it is escaped alike.
      out += "M-";
      append_caret_form(out, static_cast<unsigned char>(c - 0x80));
    } else {
      out += text[k];
    }
  }
  return out;
}

bool open_startup_log(const std::string& name) {
  close_startup_log();
  if (!startup_log.open(name, AtomicOutput::Mode::kPublish, true, true)) return false;
  startup_log_file = startup_log.file();
  return true;
}

bool close_startup_log() {
  if (!startup_log.is_open()) return true;
  startup_log_file = nullptr;
  return startup_log.commit();
}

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
  // What is shown (the terminal, the Command Window, and the log that is read in a terminal
  // while the program runs) shows control characters escaped.
  const std::string shown = shown_text(std::string(text, n));
  write_sink(startup_log_file, shown.data(), shown.size());
  // The log is read while the program runs (tail -f, the end-to-end tests): keep it current.
  if (startup_log_file) std::fflush(startup_log_file);
  if (graphics_on) {
    put_console_text(shown);
    return;
  }
  // One write and one flush per message, so output keeps its order with
  // standard error and reaches a pipe at once.
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
}

void write_console_text(const char* text) {
  if (text) put_console_text(shown_text(text));
}

void print_message_string(const std::string& text) {
  if (text.size() < kMaxPrintedText) {
    print_message(text.c_str());
    return;
  }
  // Cut between characters, at the start of the UTF-8 character the middle falls in; and never
  // right after a 0xC2, whose C1 control, split from it, would reach the screen unescaped.
  std::size_t half = text.size() / 2;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[half]) & 0xc0) == 0x80; ++back) --half;
  if (static_cast<unsigned char>(text[half - 1]) == 0xc2) --half;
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
