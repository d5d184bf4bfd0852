// The calculator's programs of fractions: p/q as a string of calculator operators, through
// the normal-form continued fraction (odd length, all terms of one sign but the first).
#pragma once
#include <optional>
#include <string>
#include <vector>

// The calculator's expansion keeps at most this many terms.
constexpr int kCalculatorFractionTerms = 19;

// The normal-form continued fraction of alpha/beta; empty on failure (after its message).
std::vector<long long> calculator_fraction_expand(long long alpha, long long beta);
// The program of p/q, or nothing after a complaint.
std::optional<std::string> rational_to_tcalc_string(long long p, long long q);
