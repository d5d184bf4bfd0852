#include "shell/sphere_command.h"

#include <algorithm>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "render/special_modes.h"
#include "render/utility_sphere.h"
#include "render/window_table.h"
#include "shell/three_d_options.h"

namespace {
UtilitySphere& sphere = utility_sphere;

int clamp_refine(int level) { return std::clamp(level, 0, kMaxSphereRefine); }

void set_sphere_colour(const std::string& spec, bool has_alpha, double alpha) {
  int r = 0, g = 0, b = 0;
  double rf, gf, bf;
  if (!parse_colour_rgb(spec, &r, &g, &b, &rf, &gf, &bf)) return;
  const int a = has_alpha ? std::clamp(round_to_int(alpha * 255), 0, 255) : 255;
  three_d_options.colus = static_cast<PackedColour>(a) << 24 | static_cast<PackedColour>(b) << 16 |
                          static_cast<PackedColour>(g) << 8 | static_cast<PackedColour>(r);
}

bool is_sphere_option(const std::string& w) {
  for (const char* k : {"on", "off", "toggle", "cheapo", "icos", "luxo", "reset", "init", "colour", "color"})
    if (match_option(w, k)) return true;
  return w == "eobj";
}

void sphere_command(CommandArgs& a) {
  const double values[4] = {a.doubles[0], a.doubles[1], a.doubles[2], a.doubles[3]};
  const int ints[4] = {a.ints[0], a.ints[1], a.ints[2], a.ints[3]};
  // A word that is neither an option nor a number would read as a radius of 0.
  if (a.argc >= 1 && !is_number_kind(a.kinds[0]) && !is_sphere_option(a.words[1])) {
    complain_with_string("!unknown option `%s'", a.words[1].c_str());
    return;
  }
  set_utility_sphere(a.words[1], a.words[2], values, ints, a.argc);
}
}  // namespace

void set_utility_sphere(const std::string& w1, const std::string& w2, const double values[4], const int ints[4],
                        int count) {
  using special_bits::kSphere;
  const bool more = count >= 2 && !w2.empty();
  if (match_option(w1, "on")) {
    special_mode |= kSphere;
  } else if (match_option(w1, "off")) {
    special_mode &= ~kSphere;
  } else if (match_option(w1, "toggle")) {
    special_mode ^= kSphere;
  } else if (match_option(w1, "cheapo")) {
    sphere.icos_wire = false;
    sphere.display_bits = 2;
    if (more) {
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
    invalidate_sphere_icos_lists();
    print_message("will write vertices\n");
    return;
  } else if (count == 1) {
    sphere.radius = values[0];
  } else if (count == 2 || count == 3) {
    // Absent numbers read as 0: two numbers put the centre in the plane z = 0.
    sphere.centre = {values[0], values[1], count == 3 ? values[2] : 0.0};
  } else if (count >= 4) {
    sphere.radius = values[0];
    sphere.centre = {values[1], values[2], values[3]};
  }
  if (par::verbose > 1)
    print_message(format_text("Utility sphere of radius %.2f at (%.2f, %.2f, %.2f) %s", sphere.radius,
                              sphere.centre.x, sphere.centre.y, sphere.centre.z,
                              (special_mode & kSphere) ? "on\n" : "off\n"));
  redisplay_view();
}

void register_sphere_commands() {
  register_command("sphere", sphere_command);
  add_reset_step(ResetPlace::kShapes, reset_utility_sphere);
}
