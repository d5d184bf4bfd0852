// The closed-braid side of the homfly program: a diagram read as a closed braid, a bound on the
// coefficients of its HOMFLY-PT polynomial, and the polynomial itself computed exactly in the
// Hecke algebra, modulo primes put together by the Chinese remainder theorem.
//
// A diagram is a closed braid when its Seifert circles are nested one inside the next, all
// turning the same way: then each circle is a strand position, each crossing joins two
// neighbouring circles and is the letter sigma_i (or its inverse, by its sign), and the order
// of the crossings round the axis is the word. That is read from the crossing data alone (the
// diagram's combinatorics), so it holds whatever the beads and however the view was turned.
//
// The polynomial: the Hecke algebra H_s with g_i^2 = z g_i + 1 has the basis T_w over the
// permutations w of the strands, and T_w g_i = T_(w s_i) where w(i) < w(i+1), else
// T_(w s_i) + z T_w (and g_i^-1 = g_i - z). With the Ocneanu trace tr (tr(x g_(n-1)) = tau tr(x)
// for x in H_(n-1), tau = z / (1 - v^2)) and delta = (v^-1 - v) / z, the closure of a braid b of
// writhe e on s strands has P = v^e delta^(s-1) tr(b) in the program's convention
// (v^-1 P(L+) - v P(L-) = z P(L0), P(unknot) = 1). The trace is taken a strand at a time:
// delta^(m-1) tr(T_u) = delta * delta^(m-2) tr(T_u) when the last strand of T_u stays in
// place, else T_u = T_u' g_(m-1) g_(m-2) ... g_k and delta^(m-1) tr(T_u) =
// v^-1 delta^(m-2) tr(T_u' g_(m-2) ... g_k), since delta tau = v^-1.
//
// Every step only adds and shifts coefficients, so each prime's run is exact modulo the prime,
// and a bound on the coefficients (below) says how many primes make the answer the true one.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace braid {

// A closed braid: its strands and its letters, +i for sigma_i and -i for its inverse
// (1 <= i < strands).
struct Word {
  int strands = 0;
  std::vector<int> letters;
};

// A diagram as the reader of the crossing data gives it: per component its passes (crossing
// 0..n-1, 1 over or -1 under), and per crossing its sign. Every crossing is passed once over
// and once under.
using Passes = std::vector<std::vector<std::pair<int, int>>>;

