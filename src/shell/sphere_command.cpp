/*
 * Checks and applies the settings of the utility sphere, whether typed as a command or made with
 * the widgets of a control-panel block. A typed line has its words and numbers checked first and
 * only then reaches set_utility_sphere, which makes the change and asks for a redraw. Widgets
 * write straight into the shared sphere state, so their callbacks catch up afterwards by comparing
 * it with the values last seen. Visibility is held by the sphere bit of special_mode, and
 * sphere_panel_show is a copy that has to be refreshed from it.
 */
#include "shell/sphere_command.h"

#include <algorithm>
#include <climits>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "physics/force_terms.h"
#include "render/special_modes.h"
#include "render/utility_sphere.h"
#include "render/window_table.h"
#include "shell/panel_widgets.h"
#include "shell/three_d_options.h"

namespace {
UtilitySphere& sphere = utility_sphere;
constexpr int kMaxSphereCircles = 1000;  // far more than a grid shows apart

// A level out of range is pulled to the nearest limit and not refused: -3 becomes 0.
int clamp_refine(int level) { return std::clamp(level, 0, kMaxSphereRefine); }

void set_sphere_colour(const std::string& spec, bool has_alpha, double alpha) {
  int r = 0, g = 0, b = 0;
  double rf, gf, bf;
  // A colour that cannot be parsed leaves the old one in place.
  if (!parse_colour_rgb(spec, &r, &g, &b, &rf, &gf, &bf)) return;
  const int a = has_alpha ? std::clamp(round_to_int(alpha * 255), 0, 255) : 255;
  // Alpha goes in the top byte, then blue, green and red in the lowest. Pure red with opacity 0.2
  // has alpha 51 and packs to 0x330000ff.
  three_d_options.colus = static_cast<PackedColour>(a) << 24 | static_cast<PackedColour>(b) << 16 |
                          static_cast<PackedColour>(g) << 8 | static_cast<PackedColour>(r);
}

bool is_sphere_option(const std::string& w) {
  for (const char* k : {"on", "off", "toggle", "cheapo", "icos", "luxo", "reset", "init", "colour", "color"})
    if (match_option(w, k)) return true;
  // This word must be typed in full, while the others go through match_option.
  return w == "eobj";
}

// The numbers of each form, read before the sphere changes: a radius above 0, a centre of
// numbers, whole numbers of circles and a level.
bool sphere_numbers_read(const CommandArgs& a, double values[4], int ints[4]) {
  const std::string& w = a.words[1];
  // Argument k is word k + 1, and its number is stored at index k. For `sphere cheapo 12 24 5` the
  // word cheapo is argument 0, so 12 lands in ints[1], 24 in ints[2] and 5 in values[3], where
  // set_utility_sphere reads them.
  auto whole = [&](int k, long long least, long long most, const char* what) {
    return integer_argument(a, k, least, most, what, &ints[k]);
  };
  if (a.argc == 0) return true;
  // Option words first: on, off and the prefixes of toggle read as numbers too.
  if (is_sphere_option(w)) {
    if (match_option(w, "cheapo"))
      // Fewer than one circle is one; more than the grid can draw is a slip.
      return (a.argc < 2 || whole(1, INT_MIN, kMaxSphereCircles, "a number of latitude circles")) &&
             (a.argc < 3 || whole(2, INT_MIN, kMaxSphereCircles, "a number of meridians")) &&
             (a.argc < 4 || real_argument(a, 3, "a margin in degrees", &values[3])) &&
             no_more_arguments(a, 4, "sphere cheapo [LATITUDES [MERIDIANS [MARGIN]]]");
    // The whole int range is let through because clamp_refine limits the level when it is applied.
    if (match_option(w, "icos") || match_option(w, "luxo"))
      return (a.argc < 2 || whole(1, INT_MIN, INT_MAX, "a refinement level")) &&
             no_more_arguments(a, 2, "sphere icos|luxo [LEVEL]");
    // Only the opacity is checked here; the colour itself is parsed in set_sphere_colour.
    if (match_option(w, "colour") || match_option(w, "color"))
      return (a.argc < 3 || real_within(a, 2, 0, 1, "an opacity", &values[2])) &&
             no_more_arguments(a, 3, "sphere colour COLOUR [OPACITY]");
    return no_more_arguments(a, 1, ("sphere " + w).c_str());
  }
  const char* usage = "sphere R, sphere X Y [Z], sphere R X Y Z or sphere on|off|toggle|cheapo|icos|luxo|reset|colour";
  if (!no_more_arguments(a, 4, usage)) return false;
  // One number or four: the first is the radius; two or three: the centre.
  const bool radius_first = a.argc == 1 || a.argc == 4;
  if (radius_first && !positive_real(a, 0, "a radius", &values[0])) return false;
  for (int k = radius_first ? 1 : 0; k < a.argc; ++k)
    if (!real_argument(a, k, "a coordinate", &values[k])) return false;
  return true;
}

void sphere_command(CommandArgs& a) {
  // The checks write into these local copies, so the numbers held in the arguments stay as they
  // were.
  double values[4] = {a.doubles[0], a.doubles[1], a.doubles[2], a.doubles[3]};
  int ints[4] = {a.ints[0], a.ints[1], a.ints[2], a.ints[3]};
  // A word that is neither an option nor a number would read as a radius of 0.
  if (a.argc >= 1 && !is_number_kind(a.kinds[0]) && !is_sphere_option(a.words[1])) {
    complain_with_string("!unknown option `%s'", a.words[1].c_str());
    return;
  }
  if (!sphere_numbers_read(a, values, ints)) return;
  set_utility_sphere(a.words[1], a.words[2], values, ints, a.argc);
}
}  // namespace

