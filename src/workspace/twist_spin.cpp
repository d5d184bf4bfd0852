/*
 * Turns the beads between tsba and tsbb about the line through them and plays that turn as a timed
 * animation. The shared twist_state is filled by prepare_twist_spinning from the knot and the spin
 * plane, so the plane must be set first, and twist_point needs a prepared state. Arming saves the
 * beads, and each idle call then turns those copies to an angle read from the clock, until a full
 * turn has passed and they are put back.
 */
#include "workspace/twist_spin.h"

#include <cmath>
#include <vector>

#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "workspace/spin_plane.h"

TwistState twist_state;
double (*twist_check_clock)() = seconds_since_start;
double twist_check_duration = 2.0;

namespace {
constexpr double kTwoPi = 6.283185307179586;

// What the animation turns and puts back: its own copy of the beads, so that other work
// using the shared scratch array while it runs cannot spoil the restore.
struct TwistCheck {
  bool running = false;
  double start = 0.0;
  int first = 0;
  int bead_count_at_start = 0;
  std::vector<Vec3> saved;
};
TwistCheck check;

// The dot products are coordinates only while the three spin vectors are orthonormal;
// from_spin_coordinates undoes them on the same condition.
Vec3 to_spin_coordinates(const Vec3& p) {
  Vec3 d;
  subtract_vector(d, p, spin_origin);
  return Vec3{compute_dot_product(d, spin_e1), compute_dot_product(d, spin_e2), compute_dot_product(d, spin_normal)};
}

Vec3 from_spin_coordinates(const Vec3& s) {
  Vec3 p = spin_origin;
  for (int k = 0; k < 3; ++k) p[k] += s.x * spin_e1[k] + s.y * spin_e2[k] + s.z * spin_normal[k];
  return p;
}

void restore_beads() {
  // A knot that changed size meanwhile has other beads at these numbers: they stay as they are.
  if (bead_count == check.bead_count_at_start)
    for (std::size_t i = 0; i < check.saved.size(); ++i) bead_positions[check.first + static_cast<int>(i)] = check.saved[i];
  check.running = false;
  check.saved.clear();
  par::dirty = 1;
}

void twist_check_idle() {
  if (twist_check_step()) {
    request_view_redisplay();
    return;
  }
  // The step has already put the beads back, so this redraw shows the untwisted knot. The idle
  // callback is then replaced or cleared, or this function would keep being called.
  request_view_redisplay();
  if (display_hooks.restore_mode_idle)
    display_hooks.restore_mode_idle();
  else if (display_hooks.set_idle_callback)
    display_hooks.set_idle_callback(nullptr);
  print_message("\n *** Done twisting!\n\n");
}

void tscheck_command(CommandArgs& a) {
  double seconds = 0;
  if (!windows_needed("tscheck") || (a.argc >= 1 && !real_argument(a, 0, "a time in seconds", &seconds)) ||
      !no_more_arguments(a, 1, "tscheck [SECONDS]"))
    return;
  start_twist_check(a.argc, seconds);
}
}  // namespace

