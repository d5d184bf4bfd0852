/*
 * Builds the search and display subpanels of the DNA page and carries out what their widgets ask
 * for. Most sliders write straight into dna_loop or a parameter; a callback is added where a
 * derived value, the picture or a stored solution must follow. Most buttons send a code to
 * dna_panel_action, which clears the junction colouring if needed, does the work and refreshes the
 * result label. Stored solutions are chosen by browse_current and loaded by a command line. Each
 * subpanel is built once, until forget_dna_panels clears the flags.
 */
#include "shell/panel_dna_pages.h"

#include <algorithm>
#include <cmath>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/timed_functions.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "construct/dna_looping.h"
#include "physics/force_terms.h"
#include "render/window_table.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_widgets.h"
#include "shell/sphere_command.h"

namespace {
constexpr unsigned kLinear = kPageLinearSlider;
// Guard the two builders against adding their widgets twice.
bool search_built = false, display_built = false;

void search_slider(double* d, int* i, const char* label, void (*cb)(), double& y, double min, double max) {
  add_page_slider(kDnaPage, kDnaSearchSubpanel, kLinear, d, i, label, cb, y, min, max);
}
void display_slider(double* d, int* i, const char* label, void (*cb)(), double& y, double min, double max) {
  add_page_slider(kDnaPage, kDnaDisplaySubpanel, kLinear, d, i, label, cb, y, min, max);
}
// Two sliders side by side after a label: a range's least and largest value.
void range_sliders(const char* label, double* range, void (*cb)(), double& y, double min, double max) {
  // The label takes the left 30 units and two sliders of 63 share the rest; y is a reference and
  // moves down one row for the caller.
  add_page_label(kDnaPage, kDnaSearchSubpanel, label, y, 2, 30);
  add_slider_in_subpanel(kLinear, &range[0], nullptr, " min", cb, kDnaPage, kDnaSearchSubpanel, 32, y,
                         kPageSliderHeight, 63, min, max);
  add_slider_in_subpanel(kLinear, &range[1], nullptr, " max", cb, kDnaPage, kDnaSearchSubpanel, 96, y,
                         kPageSliderHeight, 63, min, max);
  y -= kPageRow;
}
void search_button(int code, const char* label, double x, double y, double w) {
  add_page_button(kDnaPage, kDnaSearchSubpanel, dna_panel_action, code, label, x, y, w);
}
void check_box(int* target, const char* label, double y) {
  add_radio_in_subpanel(kRadioCheckBoxes, target, label, nullptr, kDnaPage, kDnaSearchSubpanel, 2, y, 156,
                        kPageRow - 1);
}

void redraw() { redisplay_view(); }
void close_angle_changed() {
  // The cosine is kept beside the angle and must be renewed with it: 60 degrees gives 0.5.
  dna_loop.close_cosine = std::cos(dna_loop.close_angle * M_PI / 180.0);
  redisplay_view();
}
void interior_range_changed() {
  DnaLoopModel& m = dna_loop;
  // The sliders move independently, so the least value can pass the largest; swapping keeps the
  // range in order. The cosine falls as the angle grows, so 30 and 90 degrees give 0.866 and 0,
  // the larger one first.
  if (m.interior_range[0] > m.interior_range[1]) std::swap(m.interior_range[0], m.interior_range[1]);
  m.interior_cos[0] = std::cos(m.interior_range[0] * M_PI / 180.0);
  m.interior_cos[1] = std::cos(m.interior_range[1] * M_PI / 180.0);
}
void load_solution(int k) {
  execute_command_line("ldna read " + dna_solution_name(k));
  redisplay_window(0);
}
void browse_button(int step) { dna_browse_step(step); }

// The Holliday-junction picture recolours and thickens the arms; a further action first puts
// the plain tubes and colours back, without a word.
void undo_junction_colouring() {
  if (!(dna_loop.loop_type & dna_loop_bits::kJunction)) return;
  const int was_silent = par::silent;
  par::silent = 1;
  execute_command_line("mcyl off");
  execute_command_line("colour off");
  par::silent = was_silent;
  // Clearing the bit makes the next call return at once, so colours set after this are not
  // switched off again.
  dna_loop.loop_type &= ~dna_loop_bits::kJunction;
}

void fetch_knot(int type) {
  // Cleared before the fetch, so a type left by an earlier knot cannot pass the check below.
  dna_loop.loop_type = 0;
  if (!dna_loop.solution) {
    complain("!No solution found.");
    return;
  }
  const bool inverse = type == dna_loop_bits::kInverse;
  if (par::verbose) print_message(inverse ? "\n\nload \\inv\n" : "\n\nload \\dir\n");
  // A failed fetch and a knot of the other type end in the same complaint, which names the type
  // that was asked for.
  if (!fetch_dna_loop_knot(type) || (dna_loop.loop_type & dna_loop_bits::kTypeMask) != type)
    complain(inverse ? "!DNA loop type is not INVERSE as expected." : "!DNA loop type is not DIRECT as expected.");
}
}  // namespace

