/*
 * Lays out the four Ravelix subpanels and keeps their buttons in step with the tangle solver. The
 * widgets point straight at the solver's settings, and thin callbacks pass presses on to the
 * solver. The R, X and Dyna subpanels are built together, by a solver command or the first entry,
 * and the examples when first entered. After that sync_ravelix_pages shows, hides and relabels the
 * kept buttons from the solver's state, at each draw and through the refresh hook. The Dyna
 * subpanel instead drives relaxation by running command lines and setting global parameters.
 */
#include "shell/panel_solver_pages.h"

#include <cstdio>
#include <string>
#include <vector>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "knotio/knot_loading.h"
#include "physics/force_terms.h"
#include "render/view_display.h"
#include "render/window_table.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_tool_pages.h"
#include "shell/panel_widgets.h"
#include "tangle/fraction_zoos.h"
#include "tangle/reaction_paths.h"
#include "tangle/solver_preferences.h"
#include "tangle/tsolver.h"

namespace {
// All of these are masks: the page is bit 9 of the page mask, and each subpanel is a single bit of
// the subpanel mask.
constexpr int kRavelixPage = 1 << 9, kPageR = 4, kPageX = 8, kPageDyna = 2, kPageExamples = 16;
constexpr PackedColour kGrey = pack_rgba(0x66, 0x66, 0x66);

bool built = false;
int zoo_kind_radio = 1;
// Borrowed pointers to widgets that are hidden, shown or relabelled after the pages are built; the
// panel's own list holds the widgets.
std::vector<PanelWidget*> f2g2_inputs, step_buttons_r, step_buttons_x, zoo_steps, memo_buttons, tree_buttons;
// The last four step buttons of the R subpanel: 0 and 1 raise and lower the first free parameter,
// 2 and 3 the second.
PanelWidget* param_buttons[4] = {};

// Replaced by the real height in build_ravelix_pages before anything is placed.
double top_y = 275;
// Positions are laid out for a page whose first row stands at 275.
double Y(double y) { return top_y - (275 - y); }

void text(int sub, const char* t, double x, double y, double w, double h) {
  add_panel_label_in_subpanel(t, kRavelixPage, sub, x, Y(y), w, h);
}
PanelWidget* button(int sub, void (*cb)(int), int arg, const char* label, double x, double y, double w, double h = 10) {
  return add_button_in_subpanel(nullptr, cb, arg, label, label, default_button_colour, default_button_colour,
                                kRavelixPage, sub, x, Y(y), w, h);
}
// One whole-number term of a fraction, from -6 to 6. Each move calls update_solvable_flag, since
// it may change whether the input can be solved.
PanelWidget* slider(int sub, int* target, const char* label, double x, double y) {
  return add_slider_in_subpanel(kPageLinearSlider, nullptr, target, label, update_solvable_flag, kRavelixPage, sub, x,
                                Y(y), 10, 74, -6, 6);
}

void open_zoo(int kind) { open_solver_zoo(kind); }
void page_zoo(int direction) { page_solver_zoo(direction); }
void step_zoo(int delta) { step_distance_one_zoo(delta); }
void solve(int) { run_tangle_solver(); }
void random_knots(int) { randomize_solver_knots(); }
void step(int k) { step_solution(k); }
void unknot_path(int) { path_to_unknot(); }
void memo(int k) { run_memo_pair(k); }
void open_tree(int slot) { open_reaction_tree(slot); }
// The radio has already stored the new choice, so it is read through the pointer and the old value
// is ignored.
void zoo_kind_changed(int, int* value) { select_zoo_kind(*value); }
void show_f2g2_inputs(int, int*) {
  // Only the zoo button and the two sliders of the second choice are hidden; its heading and
  // prompt stay in place.
  for (PanelWidget* w : f2g2_inputs) w->hidden = !solver_settings.filter_f2g2_on;
  refresh_cpanel();
}

// A heading, the zoo prompt with its Load Zoo button and the two sliders of one fraction;
// the button and the sliders, for the rows that can be hidden.
std::vector<PanelWidget*> fraction_input(int sub, const char* heading, double y, int kind, int* p, const char* p_label,
                                         int* q, const char* q_label) {
  // A block reaches 22 units down: from 263 the prompt stands at 253 and the sliders at 241, and
  // the next block starts at 229. The kind goes to open_zoo with the button and differs for each
  // fraction: 0 for A/B, 1 for Z/V, 2 for f1/g1 and 3 for f2/g2.
  text(sub, heading, 4, y, 60, 10);
  text(sub, "Use rollers or click for zoo --> ", 4, y - 10, 60, 10);
  return {button(sub, open_zoo, kind, "Load Zoo", 108, y - 10, 48), slider(sub, p, p_label, 4, y - 22),
          slider(sub, q, q_label, 82, y - 22)};
}

// The R and X subpanels each get a set of these, but both sets point at the same variables, so a
// choice made on one holds on the other.
void zoo_controls(int sub, double y, double radio_y) {
  add_slider_in_subpanel(kSliderHorizontal | kSliderLinear, nullptr, &zoo_size, " zoo size", nullptr, kRavelixPage, sub,
                         4, Y(y), 10, 80, 3, 9);
  // Four lines of 6.857 make 27.428, and the two lines of the zoo mode make 13.714. The callers
  // pass a radio_y 13.714 below y, so both groups end at the same height: 52.286 + 27.428 = 66 +
  // 13.714 = 79.714.
  add_radio_in_subpanel(kRadioExclusive, &zoo_kind_radio, " knot| link| new1| new2", zoo_kind_changed, kRavelixPage,
                        sub, 89, Y(radio_y), 6.857, 27.428);
  add_radio_in_subpanel(kRadioExclusive, &solver_settings.zoo_mode, " cat| rat", nullptr, kRavelixPage, sub, 114, Y(y),
                        6.857, 13.714);
  text(sub, "zoo mode", 134, y, 50, 15);
}

void build_r_page() {
  const int s = kPageR;
  SolverSettings& v = solver_settings;
  text(s, "Ravelix-R", 4, 275, 60, 15);
  fraction_input(s, "Enter first knot, N(A/B)", 263, 0, &v.A, " A", &v.B, " B");
  fraction_input(s, "Enter second knot, N(Z/V)", 229, 1, &v.Z, " Z", &v.V, " V");
  fraction_input(s, "Choose", 195, 2, &v.f1, " f1", &v.g1, " g1");
  // The only block whose widgets are kept, because it is the only one that can be hidden.
  f2g2_inputs = fraction_input(s, "Choose", 161, 3, &v.f2, " f2", &v.g2, " g2");
  // The callback runs only on a change, so the starting state has to be applied here.
  for (PanelWidget* w : f2g2_inputs) w->hidden = !v.filter_f2g2_on;
  add_radio_in_subpanel(kRadioCheckBoxes, &v.filter_f2g2_on, " filter f2/g2", show_f2g2_inputs, kRavelixPage, s, 4,
                        Y(127), 8, 8);
  static int bead_masses_on = 0;
  add_radio_in_subpanel(kRadioCheckBoxes, &bead_masses_on, " set bead masses", nullptr, kRavelixPage, s, 39, Y(127), 8, 8);
  add_radio_in_subpanel(kRadioCheckBoxes, &v.filter_duplicates_on, " filter duplicates", nullptr, kRavelixPage, s, 84,
                        Y(127), 8, 8);
  // solve_button_state picks the face of the button: "Solve" when it is on, grey dashes when it is
  // off.
  add_button_in_subpanel(&v.solve_button_state, solve, 1, "Solve", "  ---  ", default_button_colour, kGrey,
                         kRavelixPage, s, 4, Y(103), 35, 10);
  button(s, random_knots, 1, "Random", 43, 103, 35);
  static const char* const kStep[] = {"up", "down", "incr ?", "decr ?", "incr ?", "decr ?"};
  for (int k = 0; k < 6; ++k) {
    // Six buttons of 22 with gaps of 4 fill the width from 4 to 156. They start hidden, and
    // sync_ravelix_pages shows them once the solver has solutions to step through. The question
    // marks are replaced there by the letters of the parameters.
    PanelWidget* w = button(s, step, k, kStep[k], 4 + 26 * k, 88, 22);
    w->hidden = 1;
    step_buttons_r.push_back(w);
    if (k >= 2) param_buttons[k - 2] = w;
  }
  zoo_controls(s, 66, 52.286);
  // In two lines: in one the text runs under the zoo-kind choice beside it.
  text(s, "Buttons below will be", 4, 61.5, 60, 5);
  text(s, "moved to view window:", 4, 55.5, 60, 5);
  button(s, page_zoo, 0, "zoo up", 4, 44, 35);
  button(s, page_zoo, 1, "zoo down", 43, 44, 35);
}

void toggle_nodes(int) {
  redisplay_view();
  execute_command_line("mode ~k");
}

void build_x_page() {
  const int s = kPageX;
  SolverSettings& v = solver_settings;
  make_fraction_lists();
  text(s, "Ravelix-X", 4, 275, 60, 15);
  fraction_input(s, "Enter first knot, N(A/B)", 263, 0, &v.A, " A", &v.B, " B");
  text(s, "Find all knots of distance 1 from above knot", 4, 229, 60, 10);
  button(s, open_zoo, 4, "Find Now", 4, 217, 48);
  button(s, unknot_path, 0, "Path to unknot", 56, 217, 100);
  text(s, "Previous reaction paths:", 4, 205, 60, 10);
  for (int k = 0; k < 6; ++k) {
    // Two rows of three: button 4 stands at x = 4 + 52 = 56 in the lower row, 181. The index k is
    // also the entry of reaction_pair_memo that the button runs, so the order must match the one
    // sync_ravelix_pages uses.
    PanelWidget* w = button(s, memo, k, "---", 4 + 52 * (k % 3), k < 3 ? 193 : 181, 48);
    w->hidden = 1;
    memo_buttons.push_back(w);
  }
  fraction_input(s, "Optional: Enter second knot, N(Z/V)", 169, 1, &v.Z, " Z", &v.V, " V");
  add_button_in_subpanel(&v.solve_button_state, solve, 1, "Find solutions", "  ---  ", default_button_colour, kGrey,
                         kRavelixPage, s, 56, Y(133), 48, 10);
  text(s, "For more solutions:", 4, 121, 60, 10);
  text(s, "same knot pair (new U):", 4, 111, 60, 10);
  // The same step numbers 0 and 1 as on the R subpanel, so both pairs do the same work.
  step_buttons_x = {button(s, step, 0, "up", 4, 99, 27.2), button(s, step, 1, "down", 35.2, 99, 27.2)};
  for (PanelWidget* w : step_buttons_x) w->hidden = 1;
  text(s, "Same A/B, set Z/V to", 97.6, 117, 60, 10);
  text(s, "prev/next knot in dist. 1 zoo", 97.6, 111, 60, 10);
  // Shown and hidden by show_zoo_steps through the solver's hook, apart from the up and down
  // buttons beside them.
  zoo_steps = {button(s, step_zoo, -1, "prev", 97.6, 99, 27.2), button(s, step_zoo, 1, "next", 128.8, 99, 27.2)};
  for (PanelWidget* w : zoo_steps) w->hidden = 1;
  // The trees already drawn, newest first: a click shows that tree again.
  text(s, "Reaction path trees:", 4, 88, 60, 10);
  for (int k = 0; k < 6; ++k) {
    // Button k opens slot k of reaction_tree_history, from which its label is taken too. Six steps
    // of 25.5 with a width of 24.5 end at 156.
    PanelWidget* w = button(s, open_tree, k, "---", 4 + 25.5 * k, 76, 24.5);
    w->hidden = 1;
    tree_buttons.push_back(w);
  }
  zoo_controls(s, 63, 49.286);
  add_radio_in_subpanel(kRadioExclusive, &dist_graph_mode, " 2D| 3D", nullptr, kRavelixPage, s, 109, Y(46), 6.857,
                        13.714);
  text(s, "dist graph", 129, 46, 50, 15);
  button(s, page_zoo, 0, "zoo up", 4, 41, 35);
  button(s, page_zoo, 1, "zoo down", 43, 41, 35);
  button(s, toggle_nodes, 3, "toggle nodes", 4, 24, 74);
  button(s, open_ravelix_subpanel, 4, "--> examples", 82, 24, 74);
}

// ---- Examples: reaction paths, neighbourhoods and shortest paths as knot files ----

const char* const kExampleNames[] = {
    "011", "022", "033", "044", "055", "066", "077", "088", "099", "126",
    "000-07", "000-11", "000-20", "000-30", "000-70", "001-10", "001-25", "001-50", "002-10", "002-25",
    "002-50", "003-10", "003-25", "003-50", "004-25", "004-50", "005-25", "006-20", "007-20", "007-99",
    "008-99", "009-89", "010-77", "016-333", "020-200", "020-99", "056-251", "082-43", "096-268", "102-10",
    "1-1_3-1_D2", "1-1_3-2_D2", "1-1_5-3_D2", "1-1_7-1_D3", "1-1_7-6_D3", "13-1_13-12_D12", "2tref_D3",
    "3-1_5-1_D1+2", "5-1_5-4_D4", "5-3_13-8_D2", "5-4_3-1_D3", "9-1_9-8_D8", "A", "B", "C", "D8", "E", "F",
    "J", "M", "N", "P", "Q"};
// Must equal the number of names above. Their order counts as well: 0 to 9 are reaction paths, 10
// to 39 neighbourhoods and 40 to 62 shortest paths, and both the file names and the layout go by
// these limits.
constexpr int kExamples = 63;
bool examples_built = false;
int switch_to_x_on_load = 0;

// Example 0 is "rpath011.k", example 10 "neigh000-07.k" and example 40 "spath1-1_3-1_D2.k".
std::string example_file(int k) {
  const char* kind = k < 10 ? "rpath" : k < 40 ? "neigh" : "spath";
  return std::string(kind) + kExampleNames[k] + ".k";
}

void load_example(int k) {
  if (k < 0 || k >= kExamples) {
    complain("!This can't happen!");
    return;
  }
  // The subpanel is changed before the load. Number 3 is the X subpanel, whose mask is 1 << 3 = 8.
  if (switch_to_x_on_load) execute_command_line("panel set ravelix 3");
  // The name is ours, but the loader takes it as a file name all the same.
  load_knot_file(example_file(k), std::string(), 1);
}

// Has a flag of its own because it is built later than the other three subpanels, and needs the
// top_y they have set.
void build_examples_page() {
  if (examples_built) return;
  examples_built = true;
  const int s = kPageExamples;
  std::fputs("Adding Ravelix-X examples panel objects.", stdout);
  std::fflush(stdout);
  text(s, "Ravelix-X examples", 4, 275, 60, 15);
  static const char* const kGroups[] = {"3D reaction paths up to Nth knot", "Toplogical neighbourhoods of Nth knot",
                                        "Shortest paths"};
  double y = 263, x = 4;
  int count = 0, per_row = 5;
  for (int k = 0; k < kExamples; ++k) {
    // The shortest paths have longer names: four a row, then eight.
    if (k >= 40) per_row = k < 52 ? 4 : 8;
    // The first button of a group also places the heading. The first group has its heading at 263
    // and buttons from 252; a later one drops 15 for the heading and 11 more for its first row, so
    // from 238 the heading goes to 223 and the buttons to 212.
    if (k == 0 || k == 10 || k == 40) {
      text(s, kGroups[k == 0 ? 0 : k == 10 ? 1 : 2], 4, k == 0 ? y : y - 15, 60, 15);
      if (k > 0) y -= 15;
      y -= 11;
      x = 4;
      count = 0;
    } else {
      // From 40 on the row starts are listed by number, because the row length changes inside the
      // group: at k = 52 the count is 12, which is no multiple of the new 8. They must be kept in
      // step with the names.
      const bool new_row = k < 40 ? count % per_row == 0 : (k == 44 || k == 48 || k == 52 || k == 60);
      if (new_row) x = 4, y -= 14;
    }
    // Shares the 160 units out among the buttons after a gap of 4 on both sides of each: 27.2 wide
    // for five in a row, 35 for four and 15.5 for eight.
    const double w = (160.0 - 4 * (per_row + 1)) / per_row;
    PanelWidget* b = button(s, load_example, k, kExampleNames[k], x, y, w);
    std::FILE* f = nullptr;
    // The file is opened only to see whether it is there. The button of a missing example is
    // hidden but keeps its place, so the others stay where they are.
    const bool there = open_on_path_quietly(example_file(k), "r", &f);
    if (f) std::fclose(f);
    b->hidden = !there;
    x += w + 4;
    ++count;
  }
  add_radio_in_subpanel(kRadioCheckBoxes, &switch_to_x_on_load, " switch to Ravelix-X upon load", nullptr, kRavelixPage,
                        s, 4, Y(y - 24), 30, 6);
  run_own_script("ravelix_examples.sks");
}

// ---- Ravelix-Dyna: relaxing a knot fetched from the equation box ----

int relax_inside_on = 0, relax_outside_on = 0, relax_all_on = 0;
// Kept apart from par::hooke and par::charge so that the two relaxations can each have their own
// pair; the live values are overwritten when a slider moves or a relaxation starts.
double inside_hooke = 2.0, inside_charge = 1.5, outside_hooke = 1.0, outside_charge = 15.0;
int auto_sphere_radius = 1;
double sphere_radius_setting = 2.0;
PanelWidget* radius_slider = nullptr;

// Runs at every move of an inside slider too, so the live parameters follow the pair touched last,
// whichever relaxation is going.
void copy_inside_parameters() { par::hooke = inside_hooke, par::charge = inside_charge; }
void copy_outside_parameters() { par::hooke = outside_hooke, par::charge = outside_charge; }

// The three buttons send 0 (inside), 1 (outside) and 3 (all); 2, which stops everything, comes
// from enter_ravelix_page.
void relaxation_button(int action) { set_ravelix_relaxation(action); }

void auto_sphere_toggled(int, int*) {
  if (radius_slider) radius_slider->hidden = auto_sphere_radius;
  print_message(auto_sphere_radius ? "\nSphere radius will be chosen by Ravelix automatically\n\n"
                                   : "\nSphere radius will be set to slider value\n\n");
  refresh_cpanel();
}

void set_sphere_radius() {
  // Variant 2 is the one that entering the R subpanel selects. The Dyna subpanel leaves the
  // variant alone, so the answer depends on which solver subpanel was open before.
  if (solver_settings.solver_variant == 2) {
    complain("!Feature available only in Ravelix-X");
    return;
  }
  // The slider moves only its own setting; the sphere takes the value here, and the view is
  // redrawn to show it.
  utility_sphere_radius = sphere_radius_setting;
  redisplay_view();
}

void build_dyna_page() {
  const int s = kPageDyna;
  const unsigned log = kSliderHorizontal | kSliderLog;
  text(s, "Ravelix-Dyna", 4, 275, 60, 15);
  add_button_in_subpanel(&relax_inside_on, relaxation_button, 0, "stop relaxing", "relax inside", default_button_colour,
                         default_button_colour, kRavelixPage, s, 4, Y(263), 48, 10);
  text(s, "using parameters:", 56, 263, 48, 10);
  add_slider_in_subpanel(log, &inside_charge, nullptr, " charge", copy_inside_parameters, kRavelixPage, s, 4, Y(251), 10,
                         74, 0.01, 2.0);
  add_slider_in_subpanel(log, &inside_hooke, nullptr, " hooke", copy_inside_parameters, kRavelixPage, s, 82, Y(251), 10,
                         74, 0.01, 2.0);
  add_button_in_subpanel(&relax_outside_on, relaxation_button, 1, "stop relaxing", "relax outside",
                         default_button_colour, default_button_colour, kRavelixPage, s, 4, Y(227), 48, 10);
  text(s, "using parameters:", 56, 227, 48, 10);
  add_slider_in_subpanel(log, &outside_charge, nullptr, " charge", copy_outside_parameters, kRavelixPage, s, 4, Y(215),
                         10, 74, 0.01, 2.0);
  add_slider_in_subpanel(log, &outside_hooke, nullptr, " hooke", copy_outside_parameters, kRavelixPage, s, 82, Y(215), 10,
                         74, 0.01, 2.0);
  add_button_in_subpanel(&relax_all_on, relaxation_button, 3, "stop relaxing", "relax all", default_button_colour,
                         default_button_colour, kRavelixPage, s, 4, Y(191), 48, 10);
  add_slider_in_subpanel(log, nullptr, &par::dstep, " dstep", nullptr, kRavelixPage, s, 4, Y(167), 10, 74, 1, 10);
  text(s, "Sphere radius (Ravelix-X only)", 4, 146, 40, 10);
  add_radio_in_subpanel(kRadioCheckBoxes, &auto_sphere_radius, " auto set", auto_sphere_toggled, kRavelixPage, s, 4,
                        Y(131), 8, 8);
  radius_slider = add_slider_in_subpanel(kSliderHorizontal | kSliderLog, &sphere_radius_setting, nullptr, " radius",
                                         set_sphere_radius, kRavelixPage, s, 35, Y(131), 10, 121, 1, 14);
  // Automatic choice is on at the start, so the slider stays hidden until the box is cleared.
  radius_slider->hidden = auto_sphere_radius;
}

void show_zoo_steps(int shown) {
  for (PanelWidget* w : zoo_steps) w->hidden = !shown;
  refresh_cpanel();
}

// A button shown with the given label, or hidden (keeping its last label).
void show_labelled(PanelWidget* w, bool shown, const std::string& label) {
  w->hidden = !shown;
  // sync_ravelix_pages calls this at each draw of the page, so the label is compared first and a
  // new layout is asked for only when the text has changed.
  if (shown && w->button->label_on != label) {
    w->button->label_on = w->button->label_off = label;
    w->relayout = 1;
  }
}

void build_from_command() {
  if (graphics_on) build_ravelix_pages();
}
}  // namespace

