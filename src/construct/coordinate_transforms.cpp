#include "construct/coordinate_transforms.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "construct/conformal_map.h"
#include "construct/icosahedron.h"
#include "construct/isotopy_steps.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_objects.h"

namespace {

void moved() {
  par::locdirty = 1;
  par::dirty = 1;
}

// Cylindrical coordinates about the z axis, changed by f(rho, theta) in place.
template <class F>
bool remap_cylindrical(F&& f, const char* source) {
  return remap_all_beads(
      [&f](const Vec3& p) {
        double rho, theta, z;
        cartesian_to_cylindrical(p, rho, theta, z);
        f(rho, theta);
        Vec3 out;
        return cylindrical_to_cartesian(out, rho, theta, z);
      },
      source);
}

// The radial polynomial c0 + c1 rho + c2 rho^2 about the z axis. A map of space that is one to
// one off the axis still bends the straight edges between the beads: the link goes there through
// the maps (1 - s) rho + s f(rho), without passing through itself (its edges get more beads where
// they must follow the bend), or is left as it was.
void radial_polynomial(double c0, double c1, double c2) {
  auto at = [=](const Vec3& p, double s) {
    double rho, theta, z;
    cartesian_to_cylindrical(p, rho, theta, z);
    rho = (1 - s) * rho + s * (c0 + c1 * rho + c2 * rho * rho);
    Vec3 out;
    return cylindrical_to_cartesian(out, rho, theta, z);
  };
  std::vector<Vec3> out(static_cast<std::size_t>(bead_count));
  for (int b = 0; b < bead_count; ++b) out[static_cast<std::size_t>(b)] = at(bead_positions[b], 1.0);
  if (!check_storable_points(out.data(), out.size(), "radcyl")) return;
  if (deform_keeping_knot_type(at, "radcyl")) moved();
}

void toroidal(double s) {
  // cosh tau - cos sigma vanishes only at tau = 0, sigma = 0 (mod 2 pi): the point at infinity.
  for (int b = 0; b < bead_count; ++b) {
    const Vec3& p = bead_positions[b];
    if (std::cosh(p.z) - std::cos(p.x) <= 0) {
      complain_with_int("!toroidal map undefined at bead %d", b);
      return;
    }
  }
  if (remap_all_beads(
          [s](const Vec3& p) {
            const double d = std::cosh(p.z) - std::cos(p.x), sh = std::sinh(p.z);
            return Vec3{s * sh * std::cos(p.y) / d, s * sh * std::sin(p.y) / d, s * std::sin(p.x) / d};
          },
          "toroidal map"))
    moved();
}

void legendre(double s) {
  // Every component is looked at before any bead moves: an open one refuses the whole link.
  for (int c = 0; c < component_count; ++c)
    if (!component_table[c].closed) {
      complain("!doesn't work for open components");
      return;
    }
  std::vector<double> z(static_cast<std::size_t>(bead_count));
  for (int b = 0; b < bead_count; ++b) {
    const Vec3 &p = bead_positions[bead_prev[b]], &n = bead_positions[bead_next[b]];
    const Vec3& a = p.x > n.x ? p : n;
    const Vec3& c = p.x > n.x ? n : p;
    // Neighbours straight above each other give no slope: such a bead stays in the plane.
    z[static_cast<std::size_t>(b)] = a.x == c.x ? 0.0 : s * (a.y - c.y) / (a.x - c.x);
  }
  std::vector<Vec3> lifted(bead_positions.begin(), bead_positions.begin() + bead_count);
  for (int b = 0; b < bead_count; ++b) lifted[static_cast<std::size_t>(b)].z = z[static_cast<std::size_t>(b)];
  if (!check_storable_points(lifted.data(), lifted.size(), "Legendrian lift")) return;
  for (int b = 0; b < bead_count; ++b) bead_positions[b].z = z[static_cast<std::size_t>(b)];
  par::dirty = 1;
}

void icosahedron(int n, double scale) {
  if (n < 0 || n > 19) {
    complain_with_int("!bad value `%d' for parameter", n);
    return;
  }
  Vec3 v[3];
  for (int k = 0; k < 3; ++k) mult_vector(v[k], icosahedron_vertices[icosahedron_faces[n][k]], scale);
  Vec3 c{(v[0].x + v[1].x + v[2].x) / 3, (v[0].y + v[1].y + v[2].y) / 3, (v[0].z + v[1].z + v[2].z) / 3};
  Vec3 e1, e2, e3, d;
  normalize_vector(e3, c);
  normalize_vector(e2, subtract_vector(d, v[0], c));
  compute_cross_product(e1, e2, e3);
  if (remap_all_beads(
          [&](const Vec3& p) {
            return Vec3{c.x + p.x * e1.x + p.y * e2.x + p.z * e3.x, c.y + p.x * e1.y + p.y * e2.y + p.z * e3.y,
                        c.z + p.x * e1.z + p.y * e2.z + p.z * e3.z};
          },
          "icosahedron"))
    moved();
}

void conformal(double s) {
  if (s == 0) {
    complain("!the size of the conformal map must be non-zero");
    return;
  }
  if (remap_all_beads(
          [s](const Vec3& p) {
            double x = 0, y = 0;
            square_to_disc(x, y, p.x / s, p.y / s);
            return Vec3{x * s, y * s, p.z};
          },
          "conformal map"))
    moved();
}

void stellate() {
  if (component_count == 0) return;
  Knot k;
  Knot::copyFromCurrentKnot(k);
  if (!k.splitLongEdges(1.0)) return;
  make_undo_snapshot();
  if (Knot::installAsCurrentKnot(k)) knot_changed();
}

// A radial map that carries the link more than this many times as far out as it lies now is
// refused at once: following it takes the isotopy walk far past what a link can hold, and it
// used to take a quarter of a minute to say so.
constexpr double kLargestRadialGrowth = 1000.0;

bool radial_growth_allowed(double c0, double c1, double c2) {
  double far = 1.0, image = 0.0;
  for (int b = 0; b < bead_count; ++b) {
    double rho, theta, z;
    cartesian_to_cylindrical(bead_positions[b], rho, theta, z);
    far = std::max(far, rho);
    image = std::max(image, std::fabs(c0 + c1 * rho + c2 * rho * rho));
  }
  if (image <= kLargestRadialGrowth * far) return true;
  complain(format_text("!radcyl would carry the link to radius %g, more than %g times as far out as it lies (%g)",
                       image, kLargestRadialGrowth, far));
  return false;
}

constexpr const char* kTrformForms =
    "trform radcyl A [B [C]], toroidal [S], legendre [S], icosahedron FACE [SCALE], thetastretch F, conformal [S], "
    "stellate";

// Every number of an option is read before the link is touched: a word used to read as 0, which
// put every bead on one point (toroidal) or one half-plane (thetastretch), or chose face 0.
bool trform_arguments_valid(const CommandArgs& a) {
  const std::string& o = a.words[1];
  double v[3] = {0.0, 0.0, 0.0};
  auto reals = [&](int most, const char* what) {
    if (!no_more_arguments(a, most + 1, kTrformForms)) return false;
    for (int k = 1; k < a.argc; ++k)
      if (!real_argument(a, k, what, &v[k - 1])) return false;
    return true;
  };
  auto nonzero = [&](const char* what) {
    if (a.argc < 2 || v[0] != 0.0) return true;
    complain(format_text("!`%s' is not %s other than 0", a.words[2].c_str(), what));
    return false;
  };
  if (a.argc == 0) return true;
  if (match_option(o, "radcyl"))
    return a.argc < 2 || (reals(3, "a coefficient") && radial_growth_allowed(v[0], v[1], v[2]));
  if (match_option(o, "toroidal")) return reals(1, "a scale") && nonzero("a scale");
  if (match_option(o, "legendre")) return reals(1, "a scale") && nonzero("a scale");
  if (match_option(o, "icosahedron")) {
    int face = 0;
    double scale = 0.0;
    return no_more_arguments(a, 3, kTrformForms) && integer_argument(a, 1, INT_MIN, INT_MAX, "a face", &face) &&
           (a.argc < 3 || positive_real(a, 2, "a scale", &scale));
  }
  if (match_option(o, "thetastretch"))
    return argument_given(a, 1, "a factor for the angle") && reals(1, "a factor") && nonzero("a factor");
  if (match_option(o, "conformal")) return reals(1, "a size");
  if (match_option(o, "stellate")) return no_more_arguments(a, 1, kTrformForms);
  return true;  // the unknown option is answered by the transform
}

void trform_command(CommandArgs& a) {
  if (!trform_arguments_valid(a)) return;
  transform_knot(a.words[1], a.ints[1], a.argc, a.doubles[1], a.doubles[2], a.doubles[3]);
}
}  // namespace

