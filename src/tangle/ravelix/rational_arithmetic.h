// Integer arithmetic of rational tangles for the tangle-equation solver: modular inverses,
// normal-form continued fractions and their convergents, closure tests of sums, the
// calculator programs of fractions, and the solver's error text.
//
// Values are held in 64 bits; the solver keeps them inside the 32-bit range (see
// `ravelix_range`), so that products of two of them never overflow.
#pragma once
#include <optional>
#include <string>
#include <vector>

using RavInt = long long;

// The solver's last error, "message (line N file source)"; empty when the run went well.
extern std::string ravelix_error_text;
// Written by the solver's entry: the calculator programs spell a 0 digit "_".
extern bool ravelix_zero_as_underscore;

void set_ravelix_error(const std::string& message, int line, const char* source);
// A consistency error: "Ravelix mistake: <message>\n" becomes the error.
void ravelix_mistake(const std::string& message, int line, const char* source);

// Thrown when a value leaves the 32-bit range; the solver's entry turns it into its error.
struct RavelixOverflow {};
// v itself, or RavelixOverflow when it does not fit in 32 bits.
RavInt ravelix_range(RavInt v);

// The x in 1 ... |m| with m | x*u - 1, or -9 when there is none (see the .cpp for m = 0).
RavInt modular_inverse(RavInt u, RavInt m);
// The normal-form continued fraction (at most 29 terms); empty after the error on failure.
std::vector<RavInt> fraction_expand(RavInt alpha, RavInt beta);
struct Convergents {
  RavInt a = 0, b = 0, x = 0, y = 0;  // y/x the value, a/b the convergent before it
};
// False after the error when the length is even or zero.
bool continued_fraction_abxy(const std::vector<RavInt>& terms, Convergents& out);
// 1 when N(p1/q1 + p2/q2) = N(P/Q), -8 when not, 0 after a consistency error.
RavInt check_addition(RavInt p1, RavInt q1, RavInt p2, RavInt q2, RavInt P, RavInt Q);
// The solver's non-rational tangle (p1/q1 + p2/q2)*(t, -c[n-1], ..., -c[0]) + fy/fx closed:
// 1 when it is N(P/Q), -9 when its reduction fails, otherwise as check_addition.
RavInt check_nonrational_closure(RavInt p1, RavInt q1, RavInt p2, RavInt q2, RavInt t, const std::vector<RavInt>& c,
                                 RavInt fy, RavInt fx, RavInt P, RavInt Q);
// The calculator program of p/q (nothing after the error), and of the sum p1/q1 + p2/q2.
std::optional<std::string> ravelix_tcalc_string(RavInt p, RavInt q);
std::string rational_sum_tcalc_string(RavInt p1, RavInt q1, RavInt p2, RavInt q2);

constexpr const char* kRavelixSource = "ravelix/Ravelix";
constexpr const char* kRavelixSolutionsSource = "ravelix/Ravelix-SK";
constexpr const char* kRavelixUtilSource = "ravelix/Ravelix-util";