// Does nothing while graphics are off and leaves the flag clear, so a later call can still build
// the pages.
void build_ravelix_pages() {
  if (built || !graphics_on) return;
  built = true;
  // Must come before the builders, which turn every height into a panel position as they place a
  // widget.
  top_y = cpanel_page_top() - 16;
  build_r_page();
  build_x_page();
  build_dyna_page();
  // Needs the flag set and all the button lists filled, so it stands last; it gives the buttons
  // the state the solver already has.
  sync_ravelix_pages();
}

// Stops whatever is running, sets up the masses, wall and parameters for the chosen action, and
// starts again only if the pressed button is now on. Pressing a lit button therefore just stops.
// The command lines run with par::silent set, and its earlier value is put back at the end.
void set_ravelix_relaxation(int action) {
  const int was_silent = par::silent;
  par::silent = 1;
  execute_command_line("go 0");
  // Cleared for every action, so that relaxing all beads is not held by a wall left from an inside
  // or outside run.
  par::wall = 0;
  bool go = false;
  if (action == 0 || action == 1) {
    // Only the beads inside (0) or outside (1) the utility sphere move, walled in by it.
    const bool inside = action == 0;
    (inside ? relax_outside_on : relax_inside_on) = 0;
    relax_all_on = 0;
    inside ? copy_inside_parameters() : copy_outside_parameters();
    execute_command_line(inside ? "mass insphere 1" : "mass insphere 0");
    execute_command_line(inside ? "mass outsphere 0" : "mass outsphere 1");
    execute_command_line("mass on");
    par::walindex = inside ? 101 : 102;
    par::wall = 1;
    go = (inside ? relax_inside_on : relax_outside_on) == 1;
  } else if (action == 2) {
    relax_inside_on = relax_outside_on = relax_all_on = 0;
    execute_command_line("mass off");
  } else if (action == 3) {
    relax_inside_on = relax_outside_on = 0;
    // Relaxing everything has no sliders of its own and takes the outside pair.
    copy_outside_parameters();
    execute_command_line("mass off");
    go = relax_all_on == 1;
  }
  if (go) execute_command_line("go");
  par::silent = was_silent;
  refresh_cpanel();
}

