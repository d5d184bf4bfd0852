// The torus knots of the homfly program: a closed braid whose word is that of a torus knot, and
// that knot's HOMFLY-PT polynomial from its closed form, exactly.
//
// A word of s strands that, read from some letter round the closed braid and with letters
// that commute (|i - j| >= 2) exchanged, is (sigma_1 ... sigma_(s-1))^n, or the same word
// read from the top strand down, or either with every letter inverted, closes to the torus
// knot T(s, n) or its mirror image (for n prime to s). Wide torus knots are where the other
// engines stop: the Hecke algebra's vectors have s! cells and libhomfly's time grows about
// tenfold with each strand (T(10, 11) takes it 13 s), while the closed form takes
// milliseconds and its coefficients are exact however large.
//
// The closed form (Rosso and Jones, summed over the hooks (m - k, 1^k) of m boxes): with
// {x} = x - 1/x, v = a and z = q - 1/q, T(m, n) has
//   P = a^(n - mn) {q} sum_k (-1)^k q^(n (m - 2k - 1)) prod_{c = -k..m-k-1, c != 0} {a q^c}
//       / ({q^m} [m-k-1]! [k]!),   [j]! = {q} {q^2} ... {q^j}.
// It is computed on Laurent polynomials in a and q with whole coefficients: the sum over a
// common denominator, then divided by it factor by factor. Every division is checked to leave
// nothing over, and the result to be a polynomial in q - 1/q, so a fault anywhere refuses
// rather than answers.
#pragma once

#include <gmpxx.h>

#include <cstdlib>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "homfly_braid.h"

namespace torus {

// ---- Positive braids in Garside's normal form ----
// A permutation braid (each pair of strands crossing at most once, positively) is its
// permutation: perm[p] is where the strand starting at place p ends. A positive braid is
// Delta^inf A_1 ... A_r with each A_j a permutation braid other than Delta and 1, and each pair
// left-weighted: every sigma_i that begins A_(j+1) also ends A_j.
class Garside {
 public:
  explicit Garside(int n) : n_(n) {}
  int inf() const { return inf_; }
  const std::vector<std::vector<int>>& factors() const { return factors_; }

  // Times a permutation braid on the right (the factors put back in normal form by one pass from
  // the end to the front).
  void append(std::vector<int> a) {
    if (is_identity(a)) return;
    factors_.push_back(std::move(a));
    // One pass from the end makes the whole left-weighted, and it stops at the first pair that
    // was already so (the pairs before it are unchanged). What is found is a true equality
    // whether or not the form is the normal one: each step keeps the product.
    for (std::size_t j = factors_.size() - 1; j > 0; --j) {
      std::vector<int>& left = factors_[j - 1];
      std::vector<int>& right = factors_[j];
      // While some sigma_i begins `right` but does not end `left`, it moves across.
      bool changed = false;
      for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i + 1 < n_; ++i)
          if (begins(right, i) && !ends(left, i)) {
            // left sigma_i: the strands ending at i, i + 1 swap ends; sigma_i^-1 right: the
            // strands starting at i, i + 1 swap starts.
            for (int& e : left)
              if (e == i || e == i + 1) e = 2 * i + 1 - e;
            std::swap(right[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i) + 1]);
            moved = changed = true;
          }
      }
      if (!changed) break;
    }
    std::erase_if(factors_, [&](const std::vector<int>& f) { return is_identity(f); });
    while (!factors_.empty() && is_delta(factors_.front())) {
      factors_.erase(factors_.begin());
      ++inf_;
    }
  }
  void append_letter(int i) {  // sigma_i, 1 <= i < n
    std::vector<int> a = identity();
    std::swap(a[static_cast<std::size_t>(i) - 1], a[static_cast<std::size_t>(i)]);
    append(std::move(a));
  }
  // Cycling: Delta^inf A_1 ... A_r to its conjugate Delta^inf A_2 ... A_r tau^inf(A_1), tau
  // the conjugation by Delta (sigma_i to sigma_(n-i)).
  void cycle() {
    if (factors_.empty()) return;
    std::vector<int> first = factors_.front();
    if (inf_ % 2) {
      std::vector<int> turned(first.size());
      for (std::size_t p = 0; p < first.size(); ++p)
        turned[p] = n_ - 1 - first[static_cast<std::size_t>(n_) - 1 - p];
      first = std::move(turned);
    }
    std::vector<std::vector<int>> rest(factors_.begin() + 1, factors_.end());
    factors_.clear();
    for (auto& f : rest) factors_.push_back(std::move(f));
    append(std::move(first));
  }

 private:
  std::vector<int> identity() const {
    std::vector<int> a(static_cast<std::size_t>(n_));
    std::iota(a.begin(), a.end(), 0);
    return a;
  }
  bool is_identity(const std::vector<int>& a) const {
    for (std::size_t p = 0; p < a.size(); ++p)
      if (a[p] != static_cast<int>(p)) return false;
    return true;
  }
  bool is_delta(const std::vector<int>& a) const {
    for (std::size_t p = 0; p < a.size(); ++p)
      if (a[p] != n_ - 1 - static_cast<int>(p)) return false;
    return true;
  }
  // sigma_i begins A when the strands starting at i, i + 1 cross in it; ends A when those
  // ending there do.
  static bool begins(const std::vector<int>& a, int i) {
    return a[static_cast<std::size_t>(i)] > a[static_cast<std::size_t>(i) + 1];
  }
  static bool ends(const std::vector<int>& a, int i) {
    std::size_t from_i = 0, from_next = 0;
    for (std::size_t p = 0; p < a.size(); ++p) {
      if (a[p] == i) from_i = p;
      if (a[p] == i + 1) from_next = p;
    }
    return from_i > from_next;
  }
  int n_;
  int inf_ = 0;
  std::vector<std::vector<int>> factors_;
};

