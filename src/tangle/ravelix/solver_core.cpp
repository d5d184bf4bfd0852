/*
 * Solves pairs of tangle equations, N(O + f1/g1) = N(A/B) and N(O + R) = N(Z/V), for the unknown
 * tangles O and R. ravelix_solve resets the shared run state, reads the arguments and calls
 * solve_tangle_equations, which takes two routes: PrintRat writes one family of rational
 * solutions, and SolveU tests candidates found by running through divisors, giving rational or
 * non-rational ones. With the filter on, R has to equal f2/g2, and the filters store the i and j
 * that achieve this in si and sj. Solutions are checked against both equations as they are
 * recorded.
 */
#include "tangle/ravelix/solver_core.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/messages.h"
#include "tangle/ravelix/solver_solutions.h"

namespace {
// The run's parameters (the filters overwrite i and j).
RavInt si = 0, sj = 0;

// Wrapping each product before it is added keeps the sums of such terms far inside 64 bits. A
// value outside the 32-bit range ends the run through the RavelixOverflow handler in
// ravelix_solve.
RavInt R(RavInt v) { return ravelix_range(v); }
// Zero divides only zero, which also keeps the remainder from being taken by zero; many callers
// rely on this when A, Z or P is 0.
bool divides(RavInt d, RavInt v) { return d == 0 ? v == 0 : v % d == 0; }
// Truncates toward zero, so a caller that needs a remainder of 0 or more must correct it, as
// SolveU does.
RavInt quot(RavInt v, RavInt d) { return d == 0 ? 0 : v / d; }
std::string prog(RavInt p, RavInt q) { return ravelix_tcalc_string(p, q).value_or(""); }

// The move f1/g1: its expansion and convergents (e1, i1, g, f); false after the report.
struct Move {
  std::vector<RavInt> c;
  RavInt e1 = 0, i1 = 0, g = 0, f = 0;
};
bool expand_move(Move& m, int line) {
  m.c = fraction_expand(ravelix_run.f1, ravelix_run.g1);
  Convergents k;
  if (m.c.empty() || !continued_fraction_abxy(m.c, k)) return false;
  m.e1 = k.a, m.i1 = k.b, m.g = k.x, m.f = k.y;
  // The determinant e1 * g - i1 * f = 1 is what makes the later formulas work: it cancels out of
  // the sums, so that they come to exactly A or Z.
  if (R(m.e1 * m.g) - R(m.i1 * m.f) != 1) {
    set_ravelix_error("g1 * e1 - f1 * i1 != 1", line, kRavelixSource);
    return false;
  }
  return true;
}

// Bp is B or its inverse modulo A, and Xp is the other of the two, so Bp * Xp - A * Y = 1 holds
// for either choice. Vp is likewise V or its inverse modulo Z.
void PrintRat(RavInt Z, RavInt V, RavInt Vp, RavInt A, RavInt B, RavInt Bp, RavInt Xp, RavInt Y) {
  const RavelixRunState& r = ravelix_run;
  Move m;
  if (!expand_move(m, 575)) return;
  const RavInt e1 = m.e1, i1 = m.i1, g = m.g, f = m.f;
  const RavInt alpha = R(R(Xp * Z) - R(A * Vp)), beta = R(R(Bp * Vp) - R(Y * Z));
  const RavInt Delta = R(R(r.f2 * g) - R(r.g2 * f));
  const RavInt N0 = R(R(e1 * alpha) + R(f * beta)), D0 = R(R(i1 * alpha) + R(g * beta));
  const RavInt N1 = R(Z * R(R(f * Bp) - R(e1 * A))), D1 = R(Z * R(R(g * Bp) - R(i1 * A)));
  const RavInt AZ = R(A * Z);
  if (r.filter_f2g2) {
    // Taking Rn * g - Rd * f removes j, which leaves a linear equation for i with this factor. By
    // the determinant rule K equals -A * Z, so it vanishes exactly when A or Z is 0.
    const RavInt K = R(R(N1 * g) - R(D1 * f));
    if (K == 0) {
      ravelix_mistake("filter does not yet work when A = 0 or Z = 0", 639, kRavelixSource);
      return;
    }
    bool found = false;
    // f2/g2 and -f2/-g2 are the same tangle, so both signs are tried and the first that gives
    // whole numbers for i and j wins.
    for (RavInt sigma : {1, -1}) {
      const RavInt top = R(R(sigma * Delta - R(N0 * g)) + R(D0 * f));
      if (!divides(K, top)) continue;
      si = top / K;
      const RavInt w = R(alpha - R(AZ * si));
      // j follows from the numerator of R if its coefficient w * f is not zero, otherwise from the
      // denominator. If both coefficients vanish, j has no effect on R and is set to 0.
      if (R(w * f) != 0) {
        const RavInt v = R(R(R(si * N1) + N0) - sigma * r.f2);
        if (!divides(R(w * f), v)) continue;
        sj = v / R(w * f);
      } else if (R(w * g) != 0) {
        const RavInt v = R(R(R(si * D1) + D0) - sigma * r.g2);
        if (!divides(R(w * g), v)) continue;
        sj = v / R(w * g);
      } else {
        sj = 0;
      }
      found = true;
      break;
    }
    if (!found) return;
  }
  // Computed again after the filter, since si may just have changed; without the filter si and sj
  // are the caller's values.
  const RavInt w = R(alpha - R(AZ * si));
  const RavInt Rn = R(R(N0 + R(si * N1)) - R(R(sj * f) * w)), Rd = R(R(D0 + R(si * D1)) - R(R(sj * g) * w));
  if (r.filter_f2g2) {
    if (!((Rn == r.f2 && Rd == r.g2) || (Rn == -r.f2 && Rd == -r.g2))) {
      ravelix_mistake("PrintRat", 650, kRavelixSource);
      return;
    }
    // This is the congruence by which filter_candidate accepts a move, with T = |Delta| and s = 1
    // or -1. Such a move belongs to the SolveU route and is not reported here as well.
    if (Delta != 0) {
      const RavInt E = R(R(r.g2 * e1) - R(r.f2 * i1));
      if (divides(Delta, E - 1) || divides(Delta, E + 1)) return;
    }
  }
  RavelixSolution& s = new_ravelix_solution(A, B, Z, V, 2, 'i', 'k');
  if (r.debug) add_solution_title(s, format_text("PrintRat, SK_f1 = %lld, SK_g1 = %lld", r.f1, r.g1));
  // O is (a0 - a1 * k)/(b0 + b1 * k), and adding f/g gives the numerator A for any k, because the
  // k terms cancel. With e1 = 1, i1 = 0, f = g = 1, A = 3, Bp = 1 and k = 0, O is 2/1, and 2/1 +
  // 1/1 closes to N(3/1).
  const RavInt a0 = R(R(e1 * A) - R(f * Bp)), a1 = R(f * A), b0 = R(R(g * Bp) - R(i1 * A)), b1 = R(g * A);
  if (!r.crossing_mode) {
    std::string t = format_text("N((%lld - %lldk)/(%lld + %lldk) + %lld/%lld) = N(%lld/%lld)", a0, a1, b0, b1, f, g, A, Bp);
    if (Bp != B) t += format_text(" = N(%lld/%lld) ", A, B);
    add_top_annotation(s, t);
  }
  const RavInt On = R(a0 - R(sj * a1)), Od = R(b0 + R(sj * b1));
  if (check_addition(On, Od, f, g, A, Bp) != 1) {
    ravelix_mistake("check addition", 701, kRavelixSource);
    return;
  }
  add_top_annotation(s, format_text("N(%lld/%lld + %lld/%lld) = N(%lld/%lld)", On, Od, f, g, A, Bp));
  set_top_equation(s, rational_sum_tcalc_string(On, Od, f, g), prog(A, Bp));
  if (!r.crossing_mode) {
    std::string t = format_text(
        "N((%lld - %lldk)/(%lld + %lldk) + (%lld + %lldi - k(%lld - %lldi))/(%lld + %lldi - k(%lld - %lldi))) = N(%lld/%lld)",
        a0, a1, b0, b1, N0, N1, R(f * alpha), R(f * AZ), D0, D1, R(g * alpha), R(g * AZ), Z, Vp);
    if (Vp != V) t += format_text(" = N(%lld/%lld)", Z, V);
    add_bottom_annotation(s, t);
  }
  if (check_addition(On, Od, Rn, Rd, Z, Vp) != 1) {
    ravelix_mistake("check addition", 733, kRavelixSource);
    return;
  }
  add_bottom_annotation(s, format_text("N(%lld/%lld + %lld/%lld) = N(%lld/%lld)", On, Od, Rn, Rd, Z, Vp));
  set_bottom_equation(s, rational_sum_tcalc_string(On, Od, Rn, Rd), prog(Z, Vp));
}

void find_rational_solutions(RavInt Z, RavInt V, RavInt A, RavInt B) {
  // A result below -1 means that there is no inverse.
  const RavInt X = modular_inverse(B, A);
  if (X < -1) {
    set_ravelix_error(format_text("A (%lld) and B (%lld) must be relatively prime", A, B), 782, kRavelixSource);
    return;
  }
  RavInt Y = 0;
  if (A != 0) {
    if (!divides(A, R(X * B) - 1)) {
      ravelix_mistake("(B * X - 1) % A != 0", 768, kRavelixSource);
      return;
    }
    // Y completes B * X - A * Y = 1: A = 5, B = 2 and X = 3 give Y = 1. For A = 0 there is nothing
    // to divide by, so Y stays 0 and B * X itself must be 1.
    Y = (R(X * B) - 1) / A;
    if (R(X * B) - R(Y * A) != 1) {
      ravelix_mistake("B * X - A * Y == 1", 763, kRavelixSource);
      return;
    }
  } else if (R(X * B) != 1) {
    ravelix_mistake("B*X - A*Y != 1", 775, kRavelixSource);
    return;
  }
  const RavInt W = modular_inverse(V, Z);
  if (W <= -2) {
    set_ravelix_error(format_text("Z (%lld) and V (%lld) must be relatively prime", Z, V), 790, kRavelixSource);
    return;
  }
  // N(A/B) and N(A/X) are the same knot, so the second form is tried too, unless X and B agree
  // modulo A and it would repeat the first. With the same test on V and W, there are up to four
  // calls.
  const bool other_B = A != 0 && !divides(A, B - X);
  PrintRat(Z, V, V, A, B, B, X, Y);
  if (other_B) PrintRat(Z, V, V, A, B, X, B, Y);
  if (Z == 0 || divides(Z, V - W)) return;
  PrintRat(Z, V, W, A, B, B, X, Y);
  if (other_B) PrintRat(Z, V, W, A, B, X, B, Y);
}

// "N((p1/q1 + p2/q2)*(x, -c[n-1], ..., -c[0]"
std::string nonrational_head(RavInt p1, RavInt q1, RavInt p2, RavInt q2, const std::string& x,
                             const std::vector<RavInt>& c) {
  // The text stops inside the open bracket, and callers add the closing part. For x = "h" and c =
  // {2, 3} it ends in "*(h, -3, -2".
  std::string t = format_text("N((%lld/%lld + %lld/%lld)*(", p1, q1, p2, q2) + x;
  for (std::size_t k = c.size(); k-- > 0;) t += format_text(", %lld", -c[k]);
  return t;
}

// The program of the non-rational tangle of instance i; empty after the consistency error.
bool nonrational_program(RavInt p1, RavInt q1, RavInt p2, RavInt q2, const std::vector<RavInt>& c, RavInt i, RavInt y,
                         RavInt x, RavInt P, RavInt Q, int line, std::string& out) {
  // When the single entry of c equals i and is 1 or -1, the twists reduce to one change of the
  // second tangle, p2/q2 to w/q2, with the move turned to x/-y. With i = 1, p2 = 1 and q2 = 3, w
  // is 4. The reduced form is checked by a closure of its own before its shorter program is used.
  if (c.size() == 1 && c[0] == i && std::llabs(i) == 1) {
    const RavInt w = R(R(i * p2) + q2);
    if (check_nonrational_closure(p1, q1, w, q2, 0, {0}, x, -y, P, Q) != 1) {
      ravelix_mistake("CheckNonRationalSum", line, kRavelixSource);
      return false;
    }
    out = prog(-q1, p1) + prog(q2, -w) + "&";
    return true;
  }
  out = prog(p1, q1) + prog(p2, q2) + "#" + prog(i, 1);
  for (std::size_t k = c.size(); k-- > 0;) out += prog(-c[k], 1);
  out += "o";
  return true;
}

// One side of a non-rational solution: its instance must close to N(P/Q) with the move y/x;
// then the side's equation is its program against the link. False after the mistake.
bool set_nonrational_side(RavelixSolution& sol, bool top, RavInt p1, RavInt q1, RavInt p2, RavInt q2,
                          const std::vector<RavInt>& c, RavInt i, RavInt y, RavInt x, RavInt P, RavInt Q,
                          int closure_line, int program_line) {
  // The closure is checked before the equation is set, so a side that fails it never gets a
  // program.
  if (check_nonrational_closure(p1, q1, p2, q2, i, c, y, x, P, Q) != 1) {
    ravelix_mistake("CheckNonRationalSum", closure_line, kRavelixSource);
    return false;
  }
  std::string program;
  if (!nonrational_program(p1, q1, p2, q2, c, i, y, x, P, Q, program_line, program)) return false;
  (top ? set_top_equation : set_bottom_equation)(sol, program + prog(y, x) + "s", prog(P, Q));
  return true;
}

void CheckNonRationalSum(RavInt p1, RavInt q1, RavInt p2, RavInt q2, RavInt Q, RavInt f, RavInt g,
                         const std::vector<RavInt>& c, RavInt A, RavInt B, RavInt Z, RavInt V, RavInt s, RavInt T,
                         RavInt i, RavInt e1, RavInt i1) {
  const RavelixRunState& r = ravelix_run;
  RavelixSolution& sol = new_ravelix_solution(A, B, Z, V, 1, 'h', '?');
  if (!r.crossing_mode) add_solution_title(sol, format_text("t = %lld, (p,q) = (%lld, %lld)", T, q2, Q));
  mark_duplicate_nonrational(sol, p1, q1, p2, q2, T, s, i);
  if (r.debug) add_solution_title(sol, "SolveU, non-rational");
  const std::string tail_top = format_text(") + %lld/%lld) = N(%lld/%lld)", f, g, A, B);
  if (!r.crossing_mode) add_top_annotation(sol, nonrational_head(p1, q1, p2, q2, "h", c) + tail_top);
  add_top_annotation(sol, nonrational_head(p1, q1, p2, q2, std::to_string(i), c) + tail_top);
  if (!set_nonrational_side(sol, true, p1, q1, p2, q2, c, i, f, g, A, B, 94, 108)) return;
  // R is (a - b * h)/(d0 - d1 * h), and h = i picks the instance. With e1 = 1, i1 = 0, f = g = 1,
  // T = 2 and s = 1 it is (3 - 2h)/(1 - 2h), so i = 0 gives 3/1 and i = 1 gives 1/-1.
  const RavInt a = R(R(e1 * T) + R(s * f)), b = R(T * f), d0 = R(R(i1 * T) + R(s * g)), d1 = R(T * g);
  if (!r.crossing_mode)
    add_bottom_annotation(sol, nonrational_head(p1, q1, p2, q2, "h", c) +
                                   format_text(") + (%lld - %lldh)/(%lld - %lldh)) = N(%lld/%lld)", a, b, d0, d1, Z, V));
  const RavInt Rn = R(a - R(b * i)), Rd = R(d0 - R(d1 * i));
  add_bottom_annotation(sol, nonrational_head(p1, q1, p2, q2, std::to_string(i), c) +
                                 format_text(") + %lld/%lld) = N(%lld/%lld)", Rn, Rd, Z, V));
  set_nonrational_side(sol, false, p1, q1, p2, q2, c, i, Rn, Rd, Z, V, 180, 193);
}

// The f2/g2 filter of one candidate: false when it rejects the candidate (silently or after
// a consistency error); sets i.
bool filter_candidate(const Move& m, RavInt T, RavInt s) {
  const RavelixRunState& r = ravelix_run;
  const RavInt e1 = m.e1, i1 = m.i1, g = m.g, f = m.f;
  // R has the numerator e1 * T + (s - i * T) * f and the denominator i1 * T + (s - i * T) * g. If
  // R is f2/g2, the determinant rule makes K1 = T and K2 = s - i * T; for -f2/-g2 both change
  // sign. Hence the two tests below, which need no i.
  const RavInt K1 = R(R(r.f2 * g) - R(r.g2 * f)), K2 = R(R(r.g2 * e1) - R(r.f2 * i1));
  if (!((K1 == T && divides(T, K2 - s)) || (K1 == -T && divides(T, K2 + s)))) return false;
  auto g2_of = [&](RavInt i) { return R(R(R(s - R(i * T)) * g) + R(i1 * T)); };
  if (f != 0) {
    // With e1 = 1, i1 = 0, f = g = 1, T = 2, s = 1 and f2/g2 = 1/-1, M is 3 and d is 2, so i = (3
    // - 1)/2 = 1, and g2_of(1) = 1 - 2 = -1 agrees.
    const RavInt M = R(R(e1 * T) + R(f * s)), d = R(f * T);
    if (divides(d, M - r.f2)) {
      si = quot(M - r.f2, d);
      if (g2_of(si) == r.g2) return true;
      // The numerator fitted but the denominator did not, so the same fraction with both signs
      // changed is tried before a mistake is reported.
      if (!divides(d, M + r.f2)) {
        ravelix_mistake("f2g2 filter (B)", 344, kRavelixSource);
        return false;
      }
      si = quot(M + r.f2, d);
      if (g2_of(si) != -r.g2) {
        ravelix_mistake("f2g2 filter (B2)", 339, kRavelixSource);
        return false;
      }
      return true;
    }
    if (divides(d, M + r.f2)) {
      si = quot(M + r.f2, d);
      if (g2_of(si) != -r.g2) {
        ravelix_mistake("f2g2 filter (C)", 353, kRavelixSource);
        return false;
      }
      return true;
    }
    ravelix_mistake("f2g2 filter (D)", 358, kRavelixSource);
    return false;
  }
  if (g == 0) {
    set_ravelix_error(format_text("Divide by zero error in SolveU(), T = %lld, f1 = %d, g1 = %d", T, 0, 0), 318,
                      kRavelixSource);
    return false;
  }
  // With f = 0 the numerator of R doesn't contain i: it has to match e1 * T up to sign already,
  // and i comes from the denominator. For e1 = g = 1, i1 = 0, T = 2, s = 1 and f2/g2 = 2/3, i = (1
  // - 3)/2 = -1.
  const RavInt Mp = R(R(g * s) + R(i1 * T)), dp = R(g * T);
  if (r.f2 == R(e1 * T) && divides(dp, Mp - r.g2)) {
    si = quot(Mp - r.g2, dp);
  } else if (r.f2 == -R(e1 * T) && divides(dp, Mp + r.g2)) {
    si = quot(Mp + r.g2, dp);
  } else {
    ravelix_mistake("f2g2 filter (A)", 326, kRavelixSource);
    return false;
  }
  return true;
}

void SolveU(RavInt Z, RavInt V, RavInt A, RavInt s, RavInt B, RavInt T, RavInt P, RavInt Q) {
  const RavelixRunState& r = ravelix_run;
  const RavInt c = R(R(P * B) - R(Q * A));
  if (R(R(s * A) + R(R(T * c) * P)) != Z) {
    ravelix_mistake("T * P * (P * B - A * Q) + sign * A != Z", 263, kRavelixSource);
    return;
  }
  // The candidate closes to N(Z/W), which is N(Z/V) only if W equals V or its inverse modulo Z.
  // For Z = 0 just W = 1 and W = -1 qualify. Other candidates are normal here and are dropped
  // without an error.
  const RavInt W = R(R(s * B) + R(R(T * c) * Q));
  if (Z != 0 ? !(divides(Z, R(W * V) - 1) || divides(Z, W - V)) : !(W == 1 || W == -1)) return;
  // J and D complete P/Q to P * D - Q * J = 1. If P and Q have a common factor there is no
  // inverse, and the candidate is dropped.
  const RavInt J = modular_inverse(-Q, P);
  if (J < -1) return;
  RavInt D = 0;
  if (P != 0) {
    if (!divides(P, R(J * Q) + 1)) {
      ravelix_mistake("(1 + Q * J) % P != 0", 280, kRavelixSource);
      return;
    }
    D = (R(J * Q) + 1) / P;
  }
  if (R(P * D) - R(Q * J) != 1) {
    ravelix_mistake("P * D - Q * J != 1", 287, kRavelixSource);
    return;
  }
  Move m;
  if (!expand_move(m, 297)) return;
  const RavInt e1 = m.e1, i1 = m.i1, g = m.g, f = m.f;
  if (T != 0 && r.filter_f2g2 && !filter_candidate(m, T, s)) return;
  const RavInt L = R(R(D * A) - R(J * B));
  RavInt u = 0, v = 0;
  bool rational = true;
  // O is built from the sum J/P + L/c, and it is rational when one denominator is 1 or -1. P = 1
  // gives (J * c + L)/c, and c = 1 or -1 gives (c * P * L + J)/P. Otherwise both summands stay
  // true fractions and the solution is non-rational.
  if (P == 1) {
    u = R(R(J * c) + L), v = c;
  } else if (c == 1 || c == -1) {
    u = R(R(R(c * P) * L) + J), v = P;
  } else {
    rational = false;
  }
  if (rational) {
    // The sign moves to the numerator, so that den is not negative when the solution is compared
    // for duplicates.
    const RavInt den = std::llabs(v), num = v < 0 ? -u : u;
    RavelixSolution& sol = new_ravelix_solution(A, B, Z, V, 1, 'h', '?');
    mark_duplicate_rational(sol, num, den, T, s);
    if (!r.crossing_mode) add_solution_title(sol, format_text("t = %lld, (p,q) = (%lld, %lld)", T, P, Q));
    if (r.debug) add_solution_title(sol, "SolveU, rational");
    const RavInt a0 = R(R(e1 * num) - R(f * den)), a1 = R(f * num), b0 = R(R(g * den) - R(i1 * num)), b1 = R(g * num);
    if (!r.crossing_mode)
      add_top_annotation(sol, format_text("N((%lld - %lldh)/(%lld + %lldh) + %lld/%lld) = N(%lld/%lld)", a0, a1, b0, b1,
                                          f, g, A, B));
    // h is replaced by si, which is the caller's i or the value filter_candidate has just stored.
    const RavInt On = R(a0 - R(si * a1)), Od = R(b0 + R(si * b1));
    add_top_annotation(sol, format_text("N(%lld/%lld + %lld/%lld) = N(%lld/%lld)", On, Od, f, g, A, B));
    if (check_addition(On, Od, f, g, A, B) != 1) {
      ravelix_mistake("check addition", 457, kRavelixSource);
      return;
    }
    set_top_equation(sol, rational_sum_tcalc_string(On, Od, f, g), prog(A, B));
    const RavInt ra = R(R(f * s) + R(e1 * T)), rb = R(f * T), rc = R(R(g * s) + R(i1 * T)), rd = R(g * T);
    if (!r.crossing_mode)
      add_bottom_annotation(sol, format_text("N((%lld - %lldh)/(%lld + %lldh) + (%lld - %lldh)/(%lld - %lldh)) = N(%lld/%lld)",
                                             a0, a1, b0, b1, ra, rb, rc, rd, Z, V));
    const RavInt Rn = R(ra - R(si * rb)), Rd = R(rc - R(si * rd));
    if (check_addition(On, Od, Rn, Rd, Z, V) != 1) {
      ravelix_mistake("check addition", 484, kRavelixSource);
      return;
    }
    add_bottom_annotation(sol, format_text("N(%lld/%lld + %lld/%lld) = N(%lld/%lld)", On, Od, Rn, Rd, Z, V));
    set_bottom_equation(sol, rational_sum_tcalc_string(On, Od, Rn, Rd), prog(Z, V));
    return;
  }
  // Both denominators are made positive, and the summand with the smaller one is put first.
  const RavInt Jp = P < 0 ? -J : J, Lp = c < 0 ? -L : L;
  RavInt mm, r0, Mx, r1;
  if (std::llabs(c) <= std::llabs(P)) {
    mm = std::llabs(c), r0 = Lp, Mx = std::llabs(P), r1 = Jp;
  } else {
    mm = std::llabs(P), r0 = Jp, Mx = std::llabs(c), r1 = Lp;
  }
  // The whole part moves from the first fraction to the second, which keeps the sum and brings the
  // first into 0 <= rem < mm. For -7/3 + 2/5, d0 = -2 gives -1/3 - 8/5, and the correction for a
  // negative remainder turns this into 2/3 - 13/5; both sums are -29/15.
  const RavInt d0 = quot(r0, mm);
  RavInt rem = mm == 0 ? r0 : r0 - R(d0 * mm);
  RavInt r1p = R(r1 + R(d0 * Mx));
  if (rem < 0) rem += mm, r1p = R(r1p - Mx);
  CheckNonRationalSum(rem, mm, r1p, Mx, Q, f, g, m.c, A, B, Z, V, s, T, si, e1, i1);
  if (r.crossing_mode || Mx == 0) return;
  // Swapping the summands gives nothing new if the denominators are equal and the numerators agree
  // modulo them.
  if (mm == Mx && divides(mm, r1p - rem)) return;
  CheckNonRationalSum(r1p, Mx, rem, mm, Q, f, g, m.c, A, B, Z, V, s, T, si, e1, i1);
}

// The divisors of n > 0 in increasing order. The enumerations take the pairs (T, P) of
// 1 ... n with T*P dividing n, in that order: those are exactly T a divisor of n and P a
// divisor of n/T, so large numerators cost square roots, not squares.
std::vector<RavInt> divisors(RavInt n) {
  std::vector<RavInt> low, high;
  for (RavInt k = 1; k * k <= n; ++k)
    if (n % k == 0) {
      low.push_back(k);
      // The test keeps the root of a square from being listed twice. For 12, low is 1, 2, 3 and
      // high is 12, 6, 4, which is appended backwards to keep the order rising.
      if (k != n / k) high.push_back(n / k);
    }
  low.insert(low.end(), high.rbegin(), high.rend());
  return low;
}

void solve_tangle_equations(RavInt A, RavInt B, RavInt Z, RavInt V) {
  if (modular_inverse(B, A) <= -2) {
    set_ravelix_error(format_text("A (%lld) and B (%lld) must be relatively prime", A, B), 814, kRavelixSource);
    return;
  }
  const RavInt W0 = modular_inverse(V, Z);
  if (W0 <= -2) {
    set_ravelix_error(format_text("V (%lld) and Z (%lld) must be relatively prime", V, Z), 820, kRavelixSource);
    return;
  }
  // This route runs before the cases on A, so it also covers A = 0 and Z = 0, where the
  // enumerations below stop early.
  find_rational_solutions(Z, V, A, B);
  if (A != 0) {
    struct Enumeration {
      RavInt d, Zt, Vt, s;
    };
    // SolveU requires Zt = s * A + T * c * P, so d = Zt - s * A must split into T * P * c. The
    // four rows are the two signs of Z/V with the two signs s.
    const Enumeration runs[] = {{R(Z - A), Z, V, 1}, {R(-Z - A), -Z, -V, 1}, {R(Z + A), Z, V, -1}, {R(A - Z), -Z, -V, -1}};
    for (const Enumeration& e : runs) {
      if (e.d == 0) continue;
      const RavInt n = std::llabs(e.d);
      for (RavInt T : divisors(n))
        for (RavInt P : divisors(n / T)) {
          // c = d/(T * P) and P * B - Q * A = c give Q, if A divides evenly. With A = 3, B = 1, Z
          // = 5 and s = 1, d is 2; T = 2 and P = 1 give c = 1 and Q = 0, and 3 + 2 * 1 * 1 = 5
          // confirms it.
          const RavInt TP = T * P;
          const RavInt top = R(e.d / TP - R(B * P));
          if (!divides(A, top)) continue;
          SolveU(e.Zt, e.Vt, A, e.s, B, T, P, R(R(B * P) - e.d / TP) / A);
        }
    }
    return;
  }
  if (B != 1 && B != -1) {
    set_ravelix_error("A and B must be relatively prime.  N(A, B) = N(0, 1)", 838, kRavelixSource);
    return;
  }
  if (Z == 0) return;
  const RavInt Zp = std::llabs(Z), Vp = Z < 0 ? -V : V;
  auto enumerate = [&](RavInt u, RavInt Vt, RavInt s) {
    for (RavInt T : divisors(Zp))
      for (RavInt P : divisors(Zp / T)) {
        // With A = 0 and B = 1, c equals P, so Z has to be T * P * P, and Q is (Vt - s)/(T * P).
        // For Zp = 18, T = 2, P = 3, Vt = 7 and s = 1, Q is 6/6 = 1.
        const RavInt TP = T * P;
        if (TP * P != Zp || !divides(TP, u)) continue;
        SolveU(Zp, Vt, 0, s, 1, T, P, u / TP);
      }
  };
  enumerate(R(Vp - 1), Vp, 1);
  // If W0 equals Vp, the first and the last call cover both signs s; otherwise each of the two
  // values needs both signs.
  if (W0 != Vp) {
    enumerate(R(W0 - 1), W0, 1);
    enumerate(R(Vp + 1), Vp, -1);
  }
  enumerate(R(W0 + 1), W0, -1);
}
}  // namespace

