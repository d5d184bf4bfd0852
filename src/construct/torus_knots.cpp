#include "construct/torus_knots.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "command/reset.h"
#include "construct/isotopy_steps.h"
#include "construct/torus_reading.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"
#include "knotio/knot_names.h"

namespace {
double plain_cos(double x) { return std::cos(x); }
double plain_sin(double x) { return std::sin(x); }

struct WavePair {
  double (*cos_like)(double);
  double (*sin_like)(double);
  // Whether the cross-section is a closed curve about the core that the bead's angle runs
  // round evenly, so that the beads lie on a torus as the (P, Q) curve. The triangle wave of
  // the square runs round ever faster and does not come back to where it began: its knot is
  // whatever the bends make of it.
  bool on_a_torus;
};
const WavePair kWavePairs[4] = {{plain_cos, plain_sin, true},
                                {triangle_cos, triangle_sin, true},
                                {square_cos, square_sin, true},
                                {triangle_cos_of_square, triangle_sin_of_square, false}};
WavePair current_waves = kWavePairs[0];

double triangle_wave(double x) { return (2.0 / M_PI) * std::asin(std::sin(x)); }

// Pairs 2 <= p <= q with q (p - 1) <= k: writing d = p - 1, for each d with d (d + 1) <= k the
// q from d + 1 to k / d.
long long torus_pairs_up_to(long long k) {
  long long total = 0;
  for (long long d = 1; d * (d + 1) <= k; ++d) total += k / d - d;
  return total;
}

void torus_command(CommandArgs& a) {
  // A word where a number belongs would read as 0, which picks a random type.
  const bool keyword = a.argc >= 1 && (match_option(a.words[1], "function") || a.words[1] == "number");
  if (!number_arguments(a, keyword ? 1 : 0, "torus P Q [N [R d [phi [rot]]]], torus number N or torus function K"))
    return;
  // P, Q and the bead count are whole numbers: one beyond an int is no torus knot, and a
  // fraction used to be rounded without a word.
  for (int k = 0; k < 3 && k < a.argc; ++k)
    if (is_number_kind(a.kinds[k]) && std::fabs(a.doubles[k]) > 2147483647.0) {
      complain("!bad value for parameter");
      return;
    }
  const bool numbered = keyword && a.words[1] == "number";
  const char* const second = !keyword ? "a whole number Q" : numbered ? "a torus type number" : "a wave pair from 0 to 3";
  const char* const what[3] = {"a whole number P", second, "a number of beads"};
  int whole = 0;
  for (int k = keyword ? 1 : 0; k < 3 && k < a.argc; ++k)
    if (!integer_argument(a, k, INT_MIN, INT_MAX, what[k], &whole)) return;
  // The function and number forms need their number: without it a random type was built.
  if (keyword && (!argument_given(a, 1, second) || (!numbered && !no_more_arguments(a, 2, "torus function K")))) return;
  construct_torus(a.words[1], a.ints[0], a.ints[1], a.ints[2], a.argc, a.doubles[3], a.doubles[4], a.doubles[5],
                  a.doubles[6]);
}
}  // namespace

double triangle_sin(double x) { return triangle_wave(x); }
double triangle_cos(double x) { return triangle_wave(x + M_PI / 2.0); }
double square_sin(double x) { return triangle_wave(x) > 0.0 ? 1.0 : -1.0; }
double square_cos(double x) { return triangle_wave(x + M_PI / 2.0) > 0.0 ? 1.0 : -1.0; }
double triangle_sin_of_square(double x) { return triangle_wave(x * x); }
double triangle_cos_of_square(double x) { return triangle_wave(x * x + M_PI / 2.0); }

double torus_wave_cos(double x) { return current_waves.cos_like(x); }
double torus_wave_sin(double x) { return current_waves.sin_like(x); }

bool set_torus_functions(int k) {
  if (k < 0 || k > 3) return false;
  current_waves = kWavePairs[k];
  return true;
}