// A permutation braid as a word of letters 1 .. n-1 (its strands' crossings, a bubble sort).
inline std::vector<int> letters_of(std::vector<int> a) {
  std::vector<int> out;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
      if (a[i] > a[i + 1]) {
        std::swap(a[i], a[i + 1]);
        out.push_back(static_cast<int>(i) + 1);
        swapped = true;
      }
  }
  return out;
}

// Whether the positive word (letters 1 .. s-1), read from some letter round and with commuting
// letters exchanged, is (sigma_1 ... sigma_(s-1))^r or (sigma_(s-1) ... sigma_1)^r.
inline bool is_turned_torus_word(int s, int r, const std::vector<int>& word);

// The exponent n when the word closes to T(s, n) (negative for the mirror image, whose
// letters are inverted), n prime to s and s >= 2; 0 otherwise. Either the word itself is the
// torus word (read from some letter, commuting letters exchanged), or the braid is: with
// n = ks + r, T(s, n) is the closure of Delta^2k (sigma_1 ... sigma_(s-1))^r, Delta^2 being
// central; when cycling the word's normal form (a conjugation) reaches Delta^2k x, the closure
// is T(s, n) if x is the torus word of r, which for r = 1 it must be (s - 1 letters closing
// s strands to one component use each generator once, and all such words are conjugate).
// Cycling reaches the greatest inf of the conjugacy class when it grows by one within
// s(s-1)/2 cyclings each time it can.
// The words tested: at most this many strands and letters (T(16, 17) has 240), which keeps the
// test to milliseconds.
constexpr int kTorusStrands = 16;
constexpr std::size_t kTorusLetters = 4000, kTurnedLetters = 400;

