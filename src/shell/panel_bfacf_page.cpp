/*
 * Builds the control-panel page for cubic-lattice knots and carries its choices to the simulation.
 * Widgets are given pointers to the values they edit, mostly fields of bfacf_settings, so a value
 * has already changed when its callback runs; the callback then passes it on to the engine, the
 * command line or the display. The page is divided into subpanels numbered as bits, and each
 * widget carries a mask of those it belongs to.
 */
#include "shell/panel_bfacf_page.h"

#include "command/line_executor.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/bfacf_probabilities.h"
#include "lattice/bfacf_statistics.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_widgets.h"

namespace {
// Masks of subpanels: 7 is 1 + 2 + 4, the ones titled Basic, Fancy and Demos. The other has all 31
// value bits set, so the row of page buttons belongs to every subpanel.
constexpr int kBasicFancyDemos = 7, kAllSubpanels = 0x7fffffff;
bool bfacf_page_built = false;
PanelWidget* fine_z_slider = nullptr;
PanelWidget* over_critical_caption = nullptr;
// The panel's own copy of the energy filtering choice (the settings keep an int as well).
int energy_check = 0;

// Both z sliders edit the same value, so after either moves the other must be redrawn, and the
// fine one may have to give way to its caption.
void z_moved() {
  apply_z_to_all();
  apply_z_slider_rule();
  refresh_cpanel();
}

void probabilities_moved() { apply_probability_sliders(); }

void show_bits_changed(int, int*) { apply_show_bits(); }
void energy_changed(int, int*) { set_energy_filtering_from_panel(); }
void method_changed(int, int*) { set_bfacf_method(true); }
void plot_changed(int, int*) {
  if (graphics_on) plot_quantity_changed();
}

PanelWidget* slider(double* d, int* i, const char* label, void (*cb)(), double y, double min, double max,
                    unsigned scale = kSliderLinear) {
  return add_slider_in_subpanel(kSliderHorizontal | scale, d, i, label, cb, kBfacfPage, kBasicFancyDemos, 4, y, 10,
                                152, min, max);
}

PanelWidget* caption(const char* text, int sub, double x, double y, double w, double h) {
  return add_panel_label_in_subpanel(text, kBfacfPage, sub, x, y, w, h);
}

// With a state, the two labels follow that flag, as run and stop do below. Without an off_label
// both states read alike.
void button(void (*cb)(int), int arg, const char* label, bool green, int sub, double x, double y, double w, double h,
            int* state = nullptr, const char* off_label = nullptr) {
  const PackedColour second = green ? pack_rgba(0x44, 0xFF, 0x33, 0xFF) : default_button_colour;
  add_button_in_subpanel(state, cb, arg, label, off_label ? off_label : label, default_button_colour, second,
                         kBfacfPage, sub, x, y, w, h);
}
}  // namespace