// Pads with zeros to the chosen number of digits: 4 digits and k = 12 give "0012". The clamp keeps
// the width between 1 and 9.
std::string dna_solution_name(int k) { return format_text("%0*d", std::clamp(dna_loop.browse_digits, 1, 9), k); }

void dna_browse_step(int step) {
  DnaLoopModel& m = dna_loop;
  const int count = std::max(1, m.browse_count);
  // In C++ the remainder of a negative number is negative, hence the second one: with 10
  // solutions, going back from 0 gives -1, then 9. A step of 0 loads the present solution again.
  m.browse_current = ((m.browse_current + step) % count + count) % count;
  refresh_cpanel();
  load_solution(m.browse_current);
}

void dna_browse_slider_changed() {
  DnaLoopModel& m = dna_loop;
  const int count = std::max(1, m.browse_count);
  // The slider's range is fixed at 0 to 100 while the count can be smaller. A value past either
  // end wraps to the other and only moves the slider; loading happens for values in range. With 10
  // solutions, 12 becomes 0.
  if (m.browse_current < 0) {
    m.browse_current = count - 1;
  } else if (m.browse_current >= count) {
    m.browse_current = 0;
  } else {
    load_solution(m.browse_current);
    return;
  }
  refresh_cpanel();
}

void dna_browse_digits_changed() {
  const int count = std::max(1, dna_loop.browse_count);
  print_message(format_text("Browsing solutions %s to %s.\n", dna_solution_name(0).c_str(),
                            dna_solution_name(count - 1).c_str()));
}

void dna_background_changed() {
  par::bgvalue = std::clamp(par::bgvalue, 0.0, 1.0);
  // The same byte goes to red, green and blue, so the background is grey: 0.2 gives 51.
  const int v = round_to_int(255 * par::bgvalue);
  par::background = pack_rgba(v, v, v, 255);
  redisplay_view();
}

void dna_draw_mode_changed(int, int* target) {
  // Of the boxes ticked, just the arcs bit reaches the general drawing mode of the knot; the
  // others stay in the model's draw_mode.
  knot_drawing_mode = static_cast<std::uint32_t>(*target & dna_loop_bits::kArcs);
  show_dna_result_label();
  redisplay_view();
}

