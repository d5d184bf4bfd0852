/*
 * Implements the small commands that stop the program or act directly on the view window. Each
 * handler checks its words first and, where it draws, makes the view window current before any GL
 * call. Stopping has two strengths: ending the command executor's loop, or leaving the process at
 * once.
 */
#include "shell/exit.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "render/camera.h"
#include "render/window_table.h"

namespace {
// Only the single word "force" leaves at once; other uses just clear executor_continue and return
// to the caller.
void exit_command(CommandArgs& a) {
  if (a.argc == 1 && match_option(a.words[1], "force")) {
    repeat_continue = 0;
    program_running = 0;
    exit_program(0);
  }
  executor_continue = 0;
}

// Words count from 1, so `panic a b` complains with "!a b". The text goes in through %s, so a
// percent sign in it is printed as it stands.
void panic_command(CommandArgs& a) {
  std::string reason;
  for (int k = 1; k <= a.argc; ++k) reason += (k > 1 ? " " : "") + a.words[static_cast<std::size_t>(k)];
  if (a.argc == 0) reason = "some sort of error";
  par::duc = 1;
  complain_with_string("!%s", reason.c_str());
}

// Three views side by side: a projection three times as wide as the view window is high.
void triptych_command(CommandArgs& a) {
  int on = 0;
  if (!windows_needed("triptych") ||
      (a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "an on or off switch (1 or 0)", &on)) ||
      !no_more_arguments(a, 1, "triptych [0|1]") || !make_view_current())
    return;
  // Posted before the switch is tested: 0, or no word, asks for a redraw and loads no projection.
  glutPostRedisplay();
  if (on == 0) return;
  const WindowRecord& v = window_table[0];
  // A view of 1200 by 400 gives the aspect ratio 1200 / (3 * 400) = 1. The max keeps a height of 0
  // from dividing by zero.
  load_projection(mat_perspective(45.0, v.width / (3.0 * std::max(v.height, 1)), 1.0, 44.0));
}

// glFinish waits until the drawing is done, and acts on the current context, so the view must be
// current first.
void gflush_command(CommandArgs& a) {
  if (windows_needed("gflush") && no_more_arguments(a, 0, "gflush") && make_view_current()) glFinish();
}

// Kept for old scripts: it takes no words and does nothing.
void pzoo_command(CommandArgs& a) { no_more_arguments(a, 0, "pzoo"); }
}  // namespace

void register_main_commands() {
  register_command("exit,quit,stop", exit_command);
  register_command("panic,panick", panic_command);
  register_command("triptych", triptych_command);
  register_command("gflush", gflush_command);
  register_command("pzoo", pzoo_command);
}