bool nth_torus_type(int n, int* p, int* q) {
  if (n < 1) return false;
  if (n == 1) {
    *p = *q = 1;
    return true;
  }
  // The entry is pair number n - 1: find the smallest k whose count reaches it, then take the
  // pairs of that k in order of p.
  const long long wanted = n - 1;
  long long lo = 2, hi = wanted + 2;
  while (lo < hi) {
    const long long mid = lo + (hi - lo) / 2;
    if (torus_pairs_up_to(mid) >= wanted)
      hi = mid;
    else
      lo = mid + 1;
  }
  const long long k = lo;
  long long rank = wanted - torus_pairs_up_to(k - 1);
  for (long long d = 1; d * (d + 1) <= k; ++d) {
    if (k % d != 0 || k / d < d + 1) continue;
    if (--rank == 0) {
      if (k / d > INT_MAX) return false;
      *p = static_cast<int>(d + 1);
      *q = static_cast<int>(k / d);
      return true;
    }
  }
  return false;
}

namespace {
// A Q drawn for the torus knot (P, Q) when none is given: from P up to 3P (never past INT_MAX).
int random_q_for(int P) {
  return rand_integer(P, static_cast<int>(std::min(3LL * P + 1, static_cast<long long>(INT_MAX))));
}

Vec3 turned_about_z(const Vec3& p, double ca, double sa) { return Vec3{ca * p.x - sa * p.y, sa * p.x + ca * p.y, p.z}; }

// A torus knot or link as the constructor lays it out: g components, each the curve of
// t in [k / g, (k + 1) / g) (the curve has period 1 / g) turned about z by k alpha so that
// the copies sit side by side.
struct TorusLayout {
  long long p = 1, q = 1, g = 1;  // |P|, |Q| and their gcd
  int sigma = 1;                  // -1 for the mirror image
  double R = 0.0, d = 0.0, phase = 0.0, turn = 0.0;
  double alpha = 0.0;  // degrees between copies
  std::string name;

