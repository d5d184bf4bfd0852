/*
 * Builds straight lines, circles and Hopf fibres as new components of the global store. Each
 * builder checks its bead count, asks for room, computes its points in a local vector and then
 * installs them, so bad arguments are refused before the store is cleared. Line settings persist
 * between commands in one shared record, and the number of beads is drawn from its range. Circles
 * and fibres take their default size from the torus parameters. The command handlers check the
 * words and pass plain numbers to the builders.
 */
#include "construct/lines_circles_hopf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"

namespace {
// These settings last from one `line` command to the next until reset_line_options. Equal bounds
// give a fixed bead count, 15 at the start.
struct LineOptions {
  Vec3 direction{0.0, 0.0, 1.0};
  int min_beads = 15, max_beads = 15;
  Vec3 from, to;
  double trim = 0.0;
};
LineOptions line_options;

// Bead bounds stay one inside the int range, so that drawing from min .. max + 1 never overflows.
int clamp_bead_bound(long long n) { return static_cast<int>(std::clamp<long long>(n, INT_MIN + 1LL, INT_MAX - 1LL)); }

// The upper argument is one past max_beads so that max_beads itself can be drawn.
int draw_line_bead_count() { return rand_integer(line_options.min_beads, line_options.max_beads + 1); }

// The fibre over the north pole passes through the pole of the projection: a bead whose factor
// would exceed a million has no useful finite place and is left out.
constexpr double kLargestFibreFactor = 1e6;

// closed stays 1 only if no bead was left out; beads may be empty if all of them were.
struct Fibre {
  std::vector<Vec3> beads;
  int closed = 1;
};

// The fibre of n beads over the point of polar angle theta and azimuth phi (radians). When
// beads were left out near the pole the fibre is an open string that starts just after the gap,
// so that it runs on without a jump.
Fibre compute_hopf_fibre(double theta, double phi, int n) {
  // Half angles place the fibre: at theta = 180 degrees c is practically 0 and s is 1, so each
  // factor is 2 and the fibre is a flat circle of radius 2. At theta = 0, s is 0 and the points
  // fall on the z axis.
  const double s = std::sin(theta / 2.0), c = std::cos(theta / 2.0);
  std::vector<Vec3> ring(static_cast<std::size_t>(n));
  std::vector<char> kept(static_cast<std::size_t>(n), 0);
  const double dt = 2.0 * M_PI / n;
  double t = 0.0;
  for (int k = 0; k < n; ++k, t += dt) {
    const double denominator = 1.0 - c * std::sin(t);
    // The bound works out as 0.000002. Writing the test as a negated >= also drops a bead whose
    // denominator is not a number.
    if (!(denominator >= 2.0 / kLargestFibreFactor)) continue;
    const double f = 2.0 / denominator;
    ring[k] = Vec3{f * s * std::cos(t + phi), f * s * std::sin(t + phi), f * c * std::cos(t)};
    kept[k] = 1;
  }
  Fibre fibre;
  if (std::find(kept.begin(), kept.end(), 0) == kept.end()) {
    fibre.beads = std::move(ring);
    return fibre;
  }
  // With theta = 0 and n = 4, bead 1 sits at the pole and is dropped. The first loop then sets
  // start to 2 and the second collects beads 2, 3 and 0, so the gap falls between the string's two
  // ends.
  fibre.closed = 0;
  int start = 0;
  for (int k = 0; k < n; ++k)
    if (!kept[k] && kept[(k + 1) % n]) start = (k + 1) % n;
  for (int k = 0; k < n; ++k) {
    const int j = (start + k) % n;
    if (kept[j]) fibre.beads.push_back(ring[j]);
  }
  return fibre;
}

bool install_fibre(const Fibre& fibre) {
  // An empty fibre counts as success, so the loop over the beads goes on to the next one.
  if (fibre.beads.empty()) return true;
  return append_new_component(fibre.beads.data(), static_cast<int>(fibre.beads.size()), fibre.closed);
}

// Every bead becomes the fibre over its direction, in bead order.
void hopf_fibres_of_beads() {
  const int n = bead_count, per = par::N_torus;
  if (n < 1) return;
  if (per < 3) {
    complain("!too few beads");
    return;
  }
  // The product is formed in 64 bits: 50000 beads with 50000 each would be 2500000000, more than
  // an int holds.
  const long long total = static_cast<long long>(n) * per;
  if (total > INT_MAX) {
    complain_with_int("!too many beads (%d) to make construction", total);
    return;
  }
  // Room for all the fibres is requested first, and a refusal returns before the old link is
  // deleted.
  if (!make_room_for_construction(static_cast<int>(total), n, 1)) return;
  // par::new_ is held at 0 while the fibres are appended one after another. A failed append leaves
  // by break and not by return, so the saved value is put back in that case too.
  const int saved_new = par::new_;
  par::new_ = 0;
  // The directions come from this scratch copy, because the deletion and the appended fibres
  // overwrite the original positions.
  copy_positions_to_scratch();
  delete_component(0, "all", 1);
  for (int i = 0; i < n; ++i) {
    double r, theta, phi;
    cartesian_to_spherical(bead_scratch[i], r, theta, phi);
    if (!install_fibre(compute_hopf_fibre(theta, phi, per))) break;
  }
  par::new_ = saved_new;
}

constexpr const char* kHopfForms = "hopf (a fibre for every bead), hopf THETA PHI (degrees) or hopf X Y Z";

// One word alone names no point (it used to fall through to the fibre for every bead), and a
// word past the point was dropped: both are refused before the link is touched.
void hopf_command(CommandArgs& a) {
  if (a.argc == 1) {
    complain(format_text("!`%s' is not a form of hopf: %s", a.words[1].c_str(), kHopfForms));
    return;
  }
  if (!no_more_arguments(a, 3, kHopfForms)) return;
  double v[3] = {0.0, 0.0, 0.0};
  const char* what = a.argc == 3 ? "a coordinate" : "an angle in degrees";
  for (int k = 0; k < a.argc; ++k)
    if (!real_argument(a, k, what, &v[k])) return;
  // With no arguments the three values stay 0 and hopf_fibre takes the branch for every bead.
  hopf_fibre(a.argc, v[0], v[1], v[2]);
}
}  // namespace

