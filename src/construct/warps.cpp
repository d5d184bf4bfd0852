/*
 * Carries out the warp command by moving every bead through an explicit map of space. warp_command
 * checks the words and numbers and then picks a map, which is handed as a function of one point to
 * remap_all_beads; the link is marked as changed only when that call succeeds. Warping along a
 * ribbon takes two commands: install copies a two-component link into the globals, and along later
 * bends the current link around that copy. The mode words move nothing and only choose the map the
 * next along will use.
 */
#include "construct/warps.h"

#include <algorithm>
#include <cmath>

#include "construct/coordinate_transforms.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "physics/geometric_measures.h"

int warping_link_beads = 0;
std::vector<Vec3> warping_link_a, warping_link_b;
double warping_link_length = 0.0;
int warp_mode = 0;
const char* const warp_mode_names[3] = {"conformal", "boundary", "bbconformal"};

namespace {
constexpr double kTwoPi = 6.283185307179586;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 unit(const Vec3& a) {
  Vec3 out;
  return normalize_vector(out, a);
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  Vec3 out;
  return compute_cross_product(out, a, b);
}
Vec3 midpoint(int k) {
  Vec3 m;
  return average_vectors(m, warping_link_a[static_cast<std::size_t>(k)], warping_link_b[static_cast<std::size_t>(k)]);
}
// p + s u + t v + w x, the frame sums of the ribbon maps.
Vec3 frame_point(const Vec3& p, double s, const Vec3& u, double t, const Vec3& v, double w, const Vec3& x) {
  return {p.x + s * u.x + t * v.x + w * x.x, p.y + s * u.y + t * v.y + w * x.y, p.z + s * u.z + t * v.z + w * x.z};
}

void changed() {
  par::locdirty = 1;
  par::dirty = 1;
  knot_changed();
}

// ---- rectangles and annuli ----

void rectangle_to_annulus(const CommandArgs& a) {
  // The numbers after the option word. Two or three of them do not make a rectangle and are
  // refused below.
  int n = a.argc - 1;
  double x0, y0, x1, y1;
  if (n <= 1) {
    const double margin = n == 1 ? a.doubles[1] : 0.0;
    Vec3 max, min;
    knot_bounding_box(max, min);
    // Half the margin goes on each side in y, the direction that becomes the angle, so the two
    // ends of the link stay a margin apart once y has gone round.
    x0 = min.x, x1 = max.x, y0 = min.y - margin / 2, y1 = max.y + margin / 2;
    // Stands for a rectangle given without radius or width, so that both take their defaults
    // below.
    n = 4;
  } else if (n < 4) {
    complain("!bad use of this command");
    return;
  } else {
    x0 = a.doubles[1], y0 = a.doubles[2], x1 = a.doubles[3], y1 = a.doubles[4];
  }
  // The map divides by both sides of the rectangle.
  if (x0 == x1 || y0 == y1) {
    complain("!bad values for rectangle");
    return;
  }
  const double w = x1 - x0, h = y1 - y0;
  const double width = n >= 6 ? a.doubles[6] : w;
  // The default middle radius is at least half the width, so the inner edge never falls below
  // radius 0. With w = 2 and h = 2 pi it is max(2, 1) = 2, and the annulus runs from 1 to 3.
  const double r0 = n >= 5 ? a.doubles[5] : std::max(h / M_PI, width / 2);
  const double xc = (x0 + x1) / 2;
  if (remap_all_beads(
          [=](const Vec3& p) {
            const double r = r0 + (width / w) * (p.x - xc), phi = kTwoPi * (p.y - y0) / h;
            return Vec3{r * std::cos(phi), r * std::sin(phi), p.z};
          },
          "rec2ann", true))
    changed();
}

// The radius is mapped in three straight pieces that agree at r1 and r2, so nothing tears there;
// angle and height are kept. For r1 = 1, r2 = 2, s1 = 2, s2 = 4, radius 0.5 goes to 1, 1.5 to 3,
// and 3 to 5.
void annulus_to_annulus(double r1, double r2, double s1, double s2) {
  if (remap_all_beads(
          [=](const Vec3& p) {
            double r, theta, z;
            cartesian_to_cylindrical(p, r, theta, z);
            if (r < r1)
              r = s1 / r1 * r;
            else if (r < r2)
              r = s1 + (s2 - s1) * (r - r1) / (r2 - r1);
            else
              r = s2 + (r - r2);
            Vec3 out;
            return cylindrical_to_cartesian(out, r, theta, z);
          },
          "ann2ann", true))
    changed();
}

bool check_annulus(double r1, double r2) {
  // Both r1 and r2 - r1 are divisors in annulus_to_annulus.
  if (r1 == 0 || r1 == r2) {
    complain("!Bad values for arguments.");
    return false;
  }
  return true;
}

void scale_annulus(const CommandArgs& a) {
  if (a.argc < 2) {
    complain("!Needs more arguments.");
    return;
  }
  double rmax, rmin;
  cylindrical_radius_range(rmax, rmin);
  // The slight widening keeps r1 and r2 apart even when all beads lie at one radius, and puts
  // every bead in the middle piece of the map. A link from 1 to 3 with factor 0.5 ends up between
  // about 1.5 and 2.5. A bead on the axis makes r1 zero, which check_annulus refuses.
  const double r2 = 1.001 * rmax, r1 = rmin / 1.001, mid = (r1 + r2) / 2, half = a.doubles[1] * (r2 - r1) / 2;
  if (check_annulus(r1, r2)) annulus_to_annulus(r1, r2, mid - half, mid + half);
}

// ---- the ribbon ----

void install_warping_link() {
  // Bead k of one component is paired with bead k of the other, so the counts must agree. A
  // refusal leaves the ribbon installed before in place.
  if (component_count != 2 || component_table[0].last - component_table[0].first !=
                                  component_table[1].last - component_table[1].first) {
    complain("!Can't use that thing as warping link.");
    return;
  }
  const int n = component_table[0].last - component_table[0].first + 1;
  // Copies are kept, so the current link can then be replaced by the one to be warped. The index
  // last is inclusive, hence the + 1.
  warping_link_a.assign(bead_positions + component_table[0].first, bead_positions + component_table[0].last + 1);
  warping_link_b.assign(bead_positions + component_table[1].first, bead_positions + component_table[1].last + 1);
  double length = 0;
  for (int k = 0; k < n; ++k) length += compute_point_distance(midpoint(k), midpoint((k + 1) % n));
  warping_link_length = length;
  if (par::verbose >= 2)
    print_message(format_text("warp path length is %.2f, (bytes = %d)\n", length, 48 * n));
  warping_link_beads = n;
}

void warp_along_link() {
  const int n = warping_link_beads;
  if (n == 0) {
    complain("!nothing installed as warping link");
    return;
  }
  double rmax, rmin;
  cylindrical_radius_range(rmax, rmin);
  const double mid = (rmin + rmax) / 2;
  if (par::verbose >= 2) print_message(format_text("using %s warping\n", warp_mode_names[warp_mode]));
  const int mode = warp_mode;
  // In boundary mode s runs from 0 at the innermost bead to 1 at the outermost, across the ribbon
  // from A to B. In the other modes it is the signed distance from the middle radius. If all radii
  // are equal, boundary mode has s = 0 and puts every bead on the A side.
  const double base = mode == 1 ? rmin : mid;
  const double q = mode == 1 && rmax != rmin ? 1 / (rmax - rmin) : 1.0;
  // Stretches the circle of middle radius to the length of the ribbon's midline; using the same
  // factor across and in height keeps the proportions of the link.
  const double lambda = warping_link_length / (kTwoPi * mid);
  // Falls just short of n per turn, so that an angle close to 2 pi still gives index n - 1. With n
  // = 100, theta = pi gives u = 49.999995: edge 49, almost at its end.
  const double k = (n - 0.00001) / kTwoPi;
  const auto& A = warping_link_a;
  const auto& B = warping_link_b;
  if (remap_all_beads(
          [&](const Vec3& p) {
            double r, theta, z;
            cartesian_to_cylindrical(p, r, theta, z);
            if (theta < 0) theta += kTwoPi;
            const double s = q * (r - base), u = k * theta;
            const int i = std::clamp(static_cast<int>(u), 0, n - 1), j = (i + 1) % n;
            const double f = u - i;
            const auto I = static_cast<std::size_t>(i), J = static_cast<std::size_t>(j);
            if (mode == 1) {
              // Here e1 is not normalized, so the link fills the ribbon's local width whatever
              // that is, while z is taken unscaled along the unit normal.
              const Vec3 e1 = sub(B[I], A[I]), e2 = sub(A[J], A[I]);
              return frame_point(A[I], s, e1, f, e2, z, unit(cross(e1, e2)));
            }
            const Vec3 e2 = sub(midpoint(j), midpoint(i));
            if (mode == 0) {
              // Only the direction across the ribbon is used, not its width: distances come from
              // lambda.
              const Vec3 e1 = unit(sub(B[I], A[I]));
              return frame_point(midpoint(i), lambda * s, e1, f, e2, lambda * z, unit(cross(e1, e2)));
            }
            // The ribbon gives only its midline here. The direction across is square to both the
            // step and kAxisZ, and height goes along kAxisZ, so the ribbon's twist has no effect.
            return frame_point(midpoint(i), lambda * s, unit(cross(e2, kAxisZ)), f, e2, lambda * z, kAxisZ);
          },
          "warp along", true))
    changed();
}

// ---- the Lorenz lobes ----

void lorenz_lobe(bool first) {
  const double R = par::R_torus, d = par::d_torus;
  // Radius is c[0] y + c[1] and angle c[2] x + c[3], about the centre (c[4], c[5]). Both lobes
  // send x = 0 to the same segment of the X axis, which is where they join: with R = 3 and d = 1,
  // y = 0 lands at X = -1 and y = 1 at X = 1 in either lobe.
  const double c[8] = {first ? R - d : d - R, first ? d : R, first ? -kTwoPi : kTwoPi, first ? 0.0 : M_PI,
                       first ? -(R + d) / 2 : (R + d) / 2, 0.0, 0.0, (first ? 2 : -2) * par::close};
  if (par::verbose > 1)
    print_message(format_text("Warping along %f %f %f %f %f %f %f\n", c[0], c[1], c[2], c[3], c[4], c[5], c[6]));
  // The view is told the beads moved, so that the warped link is drawn afresh.
  if (remap_all_beads(
          [&c](const Vec3& p) {
            const double r = c[0] * p.y + c[1], theta = c[2] * p.x + c[3];
            const double X = r * std::cos(theta) + c[4], Y = r * std::sin(theta) + c[5];
            // The incoming z is dropped. The height starts from 0 at Y = 0 and reaches its full
            // value at Y = 0.2, so there is no jump at the join; the two lobes take opposite
            // signs.
            return Vec3{X, Y, Y > 0 ? c[6] + c[7] * std::min(5 * Y, 1.0) : 0.0};
          },
          "warp lorenz")) {
    par::locdirty = 1;
    par::dirty = 1;
  }
}

// The numbers an option takes (at most this many after it); words past them, or a word for a
// number, are refused before the link is touched (a word used to read as 0).
int warp_numbers_taken(const std::string& w) {
  if (w == "x" || w == "y" || w == "z") return 1;
  if (w.empty()) return 0;
  if (match_option(w, "rec2ann")) return 6;
  if (match_option(w, "ann2ann")) return 4;
  if (match_option(w, "sannulus")) return 1;
  return 0;
}

void warp_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  const bool any = !w.empty();
  const char* const usage = "warp x|y|z [GAP], install, along, rec2ann [MARGIN | X0 Y0 X1 Y1 [R0 [WIDTH]]], "
                            "ann2ann R1 R2 S1 [S2], sannulus FACTOR, xlorenz, ylorenz, conformal, bbconformal, boundary";
  if (a.argc >= 1 && (!no_more_arguments(a, 1 + warp_numbers_taken(w), usage) || !number_arguments(a, 1, usage))) return;
  if (w == "x" || w == "y" || w == "z") {
    wrap_around_y_axis(w, a.argc, a.doubles[1]);
  } else if (any && match_option(w, "install")) {
    install_warping_link();
  } else if (any && (match_option(w, "along") || match_option(w, "about"))) {
    warp_along_link();
  } else if (any && match_option(w, "rec2ann")) {
    rectangle_to_annulus(a);
  } else if (any && match_option(w, "ann2ann")) {
    if (a.argc < 4) {
      complain("!Needs more arguments.");
      return;
    }
    const double r1 = a.doubles[1], r2 = a.doubles[2], s1 = a.doubles[3];
    // Without S2 the annulus keeps its width: 1 2 3 maps radii 1 to 2 onto 3 to 4.
    if (check_annulus(r1, r2)) annulus_to_annulus(r1, r2, s1, a.argc >= 5 ? a.doubles[4] : s1 + (r2 - r1));
  } else if (any && match_option(w, "sannulus")) {
    scale_annulus(a);
  } else if (any && match_option(w, "xlorenz")) {
    lorenz_lobe(true);
  } else if (any && match_option(w, "ylorenz")) {
    lorenz_lobe(false);
  } else if (any && match_option(w, "conformal")) {
    warp_mode = 0;
  } else if (any && match_option(w, "bbconformal")) {
    warp_mode = 2;
  } else if (any && match_option(w, "boundary")) {
    warp_mode = 1;
  } else {
    complain_with_string("!unknown warping option `%s'", w.c_str());
  }
}
}  // namespace

bool wrap_around_y_axis(const std::string&, int count, double gap) {
  if (count < 2) gap = 1.0;
  Vec3 max, min;
  knot_bounding_box(max, min);
  const double length = gap + (max.x - min.x);
  // A negative gap is allowed as long as the sum stays positive; written this way, the test
  // refuses a NaN as well.
  if (!(length > 0)) {
    complain_with_double("!the ring would have circumference %g: the gap must make it positive", length);
    return false;
  }
  // Beads at z = 0 keep their spacing along x as arc length. With an x range of 9 and a gap of 1,
  // the link covers nine tenths of a ring of radius about 1.59.
  const double radius = length / kTwoPi;
  if (!remap_all_beads(
          [=](const Vec3& p) {
            const double t = kTwoPi * p.x / length;
            return Vec3{(radius + p.z) * std::sin(t), p.y, (radius + p.z) * std::cos(t)};
          },
          "wrap"))
    return false;
  par::dirty = 1;
  return true;
}

void register_warp_commands() { register_command("warp", warp_command); }