  Vec3 curve(double t) const {
    const double cross = 2.0 * M_PI * static_cast<double>(q) * t + phase;
    const double around = 2.0 * M_PI * static_cast<double>(p) * t + turn;
    const double rho = R + d * current_waves.cos_like(cross);
    return Vec3{rho * std::cos(around), rho * std::sin(around), sigma * d * current_waves.sin_like(cross)};
  }
  // The beads of `per` per component as the store gets them: t is accumulated by adding
  // 1 / n per bead, and copy k is turned by k alpha.
  std::vector<Vec3> beads(int per) const {
    const int n = per * static_cast<int>(g);
    std::vector<Vec3> out(static_cast<std::size_t>(n));
    const double step = 1.0 / n;
    double t = 0.0;
    for (int i = 0; i < n; ++i, t += step) out[static_cast<std::size_t>(i)] = curve(t);
    for (int k = 1; k < g; ++k) {
      const double a = k * alpha * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
      for (int i = k * per; i < (k + 1) * per; ++i)
        out[static_cast<std::size_t>(i)] = turned_about_z(out[static_cast<std::size_t>(i)], ca, sa);
    }
    return out;
  }
  // A point of copy k between its beads, at t (which may run past the copy's last bead).
  Vec3 point_of_copy(int k, double t) const {
    const double a = k * alpha * M_PI / 180.0;
    return turned_about_z(curve(t), std::cos(a), std::sin(a));
  }
};

// The layout of the torus knot or link (P, Q), P and Q not 0, on the torus of radii R and d
// with the phases phi and rot in degrees.
TorusLayout torus_layout(int P, int Q, double R, double d, double phi, double rot) {
  TorusLayout L;
  L.p = std::llabs(static_cast<long long>(P));
  L.q = std::llabs(static_cast<long long>(Q));
  L.g = compute_gcd(static_cast<int>(L.p), static_cast<int>(L.q));
  L.sigma = (P >= 0) == (Q >= 0) ? 1 : -1;
  L.R = R;
  L.d = d;
  L.phase = phi * M_PI / 180.0;
  L.turn = rot * M_PI / 180.0;
  L.alpha = (360.0 / static_cast<double>(L.q / L.g)) / static_cast<double>(L.g);
  L.name = L.g == 1 ? std::string("torus knot") : format_text("%d-component torus link", static_cast<int>(L.g));
  L.name += format_text(" (%d, %d)", P, Q);
  return L;
}

// Whether the polygon winds about the axis and the core circle as the layout's curve does,
// its strands never meeting on the way (read about a few circles at and inside the core,
// since the edges cut inside the torus).
bool winds_as_the_curve(const TorusLayout& L, const std::vector<Vec3>& points, const std::vector<int>& sizes) {
  const TorusWindings each{L.p / L.g, L.sigma * (L.q / L.g)};
  for (double shrink : {1.0, 0.9, 0.8, 0.7, 0.6})
    if (lies_as_torus_link(points, sizes, shrink * L.R, each)) return true;
  return false;
}

// Doublings of the polygon tried before it is given up.
constexpr int kTorusDoublings = 3;
// The work a search for the fewest beads may do before it settles for a count that carries.
constexpr long long kTorusSearchWork = 30000000;

// A polygon of the layout's curve, each point with its place t along the curve.
struct CurvePolygon {
  std::vector<Vec3> points;
  std::vector<double> at;
  int per = 0;
};

// The polygon with a bead of the curve halfway (in t) along every edge.
CurvePolygon doubled(const TorusLayout& L, const CurvePolygon& c) {
  CurvePolygon out;
  out.per = 2 * c.per;
  out.points.reserve(2 * c.points.size());
  out.at.reserve(2 * c.points.size());
  for (int k = 0; k < L.g; ++k)
    for (int i = 0; i < c.per; ++i) {
      const std::size_t here = static_cast<std::size_t>(k * c.per + i);
      const double from = c.at[here];
      const double to =
          i + 1 < c.per ? c.at[here + 1] : c.at[static_cast<std::size_t>(k * c.per)] + 1.0 / static_cast<double>(L.g);
      out.points.push_back(c.points[here]);
      out.at.push_back(from);
      out.points.push_back(L.point_of_copy(k, 0.5 * (from + to)));
      out.at.push_back(0.5 * (from + to));
    }
  return out;
}

// Whether doubling c moves no edge through another: each edge's new bead goes out from its
// middle across the triangle of the edge and the bead, and those triangles meet only where
// they share corners, so every edge can go at once.
bool doubling_is_isotopy(const TorusLayout& L, const CurvePolygon& finer) {
  std::vector<std::array<int, 3>> triangles;
  triangles.reserve(finer.points.size() / 2);
  for (int k = 0; k < L.g; ++k) {
    const int first = k * finer.per;
    for (int i = 0; i < finer.per; i += 2)
      triangles.push_back({first + i, first + i + 1, i + 2 < finer.per ? first + i + 2 : first});
  }
  return triangles_meet_only_at_shared_corners(finer.points, triangles);
}

// Whether `per` beads per component carry the layout's torus knot or link. The polygon is
// read about the torus; a polygon too coarse to read is doubled (a bead of the curve halfway
// along every edge) up to `doublings` times, each doubling an isotopy, and read again. When
// `work` is given it counts what was looked at: a reading the polygon's beads, a doubling the
// square of its beads over 16 (its triangles are tested in pairs, and those of a coarse
// polygon reach across much of the torus).
bool beads_carry(const TorusLayout& L, int per, int doublings = kTorusDoublings, long long* work = nullptr) {
  CurvePolygon c;
  c.per = per;
  c.points = L.beads(per);
  c.at.resize(c.points.size());
  const double n = static_cast<double>(per) * static_cast<double>(L.g);
  for (std::size_t i = 0; i < c.at.size(); ++i) c.at[i] = static_cast<double>(i) / n;
  for (int round = 0;; ++round) {
    const long long size = static_cast<long long>(c.points.size());
    if (work) *work += size;
    if (winds_as_the_curve(L, c.points, std::vector<int>(static_cast<std::size_t>(L.g), c.per))) return true;
    if (round == doublings || c.per > INT_MAX / 2 / L.g) return false;
    c = doubled(L, c);
    if (work) *work += 4 * size * size / 16;
    if (!doubling_is_isotopy(L, c)) return false;
  }
}

// The fewest beads per component from `from` up to `most` that carry the layout's link; 0
// when none does. Counts are tried in turn while the beads looked at stay within a budget (a
// refusal comes within a second); past it, a count whose polygon reads as it is is found by
// doubling and brought down by halving the gap to one that does not, and *every is cleared:
// that count carries, but a smaller one may too.
long long fewest_carrying(const TorusLayout& L, long long from, long long most, bool* every) {
  const long long last = std::min(most, INT_MAX / L.g);
  long long m = std::max(from, 3LL), work = 0;
  *every = true;
  for (; m <= last && work < kTorusSearchWork; ++m)
    if (beads_carry(L, static_cast<int>(m), kTorusDoublings, &work)) return m;
  *every = false;
  long long bad = m - 1, good = 0;
  for (long long k = m; k <= last; k = k > last / 2 ? last + 1 : 2 * k) {
    if (beads_carry(L, static_cast<int>(k), 0)) {
      good = k;
      break;
    }
    bad = k;
  }
  if (good == 0) return 0;
  while (good - bad > 1) {
    const long long mid = bad + (good - bad) / 2;
    (beads_carry(L, static_cast<int>(mid), 0) ? good : bad) = mid;
  }
  return good;
}
}  // namespace