// The word of the diagram when it is a closed braid (every component has crossings and the
// diagram is connected); false otherwise.
inline bool closed_braid_word(const Passes& components, const std::vector<int>& signs, Word& out) {
  const std::size_t n = signs.size();
  if (n == 0) return false;
  // The passes in one list: start[c] is component c's first; pass p's crossing and kind.
  std::vector<std::size_t> start;
  std::vector<int> crossing_of, over_of;
  for (const auto& comp : components) {
    if (comp.empty()) return false;
    start.push_back(crossing_of.size());
    for (const auto& [x, over] : comp) {
      crossing_of.push_back(x);
      over_of.push_back(over);
    }
  }
  start.push_back(crossing_of.size());
  const std::size_t passes = crossing_of.size();
  std::vector<std::size_t> over_pass(n, passes), under_pass(n, passes), next(passes);
  for (std::size_t c = 0; c + 1 < start.size(); ++c)
    for (std::size_t p = start[c]; p < start[c + 1]; ++p) {
      next[p] = p + 1 < start[c + 1] ? p + 1 : start[c];
      (over_of[p] > 0 ? over_pass : under_pass)[static_cast<std::size_t>(crossing_of[p])] = p;
    }
  // The Seifert circles: an arc leaves a crossing at pass p and arrives at next[p]; the
  // oriented smoothing there leaves along the crossing's other pass. Each arc is on one
  // circle; circle_of[p] is the circle of the arc leaving p.
  std::vector<int> circle_of(passes, -1);
  std::vector<std::vector<int>> circle_crossings;  // the crossings a circle meets, in order
  for (std::size_t p0 = 0; p0 < passes; ++p0) {
    if (circle_of[p0] >= 0) continue;
    const int id = static_cast<int>(circle_crossings.size());
    circle_crossings.emplace_back();
    for (std::size_t p = p0; circle_of[p] < 0;) {
      circle_of[p] = id;
      const std::size_t arrive = next[p];
      const auto x = static_cast<std::size_t>(crossing_of[arrive]);
      circle_crossings.back().push_back(static_cast<int>(x));
      p = arrive == over_pass[x] ? under_pass[x] : over_pass[x];
    }
  }
  const std::size_t s = circle_crossings.size();
  // At a crossing the circle arriving over leaves under (call it A) and the other arrives under
  // and leaves over (B). At a positive crossing A runs on the left and B on the right, seen
  // along the strands; at a negative one the other way round. So each crossing says which of
  // its circles lies outside the other, all of them taken as turning anticlockwise: inner[x]
  // and outer[x].
  std::vector<int> inner(n), outer(n);
  for (std::size_t x = 0; x < n; ++x) {
    // The arc arriving at the over pass belongs to the circle that then leaves under.
    const int a = circle_of[under_pass[x]], b = circle_of[over_pass[x]];
    if (a == b) return false;
    inner[x] = signs[x] > 0 ? a : b;
    outer[x] = signs[x] > 0 ? b : a;
  }
  // Nested circles: each has at most one circle just outside it, the innermost none inside, and
  // following them outwards reaches every circle.
  std::vector<int> out_of(s, -1), in_of(s, -1);
  for (std::size_t x = 0; x < n; ++x) {
    const auto i = static_cast<std::size_t>(inner[x]), o = static_cast<std::size_t>(outer[x]);
    if ((out_of[i] >= 0 && out_of[i] != outer[x]) || (in_of[o] >= 0 && in_of[o] != inner[x])) return false;
    out_of[i] = outer[x];
    in_of[o] = inner[x];
  }
  int first = -1;
  for (std::size_t c = 0; c < s; ++c)
    if (in_of[c] < 0) {
      if (first >= 0) return false;
      first = static_cast<int>(c);
    }
  if (first < 0) return false;
  std::vector<int> level(s, -1);  // strand position, 0 innermost
  int count = 0;
  for (int c = first; c >= 0; c = out_of[static_cast<std::size_t>(c)]) {
    if (level[static_cast<std::size_t>(c)] >= 0) return false;
    level[static_cast<std::size_t>(c)] = count++;
  }
  if (static_cast<std::size_t>(count) != s) return false;
  // The word: cut the annulus along a path from the inside out that crosses each circle once
  // between two of its crossings. On the innermost circle it starts before any crossing; on
  // each next circle just before the first crossing, after the cut on the circle inside, that
  // the two share. The crossings of each circle, read from its cut, are then in the word's
  // order, and the word is any order that keeps all of them.
  std::vector<std::vector<int>> by_level(s);
  for (std::size_t c = 0; c < s; ++c) by_level[static_cast<std::size_t>(level[c])] = circle_crossings[c];
  for (std::size_t l = 0; l + 1 < s; ++l) {
    const std::vector<int>& inside = by_level[l];
    // The first crossing, from the cut, that lies between levels l and l + 1.
    int shared = -1;
    for (int x : inside)
      if (level[static_cast<std::size_t>(outer[static_cast<std::size_t>(x)])] == static_cast<int>(l) + 1) {
        shared = x;
        break;
      }
    if (shared < 0) return false;
    std::vector<int>& outside = by_level[l + 1];
    std::rotate(outside.begin(), std::find(outside.begin(), outside.end(), shared), outside.end());
  }
  // Every crossing is on two neighbouring levels: it goes into the word when it is next on both.
  // The levels are swept from the inside out taking one crossing from each, so that the word of
  // a torus knot comes out as (sigma_1 ... sigma_(s-1))^n: libhomfly takes a word in that order
  // several times faster than one taken a level at a time.
  std::vector<std::size_t> at(s, 0);
  std::vector<int> seen(n, 0);
  out.strands = static_cast<int>(s);
  out.letters.clear();
  for (bool progress = true; progress;) {
    progress = false;
    for (std::size_t l = 0; l + 1 < s; ++l) {
      if (at[l] < by_level[l].size() && at[l + 1] < by_level[l + 1].size()) {
        const int x = by_level[l][at[l]];
        if (by_level[l + 1][at[l + 1]] != x) continue;
        const auto xs = static_cast<std::size_t>(x);
        if (level[static_cast<std::size_t>(inner[xs])] != static_cast<int>(l) || seen[xs]) return false;
        seen[xs] = 1;
        out.letters.push_back(signs[xs] > 0 ? static_cast<int>(l) + 1 : -(static_cast<int>(l) + 1));
        ++at[l];
        ++at[l + 1];
        progress = true;
      }
    }
  }
  return out.letters.size() == n;
}