inline int torus_exponent(const braid::Word& w) {
  const int s = w.strands;
  const std::size_t length = w.letters.size();
  if (s < 2 || s > kTorusStrands || length == 0 || length > kTorusLetters || length % static_cast<std::size_t>(s - 1))
    return 0;
  const int n = static_cast<int>(length / static_cast<std::size_t>(s - 1));
  if (std::gcd(s, n) != 1) return 0;
  const int sign = w.letters[0] > 0 ? 1 : -1;
  std::vector<int> word;
  word.reserve(length);
  for (int l : w.letters) {
    if ((l > 0 ? 1 : -1) != sign || std::abs(l) >= s) return 0;
    word.push_back(std::abs(l));
  }
  if (s == 2) return sign * n;
  if (is_turned_torus_word(s, n, word)) return sign * n;
  const int k = n / s, r = n % s;
  if (k == 0) return 0;
  Garside g(s);
  for (int l : word) g.append_letter(l);
  const int cycles = s * (s - 1) / 2;
  for (int tries = 0; g.inf() < 2 * k && tries < cycles;) {
    const int before = g.inf();
    g.cycle();
    tries = g.inf() > before ? 0 : tries + 1;
  }
  if (g.inf() != 2 * k) return 0;
  std::vector<int> rest;
  for (const auto& f : g.factors()) {
    const std::vector<int> l = letters_of(f);
    rest.insert(rest.end(), l.begin(), l.end());
  }
  if (rest.size() != static_cast<std::size_t>(r) * static_cast<std::size_t>(s - 1)) return 0;
  if (r == 1) {
    std::vector<int> seen(static_cast<std::size_t>(s), 0);
    for (int l : rest) ++seen[static_cast<std::size_t>(l)];
    for (int i = 1; i < s; ++i)
      if (seen[static_cast<std::size_t>(i)] != 1) return 0;
    return sign * n;
  }
  return is_turned_torus_word(s, r, rest) ? sign * n : 0;
}