void construct_torus(const std::string& word, int P, int Q, int N, int argc, double R, double d, double phi,
                     double rot) {
  if (match_option(word, "function")) {
    if (!set_torus_functions(Q)) complain_with_int("!unknown option `%d'", Q);
    return;
  }
  if (argc > 7) {
    complain("!incorrect number of arguments");
    return;
  }
  if (argc == 0) P = rand_integer(2, 9);
  if (argc <= 1) Q = random_q_for(P);
  if (argc <= 2) N = par::N_torus;
  if (argc <= 3) R = par::R_torus;
  if (argc <= 4) d = par::d_torus;
  if (argc <= 5) phi = par::phi_torus;
  if (argc <= 6) rot = par::rot_torus;
  if (argc >= 2 && word == "number") {
    const int n = Q;
    if (n <= 0) {
      P = rand_integer(2, 9);
      Q = rand_integer(P + 1, 3 * P + 1);
    } else if (!nth_torus_type(n, &P, &Q)) {
      complain("!bad value for parameter");
      return;
    }
  } else {
    if (P == 0) P = rand_integer(2, 9);
    if (Q == 0) Q = random_q_for(P);
  }
  const long long p = std::llabs(static_cast<long long>(P)), q = std::llabs(static_cast<long long>(Q));
  if (p == 0 || q == 0 || (R == 0.0 && d == 0.0) || p > INT_MAX || q > INT_MAX) {
    complain("!bad value for parameter");
    return;
  }
  // Radii whose knot the store could not hold are refused before the link is replaced.
  for (double radius : {R, d})
    if (!std::isfinite(radius) || std::fabs(radius) > kCoordinateLimit / 4) {
      complain(format_text("!bad value (%g) for a torus radius", radius));
      return;
    }
  const long long g = compute_gcd(static_cast<int>(p), static_cast<int>(q));
  const bool automatic = argc <= 3 && N <= 0;
  const long long chosen = p + q + 3 * (p > q ? p : q) + 10;
  long long m;
  if (automatic)
    m = N == 0 ? chosen : (chosen > par::N_torus ? chosen : par::N_torus);
  else
    m = N / g;
  if (m <= 2) {
    complain("!less than 3 beads per component");
    return;
  }
  if (m * g > INT_MAX) {
    complain_with_int("!too many beads (%d) to make construction", m * g);
    return;
  }
  const TorusLayout L = torus_layout(P, Q, R, d, phi, rot);

  // The polygon must be the torus knot it is named for: too few beads cut across the torus
  // and make another knot (80 beads make T(2, 39) of T(2, 41), and the unknot of T(2, 81)).
  // A count the user gave that cannot carry it is refused; one the program chose is raised.
  if (current_waves.on_a_torus) {
    if (!(R > std::fabs(d)) || d == 0.0) {
      complain(format_text("!a torus with R = %g and d = %g carries no %s: the core radius R must be larger than "
                           "the tube radius |d|, which must not be 0",
                           R, d, L.name.c_str()));
      return;
    }
    // A count the store cannot take is refused as such before it is looked at.
    if (!make_room_for_construction(static_cast<int>(m * g), static_cast<int>(g), par::new_)) return;
    if (!beads_carry(L, static_cast<int>(m))) {
      const long long most = std::max(3LL, (2LL * bead_capacity - 1 - (par::new_ ? 0 : bead_count)) / g);
      const bool ours = argc <= 2 || automatic;
      bool every = true;
      long long least;
      if (!ours)
        least = fewest_carrying(L, 3, most, &every);
      else if (!automatic && chosen <= most && beads_carry(L, static_cast<int>(chosen)))
        least = chosen;  // as N = 0 would build it
      else
        least = fewest_carrying(L, std::max(m, chosen), most, &every);
      if (least == 0) {
        complain(format_text("!no bead count that the store can take carries the %s", L.name.c_str()));
        return;
      }
      if (!ours) {
        std::string text = format_text("!%lld beads cannot carry the %s; ", m * g, L.name.c_str());
        if (!every) {
          text += format_text("%lld can", least * g);
        } else {
          text += format_text("the fewest that can are %lld", least * g);
          bool above_every = true;
          const long long above = least < m ? fewest_carrying(L, m + 1, most, &above_every) : 0;
          if (above > 0)
            text += format_text(", and %s above %lld are %lld", above_every ? "the fewest" : "some", m * g, above * g);
        }
        complain(text);
        return;
      }
      print_message(format_text("%lld beads cannot carry the %s: it is built with %lld%s\n", m * g, L.name.c_str(),
                                least * g, least == chosen ? ", as N = 0 chooses" : ""));
      m = least;
    }
  }
  const long long total = m * g;
  const int n = static_cast<int>(total), components = static_cast<int>(g), per = static_cast<int>(m);
  const std::vector<Vec3> beads = L.beads(per);
  if (!begin_new_construction(n, components, false)) return;
  // A negative count is no count of beads: it asks for the one N = 0 chooses, at least N-torus.
  if (automatic && N < 0)
    print_message(format_text("a negative N (%d) takes the count N = 0 chooses, at least %d: %d beads\n", N,
                              par::N_torus, n));

  set_knot_name(L.name);
  std::string shown = L.name;
  if (argc >= 4) shown += format_text(" (%d beads, R = %f, d = %f)", n, R, d);
  if (par::verbose) {
    print_message("Constructing ");
    print_message_string(shown);
    print_message("\n");
  }
  for (int i = 0; i < n; ++i) set_fresh_bead(bead_count + i, beads[static_cast<std::size_t>(i)]);
  for (int k = 0; k < components; ++k)
    if (!finish_new_component(per, 1)) break;
}