// ---- line ----
bool build_line(Vec3 start, Vec3 end, int nbeads, double trim) {
  if (nbeads <= 1) {
    complain("!line must have at least two beads");
    return false;
  }
  if (trim != 0.0) {
    // Both ends are pulled in by trim, so twice the trim must stay below the length: a line of
    // length 10 refuses 5, while 4 leaves a length of 2.
    if (2.0 * trim >= compute_point_distance(start, end)) {
      complain_with_double("!value of %f for trim too large", trim);
      return false;
    }
    // The original start is kept because start is overwritten first and the far end is then moved
    // toward the old position.
    const Vec3 a = start;
    point_toward(start, a, end, trim);
    point_toward(end, end, a, trim);
  }
  if (!make_room_for_construction(nbeads, 1, par::new_)) return false;
  std::vector<Vec3> beads(static_cast<std::size_t>(nbeads));
  // Both ends carry a bead, so n beads span n - 1 steps: 5 beads over a length of 8 are 2 apart.
  // The minimum of two beads checked above keeps this from dividing by zero.
  const double d = 1.0 / (nbeads - 1);
  const Vec3 step{(end.x - start.x) * d, (end.y - start.y) * d, (end.z - start.z) * d};
  Vec3 p = start;
  for (int k = 0; k < nbeads; ++k) {
    beads[k] = p;
    add_vector(p, p, step);
  }
  return install_new_component(beads, 0, false, "the line");
}

