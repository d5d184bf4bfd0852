#include "construct/torus_knots.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "command/reset.h"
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
};
const WavePair kWavePairs[4] = {{plain_cos, plain_sin},
                                {triangle_cos, triangle_sin},
                                {square_cos, square_sin},
                                {triangle_cos_of_square, triangle_sin_of_square}};
WavePair current_waves = kWavePairs[0];

double triangle_wave(double x) { return (2.0 / M_PI) * std::asin(std::sin(x)); }

// The copies of a torus link lie on one curve; each is turned about the z axis through the
// origin so that they sit side by side. Velocities turn with the beads.
void rotate_component_about_z(int c, double degrees) {
  const double a = degrees * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
  const ComponentRecord& r = component_table[c];
  for (int i = r.first; i <= r.last; ++i) {
    Vec3& p = bead_positions[i];
    p = Vec3{ca * p.x - sa * p.y, sa * p.x + ca * p.y, p.z};
    Vec3& v = bead_velocities[i];
    v = Vec3{ca * v.x - sa * v.y, sa * v.x + ca * v.y, v.z};
  }
  par::locdirty = 1;
  par::dirty = 1;
}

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
  int sigma = P >= 0 ? 1 : -1;
  if (Q < 0) sigma = -sigma;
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
  long long m;
  if (argc <= 3 && N <= 0) {
    const long long b = p + q + 3 * (p > q ? p : q) + 10;
    m = N == 0 ? b : (b > par::N_torus ? b : par::N_torus);
  } else {
    m = N / g;
  }
  if (m <= 2) {
    complain("!less than 3 beads per component");
    return;
  }
  const long long total = m * g;
  if (total > INT_MAX) {
    complain_with_int("!too many beads (%d) to make construction", total);
    return;
  }
  const int n = static_cast<int>(total), components = static_cast<int>(g), per = static_cast<int>(m);
  if (!begin_new_construction(n, components, false)) return;

  std::string name = g == 1 ? std::string("torus knot") : format_text("%d-component torus link", components);
  name += format_text(" (%d, %d)", P, Q);
  set_knot_name(name);
  std::string shown = name;
  if (argc >= 4) shown += format_text(" (%d beads, R = %f, d = %f)", n, R, d);
  if (par::verbose) {
    print_message("Constructing ");
    print_message_string(shown);
    print_message("\n");
  }

  const double step = 1.0 / n, phase = phi * M_PI / 180.0, turn = rot * M_PI / 180.0;
  double t = 0.0;
  for (int i = 0; i < n; ++i, t += step) {
    const double cross = 2.0 * M_PI * static_cast<double>(q) * t + phase;
    const double around = 2.0 * M_PI * static_cast<double>(p) * t + turn;
    const double rho = R + d * current_waves.cos_like(cross);
    bead_positions[bead_count + i] =
        Vec3{rho * std::cos(around), rho * std::sin(around), sigma * d * current_waves.sin_like(cross)};
  }
  const int first_new = component_count;
  for (int k = 0; k < components; ++k)
    if (!finish_new_component(per, 1)) break;
  const double alpha = (360.0 / static_cast<double>(q / g)) / static_cast<double>(g);
  for (int k = 1; k < components; ++k) rotate_component_about_z(first_new + k, k * alpha);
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
