#include "construct/lissajous_knots.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "construct/torus_knots.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_names.h"

namespace {
// The steps shared by both kinds once the bead count is known: room, the beads from the
// position function of t in [0, 2 pi), then the name and message and the new component. A
// curve the store cannot hold (an amplitude beyond its coordinates) is refused before the link
// or its name is touched.
template <class Position>
void build_closed_curve(int n, const std::string& text, Position position) {
  if (!make_room_for_construction(n, 1, par::new_)) return;
  std::vector<Vec3> beads(static_cast<std::size_t>(n));
  const double step = 2.0 * M_PI / n;
  double t = 0.0;
  for (int i = 0; i < n; ++i, t += step) beads[static_cast<std::size_t>(i)] = position(t);
  if (!clear_for_new_points(beads, false, "the Lissajous knot")) return;
  if (par::verbose) print_message("Constructing ");
  set_knot_name(text);
  if (par::verbose) print_message_string(text + "\n");
  append_new_component(beads.data(), n, 1);
}

// The frequencies (the first `frequencies' words) and the bead count (the word after the
// phases) are whole numbers and the phases numbers: a word used to read as 0, so that `lissa a b
// c' put every bead on one point.
bool lissajous_arguments(const CommandArgs& a, int frequencies, const char* usage) {
  const int count_at = 2 * frequencies - 1;
  if (!no_more_arguments(a, count_at + 1, usage)) return false;
  int whole = 0;
  double real = 0.0;
  for (int k = 0; k < a.argc; ++k) {
    const bool ok = k < frequencies   ? integer_argument(a, k, INT_MIN, INT_MAX, "a frequency", &whole)
                    : k == count_at ? integer_argument(a, k, INT_MIN, INT_MAX, "a number of beads", &whole)
                                    : real_argument(a, k, "a phase in radians", &real);
    if (!ok) return false;
  }
  return true;
}

void lissajous_command(CommandArgs& a) {
  if (a.argc >= 3 && !lissajous_arguments(a, 3, "lissa NX NY NZ [PHI_X [PHI_Y [N]]]")) return;
  construct_lissajous(a.ints[0], a.ints[1], a.ints[2], a.ints[5], a.argc, a.doubles[3], a.doubles[4]);
}

void lissajous2_command(CommandArgs& a) {
  if (a.argc >= 4 && !lissajous_arguments(a, 4, "2lissa A B C D [PHI_X [PHI_Y [PHI_Z [N]]]]")) return;
  construct_2lissajous(a.ints[0], a.ints[1], a.ints[2], a.ints[3], a.ints[7], a.argc, a.doubles[4], a.doubles[5],
                       a.doubles[6]);
}
}  // namespace

void construct_lissajous(int nx, int ny, int nz, int N, int argc, double phi_x, double phi_y) {
  if (argc < 3) {
    complain("!needs at least 3 arguments");
    return;
  }
  const int n = argc >= 6 ? N : par::N_torus;
  if (n < 10) {
    complain("!too few beads");
    return;
  }
  const double R = par::R_torus;
  const std::string text = format_text("Lissajous knot of type (%d, %d, %d) with \nphi_x = %.4f, phi_y = %.4f", nx,
                                       ny, nz, phi_x, phi_y);
  build_closed_curve(n, text, [&](double t) {
    return Vec3{R * torus_wave_cos(nx * t + phi_x), R * torus_wave_cos(ny * t + phi_y), R * torus_wave_cos(nz * t)};
  });
}

void construct_2lissajous(int a, int b, int c, int d, int N, int argc, double phi_x, double phi_y, double phi_z) {
  if (argc < 4) {
    complain("!needs at least 4 arguments");
    return;
  }
  const int n = argc >= 8 ? N : par::N_torus;
  if (n < 3) {
    complain("!too few beads");
    return;
  }
  const double R = par::R_torus;
  const std::string text =
      format_text("2-mode Lissajous knot of type (%d, %d, %d, %d) with \nphi_x = %.4f, phi_y = %.4f, phi_z = %.4f", a,
                  b, c, d, phi_x, phi_y, phi_z);
  build_closed_curve(n, text, [&](double t) {
    return Vec3{R * torus_wave_cos(a * t + phi_x), R * torus_wave_cos(b * t + phi_y),
                (R / 2.0) * (torus_wave_cos(c * t + phi_z) + torus_wave_cos(d * t))};
  });
}

void register_lissajous_commands() {
  register_command("2lissa,2lissajous", lissajous2_command);
  register_command("lissa,lissajous", lissajous_command);
}
