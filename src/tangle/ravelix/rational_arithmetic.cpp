/*
 * Decides whether sums of rational tangles close to the knot N(P/Q), using modular inverses and
 * continued fractions. check_nonrational_closure reduces its tangle by way of fraction_expand and
 * continued_fraction_abxy to a plain sum, which check_addition then judges. Consistency errors go
 * into the shared ravelix_error_text, where a later one replaces an earlier one; values that fail
 * a range check are thrown as RavelixOverflow instead.
 */
#include "tangle/ravelix/rational_arithmetic.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/messages.h"
#include "tangle/fraction_programs.h"

std::string ravelix_error_text;
bool ravelix_zero_as_underscore = false;

namespace {
// The quotient and the divisibility of the solver: a divisor of 0 divides only 0.
bool divides(RavInt d, RavInt v) { return d == 0 ? v == 0 : v % d == 0; }
constexpr int kRavelixTerms = 29;
}  // namespace

void set_ravelix_error(const std::string& message, int line, const char* source) {
  ravelix_error_text = message + format_text(" (line %d file %s)", line, source);
}

void ravelix_mistake(const std::string& message, int line, const char* source) {
  set_ravelix_error("Ravelix mistake: " + message + "\n", line, source);
}

RavInt ravelix_range(RavInt v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw RavelixOverflow{};
  return v;
}

// For m = 0 only the units have an inverse (1 and -1 themselves). Otherwise extended Euclid
// gives the one inverse in 1 ... |m|, the value the linear scan finds.
RavInt modular_inverse(RavInt u, RavInt m) {
  if (m == 0) return u == 1 ? 1 : (u == -1 ? -1 : -9);
  const RavInt mm = std::llabs(m);
  if (mm == 1) return 1;
  // The double remainder brings a negative u into 0 ... mm - 1. Throughout, r0 equals s0 * u
  // modulo mm. For u = 3, m = 7 the loop ends with r0 = 1 and s0 = -2, which becomes 5, and 5 * 3
  // = 15 = 2 * 7 + 1.
  RavInt r0 = ((u % mm) + mm) % mm, r1 = mm, s0 = 1, s1 = 0;
  while (r1 != 0) {
    const RavInt q = r0 / r1;
    std::swap(r0, r1);
    r1 -= q * r0;
    std::swap(s0, s1);
    s1 -= q * s0;
  }
  if (r0 != 1) return -9;
  RavInt x = s0 % mm;
  if (x <= 0) x += mm;
  return x;
}

std::vector<RavInt> fraction_expand(RavInt alpha, RavInt beta) {
  ExpandFailure why;
  std::vector<RavInt> a = normal_form_expand(alpha, beta, kRavelixTerms, why);
  if (why == ExpandFailure::kTooLong) set_ravelix_error("array length exceeded", 341, kRavelixUtilSource);
  if (why == ExpandFailure::kMistake)
    set_ravelix_error(format_text("FractionExpand (): mistake (alpha = %lld, beta = %lld)\n", alpha, beta), 358,
                      kRavelixUtilSource);
  return a;
}

bool continued_fraction_abxy(const std::vector<RavInt>& a, Convergents& out) {
  const std::size_t n = a.size();
  // This refuses an empty list too, so a[0] exists below.
  if (n % 2 == 0) {
    set_ravelix_error("n must be odd \n", 100, kRavelixUtilSource);
    return false;
  }
  if (n == 1) {
    out = Convergents{1, 0, 1, a[0]};
  } else {
    // The terms 2, 3, 4 give w = 2, 7, 30 and u = 1, 3, 13, so the value is 30/13 and the
    // convergent before it 7/3.
    std::vector<RavInt> u(n), w(n);
    u[0] = 1;
    u[1] = a[1];
    w[0] = a[0];
    w[1] = ravelix_range(a[1] * a[0] + 1);
    for (std::size_t k = 2; k < n; ++k) {
      u[k] = ravelix_range(u[k - 1] * a[k] + u[k - 2]);
      w[k] = ravelix_range(w[k - 1] * a[k] + w[k - 2]);
    }
    out = Convergents{w[n - 2], u[n - 2], u[n - 1], w[n - 1]};
  }
  // For an odd length the determinant is 1 (7 * 13 - 3 * 30); an even length would give -1.
  if (out.a * out.x - out.b * out.y != 1) set_ravelix_error("Math abxy mistake \n", 126, kRavelixUtilSource);
  return true;
}