void dna_panel_action(int code) {
  // Codes from 101 up work on the model or the knot and need plain tubes first. The lower ones
  // switch subpanels or run scripts and leave the junction picture alone.
  if (code >= 101) undo_junction_colouring();
  undo_armed = 0;
  switch (code) {
    case 1: select_cpanel_page(kDnaPage, kDnaDisplaySubpanel); break;
    case 2: select_cpanel_page(kDnaPage, kDnaSearchSubpanel); break;
    case 3: run_own_script("dna-spar.sks"); break;
    case 4: run_own_script("dna-ipar.sks"); break;
    case 5: run_own_script("dna-setandsearch.sks"); break;
    case 102:
      execute_command_line("delete all");
      schedule_tfunction(" ", "ldna try -1.0", 0, 0, "", 3, kWordInteger, 0.1, 0, 0);  // as its retries
      break;
    case 103: dna_make_pre_post(dna_loop_bits::kPre); break;
    case 104: dna_make_pre_post(dna_loop_bits::kPost); break;
    case 105: fetch_knot(dna_loop_bits::kInverse); break;
    case 106: fetch_knot(dna_loop_bits::kDirect); break;
    case 107:
      // Both are needed to stop a search: the scheduled functions are reset, and so is the
      // search's own retry.
      execute_command_line("tfunc reset");
      stop_dna_search_retry();
      break;
    case 108: print_message(format_text("ACN = %f\n", dna_loop_acn(dna_loop.acnsplit, nullptr))); break;
    case 109: remake_dna_loops(); break;
    case 110: dna_make_holliday_junction(); break;
    default: break;
  }
  show_dna_result_label();
}

void build_dna_search_panel() {
  if (search_built || !graphics_on) return;
  // Set after the graphics test, so a call made without graphics does not prevent a later one from
  // building the panel.
  search_built = true;
  DnaLoopModel& m = dna_loop;
  double y = cpanel_page_top();
  search_slider(&m.cone_angle, nullptr, " cone", redraw, y, 0, 180);
  search_slider(&m.fan_angle, nullptr, " fangle", redraw, y, 0, 180);
  search_slider(&m.lengths[0], nullptr, " length0", nullptr, y, 5, 150);
  search_slider(&m.lengths[1], nullptr, " length1", nullptr, y, 5, 150);
  search_slider(&m.close_angle, nullptr, " close", close_angle_changed, y, 0, 90);
  search_slider(nullptr, &m.nedges, " Nedges", nullptr, y, 9, 30);
  search_button(108, "ACN", 0.5, y, 30);
  add_radio_in_subpanel(kRadioCheckBoxes, &m.exclude, " exclude intradomainal xings", nullptr, kDnaPage,
                        kDnaSearchSubpanel, 33, y, 125, kPageRow - 1);
  y -= kPageRow;
  range_sliders("inv", m.acni_range, nullptr, y, 0, 3);
  range_sliders("dir", m.acnd_range, nullptr, y, 0, 3);
  range_sliders("intang", m.interior_range, interior_range_changed, y, 0, 180);
  range_sliders("arc", m.arc_range, nullptr, y, 70, 120);
  search_slider(&m.search_time, nullptr, " search", nullptr, y, 0.5, 102.2);
  search_button(3, "set spar", 0.5, y, 52);
  search_button(4, "set ipar", 53.5, y, 52);
  y -= kPageRow;
  search_button(5, "set from file and search", 0.5, y, 105);
  y -= kPageRow;
  search_button(102, "search", 0.5, y, 52);
  search_button(107, "stop", 53.5, y, 52);
  search_button(105, "inv", 106.5, y, 26);
  search_button(106, "dir", 133, y, 26);
  y -= kPageRow;
  search_button(103, "pre", 0.5, y, 52);
  search_button(110, "HJ", 53.5, y, 52);
  search_button(104, "post", 106.5, y, 52);
  y -= kPageRow;
  check_box(&par::verbose, " verbose output", y);
  y -= kPageRow;
  search_slider(nullptr, &m.browse_digits, " format", dna_browse_digits_changed, y, 2, 5);
  search_slider(nullptr, &m.browse_count, " num soln", nullptr, y, 10, 1000);
  search_slider(nullptr, &m.browse_current, " load", dna_browse_slider_changed, y, 0, 100);
  // The number is the step handed to dna_browse_step: 0 loads the current solution, -1 and 1 go to
  // its neighbours.
  add_page_button(kDnaPage, kDnaSearchSubpanel, browse_button, 0, "load", 0.5, y, 52);
  add_page_button(kDnaPage, kDnaSearchSubpanel, browse_button, -1, "prev", 53.5, y, 52);
  add_page_button(kDnaPage, kDnaSearchSubpanel, browse_button, 1, "next", 106.5, y, 52);
  y -= kPageRow;
  // y is the lower edge of a box. Two lines of 5.5 make 11, and the added kPageRow - 1 puts the
  // top level with that of a normal row at y.
  add_radio_in_subpanel(kRadioExclusive, &m.method, "default|planar", nullptr, kDnaPage, kDnaSearchSubpanel, 2,
                        y - 2 * 5.5 + kPageRow - 1, 60, 2 * 5.5);
  add_radio_in_subpanel(kRadioExclusive, &m.join_type, "bezier|line", nullptr, kDnaPage, kDnaSearchSubpanel, 62,
                        y - 2 * 5.5 + kPageRow - 1, 50, 2 * 5.5);
  y -= 2 * 5.5 + 1;
  search_button(109, "remake", 0.5, y, 52);
  search_button(1, "--> Display", 106.5, y, 52);
}