bool remap_all_beads(const std::function<Vec3(const Vec3&)>& map, const std::string& source, bool snapshot) {
  std::vector<Vec3> out(static_cast<std::size_t>(bead_count));
  for (int b = 0; b < bead_count; ++b) out[static_cast<std::size_t>(b)] = map(bead_positions[b]);
  if (!check_storable_points(out.data(), out.size(), source)) return false;
  if (snapshot) make_undo_snapshot();
  for (int b = 0; b < bead_count; ++b) bead_positions[b] = out[static_cast<std::size_t>(b)];
  return true;
}


void transform_knot(const std::string& option, int n, int argc, double r2, double r3, double r4) {
  if (match_option(option, "radcyl")) {
    if (argc < 2) {
      complain("!needs more arguments");
      return;
    }
    radial_polynomial(r2, argc >= 3 ? r3 : 0.0, argc >= 4 ? r4 : 0.0);
  } else if (match_option(option, "toroidal")) {
    toroidal(argc >= 2 ? r2 : par::R_torus);
  } else if (match_option(option, "legendre")) {
    legendre(argc >= 2 ? r2 : 1.0);
  } else if (match_option(option, "icosahedron")) {
    icosahedron(n, argc >= 3 ? r3 : 5.0);
  } else if (match_option(option, "thetastretch")) {
    if (remap_cylindrical([f = r2](double&, double& theta) { theta *= f; }, "thetastretch")) moved();
  } else if (match_option(option, "conformal")) {
    conformal(argc >= 2 ? r2 : 20.0);
  } else if (match_option(option, "stellate")) {
    stellate();
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
  }
}

void register_coordinate_transform_commands() { register_command("trform", trform_command); }