// Both the command and the panel come through here, and the panel skips the checks above, so the
// limits on circles and level are applied again. The first matching word wins, and the number
// forms are tried only after the option words.
void set_utility_sphere(const std::string& w1, const std::string& w2, const double values[4], const int ints[4],
                        int count) {
  using special_bits::kSphere;
  // The count includes the option word itself, so a number after it needs at least 2. The panel
  // passes 1 and an empty word, which changes the form and keeps its numbers.
  const bool more = count >= 2 && !w2.empty();
  if (match_option(w1, "on")) {
    special_mode |= kSphere;
  } else if (match_option(w1, "off")) {
    special_mode &= ~kSphere;
  } else if (match_option(w1, "toggle")) {
    special_mode ^= kSphere;
  } else if (match_option(w1, "cheapo")) {
    sphere.icos_wire = false;
    // The forms are 1 for luxo, 2 for cheapo and 4 for icos, the same values the panel's choice
    // stores.
    sphere.display_bits = 2;
    if (more) {
      // The cached grid was built with the old circles, so it is dropped only when new numbers
      // arrive.
      invalidate_sphere_grid_list();
      sphere.latitudes = std::max(ints[1], 1);
      if (count >= 3) sphere.meridians = std::max(ints[2], 1);
      if (count >= 4) sphere.margin = values[3];
    }
  } else if (match_option(w1, "icos")) {
    sphere.icos_wire = true;
    sphere.display_bits = 4;
    if (more) {
      invalidate_sphere_icos_lists();
      sphere.refine = clamp_refine(ints[1]);
    }
  } else if (match_option(w1, "luxo")) {
    // Unlike cheapo and icos, this form leaves icos_wire as it was. It shares the refinement level
    // with icos, so a level given to one holds for the other.
    sphere.display_bits = 1;
    if (more) {
      invalidate_sphere_icos_lists();
      sphere.refine = clamp_refine(ints[1]);
    }
  } else if (match_option(w1, "reset") || match_option(w1, "init")) {
    reset_utility_sphere();
  } else if (match_option(w1, "colour") || match_option(w1, "color")) {
    if (count >= 2) set_sphere_colour(w2, count >= 3, values[2]);
  } else if (w1 == "eobj") {
    write_icos_vertices = 1;
    // Dropping the lists makes the vertices be built again with the flag set. The return below
    // skips the report, the redisplay and the check box.
    invalidate_sphere_icos_lists();
    print_message("will write vertices\n");
    return;
  } else if (count == 1) {
    utility_sphere_radius = values[0];
  } else if (count == 2 || count == 3) {
    // Absent numbers read as 0: two numbers put the centre in the plane z = 0.
    utility_sphere_centre = {values[0], values[1], count == 3 ? values[2] : 0.0};
  } else if (count >= 4) {
    // `sphere 2 1 0 3` gives radius 2 and centre (1, 0, 3).
    utility_sphere_radius = values[0];
    utility_sphere_centre = {values[1], values[2], values[3]};
  }
  if (par::verbose > 1)
    print_message(format_text("Utility sphere of radius %.2f at (%.2f, %.2f, %.2f) %s", utility_sphere_radius,
                              utility_sphere_centre.x, utility_sphere_centre.y, utility_sphere_centre.z,
                              (special_mode & kSphere) ? "on\n" : "off\n"));
  redisplay_view();
  sphere_panel_show = (special_mode & kSphere) ? 1 : 0;
}