void build_dna_display_panel() {
  if (display_built || !graphics_on) return;
  display_built = true;
  // Runs once, when this subpanel is first built, not each time it is shown.
  execute_command_line("backface f");
  DnaLoopModel& m = dna_loop;
  constexpr int sub = kDnaDisplaySubpanel;
  double y = cpanel_page_top();
  add_page_label(kDnaPage, sub, "cone:", y);
  y -= kPageRow;
  display_slider(&m.cone_height, nullptr, " height", redraw, y, 0.2, 5);
  display_slider(nullptr, &m.cone_slices, " slices", redraw, y, 5, 102);
  display_slider(nullptr, &m.cone_stacks, " stacks", redraw, y, 1, 30);
  add_page_label(kDnaPage, sub, "fan:", y);
  y -= kPageRow;
  display_slider(&m.fan_height, nullptr, " height", redraw, y, 0.2, 5);
  add_page_label(kDnaPage, sub, "Show:", y, 2, 60);
  add_page_label(kDnaPage, sub, "Label font:", y, 82, 76);
  y -= kPageRow;
  add_radio_in_subpanel(kRadioCheckBoxes, &m.draw_mode, " arcs| points| vectors| cones| fans| zones| perps| chords| text",
                        dna_draw_mode_changed, kDnaPage, sub, 2, y - 9 * 5.5 + kPageRow - 1, 70, 9 * 5.5);
  add_radio_in_subpanel(kRadioExclusive, &m.label_font, " Helvetica| Helvetica (sm)| Times| Other",
                        [](int, int*) { redisplay_view(); }, kDnaPage, sub, 82, y - 4 * 5.5 + kPageRow - 1, 76,
                        4 * 5.5);
  // Clears the taller of the two groups, nine lines of 5.5 and a gap of 1, which makes 50.5.
  y -= 9 * 5.5 + 1;
  // The utility sphere the model sits on: shown or not, its radius, form and refinement.
  y -= 3;
  build_sphere_panel(kDnaPage, sub, 2, y, kPageSliderHeight, 84);
  y -= 26 + kPageRow - 1;
  display_slider(&par::cyl_rad, nullptr, " cyl-rad", redraw, y, 0.02, 2);
  display_slider(&m.label_offset, nullptr, " offset", redraw, y, 0.2, 2);
  display_slider(&m.vector_scale, nullptr, " vscale", redraw, y, 0.2, 2);
  // Starts the slider at the present background, read from the green byte: 51 gives 0.2. For a
  // grey all three bytes are equal, so one is enough.
  par::bgvalue = static_cast<double>((par::background >> 8) & 0xff) / 255.0;
  display_slider(&par::bgvalue, nullptr, " bgvalue", dna_background_changed, y, 0, 1);
  add_page_button(kDnaPage, sub, dna_panel_action, 2, "--> Search", 0.5, y, 52);
}

// Lets both builders run again; the sphere block inside the display subpanel keeps its own state
// and has to be forgotten with them.
void forget_dna_panels() {
  search_built = display_built = false;
  forget_sphere_panel();
}