bool prepare_twist_spinning() {
  if (par::Debug) print_message(" * Twist spinning * ");
  // Cleared first, so that each early return below leaves the twist off whatever an earlier call
  // had set.
  twist_state.active = false;
  if (par::tsba >= par::tsbb) {
    complain("!Bad order for tsba and tsbb.  You'll get ordinary spinning.");
    return false;
  }
  if (par::tsba < 0 || par::tsbb >= bead_count) {
    complain("!tsba and tsbb must be beads of the knot.  You'll get ordinary spinning.");
    return false;
  }
  twist_state.turns = par::tsn;
  const Vec3& p = bead_positions[par::tsba];
  const Vec3& q = bead_positions[par::tsbb];
  const Vec3 g{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
  Vec3 d;
  subtract_vector(d, p, g);
  twist_state.centre = to_spin_coordinates(g);
  // A direction, so spin_origin is not subtracted as it is for the centre.
  Vec3 a{compute_dot_product(d, spin_e1), compute_dot_product(d, spin_e2), compute_dot_product(d, spin_normal)};
  if (compute_dot_product(a, a) == 0.0) {
    complain("!tsba and tsbb lie at one point.  You'll get ordinary spinning.");
    return false;
  }
  normalize_vector_at_line(a, a, __LINE__, __FILE__);
  Vec3 u;
  make_perpendicular(u, a);
  normalize_vector_at_line(u, u, __LINE__, __FILE__);
  twist_state.axis = a;
  twist_state.across_u = u;
  // a x u completes a right-handed frame (u, v, a), so a positive angle turns u towards v.
  compute_cross_product(twist_state.across_v, a, u);
  twist_state.active = true;
  return true;
}

bool bead_inside_twist(int b) { return twist_state.active && b > par::tsba && b < par::tsbb; }

void twist_point(Vec3& out, const Vec3& in, double theta) {
  const TwistState& t = twist_state;
  Vec3 s;
  subtract_vector(s, in, t.centre);
  const double sa = compute_dot_product(s, t.axis), su = compute_dot_product(s, t.across_u),
               sv = compute_dot_product(s, t.across_v);
  // The part along the axis, sa, is kept and only the part across it turns. With turns = 2 and
  // theta = pi/4, phi is pi/2, so su = 1, sv = 0 becomes nu = 0, nv = 1.
  const double phi = t.turns * theta, c = std::cos(phi), sn = std::sin(phi);
  const double nu = c * su - sn * sv, nv = sn * su + c * sv;
  for (int k = 0; k < 3; ++k) out[k] = t.centre[k] + nu * t.across_u[k] + nv * t.across_v[k] + sa * t.axis[k];
}

bool arm_twist_check(int argc, double seconds) {
  if (component_count == 0) {
    print_message("Nothing to twist spin check!\n");
    return false;
  }
  twist_check_duration = (argc >= 1 && seconds > 0) ? seconds : 2.0;
  // The result is not needed here: if the beads are refused, saved stays empty and the animation
  // runs its time without moving a bead.
  prepare_twist_spinning();
  check.saved.clear();
  check.first = 0;
  check.bead_count_at_start = bead_count;
  if (twist_state.active) {
    check.first = par::tsba;
    // tsba is included and tsbb is not: for tsba = 3 and tsbb = 6 the saved beads are 3, 4 and 5.
    for (int i = par::tsba; i < par::tsbb; ++i) check.saved.push_back(bead_positions[i]);
  }
  check.start = twist_check_clock();
  check.running = true;
  return true;
}

bool twist_check_step() {
  if (!check.running) return false;
  // The angle follows elapsed time, not the number of frames: 0.5 s into a 2 s run gives pi/2.
  const double theta = (twist_check_clock() - check.start) * kTwoPi / twist_check_duration;
  if (theta > kTwoPi) {
    restore_beads();
    return false;
  }
  if (bead_count == check.bead_count_at_start)
    for (std::size_t i = 0; i < check.saved.size(); ++i) {
      Vec3 turned;
      // Each frame starts from the saved position, not from the previous frame, so rounding errors
      // do not build up.
      twist_point(turned, to_spin_coordinates(check.saved[i]), theta);
      bead_positions[check.first + static_cast<int>(i)] = from_spin_coordinates(turned);
    }
  par::dirty = 1;
  return true;
}

void start_twist_check(int argc, double seconds) {
  if (!graphics_on) return;
  if (!arm_twist_check(argc, seconds)) return;
  if (display_hooks.set_idle_callback) display_hooks.set_idle_callback(twist_check_idle);
  print_message("\n\n *** Twisting ... (wait until done)\n\n");
}

void register_twist_spin_commands() { register_command("tscheck", tscheck_command); }
