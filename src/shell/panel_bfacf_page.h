// The control panel's lattice-knot page (page 18): the fugacity and probability sliders, the
// step and run buttons, the site display and plot choices, and four subpanels filled further
// by the set-up scripts bfacf/init-*.sks. Everything it does goes through the clk command.
#pragma once

constexpr int kBfacfPage = 1 << 18;

// Builds the widgets the first time the page is entered and schedules the set-up scripts.
void build_bfacf_panel_pages();
// The fine z slider is shown, and "over critical value" hidden, while z is at most critical.
void apply_z_slider_rule();
void select_bfacf_subpanel(int k);
void set_energy_filtering_from_panel();
// The special displays and the knot's drawing mode from the show bits.
void apply_show_bits();
// 0 "from z", 1 "0 only", 2 "reduce", 3 the stop/run toggle, 4 "step".
void bfacf_panel_button(int k);
