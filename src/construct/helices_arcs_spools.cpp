/*
 * Builds three kinds of component: helices, Bezier arcs and random spools. The commands read and
 * check their words first, then reserve room, compute the beads into a local vector and only then
 * hand them to install_new_component, so a refused word or a failed spool walk leaves the link as
 * it was. Arc end points, the last helix shape and the spool's closed flag persist between
 * commands. add_bezier_arc_of_length stands apart: it takes its geometry from its arguments,
 * searches for a given length and appends to the link.
 */
#include "construct/helices_arcs_spools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "command/knot_metadata.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "knotio/knot_names.h"
#include "physics/force_terms.h"

namespace {
// ---- helix ----
struct HelixShape {
  double inner = 10.0, outer = 10.0, rise = 1.8, turns = 3.0, wx = 1.0, wy = 1.0;
};
// It starts with the default shape, so `helix 50 ...` works before any other helix has been made.
HelixShape previous_helix;

bool build_helix(int n, const HelixShape& h) {
  if (!make_room_for_construction(n, 1, par::new_)) return false;
  std::vector<Vec3> beads(static_cast<std::size_t>(n));
  // The n beads span n - 1 steps, so the last one lands on the full angle; the caller's minimum of
  // 4 beads keeps the divisor above zero. Subtracting base centres the helix on z = 0: rise 1.8
  // and 3 turns give a base of 2.7 and z from -2.7 to 2.7.
  const double da = h.turns * 2.0 * M_PI / (n - 1), lift = h.rise / (2.0 * M_PI), base = h.turns * h.rise / 2.0;
  double a = 0.0;
  for (int k = 0; k < n; ++k, a += da) {
    // The radius runs linearly from inner at the first bead to outer at the last. Only the angles
    // in x and y are scaled by wx and wy, so the climb in z does not depend on them.
    const double f = static_cast<double>(k) / (n - 1), rho = h.inner + f * (h.outer - h.inner);
    beads[k] = Vec3{rho * std::cos(h.wx * a), rho * std::sin(h.wy * a), lift * a - base};
  }
  // The link is deleted only after the room and the beads were found good.
  if (!install_new_component(beads, 0, false, "the helix")) return false;
  set_knot_name(h.inner != h.outer ? format_text("helix %f/%f %f %f", h.inner, h.outer, h.rise, h.turns)
                                   : format_text("helix %f %f %f", h.inner, h.rise, h.turns));
  return true;
}

// ---- arc ----
struct ArcState {
  // These are Bezier control points: p[0] and p[3] are the ends, p[1] and p[2] the handles that
  // set the directions there.
  Vec3 p[4];
  int ends = 0;  // end points placed: 0, 1 or 2
  double latitude = 0.0, longitude = 0.0;
};
ArcState arc_state;
bool arc_used = false;

void clear_arc_state() { arc_state = ArcState{}; }

// The point of the utility sphere at the current latitude and longitude, relative to its centre.
Vec3 arc_sphere_offset() {
  Vec3 s;
  // Latitude is counted from the equator, so 90 minus it gives the angle from the pole: latitude
  // 90 gives 0.
  return convert_spherical_to_cartesian(s, utility_sphere_radius, (90.0 - arc_state.latitude) * M_PI / 180.0,
                                        arc_state.longitude * M_PI / 180.0);
}

Vec3 offset_point(const Vec3& c, const Vec3& s, double k) { return Vec3{c.x + k * s.x, c.y + k * s.y, c.z + k * s.z}; }

// "out" leaves (or reaches) the sphere along the outward normal, "in" along the inward one.
bool place_arc_end(bool out) {
  const Vec3 s = arc_sphere_offset(), c = utility_sphere_centre;
  if (arc_state.ends == 0) {
    arc_state.p[0] = offset_point(c, s, 1.0);
    // The curve leaves along p[1] - p[0]. With s the offset from the centre, a handle at twice the
    // offset gives +s, outward, and a handle at the centre gives -s, inward.
    arc_state.p[1] = out ? offset_point(c, s, 2.0) : c;
  } else if (arc_state.ends == 1) {
    arc_state.p[3] = offset_point(c, s, 1.0);
    // The choice is the reverse of the first end's because the curve arrives along p[3] - p[2]: a
    // handle at the centre makes it reach the surface travelling outward.
    arc_state.p[2] = out ? c : offset_point(c, s, 2.0);
  } else {
    complain("!incorrect usage");
    return false;
  }
  ++arc_state.ends;
  return true;
}

// ---- spool ----
int spool_closed = 1;

void spool_step_diagnostics(double rho, double rho_new, double z, double z_new, double c) {
  const std::string text =
      format_text("spool step: rho = %f, rho' = %f, z = %f, z' = %f, cos = %f\n", rho, rho_new, z, z_new, c);
  std::fputs(text.c_str(), stderr);
}
}  // namespace

