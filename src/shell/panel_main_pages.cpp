/*
 * Lays out the navigation row and the Main, Broken, Disp and Dynamics pages, and carries out what
 * their buttons ask. The builders run once each and hand the widgets the addresses of the
 * program's settings, so a slider or check box changes the setting itself and its callback then
 * clamps, checks or redraws. The Disp and Dynamics builders call the Main builder first, because
 * it makes the tabs and the navigation row. Most buttons meet in one switch on their id, which
 * runs a command line or calls the feature, remembers the id so that a second click in a row can
 * act differently, and redraws if something became dirty.
 */
#include "shell/panel_main_pages.h"

#include <GL/freeglut.h>

#include <string>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/version.h"
#include "core/view_state.h"
#include "knotio/history.h"
#include "physics/dynamics_settings.h"
#include "physics/force_terms.h"
#include "physics/relaxation_driver.h"
#include "physics/relaxation_step.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/redraw_check.h"
#include "render/tube_generator.h"
#include "render/view_rotation.h"
#include "render/draw_method_hooks.h"
#include "render/window_table.h"
#include "shell/help_window.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_pages.h"
#include "shell/panel_tool_pages.h"
#include "shell/preferences.h"
#include "shell/panel_widgets.h"
#include "shell/sphere_command.h"
#include "shell/zoo_grid.h"
#include "workspace/four_d.h"
#include "workspace/four_d_panel.h"

// The id of the last click that went through cpanel_button_callback. The 0 it starts with is no
// case of the switch, so the first click on a numbered button there never counts as a repeat.
int last_cpanel_button = 0;
// The number of the first torus knot in the zoo last asked for by button 31. It grows by 64 with
// each repeated click: 1, 65, 129.
int torus_zoo_start = 1;
int anchors_shown = 0;
// Bound to a logarithmic slider from 0.1 to 10, on which 1.0 is the middle of the track.
double backdrop_scale = 1.0;

