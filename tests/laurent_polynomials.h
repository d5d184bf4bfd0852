// Laurent polynomials as the tests read them from the invariant commands and the knot tables,
// and the HOMFLY-PT polynomial of a torus knot in closed form, to check a computed one against.
#pragma once
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace laurent {

// A Laurent polynomial in two variables: (power of the second, power of the first) -> coefficient.
using Laurent = std::map<std::pair<int, int>, mpz_class>;

inline Laurent times(const Laurent& a, const Laurent& b) {
  Laurent r;
  for (const auto& [ka, ca] : a)
    for (const auto& [kb, cb] : b) r[{ka.first + kb.first, ka.second + kb.second}] += ca * cb;
  std::erase_if(r, [](const auto& e) { return e.second == 0; });
  return r;
}

// Reads the table's forms: sums of products of integers, the variables first and second, their
// powers ("v^2", "v^(-2)") and bracketed sums.
struct Reader {
  std::string s;
  char first, second;
  std::size_t i = 0;
  bool ok = true;

  mpz_class integer() {
    bool neg = false;
    const bool bracketed = i < s.size() && s[i] == '(';
    if (bracketed) {
      ++i;
      neg = s[i] == '-';
      if (neg) ++i;
    }
    mpz_class v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
    if (bracketed && i < s.size() && s[i] == ')') ++i;
    if (neg) v = -v;
    return v;
  }
  Laurent factor() {
    if (i >= s.size()) {
      ok = false;
      return {};
    }
    if (s[i] == '(') {
      ++i;
      Laurent inner = sum();
      if (i >= s.size() || s[i] != ')') ok = false;
      ++i;
      return inner;
    }
    if (s[i] == first || s[i] == second) {
      const bool is_first = s[i++] == first;
      int power = 1;
      if (i < s.size() && s[i] == '^') {
        ++i;
        power = static_cast<int>(integer().get_si());
      }
      return Laurent{{is_first ? std::pair{0, power} : std::pair{power, 0}, 1}};
    }
    if (std::isdigit(static_cast<unsigned char>(s[i]))) return Laurent{{{0, 0}, integer()}};
    ok = false;
    return {};
  }
  Laurent product() {
    Laurent p = factor();
    while (ok && i < s.size() && s[i] == '*') {
      ++i;
      p = times(p, factor());
    }
    return p;
  }
  Laurent sum() {
    Laurent total;
    bool first_term = true;
    while (ok && i < s.size() && s[i] != ')') {
      int sign = 1;
      if (s[i] == '-') sign = -1;
      if (s[i] == '-' || s[i] == '+') ++i;
      else if (!first_term) {
        ok = false;
        break;
      }
      first_term = false;
      for (const auto& [k, c] : product()) total[k] += sign * c;
    }
    std::erase_if(total, [](const auto& e) { return e.second == 0; });
    return total;
  }
};

inline Laurent parse(const std::string& text, char first, char second = '#') {
  std::string compact;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  Reader r{compact, first, second};
  Laurent p = r.sum();
  EXPECT_TRUE(r.ok && r.i == compact.size()) << text;
  return p;
}

// The mirror image: v -> 1/v, and z -> -z (which only links with odd powers of z notice).
inline Laurent mirror(const Laurent& p) {
  Laurent r;
  for (const auto& [k, c] : p) r[{k.first, -k.second}] = k.first % 2 ? mpz_class(-c) : c;
  return r;
}

// The HOMFLY-PT polynomial of the (m, n) torus knot, closed form (Rosso and Jones), at the
// point v = a, z = q - 1/q: with {x} = x - 1/x and the hooks (m - k, 1^k) of m boxes,
//   P = a^(n - mn) {q} sum_k (-1)^k q^(n (m - 2k - 1)) prod_{c = -k..m-k-1, c != 0} {a q^c}
//       / ({q^m} prod_{h = 1..m-k-1} {q^h} prod_{h = 1..k} {q^h}).
inline mpq_class braces(const mpq_class& x) { return x - 1 / x; }
inline mpq_class power(const mpq_class& x, long e) {
  mpq_class r = 1;
  for (long k = 0; k < std::labs(e); ++k) r *= x;
  if (e < 0) r = 1 / r;
  return r;
}
inline mpq_class torus_formula(int m, int n, const mpq_class& a, const mpq_class& q) {
  mpq_class sum = 0;
  for (int k = 0; k < m; ++k) {
    mpq_class term = power(q, static_cast<long>(n) * (m - 2 * k - 1)) / braces(power(q, m));
    for (int c = -k; c < m - k; ++c)
      if (c != 0) term *= braces(a * power(q, c));
    for (int h = 1; h < m - k; ++h) term /= braces(power(q, h));
    for (int h = 1; h <= k; ++h) term /= braces(power(q, h));
    sum += k % 2 ? mpq_class(-term) : term;
  }
  return power(a, n - static_cast<long>(m) * n) * braces(q) * sum;
}
// A polynomial in (v, z) at a point.
inline mpq_class value_at(const Laurent& p, const mpq_class& v, const mpq_class& z) {
  mpq_class total = 0;
  for (const auto& [k, c] : p) total += mpq_class(c) * power(z, k.first) * power(v, k.second);
  return total;
}
// Whether p is the (m, n) torus knot's polynomial at a few points away from the poles (a
// polynomial that differs anywhere would have to vanish at all of them): 1 when it is, -1 when
// it is its mirror's, 0 when it is neither.
inline int torus_polynomial_hand(const Laurent& p, int m, int n) {
  const std::vector<std::pair<mpq_class, mpq_class>> points{
      {3, 2}, {mpq_class(5, 2), mpq_class(7, 3)}, {mpq_class(-4, 3), 5}};
  for (int hand : {1, -1}) {
    const Laurent candidate = hand == 1 ? p : mirror(p);
    bool all = true;
    for (const auto& [a, q] : points) all = all && value_at(candidate, a, q - 1 / q) == torus_formula(m, n, a, q);
    if (all) return hand;
  }
  return 0;
}
inline bool is_torus_polynomial(const Laurent& p, int m, int n) { return torus_polynomial_hand(p, m, n) != 0; }
}  // namespace laurent
