// Small pieces that our constructor programs share: reading a whole-number argument and
// handing a (possibly multi-line) error text back as echo lines of the answer.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

inline bool parse_constructor_integer(const char* text, long long& out) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  out = v;
  return true;
}

inline void print_echo_lines(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::printf("echo %s\n", text.substr(start, end - start).c_str());
    start = end + 1;
  }
}