namespace {
constexpr PackedColour kActiveColour = 0xff33bb00;
// A page is one bit, so a widget whose mask joins several bits is a single widget that shows on
// each of those pages at the same place.
constexpr int kMainPage = 1 << 0, kBrokenPage = 1 << 6, kDemoBPage = 1 << 11, kDynaPage = 1 << 12,
              kCatPage = 1 << 16, kMainCat = kMainPage | kCatPage;
constexpr unsigned kLog = kSliderHorizontal | kSliderLog, kLinear = kSliderHorizontal | kSliderLinear,
                   kPower = kSliderHorizontal | kSliderPower;
constexpr double kSliderHeight = 7, kRow = 8;

// Set at the start of a build, so that opening a page again does not add its widgets a second
// time.
bool main_built = false, dynamics_built = false;
// The result of the last max-dr check, kept so that a message appears when the relation changes
// and not at each step of a slider.
bool max_dr_warned = false;

// The button has no state variable, so both of its labels and both colours are the same. The
// default height of kRow - 1 leaves a gap of one unit between rows.
PanelWidget* button(int page, void (*action)(int), int id, const char* label, double x, double y, double w,
                    double h = kRow - 1) {
  return add_button(nullptr, action, id, label, label, default_button_colour, default_button_colour, page, x, y, w, h);
}

void label(int page, const char* text, double x, double y, double w) { add_panel_label(text, page, x, y, w, kRow - 1); }

// A slider over the full width, from x = 2 to 158. The callers give either d or i and pass null
// for the other, depending on whether the setting is a double or an int.
PanelWidget* slider(int page, unsigned flags, double* d, int* i, const char* text, void (*cb)(), double y, double min,
                    double max) {
  return add_slider(flags, d, i, text, cb, page, 2, y, kSliderHeight, 156, min, max);
}

// A row of equal buttons across the panel from x0, each id one more than the one before when
// ids is null.
void button_row(int page, const char* const* labels, const int* ids, int n, double x0, double y, double width) {
  // The width argument is the right edge of the row, not its length. With x0 = 80, width = 160 and
  // 3 buttons a cell is 26.67 units; each button is one unit narrower and starts half a unit in,
  // which leaves a gap between neighbours.
  const double w = (width - x0) / n;
  for (int k = 0; k < n; ++k) button(page, cpanel_button_callback, ids[k], labels[k], x0 + k * w + 0.5, y, w - 1);
}

// Redraws at each change of the slider without asking the dirt check first, unlike
// redisplay_if_dirty.
void redisplay_view_cb() { redisplay_view(); }

void special_mode_changed(int old_value, int* target) {
  // Gets the mask from before the click as well as the new one, and runs before the redraw so that
  // its effect is already in place when the view is drawn.
  sync_sphere_button(old_value, target);
  par::dirty = 1;
  redisplay_view();
}

void exit_button(int) { exit_program(0); }

void go_button(int) { relax_button_changed(kEndlessRun); }

void dbeads_button(int) {
  // The count lasts as long as the program and is not set back: clicks 1 to 5 only print the
  // message, the sixth runs the command, and so does each click after it.
  static int clicks = 0;
  if (++clicks <= 5) {
    print_message("\n *** dbeads deletes every bead down to the minimum; click five more times to do it.\n");
    return;
  }
  execute_command_line("del downto 0");
}

// The navigation row, on every subpanel of its pages.
void build_navigation_row(double y) {
  // A mask of -1 has all bits set and so covers every page; not_history is the same without bit 9.
  const int every = -1, history = 1 << 9, not_history = every & ~history;
  const double w = 160.0 / 5;
  auto nav = [&](int page, int sub, int id, const char* text, double x) {
    return add_button_in_subpanel(nullptr, cpanel_button_callback, id, text, text, default_button_colour,
                                  default_button_colour, page, sub, x + 0.5, y, w - 1, kRow);
  };
  PanelWidget* back = nav(history, 2 | 4 | 8, 36, "back", 0);
  PanelWidget* forward = nav(history, 2 | 4 | 8, 37, "forward", w);
  back->enabled = forward->enabled = 0;
  // Undo stands in the same column as forward. They do not collide because forward is made for the
  // history page alone and undo for all the others, so the two masks must stay disjoint.
  nav(not_history, -1, 33, "undo", w);
  nav(every, -1, 13, "reset", 2 * w);
  nav(every, -1, 34, "help", 3 * w);
  // Exit has its own callback and does not pass through the switch of cpanel_button_callback.
  add_button_in_subpanel(&program_running, exit_button, 0, "exit", "exit", default_button_colour,
                         default_button_colour, every, -1, 4 * w + 0.5, y, w - 1, kRow);
}

void build_broken_panel(double top) {
  label(kBrokenPage, "Coming soon... ", 2, top, 156);
  // The pose of the broken surface's quads: scales, translations and rotation angles; each
  // change composes the pose again and redraws.
  struct PoseSlider {
    const char* label;
    double* value;
    unsigned flags;
    double min, max;
  };
  BreakupPose& pose = breakup_pose;
  // Each row points into breakup_pose itself, so moving a slider edits the pose directly and
  // set_breakup_matrix then picks it up. The scales are logarithmic from 0.2 to 5, which puts 1,
  // no scaling, in the middle of the track.
  const PoseSlider sliders[] = {
      {" x scale", &pose.scale.x, kLog, 0.2, 5},       {" y scale", &pose.scale.y, kLog, 0.2, 5},
      {" z scale", &pose.scale.z, kLog, 0.2, 5},       {" x trans", &pose.translation.x, kLinear, -2, 2},
      {" y trans", &pose.translation.y, kLinear, -2, 2}, {" z trans", &pose.translation.z, kLinear, -2, 2},
      {" x rot", &pose.angles.x, kLinear, -180, 180},  {" y rot", &pose.angles.y, kLinear, -180, 180},
      {" z rot", &pose.angles.z, kLinear, -180, 180}};
  double y = top - kRow;
  for (const PoseSlider& s : sliders) {
    slider(kBrokenPage, s.flags, s.value, nullptr, s.label, set_breakup_matrix, y, s.min, s.max);
    y -= kRow;
  }
}

// The run, damping, collision and bead-control block.
void build_dynamics_block(int page, double top) {
  add_button(&relax_running, go_button, kEndlessRun, "go 0", "go", kActiveColour, default_button_colour, page, 2, top,
             36, kRow - 1);
  button(page, cpanel_button_callback, 115, "A", 40, top, 28);
  button(page, cpanel_button_callback, 116, "B", 70, top, 28);
  button(page, cpanel_button_callback, 100, "Init", 100, top, 28);
  button(page, cpanel_button_callback, 120, "zero", 130, top, 28);
  // A widget's y is its lower edge and y grows upwards. The lists have three lines of 5.5 units,
  // so they reach from top - 17.5 to top - 1, just under the row of buttons.
  const double choices = top - 3 * 5.5 - 1;
  add_radio_in_subpanel(kRadioExclusive, &force_type, " Undamped| Damped | Other", nullptr, page, 1, 2, choices, 76,
                        3 * 5.5);
  add_radio_in_subpanel(kRadioExclusive, &collision_mode, " Collide| Other | No Collide", nullptr, page, 1, 82, choices,
                        76, 3 * 5.5);
  double y = choices - kRow;
  slider(page, kPower, nullptr, &par::dstep, " dstep", redisplay_if_dirty, y, 1, 102);
  y -= kRow;
  button(page, dbeads_button, 0, "dbeads", 2, y, 36);
  add_slider(kLinear, nullptr, &par::stusplit, " stusplit", nullptr, page, 40, y, kSliderHeight, 118, 0, 60);
  y -= kRow;
  add_slider(kLinear, nullptr, &par::dbmin, " dbmin", nullptr, page, 2, y, kSliderHeight, 77, 3, 8);
  add_slider(kLinear, nullptr, &par::dbfail, " dbfail", nullptr, page, 81, y, kSliderHeight, 77, 10, 102);
}

// Works down the page with y as the lower edge of the current row, and returns the y of the row
// below the Dynamics label.
double build_main_page(double top) {
  double y = top;
  label(kMainPage, "Knot catalogues", 2, y, 156);
  y -= kRow;
  static const char* const kCatalogue[] = {"All", "1", "2", "3", "4"};
  static const int kCatalogueIds[] = {3, 4, 5, 6, 7};
  // The five buttons end at 120 and not at the panel's edge at 160, which leaves room for the next
  // button.
  button_row(kMainCat, kCatalogue, kCatalogueIds, 5, 0, y, 120);
  button(kMainPage, cpanel_button_callback, 8, "spec coll", 120.5, y, 38);
  y -= kRow;
  label(kMainCat, "Load link randomly", 2, y, 156);
  y -= kRow;
  static const char* const kRandom[] = {"Rand", "A", "B", "C", "D", "E", "F"};
  static const int kRandomIds[] = {14, 25, 26, 27, 28, 29, 30};
  button_row(kMainCat, kRandom, kRandomIds, 7, 0, y, 160);
  y -= kRow;
  label(kMainCat, "Load link from zoo", 2, y, 80);
  add_radio_in_subpanel(kRadioCheckBoxes, &zoo_show_labels, " show labels ", nullptr, kMainCat, 1, 82, y, 76, 6);
  y -= kRow;
  button(kMainPage, cpanel_button_callback, 31, "Torus", 0.5, y, 39);
  button(kMainPage, cpanel_button_callback, 32, "RTor", 40.5, y, 39);
  button(kMainPage, computation_button_callback, 9, "preferences...", 80.5, y, 79);
  y -= kRow;
  label(kMainPage, "Display", 2, y, 76);
  label(kMainPage, "show", 82, y, 76);
  // The special modes on the left, the drawing modes on the right; the bits are the ints'
  // own (the masks are unsigned words read and written as ints of the same width).
  const double left_h = 13 * 5.0, right_h = 8 * 5.0;
  add_radio_in_subpanel(kRadioCheckBoxes, reinterpret_cast<int*>(&special_mode),
                        " labels| axes| grid| orientation| xings| tholders| energy| euler| acn| rog| sphere| "
                        "backdrop| scenery",
                        special_mode_changed, kMainPage, 1, 2, y - left_h, 76, left_h);
  add_radio_in_subpanel(kRadioCheckBoxes, reinterpret_cast<int*>(&knot_drawing_mode),
                        " smooth| cylinders| Vcylinders| lines| beads| points| forces| clusters",
                        drawing_mode_radio_changed, kMainPage, 1, 82, y - right_h, 76, right_h);
  // The left list is 65 units high and the right one 40. The three rows of buttons placed from
  // here sit at 48, 56 and 64 units below y, so they fill the space beside the longer list; a new
  // drawing mode or button row would push them past its foot.
  double r = y - right_h - kRow;
  button(kMainPage, cpanel_button_callback, 101, "beads & cyls", 80.5, r, 39);
  button(kMainPage, cpanel_button_callback, 102, "smooth tubes", 120.5, r, 39);
  r -= kRow;
  static const char* const kTransform[] = {"twfix", "untran", "centre"};
  static const int kTransformIds[] = {114, 121, 124};
  button_row(kMainPage, kTransform, kTransformIds, 3, 80, r, 160);
  r -= kRow;
  static const char* const kMethods[] = {"norm", "spect", "flat", "hflat"};
  // These ids index the name table in draw_method_button, which is why hflat is 7 and not 3.
  static const int kMethodIds[] = {0, 1, 2, 7};
  for (int k = 0; k < 4; ++k)
    button(kMainPage, draw_method_button, kMethodIds[k], kMethods[k], 80.5 + k * 20, r, 19);
  y -= left_h + kRow;
  // Places a slider at the current y and steps down one row, so the order of the calls below is
  // the order on the page.
  auto main_slider = [&](int page, unsigned flags, double* d, int* i, const char* text, void (*cb)(), double min,
                         double max) {
    slider(page, flags, d, i, text, cb, y, min, max);
    y -= kRow;
  };
  main_slider(kMainPage, kLog, &par::vscale, nullptr, " vscale", redisplay_if_dirty, 0.1, 2);
  main_slider(kMainPage, kLog, &par::bradius, nullptr, " bradius", redisplay_if_dirty, 0.1, 0.9);
  // Shared with the Broken page, where it keeps its Main position of top - 137. The pose sliders
  // there end at top - 72, so the two groups stay apart.
  main_slider(kMainPage | kBrokenPage, kLog, &par::sradius, nullptr, " sradius", redisplay_if_dirty, 0.1, 0.9);
  main_slider(kMainPage, kLog, &par::cradius, nullptr, " cradius", redisplay_if_dirty, 0.1, 0.9);
  main_slider(kMainPage | kBrokenPage, kLinear, nullptr, &par::ncurve, " ncur", clamp_tube_resolution, 1, 10);
  main_slider(kMainPage | kBrokenPage, kLinear, nullptr, &par::nsegments, " nseg", clamp_tube_resolution, 3, 12);
  main_slider(kMainPage, kLog, &par::fscale, nullptr, " fscale", redisplay_view_cb, 1, 5000);
  main_slider(kMainPage, kLog, &par::ascale, nullptr, " ascale", redisplay_view_cb, 0.001, 0.05);
  label(kMainCat, "Dynamics", 2, y, 156);
  return y - kRow;
}

// The force terms: a check box on the term's flag and its sliders beside or under it.
void build_force_rows(double top) {
  double y = top;
  // Does not move y, whereas force_slider steps down after each slider. A term's box therefore
  // stands beside its first slider and further ones go under it: elec and charge share the first
  // row, power takes the second, and mech starts the third.
  auto term = [&](int* flag, const char* box) {
    add_radio_in_subpanel(kRadioCheckBoxes, flag, box, nullptr, kDynaPage, 1, 2, y, 30, 6);
  };
  auto force_slider = [&](unsigned flags, double* d, const char* text, double min, double max) {
    add_slider(flags, d, nullptr, text, redisplay_if_dirty, kDynaPage, 34, y, kSliderHeight, 124, min, max);
    y -= kRow;
  };
  term(&par::elecforce, " elec ");
  force_slider(kLog, &par::charge, " charge", 0.13, 30);
  force_slider(kLinear, &par::power, " power", 1, 6);
  term(&par::mechforce, " mech ");
  force_slider(kLog, &par::hooke, " hooke", 0.066, 30);
  term(&par::amechforce, " amech");
  force_slider(kLinear, &par::spring_length, " spring", 0, 4);
  force_slider(kLinear, &par::amfpower, " amfpower", 0.4, 5);
  term(&par::velforce, " velfo ");
  force_slider(kLinear, &par::velmag, " velmag", 0, 0.8);
  term(&par::gravity, " grav ");
  force_slider(kLog, &par::grastrength, " grastr", 0.005, 1);
  term(&par::anchor, " anch ");
  // This row holds buttons and no slider, so y has to be stepped by hand after it, before the
  // ancmag slider.
  button(kDynaPage, cpanel_button_callback, 22, "anch", 34, y, 24);
  label(kDynaPage, "set anchors", 60, y, 40);
  add_button(&anchors_shown, cpanel_button_callback, 23, "Hide", "Show", default_button_colour, default_button_colour,
             kDynaPage, 102, y, 24, kRow - 1);
  add_radio_in_subpanel(kRadioCheckBoxes, &par::ancauto, " ancauto", nullptr, kDynaPage, 1, 128, y, 30, 6);
  y -= kRow;
  force_slider(kLog, &par::ancmag, " ancmag", 0.01, 3);
  term(&par::thermalforce, " therm");
  force_slider(kLog, &par::thfstrength, " thfstr", 0.005, 1);
  term(&par::tanforce, " tanf");
  force_slider(kLog, &par::tanmag, " tanmag", 0.005, 9);
  term(&par::drag, " drag");
  force_slider(kLog, &par::dragmag, " dragmag", 0.2, 15);
}
}  // namespace

