#include "core/complain.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"

long long complaint_count = 0;
int exhibit_mode = 0;

namespace {
constexpr const char* kPanicReportName = "Skeinora-panick-exit.txt";
char last_complaint_prefix[9];
bool in_fatal_exit = false;

// Formats one "%d"-style conversion with a 64-bit value.
std::string widen_int_format(const char* format) {
  std::string f(format);
  for (std::size_t p = f.find("%d"); p != std::string::npos; p = f.find("%d", p + 3)) f.replace(p, 2, "%lld");
  return f;
}

// The report of a fatal exit goes to the user's folder ~/.Skeinora, never to the working
// folder: a private file written whole by the one writer, so that it never follows a symbolic
// link, never leaves half a file, and with noclobber never replaces one.
void write_panic_report(const char* text) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return;
  const std::string folder = std::string(home) + "/" + user_folder_name;
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  AtomicOutput out;
  if (!out.open(folder + "/" + kPanicReportName, AtomicOutput::Mode::kReplace, true, true)) return;
  std::fprintf(out.file(), "Skeinora exited with fatal error:\n%s\n", text);
  std::fprintf(out.file(), "at %s\n", format_date(std::time(nullptr), "%a %e %b %Y %T %Z").c_str());
  out.commit();
}

[[noreturn]] void fatal_exit(const char* text) {
  in_fatal_exit = true;
  par::silent = 0;
  std::string msg = format_text("\n\n *** Fatal error: %s\n     I'm outa here!!\n\n", text);
  std::fputs(msg.c_str(), stderr);
  print_message_string(msg);
  write_panic_report(text);
  // Speak the reason when speech exists; the text reaches `say' as its words only.
  if (command_is_registered("say")) {
    run_command_line("say -bg");
    run_command_with_words("say", {text});
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
  // No exit routine runs on this road: our temporary files go all the same.
  remove_unfinished_outputs();
  remove_scratch_directory();
  std::fflush(stdout);
  std::_Exit(1022);
}
}  // namespace

void complain(const char* message) {
  if (!message) message = "";
  par::panic = 1;
  if (par::duc && message[0] == '!' && !in_fatal_exit) fatal_exit(message + 1);
  if (exhibit_mode) return;
  ++complaint_count;
  int n = static_cast<int>(std::strlen(message));
  int k = (n < 10 ? n : 10) - 1;
  bool is_new = false;
  if (k > 0) {
    for (int q = 0; q < k; ++q)
      if (message[q] != last_complaint_prefix[q]) {
        is_new = true;
        break;
      }
  }
  if (par::Debug == 64387) std::fprintf(stderr, "Error: %s\n", message);
  if (is_new || message[0] == '!') {
    print_message_string(" *** ");
    print_message_string(message[0] == '!' ? message + 1 : message);
    print_message_string("\n");
  }
  if (n >= 2) std::memcpy(last_complaint_prefix, message, static_cast<std::size_t>(k));
}

void begin_complaint_line() { std::memset(last_complaint_prefix, 0, sizeof last_complaint_prefix); }

void complain_with_int(const char* format, long long value) {
  complain(format_text(widen_int_format(format).c_str(), value));
}

void complain_with_two(const char* format, long long a, long long b) {
  complain(format_text(widen_int_format(format).c_str(), a, b));
}

void complain_with_string(const char* format, const char* value) { complain(format_text(format, value ? value : "")); }

void complain_with_double(const char* format, double value) { complain(format_text(format, value)); }

void complain_at_source_line(const char* message, int line, const char* module) {
  complain(format_text("%s\n         Line %d in file %s", message, line, module));
}

void complain_about_view_typing() {
  static int calls = 0, anger = 0;
  ++calls;
  if (calls % 5 == 4) print_message_string("\nMaybe you want to be typing into the command window?\n\n");
  ++anger;
  if (anger % 14 == 13) complain("!Approaching maximum anger level!");
}

void panic_exit(const char* reason) {
  par::silent = 0;
  print_message_string(format_text("    ****** Panic exit!  (reason: %s) ******\n\n\n", reason));
  remove_scratch_directory();
  std::fflush(stdout);
  std::_Exit(1022);
}