bool torus_beads_carry(int P, int Q, int beads, double R, double d, double phi, double rot) {
  if (P == 0 || Q == 0 || P == INT_MIN || Q == INT_MIN || !(R > std::fabs(d)) || d == 0.0) return false;
  const TorusLayout L = torus_layout(P, Q, R, d, phi, rot);
  const long long per = beads / L.g;
  return per >= 3 && per * L.g == beads && beads_carry(L, static_cast<int>(per));
}

void construct_nth_torus_knot(int n, int* p, int* q) {
  const int saved_panic = par::panic;
  par::panic = 0;
  int tp = 1, tq = 1;
  if (n <= 0) {
    tp = rand_integer(2, 9);
    tq = rand_integer(tp + 1, 3 * tp + 1);
  } else if (!nth_torus_type(n, &tp, &tq)) {
    par::panic = saved_panic;
    complain("!bad value for parameter");
    return;
  }
  delete_component(0, "all", 1);
  construct_torus(" ", tp, tq, 0, 3, 0.0, 0.0, 0.0, 0.0);
  par::panic = saved_panic;
  if (p) *p = tp;
  if (q) *q = tq;
}

void register_torus_commands() {
  add_reset_step(ResetPlace::kShapes, [] { set_torus_functions(0); });
  register_command("torus,toru", torus_command);
}
