/*
 * Lays out the bead editor's settings page and ties its widgets to the variables they change. The
 * build works down the page with a falling y; many widgets write straight into edit_settings or
 * par, and callbacks step in where a new value needs a limit, a redraw, a message or the editor's
 * consent. Entering the page builds it at the first call and then switches edit mode on, while
 * leaving just switches the mode off, so the widgets stay for the next visit.
 */
#include "shell/panel_edit_page.h"

#include "construct/edit.h"
#include "construct/edit_page.h"
#include "construct/edit_services.h"
#include "construct/select.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "shell/panel_command.h"
#include "shell/panel_main_pages.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_widgets.h"
#include "render/window_table.h"

namespace {
constexpr int kEditPage = 1 << 7;
constexpr unsigned kLog = kPageLogSlider, kLinear = kPageLinearSlider;
constexpr double kRow = kPageRow;
bool built = false;
// Both region-of-influence sliders hold this variable's address as their enabled flag, so one
// assignment switches the pair.
int roi_sliders_on = 1;
// The radio's own copy of the default action, one bit per item, since the setting itself can hold
// values of 65 and more that have no item here.
int action_radio = 1;
int last_show_flags = 15;
int inactive = 0;

// Item 1, " move beads", sets the mask to 1 << 1 = 2, and in that mode alone the two sliders take
// presses.
void move_mode_changed(int, int* v) { roi_sliders_on = *v == 2; }
// The editor may refuse the choice. Its setting then differs from the radio, and the radio goes
// back to the old mask: 1 changed to 8 and refused shows 1 again.
void action_changed(int old, int* v) {
  choose_default_edit_action(*v);
  if (edit_settings.default_action != *v) *v = old;
}
void low_constraint(int, int* v) { choose_low_constraint(*v); }
void high_constraint(int, int* v) { choose_high_constraint(*v); }
void show_changed(int, int* v) {
  if (*v != last_show_flags) redisplay_view();
  last_show_flags = *v;
}
// Changing the unit leaves the number alone: an offset of 0.5 units becomes 0.5 times the radius.
void loop_mode_changed(int, int* v) {
  print_message(format_text("\n\n *** Centre of the added loop will be offset by %.3f ", edit_settings.loop_offset));
  print_message(*v == 2 ? "times the radius of the loop.\n" : "absolute units (independent of the radius).\n");
}
// A typed value reaches the variable without a check against the slider's range, so the limits are
// set here: 20 segments become 12, and a typed 2 stays although the slider starts at 3.
void tube_limits() {
  if (par::ncurve < 1) par::ncurve = 1;
  if (par::nsegments < 2) par::nsegments = 2;
  if (par::nsegments > 12) par::nsegments = 12;
  redisplay_view();
}
void redisplay_cb() { redisplay_view(); }
void radio(int style, int* target, const char* labels, void (*cb)(int, int*), double x, double y, double w,
           double h) {
  add_radio_in_subpanel(style, target, labels, cb, kEditPage, 1, x, y, w, h);
}
}  // namespace

