// The Edit page of the control panel: the bead editor's region of influence, move mode,
// switches, default action, overlay items, movement constraint, add-loop settings and the
// drawing options beside them. Built once at the first entry.
#pragma once

void build_edit_panel();
// The control panel's enter and leave of the page run the bead editor's mode change.
void enter_edit_page();
void leave_edit_page();
bool edit_page_is_current();
