// The calculator's programs of fractions: p/q as a string of calculator operators, through
// the normal-form continued fraction (odd length, all terms of one sign but the first).
#pragma once
#include <optional>
#include <string>
#include <vector>

// The calculator's expansion keeps at most this many terms.
constexpr int kCalculatorFractionTerms = 19;

// Why a normal-form expansion failed: more terms than allowed, or an even expansion whose last
// term cannot be split.
enum class ExpandFailure { kNone, kTooLong, kMistake };
// The normal-form continued fraction of alpha/beta with at most max_terms terms; empty with
// the reason on failure (no message: each caller reports in its own way). On a mistake,
// alpha and beta hold the normalised values.
std::vector<long long> normal_form_expand(long long& alpha, long long& beta, int max_terms, ExpandFailure& why);
// The program of a normal-form expansion: the terms from the last, mirrored with "z" when
// most are negative; with zero_underscore a bare 0 digit is written "_".
std::string terms_to_tcalc_string(std::vector<long long> a, bool zero_underscore);

// The normal-form continued fraction of alpha/beta; empty on failure (after its message).
std::vector<long long> calculator_fraction_expand(long long alpha, long long beta);
// The program of p/q, or nothing after a complaint.
std::optional<std::string> rational_to_tcalc_string(long long p, long long q);
