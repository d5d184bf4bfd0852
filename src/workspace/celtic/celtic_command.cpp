// The `celtic` command: builds, edits, traces and copies the Celtic design from the command
// language, with or without the designer open; also the designer's show mask, colours,
// simulated clicks and reset.
#include <climits>
#include <cmath>

#include "command/line_executor.h"
#include "core/command_registry.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/display_requests.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "render/drawing_commands.h"
#include "workspace/celtic/celtic.h"

// Turns the words of a `celtic` command into calls on the grid, tracing and copying functions.
// Each command first passes a check of its numbers, so a mistyped one is refused before the design
// changes, and then a chain of option tests picks the call. Words are counted from 1, but their
// numeric readings in ints, doubles and kinds lie one lower: the first argument after the option
// is words[2] and ints[1]. The show mask, colours and a few switches live here as state that
// outlasts a command, and the drawing side reads the colours through a lookup by word.
int celtic_show_mask = 43;

namespace {

struct ShowFlag {
  char letter;
  int bit;
};
// Each letter owns one bit, so a set of letters is the sum of its bits: "psbk" gives 1 + 2 + 8 +
// 32 = 43, the mask the designer starts with.
constexpr ShowFlag celtic_show_flags[] = {{'p', 1}, {'s', 2}, {'t', 4}, {'b', 8}, {'i', 16}, {'k', 32}, {'n', 64}};

struct CelticColour {
  const char* word;
  std::array<double, 3> rgb;
};
// Not constant, because the colour command overwrites the fractions in place. The words here are
// also the ones the argument check accepts, and the first entry is the fallback of celtic_colour.
CelticColour celtic_colours[] = {
    {"p", {0, 0.4, 0.4}}, {"ph", {0, 1, 1}},     {"pb", {1, 0.6, 0}},          {"s", {0.2, 0.2, 0.2}},
    {"sh", {1, 1, 1}},    {"sb", {1, 0, 0}},     {"t", {0, 0.5, 0}},           {"bg", {0.2667, 0.2667, 0.2667}},
    {"kp", {1, 1, 1}},
};

// Used for both the columns and the rows when `celtic grid` or `celtic cgrid` is given no numbers,
// which makes a 4 x 4 grid.
int regular_ncols = 4;
int legacy_method = 0;
int location_debug = 0;

// Everything from the third word on is joined with single spaces, so a colour may be several
// words: `celtic colour ph 0 1 1` looks up "ph" and parses "0 1 1".
void set_celtic_colour(const CommandArgs& a) {
  if (a.argc > 2) {
    std::string spec;
    for (int i = 3; i <= a.argc; ++i) spec += (i > 3 ? " " : "") + a.words[i];
    double r = 0, g = 0, b = 0;
    // The table is written only after the whole colour has parsed, so a bad one leaves the old
    // colour in place.
    if (!parse_colour_fractions(spec, &r, &g, &b)) return;
    for (CelticColour& c : celtic_colours)
      if (a.words[2] == c.word) c.rgb = {r, g, b};
    request_view_redisplay();
    return;
  }
  print_message("usage: celtic colour WHICH COLOUR_NAME\n");
  print_message("       where WHICH is one of p ph pb s sh sb t kp bg\n");
  print_message("       p == primary, s == secondary, t == tertiary\n");
  print_message("       h == hover, b == breakline\n");
  print_message("       kp == knot path, bg = background\n");
}

// Accepts either a whole number, taken as the mask itself, or a word of flag letters.
void set_show(const CommandArgs& a) {
  if (a.argc < 2) return;
  if (a.kinds[1] == kWordInteger && a.argc == 2) {
    celtic_show_mask = a.ints[1];
    return;
  }
  // The mask is gathered aside and stored only when every letter is known; one unknown letter
  // leaves the present mask as it was.
  int mask = 0;
  for (char ch : a.words[2]) {
    bool known = false;
    for (const ShowFlag& f : celtic_show_flags)
      if (f.letter == ch) {
        mask |= f.bit;
        known = true;
      }
    if (!known) {
      print_message(format_text("unknown value `%c'", ch));
      return;
    }
  }
  celtic_show_mask = mask;
  request_view_redisplay();
}

// The option arrives shortened to "i", "o", "pi" or "po", so its last letter is the inside or
// outside choice handed on. The number of arguments tells the forms apart, and the last argument
// is the on or off value, read as 1 or 0.
void region_command(const CommandArgs& a, const std::string& option) {
  const int n = a.argc - 1;
  if (option.size() >= 2 && option[0] == 'p') {
    Vec3 point, dir;
    set_vector(point, a.doubles[1], a.doubles[2], 0);
    int value = 0;
    if (n == 4) {
      // The angle is in degrees and becomes a unit direction: 90 gives (0, 1) up to rounding.
      const double t = a.doubles[3] * M_PI / 180.0;
      set_vector(dir, std::cos(t), std::sin(t), 0);
      value = a.ints[4];
    } else if (n == 5) {
      set_vector(dir, a.doubles[3], a.doubles[4], 0);
      value = a.ints[5];
    } else {
      print_message("usage: celtic pinside|poutside XCEN YCEN ANGLE on|off\n");
      print_message("       celtic pinside|poutside XCEN YCEN XDIR YDIR on|off\n");
      return;
    }
    set_celtic_halfplane_region(option[1], value, point, dir);
    return;
  }
  if (n == 3) {
    // The short form has no centre, so the ring lies around the origin.
    set_celtic_ring_region(option[0], a.ints[3], a.doubles[1], a.doubles[2], 0, 0);
  } else if (n == 5) {
    set_celtic_ring_region(option[0], a.ints[5], a.doubles[1], a.doubles[2], a.doubles[3], a.doubles[4]);
  } else {
    print_message("usage: celtic inside|outside RADMIN RADMAX on|off\n");
    print_message("       celtic inside|outside RADMIN RADMAX XCEN YCEN on|off\n");
  }
}

void mesh_command(const CommandArgs& a) {
  // Silences the verbose reports while the mesh is built; the old value must come back before the
  // copy below, which prints its bead and crossing counts only when verbose is on.
  const int saved = par::verbose;
  par::verbose = 0;
  if (!legacy_method) {
    print_message("using new method\n");
    // The count is a fixed 4 because the builder refuses any other; it takes a mask below 1 as 63,
    // the bits of all six faces.
    build_celtic_box_mesh(4, a.ints[1], a.ints[2], a.ints[3], a.ints[4]);
  } else {
    // No outside grid constructor ships, so the legacy line reports it missing.
    print_message("using legacy method\n");
    execute_command_line(format_text("construct CelticGrid %d %s %s %f %f %f %f", 6301, a.words[1].c_str(),
                                     a.words[2].c_str(), a.doubles[1], a.doubles[2], a.doubles[3], a.doubles[4]));
  }
  par::verbose = saved;
  // Goes back through the command language into celtic_command, which traces the new grid and
  // copies it.
  if (!celtic_page_showing) execute_command_line("celt copy");
}

bool is_mesh_kind(const std::string& w) {
  for (const char* kind : {"box", "star", "voxel", "Penrose", "Ammann", "tube", "Image"})
    if (match_option_nocase(w, kind)) return true;
  return false;
}

// The numbers of the option, read before the designer changes: every word where a number
// belongs is one (on and off read as 1 and 0), and words past the option's form are refused.
bool celtic_numbers_read(const CommandArgs& a) {
  // The options tested here must select the same ones as the chain in celtic_command. A word that
  // matches none passes, so that the chain can make the complaint about an unknown option.
  const std::string& w = a.words[1];
  auto p = [&](const char* keyword) { return !w.empty() && match_option(w, keyword); };
  // Arguments `from` to `to` (counted after the option word, from 1) that were given.
  auto reals = [&](int from, int to, const char* what) {
    double v = 0;
    // Stops at the last argument given, so optional ones may be missing; those that are required
    // are demanded separately through needs.
    for (int k = from; k <= to && k < a.argc; ++k)
      if (!real_argument(a, k, what, &v)) return false;
    return true;
  };
  auto wholes = [&](int from, int to, const char* what) {
    int v = 0;
    for (int k = from; k <= to && k < a.argc; ++k)
      if (!integer_argument(a, k, INT_MIN, INT_MAX, what, &v)) return false;
    return true;
  };
  // One more than the option's own arguments, because argc counts the option word too.
  auto form = [&](int most, const char* usage) { return no_more_arguments(a, most + 1, usage); };
  auto needs = [&](int k, const char* what) { return argument_given(a, k, what); };
  if (p("grid") || p("cgrid"))
    return wholes(1, 2, "a number of cells") && reals(3, 4, "a radius") && form(4, "celtic grid|cgrid [NCOLS [NROWS [INNER [INCR]]]]");
  if (p("diagram") || p("copy") || p("dual")) return form(0, ("celtic " + w).c_str());
  if (p("rotate")) return needs(1, "an angle in degrees") && reals(1, 1, "an angle in degrees") && form(1, "celtic rotate ANGLE");
  if (p("translate")) return needs(2, "a shift") && reals(1, 2, "a shift") && form(2, "celtic translate DX DY");
  if (p("scale")) return needs(1, "a scale factor") && reals(1, 3, "a scale factor") && form(3, "celtic scale SX [SY [SZ]]");
  if (p("sproject")) return reals(1, 1, "a radius") && form(1, "celtic sproject [R]");
  if (p("random")) return reals(2, 2, "a fraction") && form(2, "celtic random WHICH [FRACTION]");
  if (p("auto")) return needs(1, "an on or off switch") && wholes(1, 1, "an on or off switch") && form(1, "celtic auto N");
  if (p("show")) return form(1, "celtic show [MASK or LETTERS]");
  if (p("clear")) return form(1, "celtic clear [WHICH]");
  if (p("border")) return wholes(1, 2, "a number of cells") && reals(3, 3, "a width") && form(3, "celtic border [NCOLS [NROWS [WIDTH]]]");
  if (!w.empty() && is_mesh_kind(w))
    return wholes(1, 4, "a mesh size or mask") && form(4, ("celtic " + w + " NX NY NZ [MASK]").c_str());
  if (p("info")) return true;
  if (p("inside") || p("outside") || p("pinside") || p("poutside"))
    return reals(1, a.argc - 2, "a number") && wholes(a.argc - 1, a.argc - 1, "on or off") &&
           form(5, "celtic inside|outside|pinside|poutside NUMBERS on|off");
  if (p("smallest") || p("nonugatories") || p("legacy") || p("debug"))
    return wholes(1, 1, "a whole number") && form(1, ("celtic " + w + " [N]").c_str());
  if (p("colour") || p("color")) {
    if (a.argc < 3) return true;  // the usage lines follow
    for (const CelticColour& c : celtic_colours)
      if (a.words[2] == c.word) return true;
    complain(format_text("!`%s' is not a colour of the designer: p ph pb s sh sb t kp bg", a.words[2].c_str()));
    return false;
  }
  if (p("click")) return needs(2, "a coordinate") && reals(1, 2, "a coordinate") && form(2, "celtic click X Y");
  if (w == "reset" || w == "init") return form(0, ("celtic " + w).c_str());
  return true;
}

void celtic_command(CommandArgs& a) {
  const std::string w = a.argc >= 1 ? a.words[1] : std::string();
  // One less than argc, so `celtic scale 2 3` has argc 3 and n 2.
  const int n = a.argc - 1;  // the arguments after the option word
  auto p = [&](const char* keyword) { return !w.empty() && match_option(w, keyword); };
  if (!celtic_numbers_read(a)) return;
  if (p("grid") || p("cgrid")) {
    const std::uint32_t shape = p("cgrid") ? kCelticCirc : kCelticRect;
    // The 3 stands for the option word and two sizes, matching the argc passed in the other
    // branch, so the radii count as not given.
    if (n == 0) build_celtic_grid(regular_ncols, regular_ncols, shape, 3, 0, -1);
    else build_celtic_grid(a.ints[1], a.ints[2], shape, a.argc, a.doubles[3], a.doubles[4]);
  } else if (p("diagram")) {
    trace_celtic_knot(nullptr, nullptr);
    request_view_redisplay();
  } else if (p("copy")) {
    copy_celtic_to_arena();
  } else if (p("dual")) {
    make_celtic_dual();
  } else if (p("rotate")) {
    rotate_celtic_grid(a.doubles[1]);
  } else if (p("translate")) {
    translate_celtic_grid(a.doubles[1], a.doubles[2]);
  } else if (p("scale")) {
    // n goes along so that the scaling can tell how many of the three factors were typed.
    scale_celtic_grid(a.doubles[1], a.doubles[2], a.doubles[3], n);
  } else if (p("sproject")) {
    project_celtic_grid_on_sphere(n >= 1 ? a.doubles[1] : 10.0);
  } else if (p("random")) {
    randomize_celtic_grid(a.words[2], n, a.doubles[2]);
  } else if (p("auto")) {
    celtic_auto_trace = a.ints[1];
  } else if (p("show")) {
    set_show(a);
  } else if (p("clear")) {
    clear_celtic_by_word(n >= 1 ? a.words[2] : std::string());
  } else if (p("border")) {
    make_celtic_border_grid(a.ints[1], a.ints[2], a.ints[3], n);
  } else if (!w.empty() && is_mesh_kind(w)) {
    mesh_command(a);
  } else if (p("info")) {
  } else if (p("inside") || p("outside") || p("pinside") || p("poutside")) {
    region_command(a, p("inside") ? "i" : p("outside") ? "o" : p("pinside") ? "pi" : "po");
  } else if (p("smallest")) {
    // Without a number the option only reports the setting. The copy to the arena gives up,
    // leaving the present link alone, when the smallest component is below this limit: with 5, a
    // component of 4 points stops it.
    if (n >= 1) celtic_smallest_allowed = a.ints[1];
    print_message(format_text("smallest number of points allowed in any component is %d\n", celtic_smallest_allowed));
  } else if (p("nonugatories")) {
    // Any nonzero number counts as on; a design with a nugatory crossing is then not copied.
    if (n >= 1) celtic_no_nugatories = a.ints[1] != 0;
    print_message(std::string(celtic_no_nugatories ? "no" : "yes") + " nugatories\n");
  } else if (p("colour") || p("color")) {
    set_celtic_colour(a);
  } else if (p("legacy")) {
    if (n == 1) legacy_method = a.ints[1] != 0;
    print_message(legacy_method ? "using legacy method\n" : "using new method\n");
  } else if (p("click")) {
    simulated_celtic_click(a.doubles[1], a.doubles[2], location_debug);
  } else if (p("debug")) {
    if (n == 1) location_debug = a.ints[1] != 0;
    print_message(location_debug ? "debug on\n" : "debug off\n");
  } else if (w == "reset" || w == "init") {
    reset_celtic();
  } else {
    complain(format_text("!unknown option: `%s'", w.c_str()));
  }
}

}  // namespace

// Returns a reference into the table, so a holder sees later colour changes. An unknown word gives
// the colour of "p".
const std::array<double, 3>& celtic_colour(const char* word) {
  for (const CelticColour& c : celtic_colours)
    if (std::string(word) == c.word) return c.rgb;
  return celtic_colours[0].rgb;
}

// Runs for `celtic reset` and `celtic init` and also as a reset hook. It marks the grid as absent
// without emptying the cells here, and leaves the colours, show mask, legacy switch and debug
// switch as they are.
void reset_celtic() {
  celtic_smallest_allowed = 0;
  celtic_no_nugatories = 0;
  celtic_radius_increment = 2.0;
  celtic_auto_trace = 1;
  celtic_grid_present = 0;
}

void register_celtic_commands() {
  register_celtic_file_sections();
  add_reset_hook(reset_celtic, nullptr);
  // Hands the designer's drawing function to the drawing commands through a hook.
  celtic_display_hook = celtic_display_function;
  register_command("celtic,celt,keltic", celtic_command);
}
