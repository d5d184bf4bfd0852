/*
 * Turns a fraction into calculator operators: Euclid's algorithm gives its continued fraction, the
 * number of terms is made odd, and the terms are written from last to first.
 * rational_to_tcalc_string() settles zero denominators itself and sends the rest through
 * calculator_fraction_expand() to terms_to_tcalc_string(). An empty term list means failure along
 * that path.
 */
#include "tangle/fraction_programs.h"

#include "core/complain.h"
#include "core/messages.h"

#include <utility>

std::vector<long long> normal_form_expand(long long& alpha, long long& beta, int max_terms, ExpandFailure& why) {
  why = ExpandFailure::kNone;
  bool negate = false;
  if (alpha < 0 && beta < 0) alpha = -alpha, beta = -beta;
  if (alpha < 0 && beta == 0) return {0, 1, -1};
  if (alpha < 0 && beta > 0) alpha = -alpha, negate = true;
  if (alpha == 0) return {0};
  if (beta < 0) beta = -beta, negate = true;
  if (beta == 0) return {0, -1, 1};
  std::vector<long long> a;
  a.push_back(alpha / beta);
  long long prev = beta, r = alpha - a[0] * beta;
  while (r != 0) {
    if (static_cast<int>(a.size()) >= max_terms) {
      why = ExpandFailure::kTooLong;
      return {};
    }
    a.push_back(prev / r);
    const long long next = prev - a.back() * r;
    prev = r;
    r = next;
  }
  // An even list becomes odd by splitting the last term t into t-1 and 1, which keeps the value:
  // 7/3 gives 2,3 and then 2,2,1.
  if (a.size() % 2 == 0) {
    if (a.back() < 2) {
      why = ExpandFailure::kMistake;
      return {};
    }
    a.back() -= 1;
    a.push_back(1);
  }
  if (negate)
    for (long long& t : a) t = -t;
  return a;
}

std::vector<long long> calculator_fraction_expand(long long alpha, long long beta) {
  ExpandFailure why;
  std::vector<long long> a = normal_form_expand(alpha, beta, kCalculatorFractionTerms, why);
  if (why == ExpandFailure::kTooLong) print_message("error\n");
  if (why == ExpandFailure::kMistake)
    complain(format_text("FractionExpand (): mistake (alpha = %lld, beta = %lld)\n", alpha, beta));
  return a;
}

// Zeros count as positive. For -7/3 the terms -2,-2,-1 are flipped to 2,2,1 and written "1*2*2z";
// a term outside 0..9 gets parentheses, as in "(12)".
std::string terms_to_tcalc_string(std::vector<long long> a, bool zero_underscore) {
  int negative = 0, positive = 0;
  for (long long t : a) (t < 0 ? negative : positive)++;
  const bool mirror = negative > positive;
  if (mirror)
    for (long long& t : a) t = -t;
  std::string out;
  for (std::size_t k = a.size(); k-- > 0;) {
    const long long t = a[k];
    if (t >= 0 && t <= 9)
      out += zero_underscore && t == 0 ? '_' : static_cast<char>('0' + t);
    else
      out += format_text("(%lld)", t);
    if (k + 1 < a.size()) out += '*';
  }
  if (mirror) out += 'z';
  return out;
}

std::optional<std::string> rational_to_tcalc_string(long long p, long long q) {
  if (p == 0 && q == 0) {
    complain("!rational_to_tcalc_string () called with arguments (0,0)");
    return std::nullopt;
  }
  // Every nonzero p over 0 gives this one program, whatever its sign.
  if (q == 0) return std::string("i");
  std::vector<long long> a = calculator_fraction_expand(p, q);
  if (a.empty()) {
    complain("!rational_to_tcalc_string (): bad value for length");
    return std::nullopt;
  }
  return terms_to_tcalc_string(std::move(a), false);
}