void build_edit_panel() {
  if (built) return;
  built = true;
  double y = cpanel_page_top();
  add_page_label(kEditPage, 1, "Region of influence", y);
  y -= kRow;
  // Of the two variable pointers the first is for a double and the second for an int; the unused
  // one is null.
  add_page_slider(kEditPage, 1, kLinear, nullptr, &par::roisize, " roisize", nullptr, y, 0, 15)->slider->enabled =
      &roi_sliders_on;
  add_page_slider(kEditPage, 1, kLog, &par::roidecay, nullptr, " roidecay", nullptr, y, 0.05, 1.0)->slider->enabled =
      &roi_sliders_on;
  radio(kRadioExclusive, &edit_settings.move_mode, " move components| move beads", move_mode_changed, 2, y - 11, 76, 11);
  radio(kRadioCheckBoxes, &edit_settings.prohibit_unsafe, " prohibit unsafeness", nullptr, 82, y - 5.5, 76, 5.5);
  radio(kRadioCheckBoxes, &edit_settings.join_ends, " join open ends", nullptr, 82, y - 11, 76, 5.5);
  y -= 11 + kRow;
  add_page_label(kEditPage, 1, "Default operation:", y, 2, 52);
  add_page_label(kEditPage, 1, "Show:", y, 56, 50);
  add_page_label(kEditPage, 1, "Movement constraint:", y, 108, 50);
  // A radio's y is its bottom edge, so y first drops by the six rows of 5.5 that the longest lists
  // need.
  y -= 6 * 5.5;
  action_radio = edit_settings.default_action < 65 ? edit_settings.default_action : 1;
  radio(kRadioExclusive, &action_radio,
        " move bead/cyl - m| del bead/cyl - d| split cyl - s| add loop - u| length/angle - a| flex bead - f",
        action_changed, 2, y, 52, 6 * 5.5);
  radio(kRadioCheckBoxes, &edit_show_flags, " help text| cylinder length| position| comp. handles| edge angle| turning angle",
        show_changed, 56, y, 50, 6 * 5.5);
  // Five rows from y + 5.5 end level with the six-row lists; the three rows beside them end one
  // row lower, which puts " xy" next to " x".
  radio(kRadioExclusive, &constraint_radio_low, " none| x| y| z| r", low_constraint, 108, y + 5.5, 24, 5 * 5.5);
  radio(kRadioExclusive, &constraint_radio_high, " xy| yz| zx", high_constraint, 134, y + 2 * 5.5, 24, 3 * 5.5);
  y -= 4 * 5.5;
  // Not built: clicks on the second row are ignored.
  add_radio_in_subpanel(kRadioExclusive, &inactive, " pivot - p| crankshaft - k| swirl - i| change xing - x", nullptr,
                        kEditPage, 1, 2, y, 52, 4 * 5.5)
      ->enabled = 0;
  y -= kRow;
  add_page_label(kEditPage, 1, "Add loop constraints:", y);
  y -= kRow;
  add_page_slider(kEditPage, 1, kLinear, nullptr, &edit_settings.loop_beads, " Nbead", nullptr, y, 3, 22);
  add_page_slider(kEditPage, 1, kLinear, &edit_settings.loop_edge, nullptr, " Edge len", nullptr, y, 0.3, 5.0);
  // The offset's unit, absolute or a fraction of the loop's radius, beside its slider.
  radio(kRadioExclusive, &edit_settings.loop_offset_mode, " abso| frac", loop_mode_changed, 2, y - 4, 30, 11);
  // Placed by hand, not as a full page row, to leave the left 32 units to the unit radio. The
  // scale is linear because the range runs through zero.
  add_slider_in_subpanel(kLinear, &edit_settings.loop_offset, nullptr, " offset", nullptr, kEditPage, 1, 34, y,
                         kPageSliderHeight, 124, -2, 2);
  y -= kRow + 4;
  add_page_label(kEditPage, 1, "Display", y);
  y -= kRow;
  add_page_button(kEditPage, 1, cpanel_button_callback, 102, "smooth tubes", 0.5, y, 79);
  add_page_button(kEditPage, 1, cpanel_button_callback, 101, "beads & cyls", 80.5, y, 79);
  y -= kRow;
  radio(kRadioCheckBoxes, &edit_settings.switch_to_bc, " change to b & c when editing", nullptr, 2, y, 150, 5.5);
  y -= kRow;
  add_page_slider(kEditPage, 1, kLog, &par::vscale, nullptr, " vscale", redisplay_if_dirty, y, 0.1, 2);
  add_page_slider(kEditPage, 1, kLinear, nullptr, &par::ncurve, " ncur", tube_limits, y, 1, 10);
  add_page_slider(kEditPage, 1, kLinear, nullptr, &par::nsegments, " nseg", tube_limits, y, 3, 12);
  add_page_slider(kEditPage, 1, kLog, &par::cradius, nullptr, " cradius", redisplay_cb, y, 0.02, 2);
  add_page_slider(kEditPage, 1, kLog, &par::bradius, nullptr, " bradius", redisplay_cb, y, 0.01, 1);
}

void enter_edit_page() {
  build_edit_panel();
  enter_edit_mode();
}

void leave_edit_page() { leave_edit_mode(); }

bool edit_page_is_current() { return current_cpanel_page == kEditPage; }