// The crossing data text of the closed braid, its strands running up the page: sigma_i is the
// crossing of the strands at positions i and i + 1, the one from i (going up to the right) over
// for a positive letter. libhomfly takes a braid diagram in this order much faster than a
// diagram the reduction left.
inline std::string crossing_data_of(const Word& w) {
  const auto s = static_cast<std::size_t>(w.strands);
  std::vector<std::size_t> position(s);  // the strand (named by where it starts) at each place
  for (std::size_t p = 0; p < s; ++p) position[p] = p;
  std::vector<std::vector<std::pair<std::size_t, int>>> strand(s);  // each strand's passes
  for (std::size_t k = 0; k < w.letters.size(); ++k) {
    const int l = w.letters[k];
    const auto i = static_cast<std::size_t>(std::abs(l) - 1);
    const std::size_t left = position[i], right = position[i + 1];
    strand[left].push_back({k, l > 0 ? 1 : -1});
    strand[right].push_back({k, l > 0 ? -1 : 1});
    std::swap(position[i], position[i + 1]);
  }
  // The strand that ends at place q goes on as the one that starts there.
  std::vector<std::size_t> then(s);
  for (std::size_t q = 0; q < s; ++q) then[position[q]] = q;
  std::vector<int> used(s, 0);
  std::vector<std::vector<std::pair<std::size_t, int>>> components;
  for (std::size_t first = 0; first < s; ++first) {
    if (used[first]) continue;
    components.emplace_back();
    for (std::size_t t = first; !used[t]; t = then[t]) {
      used[t] = 1;
      components.back().insert(components.back().end(), strand[t].begin(), strand[t].end());
    }
  }
  std::string text = std::to_string(components.size()) + "\n";
  for (const auto& c : components) {
    text += std::to_string(c.size());
    for (const auto& [x, over] : c) text += " " + std::to_string(x) + (over > 0 ? " 1" : " -1");
    text += "\n";
  }
  for (std::size_t k = 0; k < w.letters.size(); ++k)
    text += std::to_string(k) + (w.letters[k] > 0 ? " 1\n" : " -1\n");
  return text;
}

// ---- Permutations of m strands by their rank: the Lehmer code L_0 .. L_(m-1) (L_i the later
// entries smaller than entry i) read as a number with weights (m-1-i)! ----

inline std::uint64_t factorial(int m) {
  std::uint64_t f = 1;
  for (int k = 2; k <= m; ++k) f *= static_cast<std::uint64_t>(k);
  return f;
}

// Calls f(up, down, count) for every pair of blocks of ranks [up, up + count) and [down, down +
// count) that s_i (i = 1 .. m-1, swapping places i-1 and i) maps onto each other in order: w in
// the first has w(i-1) < w(i) there (an ascent: the digits L_(i-1) <= L_i), w s_i in the second
// a descent. The digits of the two places are the same across a block, the others run through
// all their values in it.
template <class F>
void for_each_swap_pair(int m, int i, F&& f) {
  const std::uint64_t n = factorial(m);
  const std::uint64_t a = factorial(m - i), b = factorial(m - i - 1);  // weights of L_(i-1), L_i
  const auto da = static_cast<std::uint64_t>(m - i + 1), db = static_cast<std::uint64_t>(m - i);
  for (std::uint64_t high = 0; high < n; high += da * a)
    for (std::uint64_t li = 0; li < da; ++li)
      for (std::uint64_t lj = li; lj < db; ++lj) f(high + li * a + lj * b, high + (lj + 1) * a + li * b, b);
}