void line_command(CommandArgs& a) {
  LineOptions& o = line_options;
  const int argc = a.argc;
  // Argument i counts from 1, as the words do.
  auto number = [&](int i) { return i >= 1 && i <= argc && is_number_kind(a.kinds[i - 1]); };
  auto numbers = [&](int i, int n) {
    for (int k = i; k < i + n; ++k)
      if (!number(k)) return false;
    return true;
  };
  // Argument i sits at doubles[i - 1], so point(2) reads entries 1 to 3. Callers test the kinds
  // with numbers first.
  auto point = [&](int i) { return Vec3{a.doubles[i - 1], a.doubles[i], a.doubles[i + 1]}; };
  if (argc >= 1 && !number(1) && match_option(a.words[1], "number")) {
    if (argc != 2 || a.kinds[1] != kWordInteger) {
      complain("!expecting an integer for number of beads:\nline number NBEADS");
      return;
    }
    o.min_beads = o.max_beads = clamp_bead_bound(a.ints[1]);
    return;
  }
  if (argc >= 1 && !number(1) && match_option(a.words[1], "direction")) {
    if (argc != 4 || !numbers(2, 3)) {
      complain("!expecting three coordinate values:\nline direction XDIR YDIR ZDIR");
      return;
    }
    o.direction = point(2);
    return;
  }
  if (argc == 0 || (argc == 3 && numbers(1, 3))) {
    // With 15 beads and the starting direction, the far end lies 14 above the stored from point in
    // z.
    const Vec3 start = argc == 3 ? point(1) : Vec3{};
    const int n = draw_line_bead_count();
    // The far end follows the stored from point, not the start given here.
    const Vec3 end{o.from.x + (n - 1.0) * o.direction.x, o.from.y + (n - 1.0) * o.direction.y,
                   o.from.z + (n - 1.0) * o.direction.z};
    build_line(start, end, n, 0.0);
    return;
  }
  if (argc == 6 && numbers(1, 6)) {
    const int n = draw_line_bead_count();
    build_line(point(1), point(4), n, 0.0);
    return;
  }
  // The options are read into a copy, so that a refused line leaves the stored options as they were.
  LineOptions t = o;
  bool from = false, to = false, incr = false, malformed = false, ranged = false;
  for (int i = 1; i <= argc && !malformed;) {
    const std::string& w = a.words[i];
    // Reads the three numbers after an option word and moves i past all four. On a bad point i
    // stays where it is and the malformed flag ends the loop.
    auto take_point = [&](Vec3& out, bool& given) {
      if (!numbers(i + 1, 3)) {
        malformed = true;
        return;
      }
      out = point(i + 1);
      given = true;
      i += 4;
    };
    if (number(i)) {
      malformed = true;
    } else if (match_option(w, "from")) {
      take_point(t.from, from);
    } else if (match_option(w, "to")) {
      take_point(t.to, to);
    } else if (match_option(w, "incr")) {
      take_point(t.direction, incr);
    } else if (match_option(w, "beads") || match_option(w, "edges")) {
      if (!number(i + 1)) {
        malformed = true;
        continue;
      }
      int lo = 0, hi = 0;
      // integer_argument counts arguments from 0, so passing i here means the word after the
      // current one.
      if (!integer_argument(a, i, INT_MIN, INT_MAX, "a number of beads", &lo)) return;
      hi = lo;
      i += 2;
      if (number(i)) {
        if (!integer_argument(a, i - 1, INT_MIN, INT_MAX, "a number of beads", &hi)) return;
        ++i;
      }
      if (lo > hi) std::swap(lo, hi);
      // An open line has one bead more than it has edges, so `edges 9` is stored as 10 beads. The
      // sum is made in 64 bits and clamped, so the largest int does not overflow.
      const long long raise = match_option(w, "edges") ? 1 : 0;
      t.min_beads = clamp_bead_bound(lo + raise);
      t.max_beads = clamp_bead_bound(hi + raise);
      ranged = true;
    } else if (match_option(w, "trim")) {
      if (!number(i + 1)) {
        malformed = true;
        continue;
      }
      t.trim = a.doubles[i];
      i += 2;
    } else {
      unknown_option(a, i - 1, "line [X Y Z [X2 Y2 Z2]], line number N, line direction X Y Z, "
                               "or options from X Y Z, to X Y Z, incr X Y Z, beads A [B], edges A [B], trim T");
      return;
    }
  }
  // Two ends and a step together would fix the line twice over.
  if (from && to && incr) {
    complain("!can't set from, to and incr at once");
    return;
  }
  o = t;
  if (ranged) print_message(format_text("beads from %d to %d\n", o.min_beads, o.max_beads));
  const int n = draw_line_bead_count();
  if (malformed) complain("!incorrect use of command");
  // A line is built here only if both from and to were given; otherwise the options are just
  // stored, and incr becomes the direction for the forms without a far end.
  if (from && to) build_line(o.from, o.to, n, o.trim);
}

