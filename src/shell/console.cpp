#include "shell/console.h"

#include <cstdio>
#include <cstring>

int command_window_present = 0;

void console_write(const char* text) {
  if (!text) return;
  std::fwrite(text, 1, std::strlen(text), stdout);
  std::fflush(stdout);
}