// x times g_i (letter i > 0) or g_i^-1 (letter -i), on one number per permutation: the bound's
// step (z taken as 1, every coefficient by its size). T_w g_i is T_(w s_i), plus z T_w at a
// descent; T_w g_i^-1 is T_(w s_i), minus z T_w at an ascent.
inline void bound_step(int m, int letter, const std::vector<double>& x, std::vector<double>& y) {
  const bool positive = letter > 0;
  for_each_swap_pair(m, std::abs(letter), [&](std::uint64_t up, std::uint64_t down, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) {
      y[down + k] = x[up + k] + (positive ? x[down + k] : 0.0);
      y[up + k] = x[down + k] + (positive ? 0.0 : x[up + k]);
    }
  });
}

// For every rank of the permutations of m >= 2 strands: where the last strand (m) stands, 1 to
// m, and the rank in S_(m-1) of the permutation without it.
inline void last_strand_places(int m, std::vector<std::uint8_t>& place, std::vector<std::uint32_t>& rest) {
  const std::uint64_t n = factorial(m);
  place.resize(n);
  rest.resize(n);
  std::vector<int> digit(static_cast<std::size_t>(m), 0);
  // The weights of the digits in S_(m-1), by place there.
  std::vector<std::uint64_t> weight(static_cast<std::size_t>(m));
  for (int j = 0; j + 1 < m; ++j) weight[static_cast<std::size_t>(j)] = factorial(m - 2 - j);
  for (std::uint64_t r = 0; r < n; ++r) {
    // The largest entry stands at the first place k whose digit counts every later entry; the
    // digits before it and after it keep their values without it.
    int k = 0;
    while (digit[static_cast<std::size_t>(k)] != m - 1 - k) ++k;
    std::uint64_t u = 0;
    for (int i = 0; i < k; ++i) u += static_cast<std::uint64_t>(digit[static_cast<std::size_t>(i)]) * weight[static_cast<std::size_t>(i)];
    for (int i = k + 1; i < m; ++i)
      u += static_cast<std::uint64_t>(digit[static_cast<std::size_t>(i)]) * weight[static_cast<std::size_t>(i - 1)];
    place[r] = static_cast<std::uint8_t>(k + 1);
    rest[r] = static_cast<std::uint32_t>(u);
    // The next rank: the last digit counts fastest.
    for (int i = m - 1; i >= 0; --i) {
      if (++digit[static_cast<std::size_t>(i)] <= m - 1 - i) break;
      digit[static_cast<std::size_t>(i)] = 0;
    }
  }
}

// ---- The bound ----
// Each coefficient in the Hecke algebra has absolute values summing to at most what the same
// steps give on nonnegative numbers with z = 1 (a letter maps T_w to one or two terms, each
// with the coefficient 1 or z in size), and the trace's factors delta and v^-1 have absolute
// values summing to 2 and 1. So the computation repeated on one number a permutation bounds the
// sum of the absolute values of all coefficients of P, and so each one.

// The largest strands the bound is computed for (10! doubles, 29 MB, twice).
constexpr int kBoundStrands = 10;

// log2 of the bound, or infinity when the braid has more strands than that. A letter of the
// majority sign maps a term to at most two with the coefficients 1 and z, one of the other sign
// to at most two with 1 and -z where the first maps to one: the bound is taken of the mirror
// image (the same coefficients up to sign) when most letters are negative, which keeps it
// close to the true sum for positive and negative braids alike.
inline double coefficient_bound_log2(const Word& w) {
  const int s = w.strands;
  if (s < 1 || s > kBoundStrands) return std::numeric_limits<double>::infinity();
  if (s == 1) return 0;
  long balance = 0;
  for (int l : w.letters) balance += l > 0 ? 1 : -1;
  const int flip = balance < 0 ? -1 : 1;
  const std::uint64_t n = factorial(s);
  std::vector<double> x(n, 0.0), y(n, 0.0);
  x[0] = 1;
  // The values can pass what a double holds: they are kept as a mantissa vector and a power of
  // two taken out whenever they grow large.
  double exponent = 0;
  for (const int signed_letter : w.letters) {
    const int letter = flip * signed_letter;
    bound_step(s, letter, x, y);
    std::swap(x, y);
    const double top = *std::max_element(x.begin(), x.end());
    if (top > 0x1p500) {
      for (double& v : x) v *= 0x1p-500;
      exponent += 500;
    }
  }
  // The trace, a strand at a time.
  for (int m = s; m >= 2; --m) {
    std::vector<std::uint8_t> place;
    std::vector<std::uint32_t> rest;
    last_strand_places(m, place, rest);
    const std::uint64_t below = factorial(m - 1);
    std::vector<std::vector<double>> parts(static_cast<std::size_t>(m) + 1, std::vector<double>(below, 0.0));
    for (std::uint64_t r = 0; r < x.size(); ++r) parts[place[r]][rest[r]] += (place[r] == m ? 2.0 : 1.0) * x[r];
    std::vector<double> result(below, 0.0), spare(below);
    for (int k = 1; k <= m; ++k) {
      std::vector<double>& part = parts[static_cast<std::size_t>(k)];
      // T_u' g_(m-2) ... g_k, in that order.
      for (int g = m - 2; g >= k; --g) {
        bound_step(m - 1, g, part, spare);
        part.swap(spare);
      }
      for (std::uint64_t r = 0; r < below; ++r) result[r] += part[r];
    }
    x.swap(result);
  }
  // Each sum above rounds up by at most a part in 2^52 over a chain of at most a few thousand
  // additions: a margin of a part in a million covers it.
  return exponent + std::log2(x[0] * (1 + 1e-6));
}