void reset_line_options() { line_options = LineOptions{}; }

// ---- unknot ----
bool build_circle(int nbeads, Vec3 u, Vec3 v, Vec3 centre, double radius) {
  if (nbeads < 3) {
    complain("!too few beads");
    return false;
  }
  if (!make_room_for_construction(nbeads, 1, par::new_)) return false;
  std::vector<Vec3> beads(static_cast<std::size_t>(nbeads));
  // Four beads are a quarter turn apart. The first point is not repeated at the end, because the
  // component is installed as closed.
  const double step = 2.0 * M_PI / nbeads;
  double angle = 0.0;
  for (int k = 0; k < nbeads; ++k, angle += step) {
    const double cu = radius * std::cos(angle), sv = radius * std::sin(angle);
    beads[k] = Vec3{centre.x + cu * u.x + sv * v.x, centre.y + cu * u.y + sv * v.y, centre.z + cu * u.z + sv * v.z};
  }
  if (!clear_for_new_points(beads, true, "the circle")) return false;
  if (par::verbose > 1)
    print_message(format_text("constructing unknot with %d beads and radius %f\n", nbeads, radius));
  return append_new_component(beads.data(), nbeads, 1);
}

// argc decides what the numbers mean: 5 gives a normal only, 6 with random or 8 gives a centre as
// well, as coordinates or as a grid place. reals[0] is the radius, entries 1 to 3 the first triple
// and 4 to 6 the second.
void place_circle(int N, const std::string& word3, int G, int K, const std::string& word6, int argc,
                  const std::array<double, 7>& reals) {
  // Held in 64 bits so that the smallest int can be negated below.
  long long n = argc >= 1 ? N : par::N_torus;
  const double radius = argc >= 2 ? reals[0] : par::R_torus;
  Vec3 u = kAxisX, v = kAxisY, centre;
  bool has_normal = false;
  Vec3 normal;
  if (argc == 5) {
    normal = Vec3{reals[1], reals[2], reals[3]};
    has_normal = true;
  } else if ((argc == 6 && match_option(word6, "random")) || argc == 8) {
    if (match_option(word3, "grid")) {
      if (G == 0) {
        complain("!can't have a grid size of 0");
      } else {
        // Cells are numbered along the rows and the grid is centred on the origin: G = 3 and K = 5
        // give row 1, column 2 and half 1, so the centre is (1, 0, 0).
        const long long row = static_cast<long long>(K) / G, column = K - row * G;
        const double half = (G - 1.0) / 2.0;
        centre = Vec3{column - half, row - half, 0.0};
      }
    } else {
      centre = Vec3{reals[1], reals[2], reals[3]};
    }
    if (argc == 6)
      random_unit_vector(normal);
    else
      normal = Vec3{reals[4], reals[5], reals[6]};
    has_normal = true;
  }
  if (has_normal) {
    // A zero normal chooses no plane: the frame would flatten the circle onto a line.
    if (compute_length(normal) == 0.0) {
      complain("!the circle's plane can't have a zero normal");
      return;
    }
    normalize_vector(normal, normal);
    make_frame_from_direction(u, v, normal);
  }
  // A negative count keeps its size but flips v, so the circle is traversed the other way round.
  if (n < 0) {
    n = -n;
    negate_vector_in_place(v);
  }
  // Tested after the sign is removed, so -2 falls back to the default count just as 0 and 2 do.
  if (n < 3) n = par::N_torus;
  if (n > INT_MAX) {
    complain_with_int("!too many beads (%d) to make construction", n);
    return;
  }
  build_circle(static_cast<int>(n), u, v, centre, radius);
}