inline bool is_turned_torus_word(int s, int r, const std::vector<int>& word) {
  const std::size_t length = word.size();
  if (length != static_cast<std::size_t>(r) * static_cast<std::size_t>(s - 1) || length > kTurnedLetters) return false;
  // Exchanging letters keeps how often each comes.
  std::vector<int> count(static_cast<std::size_t>(s), 0);
  for (int l : word) ++count[static_cast<std::size_t>(l)];
  for (int i = 1; i < s; ++i)
    if (count[static_cast<std::size_t>(i)] != r) return false;
  // The least word (letter by letter) among those that commuting letters make of it: at each
  // step the least letter that every letter before it commutes with comes out first.
  auto normal_form = [s](const std::vector<int>& x) {
    std::vector<int> rest = x, out;
    std::vector<char> blocked(static_cast<std::size_t>(s) + 1);
    out.reserve(x.size());
    while (!rest.empty()) {
      std::fill(blocked.begin(), blocked.end(), 0);
      std::size_t best = rest.size();
      for (std::size_t j = 0; j < rest.size(); ++j) {
        const int l = rest[j];
        if (!blocked[static_cast<std::size_t>(l)] && (best == rest.size() || l < rest[best])) best = j;
        for (int b = l - 1; b <= l + 1; ++b)
          if (b >= 1 && b < s) blocked[static_cast<std::size_t>(b)] = 1;
      }
      out.push_back(rest[best]);
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return out;
  };
  std::vector<int> up, down;
  for (int t = 0; t < r; ++t)
    for (int i = 1; i < s; ++i) {
      up.push_back(i);
      down.push_back(s - i);
    }
  const std::vector<int> up_form = normal_form(up), down_form = normal_form(down);
  std::vector<int> turned(length);
  for (std::size_t start = 0; start < length; ++start) {
    for (std::size_t j = 0; j < length; ++j) turned[j] = word[(start + j) % length];
    const std::vector<int> form = normal_form(turned);
    if (form == up_form || form == down_form) return true;
  }
  return false;
}

// ---- Laurent polynomials in a and q: a power -> (q power -> coefficient), without zeros ----
using Row = std::map<int, mpz_class>;
using Poly = std::map<int, Row>;

inline void tidy(Poly& p) {
  for (auto it = p.begin(); it != p.end();) {
    std::erase_if(it->second, [](const auto& e) { return e.second == 0; });
    it = it->second.empty() ? p.erase(it) : std::next(it);
  }
}

inline Poly times(const Poly& x, const Poly& y) {
  Poly r;
  for (const auto& [ea, row_a] : x)
    for (const auto& [eb, row_b] : y) {
      Row& to = r[ea + eb];
      for (const auto& [qa, ca] : row_a)
        for (const auto& [qb, cb] : row_b) to[qa + qb] += ca * cb;
    }
  tidy(r);
  return r;
}

// {a^i q^j} = a^i q^j - a^-i q^-j.
inline Poly braces(int i, int j) {
  Poly p;
  p[i][j] += 1;
  p[-i][-j] -= 1;
  tidy(p);
  return p;
}

// p / {q^h}, false when it does not divide. Each row of q powers is divided by q^h - q^-h,
// that is q^h times it by q^(2h) - 1, from its top power down.
inline bool divide_by_braces(Poly& p, int h) {
  for (auto& [e, row] : p) {
    Row g;
    for (const auto& [d, c] : row) g[d + h] = c;
    Row quotient;
    while (!g.empty()) {
      const auto top = std::prev(g.end());
      const int d = top->first;
      if (d - 2 * h < g.begin()->first) return false;
      const mpz_class c = top->second;
      quotient[d - 2 * h] += c;
      g.erase(top);
      mpz_class& below = g[d - 2 * h];
      below += c;
      if (below == 0) g.erase(d - 2 * h);
    }
    row = std::move(quotient);
  }
  tidy(p);
  return true;
}

// The closed form of T(m, n), m >= 2 strands, n prime to m and positive, as (power of z,
// power of v) -> coefficient; false where a check fails.
inline bool positive_polynomial(int m, int n, std::map<std::pair<int, int>, mpz_class>& out) {
  Poly sum;
  for (int k = 0; k < m; ++k) {
    Poly term;
    term[0][n * (m - 2 * k - 1)] = k % 2 ? -1 : 1;
    for (int c = -k; c < m - k; ++c)
      if (c != 0) term = times(term, braces(1, c));
    // [m-1]! / ([m-k-1]! [k]!): {q^(m-k)} ... {q^(m-1)} divided by [k]!.
    for (int h = m - k; h < m; ++h) term = times(term, braces(0, h));
    for (int h = 1; h <= k; ++h)
      if (!divide_by_braces(term, h)) return false;
    for (auto& [e, row] : term)
      for (auto& [d, c] : row) sum[e][d] += c;
  }
  tidy(sum);
  Poly p = times(sum, braces(0, 1));
  if (!divide_by_braces(p, m)) return false;
  for (int h = 1; h < m; ++h)
    if (!divide_by_braces(p, h)) return false;
  // Each row, a Laurent polynomial in q, as one in z = q - 1/q: its top power d taken as z^d.
  out.clear();
  const int shift = n - m * n;
  mpz_class binomial, term;
  for (auto& [e, row] : p) {
    if (row.empty()) continue;
    // The row as a dense vector from its lowest power, which must be minus its highest.
    const int high = std::prev(row.end())->first, low = row.begin()->first;
    if (high < 0 || low < -high) return false;
    std::vector<mpz_class> dense(static_cast<std::size_t>(2 * high) + 1);
    for (const auto& [d, c] : row) dense[static_cast<std::size_t>(d + high)] = c;
    for (int d = high; d >= 0; --d) {
      const mpz_class c = dense[static_cast<std::size_t>(d + high)];
      if (c == 0) continue;
      out[{d, e + shift}] += c;
      // Subtract c (q - 1/q)^d = c sum_i C(d, i) (-1)^i q^(d - 2i).
      binomial = 1;
      for (int i = 0; i <= d; ++i) {
        term = c * binomial;
        mpz_class& at = dense[static_cast<std::size_t>(d - 2 * i + high)];
        if (i % 2)
          at += term;
        else
          at -= term;
        binomial = binomial * (d - i) / (i + 1);
      }
    }
    for (const mpz_class& c : dense)
      if (c != 0) return false;
  }
  std::erase_if(out, [](const auto& e) { return e.second == 0; });
  return true;
}

// P of the closure of a word that torus_exponent names (exponent n, negative for the mirror).
// The closed form, in a P(L+) - a^-1 P(L-) = z P(L0), is that of the knot of negative letters
// in ours (v^-1 P(L+) - v P(L-) = z P(L0)).
inline bool polynomial(int strands, int exponent, std::map<std::pair<int, int>, mpz_class>& out) {
  if (!positive_polynomial(strands, std::abs(exponent), out)) return false;
  if (exponent < 0) return true;
  // The mirror image: P(1/v, -z).
  std::map<std::pair<int, int>, mpz_class> mirrored;
  for (const auto& [k, c] : out) mirrored[{k.first, -k.second}] = k.first % 2 ? mpz_class(-c) : c;
  out = std::move(mirrored);
  return true;
}

}  // namespace torus