// ---- The exact computation ----

// Whether a 64-bit number is prime (Miller-Rabin with bases that decide every 64-bit number).
inline bool is_prime(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t p : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37})
    if (n % p == 0) return n == p;
  std::uint64_t d = n - 1;
  int r = 0;
  while (d % 2 == 0) {
    d /= 2;
    ++r;
  }
  auto mulmod = [n](std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % n);
  };
  for (std::uint64_t a : {2ULL, 325ULL, 9375ULL, 28178ULL, 450775ULL, 9780504ULL, 1795265022ULL}) {
    std::uint64_t x = 1, base = a % n, e = d;
    if (base == 0) continue;
    for (; e; e >>= 1, base = mulmod(base, base))
      if (e & 1) x = mulmod(x, base);
    if (x == 1 || x == n - 1) continue;
    bool composite = true;
    for (int k = 1; k < r && composite; ++k) {
      x = mulmod(x, x);
      composite = x != n - 1;
    }
    if (composite) return false;
  }
  return true;
}

// The k-th prime below 2^62 counting down (0 the largest).
inline std::uint64_t nth_prime(std::size_t k) {
  static std::vector<std::uint64_t> primes;
  for (std::uint64_t c = primes.empty() ? (1ULL << 62) - 1 : primes.back() - 2; primes.size() <= k; c -= 2)
    if (is_prime(c)) primes.push_back(c);
  return primes[k];
}

// The size of the computation: the cells of the largest vector (permutations times the powers
// of z they hold) and the steps (cells times letters), before its first prime.
struct Cost {
  double cells = 0, steps = 0;
};
inline Cost exact_cost(const Word& w) {
  const double n = static_cast<double>(factorial(std::min(w.strands, 20)));
  const double width = static_cast<double>(w.letters.size()) + 2;
  return {n * width, n * width * (static_cast<double>(w.letters.size()) + w.strands * w.strands)};
}