void redisplay_if_dirty() {
  if (check_for_dirt() || par::locdirty) redisplay_view();
}

void print_prompt() { print_message(prompt_string); }

void build_main_panel() {
  if (main_built) return;
  main_built = true;
  // The tabs come first because the navigation row is placed under the height they return, and the
  // pages in turn start under the navigation row.
  const double tabs = build_cpanel_tabs();
  const double nav = tabs - kRow - 1;
  build_navigation_row(nav);
  // Belongs to another page but is placed here, as it lies directly under the navigation row at
  // the height where the Main page begins.
  add_slider_in_subpanel(kLog, &backdrop_scale, nullptr, " scale", redisplay_view_cb, kDemoBPage, 2, 2, nav - kRow - 1,
                         kSliderHeight, 156, 0.1, 10);
  const double top = nav - kRow - 1;
  build_main_page(top);
  build_broken_panel(top);
}

void build_display_panel() {
  static bool built = false;
  if (built) return;
  built = true;
  // Makes sure the tabs and the navigation row exist before this page is laid out under them.
  build_main_panel();
  constexpr int kDispPage = 1 << 4;
  const double top = cpanel_page_top();
  label(kDispPage, "Stereo display:", 2, top, 156);
  button(kDispPage, [](int) { execute_command_line("anaglyph on"); }, 0, "enable anaglyph stereo", 2, top - kRow, 77);
  button(kDispPage, [](int) { execute_command_line("anaglyph off"); }, 0, "disable anaglyph stereo", 81, top - kRow,
         77);
}

