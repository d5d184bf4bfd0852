#include "shell/profiling.h"

#include <climits>

#include <sys/utsname.h>

#include <cstdio>

#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/messages.h"
#include "render/view_display.h"

void profile_redraws(const std::string& word, int n, int argc) {
  const int trials = argc < 2 ? 10 : n;
  const double started = seconds_since_start();
  // The view draws itself only where there is a window; without one the frame is the
  // scene alone, which is what a run without graphics can time.
  if (argc >= 1 && match_option(word, "draw") && trials >= 1)
    for (int k = 0; k < trials; ++k) display_view_window();
  const double elapsed = seconds_since_start() - started;
  print_message(format_text("Time is %g seconds for %d trials: %g seconds per trial.\n", elapsed, trials,
                            trials != 0 ? elapsed / trials : 0.0));
}

void print_system_environment(int* major, int* minor) {
  *major = 0;
  *minor = 0;
  struct utsname u {};
  if (uname(&u) != 0) return;
  // The release reads "6.1.0-18-amd64": the first two numbers are the version.
  int a = 0, b = 0;
  if (std::sscanf(u.release, "%d.%d", &a, &b) == 2) {
    *major = a;
    *minor = b;
  }
}

void runloop_idle_stub(int n) {
  print_message(format_text("runloop: would do a `%d' somehow\n", n));
}

namespace {
void profile_command(CommandArgs& a) {
  int trials = 10;
  if ((a.argc >= 2 && (!count_within_int(a, 1, "trials") || !integer_argument(a, 1, 0, INT_MAX, "a number of trials", &trials))) ||
      !no_more_arguments(a, 2, "profile [draw [N]]"))
    return;
  profile_redraws(a.words[1], trials, a.argc);
}
}  // namespace

void register_profile_commands() { register_command("profile", profile_command); }
