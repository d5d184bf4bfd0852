// The Edit page's side of the bead editor: entering and leaving its interaction mode (3),
// the movement-constraint report, and the commands `edit` (prohibit / join switches) and
// `mouse` (the last hovered bead). The page's widgets are the shell's; they bind the
// settings of edit_services.h and call the operations here.
#pragma once

// What the bead editor needs of the control panel: the "beads & cyls" display button, the
// current interaction mode, and the two constraint radios' variables.
struct EditPageHooks {
  void (*beads_and_cylinders)() = nullptr;
  int (*current_mode)() = nullptr;
};
extern EditPageHooks edit_page_hooks;
// The two radios showing movement_constraint: value AND 31, and (value >> 5) AND 7.
extern int constraint_radio_low, constraint_radio_high;
extern int edit_page_active;

void enter_edit_mode();
void leave_edit_mode();
// Prints the constraint in words; the first call after start-up only sets the radios.
void report_movement_constraints();
// The radios' choices: the low one sets value AND 31, the high one (value AND 7) << 5.
void choose_low_constraint(int value);
void choose_high_constraint(int value);
// The action radio: values below 65 only; else "!not implemented yet" and nothing changes.
void choose_default_edit_action(int value);
void reset_edit_page();
void register_edit_page_commands();