void build_dynamics_panel() {
  if (dynamics_built) return;
  dynamics_built = true;
  build_main_panel();
  // Main and Cat show the block at the foot of the Main page's column.
  build_dynamics_block(kMainCat, 2 + 3 * kRow + 3 * 5.5 + 1);
  const double top = window_table[1].ymax - 3 * kRow - 4;
  label(kDynaPage, "Dynamics", 2, top, 156);
  build_force_rows(top - kRow);
  // The force terms take twelve rows, the last at top - 96, and the block begins at top - 130, so
  // a few more terms would still fit.
  const double block_top = top - 16 * kRow - 2;
  build_dynamics_block(kDynaPage, block_top);
  // Repeats the arithmetic of build_dynamics_block: 17.5 for the lists, three slider rows, and one
  // more row to get below them. The two must change together or max-dr will overlap dbmin.
  double y = block_top - 3 * 5.5 - 1 - 4 * kRow;
  slider(kDynaPage, kLog, &par::max_dr, nullptr, " max-dr", check_max_dr_against_close, y, 0.01, 2);
  y -= kRow;
  slider(kDynaPage, kLog, &par::close, nullptr, " close", check_max_dr_against_close, y, 0.01, 2);
  y -= kRow;
  slider(kDynaPage, kLog, &par::tinc, nullptr, " tinc", nullptr, y, 0.13, 30);
}

