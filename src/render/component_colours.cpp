// The colour command: component colours from names, RGB or HSV values, the switch between
// own and automatic colours, listings, and lookups in the colour-name database.
#include <algorithm>
#include <string>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "render/colour_modes.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/window_table.h"

// Sets, switches and lists the colours stored per component in component_table. colour_command
// deals with the keyword forms itself and hands the rest to set_component_colour, which checks the
// arguments before it writes. Which colours are drawn depends on the mode behind target_mode(), so
// giving a colour both fills the table and selects mode 4. Setting par::dirty marks the view for
// redrawing. Registration also installs the hook through which other code has the hue colours
// recomputed.
void register_colour_commands();

namespace {
// The colouring parameter that the command switches: cylinders while they are drawn, else
// tubes. 4 shows the components' own colours, 2 evenly spaced hues.
int& target_mode() { return (knot_drawing_mode & drawing_bits::kCylinders) ? par::ccmode : par::scmode; }

// Arguments from..to (indices from 0) are all integers.
bool all_integers(const CommandArgs& a, int from, int to) {
  // Indices here count from 0, as in kinds, ints and doubles, while words counts from 1: words[1]
  // and ints[0] are the same argument.
  for (int k = from; k <= to; ++k)
    if (a.kinds[static_cast<std::size_t>(k)] != kWordInteger) return false;
  return true;
}

constexpr const char* kColourForms =
    "colour [C] | C|all|last SPEC | C1 C2 SPEC | C|all R G B | C1 C2 R G B | on | off | auto | init | match [R G B] | "
    "comps | choose | set FILE | -lookup SPEC | list | all random";

// The components and numbers of the general form: every component given lies in the link
// ("all" and "last" too), and the three numbers of the RGB or HSV forms are numbers; an RGB
// colour of whole numbers takes 0 to 255. Nothing changes until they are read.
bool component_colour_words_valid(const CommandArgs& a) {
  const std::string& w1 = a.words[1];
  int c = 0;
  // No argument means a listing, and the four keywords name no component, so there is nothing to
  // look up.
  if (a.argc == 0 || (a.argc == 1 && (w1 == "init" || w1 == "auto" || w1 == "off" || w1 == "on"))) return true;
  // "all" skips the component lookup only before one colour word or three numbers. With 3 or 5
  // arguments the first two words are a range, so both must be components.
  if (!(w1 == "all" && (a.argc == 2 || a.argc == 4)) && !component_argument(a, 0, &c)) return false;
  if ((a.argc == 3 || a.argc == 5) && !component_argument(a, 1, &c)) return false;
  if (a.argc == 4 || a.argc == 5) {
    // The three numbers are always the last three arguments: index 1 onward with 4 arguments,
    // index 2 onward with 5.
    const int c0 = a.argc - 3;
    if (!number_arguments(a, c0, kColourForms)) return false;
    // Only whole numbers are limited to 0..255. One number that is not an integer makes the triple
    // HSV, which gets no range check here.
    if (all_integers(a, c0, c0 + 2))
      for (int k = c0; k <= c0 + 2; ++k)
        if (!integer_argument(a, k, 0, 255, "a colour value", &c)) return false;
  }
  return true;
}

// Handles 0 to 5 arguments: two or more set a colour, one is a keyword or a component to list, and
// none lists every component. Each colour form ends up as rgb fractions, which are then written
// over the range first..last.
void set_component_colour(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  if (a.argc > 5) {
    complain("!bad parameters");
    return;
  }
  // This must come before the table and the modes are touched, because the code below uses the
  // numbers without checking them again.
  if (!component_colour_words_valid(a)) return;
  const int first_arg = w1 == "last" ? component_count - 1 : a.ints[0];
  if (a.argc >= 2) {
    int first = first_arg, last = first_arg;
    double rgb[3];
    std::string description;
    if (a.argc == 2 || a.argc == 3) {
      // The colour word is the last argument, and since words counts from 1, argc itself is its
      // index.
      const std::string& spec = a.words[static_cast<std::size_t>(a.argc)];
      int r, g, b;
      // An unknown colour returns before the mode changes, so both the table and the colouring
      // stay as they were.
      if (!parse_colour_rgb(spec, &r, &g, &b, &rgb[0], &rgb[1], &rgb[2])) return;
      description = format_text("`%s'", spec.c_str());
      target_mode() = 4;
    } else if (a.argc == 4 || a.argc == 5) {
      const int c0 = a.argc - 3;  // index (from 0) of the first colour value
      // Whole numbers are always taken as RGB: 0 120 1 1 gives component 0 the RGB colour (120, 1,
      // 1), not hue 120. Each value is divided by 255, so 255 becomes 1.0.
      if (all_integers(a, c0, c0 + 2)) {
        const int r = a.ints[static_cast<std::size_t>(c0)], g = a.ints[static_cast<std::size_t>(c0 + 1)],
                  b = a.ints[static_cast<std::size_t>(c0 + 2)];
        rgb[0] = r / 255.0, rgb[1] = g / 255.0, rgb[2] = b / 255.0;
        description = format_text("RGB of (%d, %d, %d)", r, g, b);
      } else {
        const double h = a.doubles[static_cast<std::size_t>(c0)], s = a.doubles[static_cast<std::size_t>(c0 + 1)],
                     v = a.doubles[static_cast<std::size_t>(c0 + 2)];
        convert_hsv_to_rgb(&rgb[0], &rgb[1], &rgb[2], h, s, v);
        description = format_text("HSV of (%f, %f, %f)", h, s, v);
      }
      target_mode() = 4;
    }
    // The two ends may come in either order: "colour 5 2 red" sets components 2 to 5.
    if (a.argc == 3 || a.argc == 5) {
      first = std::min(first_arg, a.ints[1]);
      last = std::max(first_arg, a.ints[1]);
    } else if (w1 == "all") {
      first = 0;
      last = component_count - 1;
    }
    // Keeps the loop inside component_table whatever the arguments gave.
    last = std::min(last, component_capacity - 1);
    first = std::max(first, 0);
    if (par::verbose >= 2) {
      if (first == last)
        print_message(format_text("setting colour of component #%d to %s\n", first, description.c_str()));
      else
        print_message(
            format_text("setting colour of components #%d to #%d to %s\n", first, last, description.c_str()));
    }
    for (int c = first; c <= last; ++c) {
      auto& colour = component_table[static_cast<std::size_t>(c)].colour;
      colour = {rgb[0], rgb[1], rgb[2]};
    }
    par::dirty = 1;
    return;
  }
  if ((w1 == "init" || w1 == "auto" || w1 == "off" || w1 == "on") && !no_more_arguments(a, 1, kColourForms)) return;
  if (w1 == "init") {
    colour_components_by_hue(1);
    // The new colours matter to the view only while mode 4 shows the components' own colours, so
    // other modes need no redraw.
    if (target_mode() == 4) par::dirty = 1;
    return;
  }
  // With 5 components the hue step becomes 72 degrees. With none the old step stays, which avoids
  // a division by zero.
  if (w1 == "auto") {
    target_mode() = 2;
    // The hue step that spreads the components around the colour circle.
    if (component_count > 0) par::hincr = 360.0 / component_count;
    colour_components_by_hue(0);
    redisplay_view();
    return;
  }
  // Selects the same mode as "auto" but leaves the hue step and the stored colours alone.
  if (w1 == "off") {
    target_mode() = 2;
    if (par::verbose >= 1) print_message("fancy colouring disabled\n");
    par::dirty = 1;
    return;
  }
  if (w1 == "on") {
    target_mode() = 4;
    if (par::verbose >= 1) print_message("fancy colouring enabled\n");
    par::dirty = 1;
    return;
  }
  // Only the listing forms get this far. The hue colouring runs before the table is read, so the
  // lines print the values it leaves there.
  colour_components_by_hue(0);
  auto line = [](int c) {
    const auto& colour = component_table[static_cast<std::size_t>(c)].colour;
    print_message(format_text("colour %d rgb:%f/%f/%f\n", c, colour[0], colour[1], colour[2]));
  };
  if (a.argc == 0) {
    for (int c = 0; c < component_count; ++c) line(c);
  } else if (first_arg >= 0 && first_arg < component_count) {
    line(first_arg);
  }
}

void colour_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  // Runs one full command per component, so the word "random" is looked up separately for each of
  // them.
  if (a.argc == 2 && w1 == "all" && a.words[2] == "random") {
    for (int k = 0; k < component_count; ++k) execute_command_line(format_text("colour %d random", k));
    return;
  }
  if (a.argc >= 1 && w1 == "choose") {
    print_message_string(pick_random_colour_name(a.words[2], a.argc) + "\n");
    return;
  }
  // The counts include the word "match" itself: 1 means no numbers, 4 means three.
  if (w1 == "match" && a.argc != 1 && a.argc != 4) {
    complain(format_text("!colour match takes three numbers or none: %s", kColourForms));
    return;
  }
  if (a.argc == 4 && w1 == "match") {
    // Index 0 is the word "match", so the colour values are at 1 to 3.
    if (!number_arguments(a, 1, "colour match [R G B]")) return;
    print_message_string(find_nearest_colour_name(a.doubles[1], a.doubles[2], a.doubles[3]) + "\n");
    return;
  }
  if (a.argc == 1 && w1 == "match") {
    for (int c = 0; c < component_count; ++c) {
      const auto& colour = component_table[static_cast<std::size_t>(c)].colour;
      print_message(format_text("colour %d %s\n", c, find_nearest_colour_name(colour[0], colour[1], colour[2]).c_str()));
    }
    return;
  }
  if (a.argc == 1 && w1 == "comps") {
    for (int c = 0; c < component_count; ++c) {
      const auto& colour = component_table[static_cast<std::size_t>(c)].colour;
      print_message(format_text("colour %d %f %f %f\n", c, colour[0], colour[1], colour[2]));
    }
    return;
  }
  if ((w1 == "set" || w1 == "-lookup") &&
      (!argument_given(a, 1, w1 == "set" ? "a colour file" : "a colour") || !no_more_arguments(a, 2, kColourForms)))
    return;
  if ((w1 == "comps" || w1 == "list" || w1 == "show") && !no_more_arguments(a, 1, kColourForms)) return;
  if (w1 == "set") {
    load_colour_file(a.words[2]);
  } else if (w1 == "-lookup") {
    // The lookup runs with messages silenced, and the old setting returns before either outcome is
    // reported, so the result or the complaint follows the user's own setting.
    int saved = par::silent;
    par::silent = 1;
    int r = 0, g = 0, b = 0;
    double fr = 0, fg = 0, fb = 0;
    int ok = parse_colour_rgb(a.words[2], &r, &g, &b, &fr, &fg, &fb);
    par::silent = saved;
    if (ok)
      print_message(format_text("%f %f %f %d %d %d\n", fr, fg, fb, r, g, b));
    else
      complain_with_string("!colour `%s' not found", a.words[2].c_str());
  } else if (w1 == "list") {
    print_colour_list();
  } else if (w1 == "show") {
    // The colour chooser scene needs the view window and the chooser; nothing without them.
    windows_needed("colour show");
  } else {
    // Any other first word is treated as a component, "all", "last" or a mode keyword.
    set_component_colour(a);
  }
}
}  // namespace

void register_colour_commands() {
  register_command("colour,color", colour_command);
  // A new hue step (after loading or duplicating) gives the automatic colours at once.
  recolour_components_hook = [] { colour_components_by_hue(0); };
}
