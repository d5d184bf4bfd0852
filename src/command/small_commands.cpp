// Small commands of the command language: tube quality presets, the process id, reserved
// words, and the tangle-holder template script.
#include <unistd.h>

#include <cstdlib>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"

#ifndef SKEINORA_DEVELOPER_HOME
#define SKEINORA_DEVELOPER_HOME ""
#endif

void register_cheapo_commands();
void register_while_commands();
void register_python_commands();
void register_template_commands();

namespace {
// The presets and placeholders take no words: one given is refused, not passed over.
void cheapo_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "cheapo")) return;
  par::nsegments = par::chnseg;
  par::ncurve = par::chncur;
}

void luxo_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "luxo")) return;
  par::nsegments = par::lxnseg;
  par::ncurve = par::lxncurve;
}

void SKpid_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "SKpid")) print_message(format_text("%d\n", static_cast<int>(::getpid())));
}
void wand_command(CommandArgs& a) { no_more_arguments(a, 0, "wand"); }
void joy_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "joy")) print_message("no joy found\n");
}
void while_command(CommandArgs&) { complain("!not implemented yet!"); }
void python_command(CommandArgs&) { complain("!Python support not available (yet)"); }

// Flattens the knot and turns it into a tangle-holder template. The lines' results are not
// examined: a failing line leaves panic at 1 for the calling script to test. Only "auto" runs
// it; without it nothing happens and panic stays as it was.
void template_command(CommandArgs& a) {
  if (a.argc < 1 || a.words[1] != "auto") return;
  if (!no_more_arguments(a, 1, "template auto")) return;
  par::panic = 0;
  execute_command_line("scale 1 1 0.01");
  execute_command_line(format_text("refine %d", 8));
  execute_command_line(format_text("cut xings %f", 1.0));
  execute_command_line("scale 1 1 0");
  execute_command_line("refine equilateral");
  execute_command_line("tholder auto");
  execute_command_line("show +tholders");
}
}  // namespace

void register_cheapo_commands() {
  register_command("cheapo", cheapo_command);
  register_command("luxo", luxo_command);
  register_command("SKpid", SKpid_command);
  register_command("wand", wand_command);
  register_command("joy", joy_command);
  // Developer mode only for a build configured with a developer home; none by default.
  const char* home = std::getenv("HOME");
  std::string developer_home = SKEINORA_DEVELOPER_HOME;
  if (!developer_home.empty() && home && developer_home == home) developer_mode = 1;
}

void register_while_commands() { register_command("while,do", while_command); }
void register_python_commands() { register_command("python", python_command); }
void register_template_commands() { register_command("template", template_command); }