void set_history_buttons(bool back, bool forward) {
  // Widgets that are not buttons have a null button, so that is tested first. The callback is
  // compared too, because an id has a meaning only together with its callback.
  for (PanelWidget* w = panel_widgets; w; w = w->next)
    if (w->button && w->button->callback == cpanel_button_callback && (w->button->arg == 36 || w->button->arg == 37))
      w->enabled = (w->button->arg == 36 ? back : forward) ? 1 : 0;
}

void forget_main_pages() {
  // Clears the flags that make the builders return early, so the next build call adds the widgets
  // again.
  main_built = dynamics_built = false;
  forget_cpanel_tabs();
}

void cpanel_button_callback(int id) {
  // The catalogue buttons set aftwist to 1 for their load only. It is put back after the switch,
  // so a case must leave by break and not by return.
  const int saved_aftwist = par::aftwist;
  // Has to be read before the id is stored at the end. Buttons with another callback, such as
  // dbeads or the drawing methods, do not store an id, so a click on one of them does not break a
  // run of repeats.
  const bool repeated = last_cpanel_button == id;
  switch (id) {
    case 3: case 4: case 5: case 6: case 7: case 8: {
      par::aftwist = 1;
      // Indexed by id - 3, so id 3 gives "knot", id 7 "knot 4" and id 8 "knot s".
      static const char* const kWords[] = {"knot", "knot 1", "knot 2", "knot 3", "knot 4", "knot s"};
      execute_command_line(kWords[id - 3]);
      print_prompt();
      break;
    }
    case 10:
      spin_knot_4d("spin", "", '`', '`', '`', 0, 32, 32, 32, 0);
      print_prompt();
      break;
    case 11:
      toggle_4d_spin();
      print_prompt();
      break;
    case 12:
      // The first click sets the angles to zero and leaves the increments alone; a further click
      // in a row sets the increments to zero.
      if (!repeated) {
        for (double& theta : rotation_theta) theta = 0;
        apply_4d_angles();
        print_message("\n\n *** Click button again to reset `inc' sliders to zero.\n\n");
      } else {
        for (double& inc : spin_increments_4d) inc = 0;
      }
      refresh_cpanel();
      print_prompt();
      break;
    case 13: {
      perform_reset("");
      refresh_cpanel();
      // Copied before page 1 is opened, so that the second call can return to the page the user
      // was on.
      const int page = current_cpanel_page;
      if (page == 1 << 2 || page == 1 << 7 || page == 1 << 14) {
        open_cpanel_page(1);
        open_cpanel_page(page);
      }
      break;
    }
    case 14:
      open_catalogue_zoo(0, 0, 0, 0);
      print_prompt();
      break;
    case 25: case 26: case 27: case 28: case 29: case 30:
      // Each letter opens at its own block of 64 entries: id 25 starts at 1, id 26 at 65 and id 30
      // at 321.
      open_catalogue_zoo(1 + 64 * (id - 25), 8, 0, 2);
      print_prompt();
      break;
    case 22: set_anchors_here(); break;
    case 23:
      // With the anchor force off the click changes nothing in the drawing mode.
      if (par::anchor) {
        knot_drawing_mode ^= drawing_bits::kAnchors;
        par::dirty = 1;
      }
      break;
    case 31:
      // A repeated click moves on by 64, so the second one shows #65 to #128. A click on another
      // button of this switch in between starts again from 1.
      torus_zoo_start = repeated ? torus_zoo_start + 64 : 1;
      print_message("\n\n\n\n\n");
      if (torus_zoo_start == 1)
        print_message("First 64 torus knots in order of crossing number.\n");
      else
        print_message(format_text("Torus knots #%d to #%d in order of crossing number.\n", torus_zoo_start,
                                  torus_zoo_start + 63));
      print_message("Click button again to get next 64 torus knots.\n");
      open_torus_zoo(torus_zoo_start, 8, 0, 2);
      print_prompt();
      break;
    case 32:
      print_message("\n\n\n\n\nA random selection of torus knots and links.\n");
      open_torus_zoo(0, 5, 0, 2);
      print_prompt();
      break;
    case 33: execute_command_line("undo"); break;
    case 34:
      show_cpanel_help();
      print_prompt();
      break;
    case 36: history_back(); break;
    case 37: history_forward(); break;
    case 100:
      reset_dynamics();
      refresh_cpanel();
      print_prompt();
      break;
    case 101:
      // The material lists belong to the view's GL context.
      if (graphics_on && window_table[0].id != kWindowNotCreated) glutSetWindow(window_table[0].id);
      // The old bits are cleared before the new ones are set, so smooth tubes are not left drawn
      // over the beads and cylinders. Bits not named here keep their state.
      knot_drawing_mode &= ~(drawing_bits::kSmoothTubes | drawing_bits::kCylinders | drawing_bits::kBeads |
                             drawing_bits::kPoints);
      knot_drawing_mode |= drawing_bits::kCylinders | drawing_bits::kBeads;
      // This build has no anaglyph stereo, so the knot always gets its blue.
      set_material_colour_default("knot", 3, 0.2, 0.5, 1.0);
      refresh_cpanel();
      break;
    case 102:
      knot_drawing_mode &= ~(drawing_bits::kSmoothTubes | drawing_bits::kCylinders | drawing_bits::kBeads |
                             drawing_bits::kPoints);
      knot_drawing_mode |= drawing_bits::kSmoothTubes;
      refresh_cpanel();
      break;
    case 114: execute_command_line("twfix"); break;
    case 115:
      dynamics_preset_a();
      refresh_cpanel();
      print_prompt();
      break;
    case 116:
      dynamics_preset_b();
      refresh_cpanel();
      print_prompt();
      break;
    case 120:
      dynamics_zero();
      print_prompt();
      break;
    case 121:
      par::trx = par::try_ = par::trz = 0;
      rotate_view("identity", 1, 0);
      break;
    case 124: execute_command_line("centre"); break;
    default: print_prompt();
  }
  par::aftwist = saved_aftwist;
  last_cpanel_button = id;
  // One check serves all the cases, so a case that changes the drawing needs no redraw of its own
  // as long as the change counts as dirt.
  if (check_for_dirt()) redisplay_view();
}

