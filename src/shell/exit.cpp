#include "shell/exit.h"

#include <GL/freeglut.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "command/argument_values.h"
#include "command/command_registry.h"
#include "command/line_executor.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "render/camera.h"
#include "shell/startup.h"
#include "shell/window_table.h"

extern char** environ;

namespace {
std::vector<void (*)()>& exit_routines() {
  static std::vector<void (*)()> routines;
  return routines;
}

void exit_command(CommandArgs& a) {
  if (a.argc == 1 && match_option(a.words[1], "force")) {
    repeat_continue = 0;
    program_running = 0;
    exit_program(0);
  }
  executor_continue = 0;
}

void panic_command(CommandArgs& a) {
  std::string reason;
  for (int k = 1; k <= a.argc; ++k) reason += (k > 1 ? " " : "") + a.words[static_cast<std::size_t>(k)];
  if (a.argc == 0) reason = "some sort of error";
  par::duc = 1;
  complain_with_string("!%s", reason.c_str());
}

// Three views side by side: a projection three times as wide as the view window is high.
void triptych_command(CommandArgs& a) {
  if (!make_view_current()) return;
  glutPostRedisplay();
  if (a.ints[0] == 0) return;
  const WindowRecord& v = window_table[0];
  load_projection(mat_perspective(45.0, v.width / (3.0 * std::max(v.height, 1)), 1.0, 44.0));
}

void gflush_command(CommandArgs&) {
  if (make_view_current()) glFinish();
}

void pzoo_command(CommandArgs&) {}
}  // namespace

void add_exit_routine(void (*routine)()) { exit_routines().push_back(routine); }

void exit_program(int) {
  // Shared-memory partner, MIDI, OSC and preferences shut down through their exit routines.
  for (auto r : exit_routines()) r();
  if (par::verbose) print_message(format_text("\n\nExiting %s\n\n", "Skeinora"));
  if (startup_log_file) {
    std::fclose(startup_log_file);
    startup_log_file = nullptr;
    std::fputs("\n\n *** Log file written to `SKput.log'\n\n", stderr);
  }
  std::fflush(stdout);
  std::exit(0);
}

int run_program(const std::vector<std::string>& args) {
  if (secure_mode || args.empty()) {
    complain("!system() returned error code");
    return -1;
  }
  if (par::Debug) {
    std::string joined;
    for (const auto& w : args) joined += (joined.empty() ? "" : " ") + w;
    print_message_string("-->" + joined + "<--\n");
  }
  std::vector<char*> argv;
  for (const auto& w : args) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    complain("!system() returned error code");
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) {
    complain("!system() returned error code");
    return -1;
  }
  int result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (par::Debug) print_message(format_text("system() returned %d\n", result));
  return result;
}

void register_main_commands() {
  register_command("exit,quit,stop", exit_command);
  register_command("panic,panick", panic_command);
  register_command("triptych", triptych_command);
  register_command("gflush", gflush_command);
  register_command("pzoo", pzoo_command);
}
