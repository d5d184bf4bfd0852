// The colour command: colour lookups in the colour-name database and the colouring modes.
// Component colours themselves live in the knot store; until it exists the forms that
// colour components check their colour and switch the mode but have no component to paint.
#include <string>

#include "command/command_registry.h"
#include "core/colours.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"

void register_colour_commands();

namespace {
// The colouring parameter that the command switches: 4 shows the components' own colours,
// 2 evenly spaced hues.
int& target_mode() { return par::scmode; }

void set_component_colour(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  if (a.argc >= 2) {
    target_mode() = 4;
    if (a.argc == 2 || a.argc == 3) {
      double r, g, b;
      if (!parse_colour_fractions(a.words[static_cast<std::size_t>(a.argc)], &r, &g, &b)) return;
    } else if (a.argc > 5) {
      complain("!bad parameters");
      return;
    }
    par::dirty = 1;
    return;
  }
  if (w1 == "init") return;  // every component by hue: none without a knot store
  if (w1 == "auto") {
    target_mode() = 2;
    return;
  }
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
  }
}

void colour_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  if (a.argc == 2 && w1 == "all" && a.words[2] == "random") return;  // no components to colour
  if (a.argc >= 1 && w1 == "choose") {
    print_message_string(pick_random_colour_name(a.words[2], a.argc) + "\n");
    return;
  }
  if (a.argc == 4 && w1 == "match") {
    print_message_string(find_nearest_colour_name(a.doubles[1], a.doubles[2], a.doubles[3]) + "\n");
    return;
  }
  if (a.argc == 1 && (w1 == "match" || w1 == "comps")) return;  // one line per component
  if (w1 == "set") {
    if (a.argc >= 2) load_colour_file(a.words[2]);
  } else if (w1 == "-lookup") {
    if (a.argc < 2) return;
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
    // The colour chooser scene needs the view window; nothing without graphics.
  } else {
    set_component_colour(a);
  }
}
}  // namespace

void register_colour_commands() { register_command("colour,color", colour_command); }