void build_bfacf_panel_pages() {
  if (bfacf_page_built) return;
  // Set before anything is built, so the widgets are added and the start scripts issued once,
  // however often this is called.
  bfacf_page_built = true;
  BfacfSettings& s = bfacf_settings;
  // The titles head the page just below the navigation row.
  const double title_y = cpanel_page_top() + 0.6;
  caption("Cubic Lattice Knots Basic", 1, 4, title_y, 60, 7);
  caption("Cubic Lattice Knots Fancy", 2, 4, title_y, 60, 7);
  caption("Cubic Lattice Knots Demos", 4, 4, title_y, 60, 7);
  caption("Cubic Lattice Knots Load", 8, 4, title_y, 60, 7);
  // The fine slider (up to the critical fugacity) says so: two sliders labelled alike were
  // told apart by their place only.
  slider(&s.z, nullptr, " z", z_moved, 18, 0, 1);
  fine_z_slider = slider(&s.z, nullptr, " fine z", z_moved, 30, 0, kCriticalFugacity);
  over_critical_caption = caption("over critical value", kBasicFancyDemos, 24, 27.7, 60, 15);
  over_critical_caption->hidden = 1;
  slider(&s.p_plus2, nullptr, " p(+2)", probabilities_moved, 42, 0, 1);
  slider(&s.p_zero, nullptr, " p(0)", probabilities_moved, 54, 0, 1);
  slider(&s.p_minus2, nullptr, " p(-2)", probabilities_moved, 66, 0, 1);
  caption("set probs: ", kBasicFancyDemos, 4, 75.7, 22, 15);
  button(bfacf_panel_button, 0, "from z", true, kBasicFancyDemos, 28, 78, 25, 8);
  button(bfacf_panel_button, 1, "0 only", true, kBasicFancyDemos, 57, 78, 25, 8);
  button(bfacf_panel_button, 2, "reduce", true, kBasicFancyDemos, 86, 78, 25, 8);
  // Filled before the check box is made, so that the box opens with the present setting.
  energy_check = s.energy_filtering ? 1 : 0;
  add_radio_in_subpanel(kRadioCheckBoxes, &energy_check, " energy", energy_changed, kBfacfPage, kBasicFancyDemos, 115,
                        78, 7, 7);
  slider(&s.nap, nullptr, " nap", nullptr, 90, -0.1, 1.5);
  slider(nullptr, &s.step_size, " step size", nullptr, 102, 1, 1000000, kSliderLog);
  button(bfacf_panel_button, 4, "step", false, kBasicFancyDemos, 4, 114, 25, 8);
  button(bfacf_panel_button, 3, "stop", false, kBasicFancyDemos, 33, 114, 25, 8, &s.run_flag, "run");
  caption("Show:", kBasicFancyDemos, 4, 161, 102.2, 20);
  // A list of n entries is n * 6.857 high, and all three lists end at 167.857: 126.715 + 41.142
  // for six, 147.286 + 20.571 for three, 113.001 + 54.856 for eight. One more entry means
  // subtracting 6.857 from the start as well.
  add_radio_in_subpanel(kRadioCheckBoxes, &s.show_bits, " knot| occupied| empty| length | R of G| ACN / space writhe",
                        show_bits_changed, kBfacfPage, kBasicFancyDemos, 4, 126.715, 6.857, 41.142);
  caption("Simulation method:", kBasicFancyDemos, 58, 161, 102.2, 20);
  add_radio_in_subpanel(kRadioExclusive, &s.method, " BFACF | KJC | move 0", method_changed, kBfacfPage,
                        kBasicFancyDemos, 58, 147.286, 6.857, 20.571);
  caption("Plot:", kBasicFancyDemos, 112, 161, 102.2, 20);
  add_radio_in_subpanel(kRadioExclusive, &s.plot_quantity,
                        " nothing| length| R of G| ACN| swrithe| entropy| stos| vtos", plot_changed, kBfacfPage,
                        kBasicFancyDemos, 112, 113.001, 6.857, 54.856);
  button(select_bfacf_subpanel, 1, "CLK Basic", true, kAllSubpanels, 4, 4, 34, 10);
  button(select_bfacf_subpanel, 2, "CLK Fancy", true, kAllSubpanels, 42, 4, 34, 10);
  button(select_bfacf_subpanel, 4, "CLK Demos", true, kAllSubpanels, 80, 4, 34, 10);
  button(select_bfacf_subpanel, 16, "CLK NEW!!", true, kAllSubpanels, 118, 4, 34, 10);

  // Quiet is forced for this one call and then put back, so the user's own choice survives.
  const bool was_quiet = s.quiet;
  s.quiet = true;
  set_bfacf_probabilities(bfacf_engine, true, true);
  s.quiet = was_quiet;
  if (graphics_on && cpanel_wanted) apply_z_slider_rule();
  execute_command_line("tfunc .5 <@bfacf/init-load.sks");
  execute_command_line("tfunc .2 <@bfacf/init-basic.sks");
  execute_command_line("tfunc .1 <@bfacf/init-boxes.sks");
  execute_command_line("tfunc .3 <@bfacf/init-demos.sks");
}

// Does nothing until the page is built. At exactly the critical value the fine slider still holds
// z, since that is its upper end; above it the slider could not show z, so it is hidden and
// disabled and the caption appears instead.
void apply_z_slider_rule() {
  if (!fine_z_slider || !over_critical_caption) return;
  const bool below = bfacf_settings.z <= kCriticalFugacity;
  fine_z_slider->hidden = below ? 0 : 1;
  fine_z_slider->enabled = below ? 1 : 0;
  over_critical_caption->hidden = below ? 1 : 0;
}

void select_bfacf_subpanel(int k) { select_cpanel_page(kBfacfPage, k); }

void set_energy_filtering_from_panel() {
  bfacf_settings.energy_filtering = energy_check;
  // There may be no engine; the setting alone then keeps the choice.
  if (bfacf_engine) bfacf_engine->energy_weighting = energy_check != 0 ? 1 : 0;
}

// The check boxes are bits in label order: knot 1, occupied 2, empty 4, length 8, R of G 16,
// writhe 32. For 25 = 1 + 8 + 16, energy and rog are switched on, swrithe off, and knot mode is
// started. Bits 2 and 4 run no command here.
void apply_show_bits() {
  const int bits = bfacf_settings.show_bits;
  execute_command_line(bits & 8 ? "special +energy" : "special -energy");
  execute_command_line(bits & 16 ? "special +rog" : "special -rog");
  execute_command_line(bits & 32 ? "special +swrithe" : "special -swrithe");
  if (bits & 1)
    execute_command_line("bfacf init knotmode");
  else
    knot_drawing_mode = 0;
  par::locdirty = 1;
  par::dirty = 1;
  request_view_redisplay();
}

void bfacf_panel_button(int k) {
  BfacfSettings& s = bfacf_settings;
  switch (k) {
    case 0: apply_z_to_all(); break;
    case 1: execute_command_line("bfacf prob 0 1 0"); break;
    case 2: execute_command_line("bfacf prob 1 1 0"); break;
    case 3:
      // The button has flipped the run flag already: set means run, cleared means stop.
      if (!bfacf_engine) {
        complain_bfacf_engine_empty();
        // A refused run must take the flag back to 0, so that after the refresh at the end the
        // button offers run again.
        s.run_flag = 0;
      } else if (s.method == kMethodPivot && bfacf_engine->component_count > 1) {
        complain("!pivot method is forbidden for links!");
        s.run_flag = 0;
      } else {
        execute_command_line(s.run_flag ? "bfacf run" : "bfacf stop");
      }
      break;
    case 4:
      execute_command_line("bfacf step 0");
      request_view_redisplay();
      break;
    default: break;
  }
  refresh_cpanel();
}