void draw_method_button(int k) {
  // The broken and texture methods have no quad transform of their own in this build, so
  // there is none to set back before the method changes.
  static const char* const kNames[] = {"normal", "spectrum", "flat", "", "", "", "", "hflat"};
  // The range is tested before the table is read, so an id outside 0 to 7 never indexes it.
  if (k >= 0 && k < 8 && *kNames[k]) set_draw_method(kNames[k]);
  par::dirty = 1;
}

// The target already holds the new mask and old_value the one before the click. Comparing them
// shows which box was just ticked, and that one wins over its rivals.
void drawing_mode_radio_changed(int old_value, int* target) {
  using namespace drawing_bits;
  const auto old = static_cast<std::uint32_t>(old_value);
  std::uint32_t n = static_cast<std::uint32_t>(*target);
  auto turned_on = [&](std::uint32_t bit) { return !(old & bit) && (n & bit); };
  // Beads and points exclude each other, independently of how the tube is drawn.
  if (turned_on(kBeads))
    n &= ~kPoints;
  else if (turned_on(kPoints))
    n &= ~kBeads;
  // Lines, cylinders, joined cylinders and smooth tubes are alternatives. With cylinders on, a
  // click on smooth first gives a mask with both bits, and cylinders is then cleared. Unticking a
  // box clears nothing else, so all four can be off.
  if (turned_on(kLines))
    n &= ~(kSmoothTubes | kCylinders | kJoinedCylinders);
  else if (turned_on(kCylinders))
    n &= ~(kSmoothTubes | kJoinedCylinders | kLines);
  else if (turned_on(kSmoothTubes))
    n &= ~(kCylinders | kJoinedCylinders | kLines);
  else if (!(old & kJoinedCylinders) && (n & kJoinedCylinders))
    n &= ~(kSmoothTubes | kCylinders | kLines);
  *target = static_cast<int>(n);
  if (n != old) redisplay_view();
}

void clamp_tube_resolution() {
  // The limits are applied before the redraw, so the view is drawn with the corrected values. The
  // lower limit of nsegments is 2, below the slider's own minimum of 3.
  if (par::ncurve < 1) par::ncurve = 1;
  if (par::nsegments < 2) par::nsegments = 2;
  if (par::nsegments > maxnseg) par::nsegments = maxnseg;
  redisplay_if_dirty();
}

void check_max_dr_against_close() {
  // In this mode neither message is printed and the remembered state stays as it was.
  if (collision_mode == 1) return;
  // The limit lies slightly below close: with close at 0.2 it is 0.199. Only messages follow from
  // it; neither setting is changed.
  const bool too_far = par::max_dr > 0.995 * par::close;
  if (too_far) {
    if (!max_dr_warned) complain("!Skeinora cannot maintain knot type during relaxation if max-dr >= close");
  } else if (max_dr_warned) {
    print_message("\n *** relationship between max-dr and close is now satisfactory\n");
  }
  max_dr_warned = too_far;
}