void helix_command(CommandArgs& a) {
  if (a.argc >= 1 && a.words[1] == "?") {
    print_message("Usage: helix NBEADS [RADIUS [RISE [NTURNS]]]\n");
    print_message("       where RADIUS can be of the form INNERRADIUS/OUTERRADIUS\n");
    print_message("       helix NBEADS ...\n");
    print_message("       to recreate with the previous parameters except with NBEADS\n");
    return;
  }
  // The words are read first: a word for the bead count used to be reported as 0 beads, and
  // one for a number of the shape was taken as 0. A radius is a number, INNER/OUTER, or "...".
  if (!no_more_arguments(a, 6, "helix [NBEADS [RADIUS|INNER/OUTER|... [RISE [NTURNS [WX [WY]]]]]]")) return;
  const bool repeat = a.argc >= 2 && a.words[2] == "...";
  int whole = 0;
  double real = 0.0;
  if (a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a number of beads", &whole)) return;
  if (a.argc >= 2 && !repeat && a.words[2].find('/') == std::string::npos &&
      !real_argument(a, 1, "a radius (or INNER/OUTER, or ...)", &real))
    return;
  static const char* const kShapeWords[6] = {"", "", "a rise per turn", "a number of turns", "an x frequency",
                                              "a y frequency"};
  // With `...` the later words are not read, since the whole shape then comes from the previous
  // helix.
  for (int k = 2; k < a.argc && !repeat; ++k)
    if (!real_argument(a, k, kShapeWords[k], &real)) return;
  int n = par::N_torus;
  HelixShape h;
  if (a.argc >= 1 && a.argc <= 6) {
    n = a.ints[0];
    if (a.argc >= 2 && a.words[2] == "...") {
      h = previous_helix;
    } else {
      if (a.argc >= 2) {
        const std::string& radius = a.words[2];
        if (radius.find('/') != std::string::npos) {
          // Both numbers must convert: `8/12` gives 2 and passes, while `8/` gives 1 and is
          // refused before previous_helix is touched.
          if (std::sscanf(radius.c_str(), "%lf/%lf", &h.inner, &h.outer) != 2) {
            complain("!radius can be either a single number or of form INNERRADIUS/OUTERRADIUS");
            return;
          }
        } else {
          h.inner = h.outer = a.doubles[1];
        }
      }
      if (a.argc >= 3) h.rise = a.doubles[2];
      if (a.argc >= 4) h.turns = a.doubles[3];
      if (a.argc >= 5) h.wx = a.doubles[4];
      if (a.argc >= 6) h.wy = a.doubles[5];
    }
  }
  if (n < 4) {
    complain_with_int("!absurd number (%d) of beads requested", n);
    return;
  }
  // Stored before the build, so a shape whose build finds no room can still be recalled with
  // `...`, while one refused for its bead count cannot.
  previous_helix = h;
  build_helix(n, h);
}

// Builds from the four stored control points. A bad count clears the whole arc state; a build that
// gets its room resets only the number of placed ends, so latitude and longitude carry over to the
// next arc.
bool build_bezier_arc(int N) {
  if (N < 3 || N > 1022) {
    complain_with_int("!ridiculous value of `%d' for number of beads", N);
    clear_arc_state();
    return false;
  }
  if (!make_room_for_construction(N, 1, par::new_)) return false;
  std::vector<Vec3> beads(static_cast<std::size_t>(N));
  bezier_points(beads.data(), N - 1, arc_state.p[0], arc_state.p[1], arc_state.p[2], arc_state.p[3]);
  arc_state.ends = 0;
  return install_new_component(beads, 0, false, "the arc");
}

namespace {
// This is the length of the chain of straight edges between the samples, not of the smooth curve,
// so the search below meets the requested length on the beads themselves.
double sampled_length(const std::vector<Vec3>& points) {
  double total = 0;
  for (std::size_t k = 1; k < points.size(); ++k) total += compute_point_distance(points[k - 1], points[k]);
  return total;
}

void sample_handles(std::vector<Vec3>& out, const Vec3& p0, const Vec3& t0, const Vec3& p1, const Vec3& t1,
                    double s) {
  // Both tangents point along the direction of travel, so the handle is added at the start and
  // subtracted at the end.
  const Vec3 c0{p0.x + s * t0.x, p0.y + s * t0.y, p0.z + s * t0.z};
  const Vec3 c1{p1.x - s * t1.x, p1.y - s * t1.y, p1.z - s * t1.z};
  bezier_points(out.data(), static_cast<int>(out.size()) - 1, p0, c0, c1, p1);
  // Pins the last bead exactly on p1, whatever rounding the evaluation leaves.
  out.back() = p1;
}
}  // namespace

int add_bezier_arc_of_length(const Vec3& p0, const Vec3& t0, const Vec3& p1, const Vec3& t1, int samples,
                             double length) {
  // No chain between the two points can be shorter than their distance, so such a length is
  // refused, as are infinite ones and ones that are not numbers.
  if (samples < 2 || !std::isfinite(length) || compute_point_distance(p0, p1) > length) return 0;
  std::vector<Vec3> points(static_cast<std::size_t>(samples));
  // With handles of length 0 the arc is the chord; longer handles lengthen it without bound
  // (for tangents that are not zero), so a bracket is found by doubling and closed by halving.
  double lo = 0, hi = 1;
  // Leaves hi long enough, and lo either 0 or known to be too short. If a handle scale of 5 is
  // needed, hi goes 1, 2, 4, 8 and stops with lo = 4. Zero tangents never lengthen the chain, so
  // the search gives up after hi = 2^60.
  for (int k = 0;; ++k) {
    sample_handles(points, p0, t0, p1, t1, hi);
    if (sampled_length(points) >= length) break;
    if (k == 60) return 0;
    lo = hi;
    hi *= 2;
  }
  // Each halving keeps lo too short and hi long enough; from 4 and 8 the first middle is 6. The
  // relative width ends the loop near the limit of double precision, and the count of 100 bounds
  // it in any case.
  for (int k = 0; k < 100 && hi - lo > 1e-13 * hi; ++k) {
    const double mid = (lo + hi) / 2;
    sample_handles(points, p0, t0, p1, t1, mid);
    (sampled_length(points) < length ? lo : hi) = mid;
  }
  // The points still hold the last middle tried, which may be the short side, so they are sampled
  // again at hi.
  sample_handles(points, p0, t0, p1, t1, hi);
  // The last argument is 0 where the other builders pass par::new_, so this arc is added to the
  // link whatever that setting says.
  if (!make_room_for_construction(samples, 1, 0)) return 0;
  return append_new_component(points.data(), samples, 0) ? 1 : 0;
}

void arc_command(CommandArgs& a) {
  if (!arc_used) {
    clear_arc_state();
    arc_used = true;
  }
  // Thirteen words are a bead count and four points of three coordinates. All of them are checked
  // before arc_state is written, so a bad coordinate leaves the stored arc alone.
  if (a.argc == 13) {
    int n = 0;
    Vec3 p;
    if (!integer_argument(a, 0, INT_MIN, INT_MAX, "a number of beads", &n)) return;
    for (int k = 0; k < 4; ++k)
      if (!point_argument(a, 3 * k + 1, "a coordinate", &p)) return;
    for (int k = 0; k < 4; ++k)
      arc_state.p[k] = Vec3{a.doubles[3 * k + 1], a.doubles[3 * k + 2], a.doubles[3 * k + 3]};
    build_bezier_arc(a.ints[0]);
    return;
  }
  // Words act from left to right on the persistent state, so one arc can be given in one command
  // or in several. `arc latitude 90 out latitude 0 in 50` places the first end at the pole and the
  // second on the equator, then builds 50 beads; words after the count are not read.
  for (int i = 1; i <= a.argc; ++i) {
    const std::string& w = a.words[i];
    const WordKind kind = a.kinds[i - 1];
    if (w == "in" || w == "out") {
      if (!place_arc_end(w == "out")) return;
    } else if (match_option(w, "init")) {
      clear_arc_state();
    } else if (match_option(w, "latitude") || match_option(w, "longitude")) {
      const bool latitude = match_option(w, "latitude");
      double& value = latitude ? arc_state.latitude : arc_state.longitude;
      // Only a number is a value, so "arc latitude out" keeps its "out".
      if (i < a.argc && is_number_kind(a.kinds[i])) value = a.doubles[i++];
      print_message(format_text(latitude ? "latitude is %f\n" : "longitude is %f\n", value));
    } else if (kind == kWordInteger) {
      build_bezier_arc(a.ints[i - 1]);
      return;
    } else {
      complain("!something was incorrectly done");
      clear_arc_state();
    }
  }
}

// Random walk with edges of length 1 that winds about the z axis. Each step draws a new radius and
// a new height near the present ones, then turns by the angle that makes the edge come out at 1.
// That angle lies between 0 and pi, so the winding never reverses. The caller provides room for N
// points; on failure, out is only partly filled.
bool spool_walk(int N, Vec3* out, double R, double r, double h) {
  out[0] = Vec3{1.5, 0.0, 0.0};
  // Written so that a parameter that is not a number is refused too.
  if (!(r + 1.0 <= R)) {
    complain("!invalid parameters");
    return false;
  }
  // The height at which the sphere of radius R has narrowed to radius r + 1. With R = 10 and r = 1
  // it is the root of 96, about 9.8.
  const double zcap = std::sqrt(R * R - (r + 1.0) * (r + 1.0));
  double theta = 0.0;
  for (int k = 0; k + 1 < N; ++k) {
    const double x = out[k].x, y = out[k].y, z = out[k].z;
    if (std::fabs(z) > R) {
      complain("!R less than |z_now|");
      return false;
    }
    const double rho = std::sqrt(x * x + y * y), rho_max = std::sqrt(R * R - z * z);
    const double u = rand_uniform();
    double rho_new;
    // The new radius is uniform over a window of width 2h centred on the old one, moved inward
    // where it would cross a limit. With r = 1 and h = 0.1, a radius of 1.5 draws from 1.4 to 1.6,
    // and one of 1.05 from 1.0 to 1.2. The height below is drawn in the same way between -z_max
    // and z_max.
    if (r + h <= rho && rho <= rho_max - h)
      rho_new = rho - h + 2.0 * h * u;
    else if (rho < r + h)
      rho_new = r + 2.0 * h * u;
    else
      rho_new = rho_max - 2.0 * h * u;
    // Checked before the next square root, whose argument would otherwise be negative.
    if (rho > R) {
      complain("!R less than r_now");
      return false;
    }
    const double z_max = std::min(std::sqrt(R * R - rho * rho), zcap);
    const double v = rand_uniform();
    double z_new;
    if (h - z_max <= z && z <= z_max - h)
      z_new = z - h + 2.0 * h * v;
    else if (z > z_max - h)
      z_new = z_max - 2.0 * h * v;
    else
      z_new = -z_max + 2.0 * h * v;
    const double denominator = 2.0 * rho * rho_new;
    if (denominator == 0.0) {
      complain("!divide by zero detected!");
      return false;
    }
    // The law of cosines solved for an edge of length 1. With both radii 1.5 and no change of
    // height, it is (2.25 + 2.25 - 1) / 4.5, about 0.78, a turn of about 0.68 radians.
    const double c = (rho_new * rho_new + rho * rho + (z_new - z) * (z_new - z) - 1.0) / denominator;
    // No angle gives a unit edge if the radii and heights already differ by more than 1, or if
    // both points lie too close to the axis. The negated form also refuses a value that is not a
    // number.
    if (!(c >= -1.0 && c <= 1.0)) {
      if (par::verbose > 1) spool_step_diagnostics(rho, rho_new, z, z_new, c);
      complain("!illegal value for acos()!");
      return false;
    }
    theta += std::acos(c);
    out[k + 1] = Vec3{rho_new * std::cos(theta), rho_new * std::sin(theta), z_new};
  }
  return true;
}

void spool_command(CommandArgs& a) {
  constexpr const char* kSpoolForms = "spool [N [R [r [h]]]], spool closed [0|1|toggle]";
  if (a.argc >= 1 && !is_number_kind(a.kinds[0]) && match_option(a.words[1], "closed")) {
    const bool toggle = a.argc >= 2 && !is_number_kind(a.kinds[1]) && match_option(a.words[2], "toggle");
    int closed = 0;
    if (!no_more_arguments(a, 2, kSpoolForms) ||
        (a.argc >= 2 && !toggle && !integer_argument(a, 1, INT_MIN, INT_MAX, "a closed flag (0, 1 or toggle)", &closed)))
      return;
    // Without a value the command only reports the setting. The flag acts only when the spool is
    // installed: the walk does not steer back to its first bead, so the closing edge can have
    // another length than 1.
    if (a.argc >= 2) spool_closed = toggle ? !spool_closed : closed;
    print_message(format_text("generating %s spools\n", spool_closed ? "closed" : "open"));
    return;
  }
  // A step of 0 would wind every turn onto the one before it.
  int n = par::N_torus;
  double R = 10.0, r = 1.0, h = 0.1;
  if (!no_more_arguments(a, 4, kSpoolForms) ||
      (a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a number of vertices", &n)) ||
      (a.argc >= 2 && !real_argument(a, 1, "an outer radius", &R)) ||
      (a.argc >= 3 && !real_argument(a, 2, "an inner radius", &r)) ||
      (a.argc >= 4 && !positive_real(a, 3, "a radial step", &h)))
    return;
  if (n < 4) {
    complain_with_int("!absurd number (%d) of vertices requested", n);
    return;
  }
  if (!make_room_for_construction(n, 1, par::new_)) return;
  const std::string text = format_text("N = %d, R = %f, r = %f, h = %f", n, R, r, h);
  if (par::verbose) print_message_string(text + "\n");
  // The walk runs before the link is touched, so a failed walk keeps the link and its name.
  std::vector<Vec3> beads(static_cast<std::size_t>(n));
  if (!spool_walk(n, beads.data(), R, r, h)) {
    complain("!construction failed for some reason");
    return;
  }
  if (!install_new_component(beads, spool_closed ? 1 : 0, false, "the spool")) return;
  // Name and metadata are written last, so they describe only a spool that was really installed.
  set_knot_name(text);
  set_knot_metadata_number("R", R);
  set_knot_metadata_number("r", r);
  set_knot_metadata_number("h", h);
}

void register_helix_commands() {
  register_command("arc", arc_command);
  register_command("spool", spool_command);
  register_command("helix", helix_command);
}