// P modulo p: (power of z, power of v) -> residue. False when the deadline passed.
inline bool polynomial_modulo(const Word& w, std::uint64_t p, std::chrono::steady_clock::time_point deadline,
                              std::map<std::pair<int, int>, std::uint64_t>& out) {
  const int s = w.strands;
  const std::size_t k = w.letters.size();
  std::uint64_t n = factorial(s);
  // A coefficient of T_w is a polynomial in z held in `width` cells, the power of z by place; the
  // last cell of each stays 0 (no power reaches it), so that a whole block of polynomials can be
  // shifted by one power at once, the top cell of one landing in the next one's first.
  const std::size_t width = k + static_cast<std::size_t>(s) * static_cast<std::size_t>(s) + 2;
  // Residues below p < 2^62: a sum wraps nothing, and of t and t - p (wrapped when t < p) the
  // smaller is the residue, which the compiler computes without branches.
  auto add_into = [p](std::uint64_t* to, const std::uint64_t* from, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
      const std::uint64_t t = to[j] + from[j];
      to[j] = std::min(t, t - p);
    }
  };
  auto subtract_from = [p](std::uint64_t* to, const std::uint64_t* from, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
      const std::uint64_t d = to[j] - from[j];
      to[j] = std::min(d, d + p);
    }
  };
  // Right multiplication of a vector over S_m by g_i (letter > 0) or g_i^-1 (letter < 0), as
  // in bound_step, z times a block being every polynomial of it one cell up.
  auto multiply = [&](int m, int letter, std::vector<std::uint64_t>& x, std::vector<std::uint64_t>& y,
                      std::size_t cells) {
    for_each_swap_pair(m, std::abs(letter), [&](std::uint64_t up, std::uint64_t down, std::uint64_t count) {
      const std::size_t length = count * cells;
      std::uint64_t* to_down = y.data() + down * cells;
      std::uint64_t* to_up = y.data() + up * cells;
      const std::uint64_t* from_up = x.data() + up * cells;
      const std::uint64_t* from_down = x.data() + down * cells;
      std::copy(from_up, from_up + length, to_down);
      std::copy(from_down, from_down + length, to_up);
      if (letter > 0)
        add_into(to_down + 1, from_down, length - 1);
      else
        subtract_from(to_up + 1, from_up, length - 1);
    });
    x.swap(y);
  };
  std::vector<std::uint64_t> x(n * width, 0), y(n * width, 0);
  x[0] = 1;
  for (const int letter : w.letters) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    multiply(s, letter, x, y, width);
  }
  y = {};
  // The trace. At level m a coefficient holds, for each count b of factors v^-1 taken so far
  // (the others, s - m - b of them, being delta), a polynomial in z: s - m + 1 of them.
  for (int m = s; m >= 2; --m) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::vector<std::uint8_t> place;
    std::vector<std::uint32_t> rest;
    last_strand_places(m, place, rest);
    const std::uint64_t below = factorial(m - 1);
    const std::size_t kinds = static_cast<std::size_t>(s - m + 1), cells = kinds * width;
    const std::size_t next_cells = (kinds + 1) * width;
    std::vector<std::uint64_t> result(below * next_cells, 0), part, spare;
    for (int kplace = 1; kplace <= m; ++kplace) {
      part.assign(below * next_cells, 0);
      // delta keeps b, v^-1 raises it by one.
      const std::size_t shift = kplace == m ? 0 : width;
      for (std::uint64_t r = 0; r < n; ++r)
        if (place[r] == kplace) add_into(part.data() + rest[r] * next_cells + shift, x.data() + r * cells, cells);
      spare.resize(part.size());
      for (int g = m - 2; g >= kplace; --g) multiply(m - 1, g, part, spare, next_cells);
      add_into(result.data(), part.data(), result.size());
    }
    x.swap(result);
    n = below;
  }
  // P = v^e sum_b c_b(z) v^-b delta^(s-1-b), delta^a = z^-a sum_i C(a, i) (-1)^i v^(2i - a).
  long writhe = 0;
  for (int l : w.letters) writhe += l > 0 ? 1 : -1;
  out.clear();
  for (int b = 0; b < s; ++b) {
    const int a = s - 1 - b;
    std::vector<std::uint64_t> binomial{1};
    for (int r = 0; r < a; ++r) {
      std::vector<std::uint64_t> next(binomial.size() + 1, 0);
      for (std::size_t j = 0; j < binomial.size(); ++j) {
        next[j] = (next[j] + binomial[j]) % p;
        next[j + 1] = (next[j + 1] + binomial[j]) % p;
      }
      binomial.swap(next);
    }
    for (std::size_t d = 0; d < width; ++d) {
      const std::uint64_t c = x[static_cast<std::size_t>(b) * width + d];
      if (c == 0) continue;
      for (int i = 0; i <= a; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(static_cast<unsigned __int128>(c) * binomial[static_cast<std::size_t>(i)] % p);
        if (i % 2 && t) t = p - t;
        std::uint64_t& slot = out[{static_cast<int>(d) - a, static_cast<int>(writhe) - b + 2 * i - a}];
        slot = (slot + t) % p;
      }
    }
  }
  std::erase_if(out, [](const auto& e) { return e.second == 0; });
  return true;
}

}  // namespace braid
