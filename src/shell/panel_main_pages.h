// The first pages of the control panel: the navigation row every page shows, the Main page
// (catalogue and zoo buttons, display switches, size sliders), the Dynamics page (the force
// terms and the run block it shares with Main and Cat) and the Broken page; and the one button
// switch most of the panel's buttons call with their identifier.
#pragma once

extern int last_cpanel_button;
extern int torus_zoo_start;
extern int anchors_shown;
extern double backdrop_scale;

void build_main_panel();
void build_dynamics_panel();
// The Disp page: the stereo switch that the anaglyph notice names.
void build_display_panel();
void cpanel_button_callback(int id);
void draw_method_button(int k);
void drawing_mode_radio_changed(int old_value, int* target);
void clamp_tube_resolution();
void check_max_dr_against_close();
// What a widget changed shows at once: the view is redrawn when its action changed the link,
// moved it or changed a drawn setting, not at the next event that happens to come.
void redisplay_if_dirty();
// The current prompt as a message, so that the Command Window shows a fresh line after a click.
void print_prompt();
// Forgets every page built (tests start from an empty panel).
void forget_main_pages();
// The history's back and forward buttons are usable exactly when there is an entry to go to.
void set_history_buttons(bool back, bool forward);
