/*
 * Turns the bead editor's interaction mode on and off, and keeps its settings in step with the
 * page's radios and the `edit` and `mouse` commands. The state shared with the mouse tools is
 * edit_settings and edit_action: the choices made here write them, and the two constraint radios
 * are derived back from movement_constraint at each report or reset. Entering saves the current
 * mode and leaving goes back to it, so leaving does nothing unless an entry came first.
 */
#include "construct/edit_page.h"

#include <climits>

#include <string>

#include "command/reset.h"
#include "construct/edit.h"
#include "construct/edit_services.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "knotio/knot_memory.h"

EditPageHooks edit_page_hooks;
int constraint_radio_low = 1, constraint_radio_high = 0;
int edit_page_active = 0;

namespace {
int reports_made = 0;
int saved_interaction_mode = 0;
constexpr int kEditMode = 3;

// Every pair is read before any is applied: an unknown option, a missing value or a word for a
// value (which read as 0) changes nothing.
bool edit_pairs_valid(const CommandArgs& a) {
  int value = 0;
  for (int k = 0; k < a.argc; k += 2) {
    const std::string& w = a.words[static_cast<std::size_t>(k) + 1];
    if (!match_option_nocase(w, "prohibit") && !match_option_nocase(w, "join")) {
      complain_with_string("!unknown option `%s'", w.c_str());
      return false;
    }
    if (!integer_argument(a, k + 1, INT_MIN, INT_MAX, "a setting (0 off, 1 on)", &value)) return false;
  }
  return true;
}

void edit_command(CommandArgs& a) {
  if (!edit_pairs_valid(a)) return;
  for (int k = 1; k <= a.argc; k += 2) {
    const std::string& w = a.words[k];
    // Words count from 1 and ints from 0, so a.ints[k] belongs to the word after words[k]: in
    // `edit join 0`, k is 1, words[1] is join and ints[1] is the 0.
    const int value = k < a.argc ? a.ints[k] : 0;
    if (match_option_nocase(w, "prohibit")) {
      edit_settings.prohibit_unsafe = value;
    } else if (match_option_nocase(w, "join")) {
      edit_settings.join_ends = value;
    } else {
      complain_with_string("!unknown option `%s'", w.c_str());
      return;
    }
  }
}

void mouse_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "mouse bead")) return;
  if (a.argc >= 1 && a.words[1] != "bead") {
    unknown_option(a, 0, "bead");
    return;
  }
  if (a.argc >= 1) print_message(format_text("%d\n", hover_bead));
}
}  // namespace

void report_movement_constraints() {
  const int v = edit_settings.movement_constraint;
  constraint_radio_low = v & 31;
  constraint_radio_high = (v >> 5) & 7;
  if (reports_made++ < 1) return;
  if (v == kConstraintNone) {
    print_message("\nmovement constraints off\n");
    return;
  }
  std::string s = "\nmovement constraints on, no movement in: ";
  // Each mask joins the single-axis value with the two plane values that contain that axis: 0xA2
  // is 2 + 32 + 128. So kConstraintXY (32) is found by both the x and the y mask and reports both
  // directions.
  if (v & 0xA2) s += "x direction  ";
  if (v & 0x64) s += "y direction  ";
  if (v & 0xC8) s += "z direction  ";
  if (v & kConstraintRadius) s += "r direction (radius)  ";
  print_message(s + "\n");
}

void choose_low_constraint(int value) {
  edit_settings.movement_constraint = value & 31;
  report_movement_constraints();
}

void choose_high_constraint(int value) {
  // The low five bits come out as 0, so a choice here replaces one made on the low radio: 2 gives
  // 64, kConstraintYZ.
  edit_settings.movement_constraint = (value & 7) << 5;
  report_movement_constraints();
}

void choose_default_edit_action(int value) {
  if (value >= 65 || value < 1) {
    complain("!not implemented yet");
    return;
  }
  edit_settings.default_action = value;
  edit_action = value;
}

void enter_edit_mode() {
  if (edit_settings.switch_to_bc && edit_page_hooks.beads_and_cylinders) edit_page_hooks.beads_and_cylinders();
  saved_interaction_mode = edit_page_hooks.current_mode ? edit_page_hooks.current_mode() : 0;
  // On a second entry while mode 3 is already on, saving 3 would make leaving return to the editor
  // itself, so 0 is saved instead.
  if (saved_interaction_mode == kEditMode) saved_interaction_mode = 0;
  edit_page_active = 1;
  // The mode's own start gives relaxation's drag action; the page keeps the chosen one.
  const int chosen = edit_settings.default_action;
  if (display_hooks.set_interaction_mode) display_hooks.set_interaction_mode(kEditMode);
  edit_settings.default_action = chosen;
  // This has to follow the mode change, which replaces the window's callbacks and would undo an
  // earlier installation.
  install_mouse_edit_callbacks(1);
  make_undo_snapshot();
  // Relaxation's drag actions are not the page's: the page starts from a move.
  if (edit_settings.default_action >= 10001) edit_settings.default_action = kEditMove;
  edit_action = edit_settings.default_action;
  report_movement_constraints();
}

void leave_edit_mode() {
  if (!edit_page_active) return;
  // The flag falls before the mode switch, so a nested call from the hook returns at the test
  // above.
  edit_page_active = 0;
  if (display_hooks.set_interaction_mode) display_hooks.set_interaction_mode(saved_interaction_mode);
  set_mouse_edit_mode(0);
  install_mouse_edit_callbacks(0);
}

void reset_edit_page() {
  constraint_radio_low = edit_settings.movement_constraint & 31;
  constraint_radio_high = (edit_settings.movement_constraint >> 5) & 7;
}

void register_edit_page_commands() {
  register_command("edit", edit_command);
  register_command("mouse", mouse_command);
  add_reset_step(ResetPlace::kShapes, reset_edit_page);
}