RavInt check_addition(RavInt p1, RavInt q1, RavInt p2, RavInt q2, RavInt P, RavInt Q) {
  RavInt X = 0, Y = 0;
  // Finds X and Y with X * q1 - Y * p1 = 1. For p1 = 0 that needs q1 = 1 or -1, and Y stays 0.
  if (p1 != 0) {
    X = modular_inverse(q1, p1);
    if (X < -1 || !divides(p1, X * q1 - 1)) {
      ravelix_mistake(" pd-qj != -1", 52, kRavelixUtilSource);
      return 0;
    }
    Y = (X * q1 - 1) / p1;
  } else {
    if (q1 != 1 && q1 != -1) {
      ravelix_mistake(" pd-qj != -1", 52, kRavelixUtilSource);
      return 0;
    }
    X = q1;
  }
  const RavInt Ns = ravelix_range(p1 * q2 + p2 * q1), Ws = ravelix_range(Y * p2 + X * q2);
  // With P = 0 the tests below would ask for equal signs; here the signs do not matter.
  if (P == 0 && Ns == 0 && std::llabs(Q) == 1 && std::llabs(Ws) == 1) return 1;
  const RavInt Qn = P < 0 ? -Q : Q, Wn = Ns < 0 ? -Ws : Ws;
  if (std::llabs(P) != std::llabs(Ns)) return -8;
  const RavInt m = std::llabs(P);
  // The closures agree when Q and W are equal or inverse modulo |P|. 1/2 + 2/3 gives Ns = 7 and Ws
  // = 5, which matches 7/3 because 5 * 3 - 1 = 14.
  return divides(m, Qn - Wn) || divides(m, ravelix_range(Wn * Qn) - 1) ? 1 : -8;
}

RavInt check_nonrational_closure(RavInt p1, RavInt q1, RavInt p2, RavInt q2, RavInt t, const std::vector<RavInt>& c,
                                 RavInt fy, RavInt fx, RavInt P, RavInt Q) {
  std::vector<RavInt> L;
  for (RavInt v : c) L.push_back(-v);
  L.push_back(t);
  L.push_back(0);
  const std::vector<RavInt> E = fraction_expand(fy, fx);
  if (E.empty()) return -9;
  std::vector<RavInt> G(E.rbegin(), E.rend());
  // The first term of fy/fx and the first of L meet and merge. With two terms e0, e1 and two in c,
  // G is e1, e0 - c0, -c1, t, 0.
  G.back() = ravelix_range(G.back() + L[0]);
  G.insert(G.end(), L.begin() + 1, L.end());
  Convergents k;
  if (!continued_fraction_abxy(G, k) || std::llabs(k.a) != 1) return -9;
  // k.a is 1 or -1, so this adds the whole number k.a * k.y to p2/q2: 1/3 and 2 give 7/3.
  return check_addition(p1, q1, ravelix_range(p2 + ravelix_range(k.a * q2) * k.y), q2, P, Q);
}

std::optional<std::string> ravelix_tcalc_string(RavInt p, RavInt q) {
  if (p == 0 && q == 0) {
    set_ravelix_error("rational_to_tcalc_string () called with arguments (0,0)", 195, kRavelixUtilSource);
    return std::nullopt;
  }
  // 0/0 has to be refused before this test, which it would pass.
  if (q == 0) return std::string("i");
  std::vector<RavInt> a = fraction_expand(p, q);
  if (a.empty()) {
    set_ravelix_error("rational_to_tcalc_string (): bad value for length", 208, kRavelixUtilSource);
    return std::nullopt;
  }
  return terms_to_tcalc_string(std::move(a), ravelix_zero_as_underscore);
}

std::string rational_sum_tcalc_string(RavInt p1, RavInt q1, RavInt p2, RavInt q2) {
  // A fraction that fails adds nothing to the text; the failure shows only in ravelix_error_text.
  return ravelix_tcalc_string(p1, q1).value_or("") + ravelix_tcalc_string(p2, q2).value_or("") + "s";
}