// After a filtered run this is the i stored by the last candidate that set it, not the argument
// that was passed in.
RavInt ravelix_last_i() { return si; }
RavInt ravelix_last_j() { return sj; }

int ravelix_solve(const std::vector<RavInt>& args) {
  ravelix_error_text.clear();
  ravelix_output_lines.clear();
  // Results of an earlier run are cleared before the arguments are checked, so a call that fails
  // leaves no old solutions behind.
  free_ravelix_solutions();
  RavelixRunState& r = ravelix_run;
  r = RavelixRunState{};
  ravelix_zero_as_underscore = false;
  if (args.size() < 11) {
    set_ravelix_error("too few arguments", 894, kRavelixSource);
    return 0;
  }
  try {
    // The arguments are range-checked before any product is formed, and inside the try block, so a
    // value that is too large is reported like any later overflow.
    for (RavInt v : args) R(v);
    r.A = args[0], r.B = args[1], r.Z = args[2], r.V = args[3];
    r.f1 = args[4], r.g1 = args[5], r.f2 = args[6], r.g2 = args[7];
    const RavInt N = args[8];
    si = args[9], sj = args[10];
    const RavInt flags = args.size() > 11 ? args[11] : 0;
    // Set before solving, because the solver makes its program strings as it goes.
    if (flags & 64) ravelix_zero_as_underscore = true;
    if (flags & 4) {
      // The presets come after the arguments are read and so replace the f1, g1, f2 and g2 that
      // were passed: the move is 1/1 to 1/-1, with the filter on. Flag 16 sets the same move but
      // leaves the crossing mode and the variant as they were.
      r.f1 = 1, r.g1 = 1, r.f2 = 1, r.g2 = -1;
      r.ignore = r.crossing_mode = r.filter_f2g2 = true;
      r.variant = 'X';
    }
    if (flags & 16) r.f1 = 1, r.g1 = 1, r.f2 = 1, r.g2 = -1, r.filter_f2g2 = true;
    if (flags & 1) r.filter_f2g2 = true;
    if (flags & 2) r.debug = true;
    if (flags & 8) r.ignore = true;
    solve_tangle_equations(r.A, r.B, r.Z, r.V);
    // Error text shorter than three characters counts as no error, here and in the return value.
    if (ravelix_error_text.size() >= 3) return 0;
    // i and j are printed as the solver left them, so with the filter on they can differ from the
    // arguments.
    push_ravelix_lines(format_text("%% A=%lld B=%lld Z=%lld V=%lld f1=%lld g1=%lld filter=%d f2=%lld g2=%lld N=%lld i=%lld "
                                   "j=%lld flags=%lld\n",
                                   r.A, r.B, r.Z, r.V, r.f1, r.g1, r.filter_f2g2 ? 1 : 0, r.f2, r.g2, N, si, sj, flags));
    push_ravelix_lines(format_text("%% ignore=%d filter_f2g2=%d, Ravelix-%c\n", r.ignore ? 1 : 0, r.filter_f2g2 ? 1 : 0,
                                   r.variant));
    compose_ravelix_output(N, si, sj);
  } catch (const RavelixOverflow&) {
    // Products that leave the 32-bit range would give wrong solutions: the run ends here.
    set_ravelix_error("numbers too large for the solver", 896, kRavelixSource);
  }
  return ravelix_error_text.size() < 3 ? 1 : 0;
}