constexpr const char* kUnknotForms =
    "unknot [N [R [NX NY NZ | CX CY CZ random | CX CY CZ NX NY NZ]]], with grid G K in place of CX CY CZ";

// Every word is read before the circle is placed: a word where a number belongs used to read as
// 0 (`unknot many' built the default circle, `unknot 8 0' eight beads on one point).
bool unknot_arguments_valid(const CommandArgs& a) {
  if (!no_more_arguments(a, 8, kUnknotForms)) return false;
  int n = 0, g = 0, k = 0;
  double r = 0.0, x = 0.0;
  if (a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a number of beads", &n)) return false;
  if (a.argc >= 2 && !positive_real(a, 1, "a radius", &r)) return false;
  // In the six-argument form a last word that is not a number marks a placed circle with a random
  // normal; the next test insists that the word is random.
  const bool placed = a.argc == 8 || (a.argc == 6 && !is_number_kind(a.kinds[5]));
  if (a.argc == 6 && !is_number_kind(a.kinds[5]) && !match_option(a.words[6], "random"))
    return unknown_option(a, 5, kUnknotForms);
  const bool grid = placed && !is_number_kind(a.kinds[2]) && match_option(a.words[3], "grid");
  if (grid && (!integer_argument(a, 3, INT_MIN, INT_MAX, "a grid size", &g) ||
               !integer_argument(a, 4, INT_MIN, INT_MAX, "a place on the grid", &k)))
    return false;
  const int last = a.argc == 6 && placed ? 5 : a.argc;  // the sixth word is then "random"
  // The grid word and its two integers fill indexes 2 to 4, so coordinates start at 5 in that
  // form. `unknot 8 2 grid 3 5 random` therefore has none left to check, while the eight-argument
  // form checks the normal at 5 to 7.
  for (int i = grid ? 5 : 2; i < last; ++i)
    if (!real_argument(a, i, "a coordinate", &x)) return false;
  return true;
}

void unknot_command(CommandArgs& a) {
  if (!unknot_arguments_valid(a)) return;
  std::array<double, 7> reals{};
  // The bead count is left out, so that reals[0] is the radius and the two triples follow.
  for (int k = 0; k < 7; ++k) reals[k] = a.doubles[k + 1];
  place_circle(a.ints[0], a.words[3], a.ints[3], a.ints[4], a.words[6], a.argc, reals);
}

// ---- hopf ----
void hopf_fibre(int argc, double a, double b, double c) {
  if (argc <= 1) {
    hopf_fibres_of_beads();
    return;
  }
  double theta, phi;
  if (argc == 3) {
    double r;
    cartesian_to_spherical(Vec3{a, b, c}, r, theta, phi);
  } else {
    theta = a * M_PI / 180.0;
    phi = b * M_PI / 180.0;
  }
  const int n = par::N_torus;
  if (n < 3) {
    complain("!too few beads");
    return;
  }
  if (!make_room_for_construction(n, 1, par::new_)) return;
  const Fibre fibre = compute_hopf_fibre(theta, phi, n);
  // The fibre is complete before the store is cleared for it.
  if (!clear_for_new_points(fibre.beads, true, "the fibre")) return;
  install_fibre(fibre);
}

void register_line_commands() {
  // Ties the line settings to the program's reset, which brings back their starting values.
  add_reset_step(ResetPlace::kShapes, reset_line_options);
  register_command("line", line_command);
  register_command("hopf", hopf_command);
  register_command("unknot", unknot_command);
}