int sphere_panel_show = 0;

namespace {
// The values at the last callback. Zero is none of the three forms, so after forget_sphere_panel
// the next callback applies the chosen form afresh.
int refine_seen = 0, display_bits_seen = 0;

// The block's check box, thumbwheels and choice: the sphere shown or not, its form and its
// refinement as the widgets have them.
void sphere_block_changed() {
  // This has to come before set_utility_sphere, which ends by overwriting sphere_panel_show from
  // the mask: a click not yet carried into the mask would be lost.
  execute_command_line(sphere_panel_show ? "spec +sphere" : "spec -sphere");
  const int bits = sphere.display_bits;
  // The widget has already stored the new bits; the call below brings icos_wire into line with
  // them. The fourth choice matches none of the three values and passes by.
  if (bits != display_bits_seen && (bits == 1 || bits == 2 || bits == 4)) {
    const double values[4] = {};
    const int ints[4] = {};
    set_utility_sphere(bits == 1 ? "luxo" : bits == 4 ? "icos" : "cheapo", "", values, ints, 1);
  }
  // The thumbwheel writes the level directly, so it is limited before the comparison, and the
  // lists are rebuilt only for a real change.
  sphere.refine = clamp_refine(sphere.refine);
  if (sphere.refine != refine_seen) invalidate_sphere_icos_lists();
  redisplay_view();
  refine_seen = sphere.refine;
  display_bits_seen = sphere.display_bits;
}
void sphere_show_changed(int, int*) { sphere_block_changed(); }
void sphere_refine_changed() { sphere_block_changed(); }
void sphere_radius_changed() { redisplay_view(); }

// The block's button tells where the sphere is and whether it is shown.
void sphere_button(int) {
  const int was = par::verbose;
  // The sphere's report is printed only above verbosity 1, so the level is raised for this one
  // command and then put back. A higher level is kept.
  par::verbose = std::max(was, 2);
  execute_command_line("sphere");
  par::verbose = was;
}
}  // namespace

void build_sphere_panel(int page_mask, int subpanel_mask, double x, double y, double t, double l) {
  // The copy is refreshed first, so the new check box starts out agreeing with the mask.
  sphere_panel_show = (special_mode & special_bits::kSphere) ? 1 : 0;
  const PackedColour c = default_button_colour;
  // The button as wide as its label, so that the check box beside it is not drawn over it.
  add_button_in_subpanel(nullptr, sphere_button, 0, "Utility sphere", "Utility sphere", c, c, page_mask, subpanel_mask,
                         x, y, 34, 10);
  add_radio_in_subpanel(kRadioCheckBoxes, &sphere_panel_show, " show", sphere_show_changed, page_mask, subpanel_mask,
                        x + 35, y + 1, 30, 6);
  // The radius is a real number and goes in through the first pointer; the refinement below is an
  // int and uses the second.
  add_slider_in_subpanel(kSliderHorizontal | kSliderThumbwheel | kSliderLog, &utility_sphere_radius, nullptr,
                         " radius", sphere_radius_changed, page_mask, subpanel_mask, x, y - 12, t, l, 0.2, 5.0);
  add_slider_in_subpanel(kSliderHorizontal | kSliderThumbwheel | kSliderLinear, nullptr, &sphere.refine, " refine",
                         sphere_refine_changed, page_mask, subpanel_mask, x, y - 24, t, l, 0, 5);
  add_radio_in_subpanel(kRadioExclusive, &sphere.display_bits, " luxo| cheapo| icos| other", sphere_show_changed,
                        page_mask, subpanel_mask, 90, y - 26, 30, 24);
}

void sync_sphere_button(int old_value, int* target) {
  // The copy is refreshed even when the target is null or unchanged; only the redraw depends on a
  // change.
  sphere_panel_show = (special_mode & special_bits::kSphere) ? 1 : 0;
  if (target && *target != old_value) redisplay_window(0);
}

void forget_sphere_panel() { refine_seen = display_bits_seen = 0; }

void register_sphere_commands() {
  register_command("sphere", sphere_command);
  // The general reset and `sphere reset` run the same function, so both restore the same state.
  add_reset_step(ResetPlace::kShapes, reset_utility_sphere);
}