void enter_ravelix_page(int subpanel) {
  // The subpanel has to be exactly one of the four masks; anything else leaves the solver, the
  // wall and the window title untouched.
  if (subpanel != kPageR && subpanel != kPageX && subpanel != kPageDyna && subpanel != kPageExamples) return;
  // A later entry ends any relaxation still going, before the variant can change. At the first
  // entry there is nothing to stop yet.
  if (built) set_ravelix_relaxation(2);
  // R selects variant 2, X and the examples variant 1; Dyna keeps the variant of the subpanel it
  // was reached from.
  if (subpanel != kPageDyna) solver_settings.solver_variant = subpanel == kPageR ? 2 : 1;
  build_ravelix_pages();
  // After build_ravelix_pages, which sets the top_y that the examples are laid out from.
  if (subpanel == kPageExamples) build_examples_page();
  set_window_title(0, subpanel == kPageX       ? "Skeinora Ravelix-X"
                      : subpanel == kPageR     ? "Skeinora Ravelix-R"
                      : subpanel == kPageDyna ? "Skeinora Ravelix Dynamics"
                                               : "Skeinora Ravelix Examples");
}

// Only changes the widgets and leaves the refresh to the caller, as it also runs while the panel
// is being drawn.
void sync_ravelix_pages() {
  if (!built) return;
  const SolverSettings& s = solver_settings;
  const int shown = solver_step_buttons_shown;
  for (PanelWidget* w : step_buttons_r) w->hidden = !shown;
  for (PanelWidget* w : step_buttons_x) w->hidden = !shown;
  if (shown) {
    // With a single free parameter the second pair of buttons has nothing to change. It has to be
    // hidden after the loop above, which shows all six.
    if (s.free_parameter_count == 1) param_buttons[2]->hidden = param_buttons[3]->hidden = 1;
    for (int k = 0; k < 4; ++k) {
      // Two buttons share a letter: with the letters m and n the labels are "incr m", "decr m",
      // "incr n" and "decr n".
      const char c = s.parameter_letters[k / 2];
      const std::string label = format_text(k % 2 ? "decr %c" : "incr %c", c);
      param_buttons[k]->button->label_on = param_buttons[k]->button->label_off = label;
      param_buttons[k]->relayout = 1;
    }
  }
  for (int k = 0; k < 6; ++k) {
    const ReactionPairEntry& e = reaction_pair_memo[static_cast<std::size_t>(k)];
    // An entry counts only below reaction_pair_count and with a first numerator other than 0; the
    // remaining buttons are hidden.
    const bool memo_shown = k < reaction_pair_count && e.p1 != 0;
    show_labelled(memo_buttons[static_cast<std::size_t>(k)], memo_shown,
                  memo_shown ? format_text("%d/%d <> %d/%d", e.p1, e.q1, e.p2, e.q2) : std::string());
    // An empty slot has a null root, which hides its button; a root with p = 5 and q = 2 is
    // labelled "5/2".
    const ReactionNode* root = reaction_tree_history[static_cast<std::size_t>(k)].root;
    show_labelled(tree_buttons[static_cast<std::size_t>(k)], root != nullptr,
                  root ? format_text("%d/%d", root->p, root->q) : std::string());
  }
}

// Only stores the hooks and builds nothing, so it can run before there are graphics.
void install_ravelix_pages() {
  solver_command_hook = build_from_command;
  solver_zoo_buttons_hook = show_zoo_steps;
  // The buttons follow at once, so that a listing of the panel shows them before its next frame.
  solver_panel_refresh_hook = [] {
    sync_ravelix_pages();
    refresh_cpanel();
  };
}
