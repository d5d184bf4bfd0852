// Exact integer arithmetic shared by SK-alex and sk-algebra: a small signed big integer, the
// determinant of an integer matrix and of a matrix over Z[t], both found modulo many primes and
// put together by the Chinese remainder theorem under a proven bound, so every answer is exact
// however large it grows.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skalg {

// ---- Big integers: sign and magnitude, 32-bit limbs, lowest first ----
struct BigInt {
  std::vector<std::uint32_t> mag;
  bool negative = false;

  BigInt() = default;
  explicit BigInt(long long v) {
    negative = v < 0;
    unsigned long long m = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    while (m) {
      mag.push_back(static_cast<std::uint32_t>(m));
      m >>= 32;
    }
  }
  bool is_zero() const { return mag.empty(); }
  void trim() {
    while (!mag.empty() && mag.back() == 0) mag.pop_back();
    if (mag.empty()) negative = false;
  }
};

inline int compare_magnitude(const BigInt& a, const BigInt& b) {
  if (a.mag.size() != b.mag.size()) return a.mag.size() < b.mag.size() ? -1 : 1;
  for (std::size_t k = a.mag.size(); k-- > 0;)
    if (a.mag[k] != b.mag[k]) return a.mag[k] < b.mag[k] ? -1 : 1;
  return 0;
}

// |a| + |b| or |a| - |b| (the latter for |a| >= |b|), as magnitudes.
inline std::vector<std::uint32_t> add_magnitudes(const std::vector<std::uint32_t>& a,
                                                 const std::vector<std::uint32_t>& b) {
  std::vector<std::uint32_t> r(std::max(a.size(), b.size()) + 1, 0);
  std::uint64_t carry = 0;
  for (std::size_t k = 0; k + 1 < r.size(); ++k) {
    std::uint64_t s = carry + (k < a.size() ? a[k] : 0) + (k < b.size() ? b[k] : 0);
    r[k] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  r.back() = static_cast<std::uint32_t>(carry);
  return r;
}
inline std::vector<std::uint32_t> subtract_magnitudes(const std::vector<std::uint32_t>& a,
                                                      const std::vector<std::uint32_t>& b) {
  std::vector<std::uint32_t> r(a.size(), 0);
  std::int64_t borrow = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    std::int64_t d = static_cast<std::int64_t>(a[k]) - borrow - (k < b.size() ? b[k] : 0);
    borrow = d < 0;
    r[k] = static_cast<std::uint32_t>(d + (borrow << 32));
  }
  return r;
}

inline BigInt operator+(const BigInt& a, const BigInt& b) {
  BigInt r;
  if (a.negative == b.negative) {
    r.mag = add_magnitudes(a.mag, b.mag);
    r.negative = a.negative;
  } else if (compare_magnitude(a, b) >= 0) {
    r.mag = subtract_magnitudes(a.mag, b.mag);
    r.negative = a.negative;
  } else {
    r.mag = subtract_magnitudes(b.mag, a.mag);
    r.negative = b.negative;
  }
  r.trim();
  return r;
}
inline BigInt operator-(const BigInt& a) {
  BigInt r = a;
  if (!r.is_zero()) r.negative = !r.negative;
  return r;
}
inline BigInt operator-(const BigInt& a, const BigInt& b) { return a + (-b); }

inline BigInt multiply_small(const BigInt& a, long long f) {
  BigInt r;
  const bool fneg = f < 0;
  const std::uint64_t m = fneg ? 0ULL - static_cast<std::uint64_t>(f) : static_cast<std::uint64_t>(f);
  // Two 32-bit halves keep every partial product inside 64 bits.
  const std::uint64_t lo = m & 0xffffffffULL, hi = m >> 32;
  std::vector<std::uint32_t> out(a.mag.size() + 3, 0);
  for (int half = 0; half < 2; ++half) {
    const std::uint64_t part = half ? hi : lo;
    if (!part) continue;
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < a.mag.size() || carry; ++k) {
      std::uint64_t cur = out[k + half] + carry + (k < a.mag.size() ? a.mag[k] * part : 0);
      out[k + half] = static_cast<std::uint32_t>(cur);
      carry = cur >> 32;
    }
  }
  r.mag = out;
  r.negative = a.negative != fneg;
  r.trim();
  return r;
}

inline std::string to_decimal(const BigInt& a) {
  if (a.is_zero()) return "0";
  std::vector<std::uint32_t> m = a.mag;
  std::vector<std::uint32_t> chunks;  // base 10^9, lowest first
  while (!m.empty()) {
    std::uint64_t rem = 0;
    for (std::size_t k = m.size(); k-- > 0;) {
      std::uint64_t cur = (rem << 32) | m[k];
      m[k] = static_cast<std::uint32_t>(cur / 1000000000ULL);
      rem = cur % 1000000000ULL;
    }
    chunks.push_back(static_cast<std::uint32_t>(rem));
    while (!m.empty() && m.back() == 0) m.pop_back();
  }
  std::string s = a.negative ? "-" : "";
  s += std::to_string(chunks.back());
  for (std::size_t k = chunks.size() - 1; k-- > 0;) {
    std::string part = std::to_string(chunks[k]);
    s += std::string(9 - part.size(), '0') + part;
  }
  return s;
}

// ---- Arithmetic modulo primes below 2^31 ----
// Primes just below 2^31; enough for numbers of some 3900 bits.
inline const std::vector<std::uint32_t>& crt_primes() {
  static const std::vector<std::uint32_t> primes = [] {
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = 2147483647U; out.size() < 128; c -= 2) {
      bool prime = true;
      for (std::uint32_t d = 3; static_cast<std::uint64_t>(d) * d <= c; d += 2)
        if (c % d == 0) {
          prime = false;
          break;
        }
      if (prime) out.push_back(c);
    }
    return out;
  }();
  return primes;
}

inline std::uint64_t power_mod(std::uint64_t b, std::uint64_t e, std::uint64_t p) {
  std::uint64_t r = 1;
  b %= p;
  while (e) {
    if (e & 1) r = r * b % p;
    b = b * b % p;
    e >>= 1;
  }
  return r;
}
inline std::uint64_t inverse_mod(std::uint64_t a, std::uint64_t p) { return power_mod(a, p - 2, p); }
inline std::uint64_t reduce(long long v, std::uint64_t p) {
  long long r = v % static_cast<long long>(p);
  return static_cast<std::uint64_t>(r < 0 ? r + static_cast<long long>(p) : r);
}

// The determinant modulo p of a square matrix (its entries already reduced), by elimination;
// rows whose entry in the pivot column is zero are skipped, which keeps sparse matrices quick.
inline std::uint64_t determinant_mod(std::vector<std::uint64_t> a, int n, std::uint64_t p) {
  std::uint64_t det = 1;
  for (int col = 0; col < n; ++col) {
    int pivot = -1;
    for (int r = col; r < n; ++r)
      if (a[static_cast<std::size_t>(r) * n + col]) {
        pivot = r;
        break;
      }
    if (pivot < 0) return 0;
    if (pivot != col) {
      for (int c = col; c < n; ++c)
        std::swap(a[static_cast<std::size_t>(pivot) * n + c], a[static_cast<std::size_t>(col) * n + c]);
      det = (p - det) % p;
    }
    std::uint64_t* prow = &a[static_cast<std::size_t>(col) * n];
    det = det * prow[col] % p;
    const std::uint64_t inv = inverse_mod(prow[col], p);
    for (int r = col + 1; r < n; ++r) {
      std::uint64_t* row = &a[static_cast<std::size_t>(r) * n];
      if (!row[col]) continue;
      const std::uint64_t f = row[col] * inv % p;
      for (int c = col; c < n; ++c)
        if (prow[c]) row[c] = (row[c] + (p - f) * prow[c]) % p;
    }
  }
  return det;
}

// Residues r_i modulo primes p_i to the one integer in (-M/2, M/2], M the product (Garner).
inline BigInt combine_residues(const std::vector<std::uint64_t>& residues) {
  const auto& primes = crt_primes();
  const std::size_t k = residues.size();
  std::vector<std::uint64_t> digit(k);
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint64_t p = primes[i];
    std::uint64_t x = residues[i] % p;
    // Subtract the digits found so far, each times the product of the primes before it.
    for (std::size_t j = 0; j < i; ++j) {
      x = (x + p - digit[j] % p) % p;
      x = x * inverse_mod(primes[j] % p, p) % p;
    }
    digit[i] = x;
  }
  BigInt value, modulus(1);
  for (std::size_t i = k; i-- > 0;) value = multiply_small(value, static_cast<long long>(primes[i])) + BigInt(static_cast<long long>(digit[i]));
  for (std::size_t i = 0; i < k; ++i) modulus = multiply_small(modulus, static_cast<long long>(primes[i]));
  // Into the symmetric range: values above half the modulus stand for negative numbers.
  if (compare_magnitude(multiply_small(value, 2), modulus) > 0) value = value - modulus;
  return value;
}

// How many primes cover numbers of absolute value below 2^bits, with one to spare for the sign.
inline std::size_t primes_for_bits(double bits) {
  return std::min<std::size_t>(crt_primes().size(), static_cast<std::size_t>(std::ceil((bits + 2.0) / 30.0)) + 1);
}

// The exact determinant of an integer matrix (row-major, n x n); Hadamard's bound says how
// many primes are needed.
inline BigInt integer_determinant(const std::vector<long long>& m, int n) {
  if (n == 0) return BigInt(1);
  double bits = 0.0;
  for (int r = 0; r < n; ++r) {
    double norm2 = 0.0;
    for (int c = 0; c < n; ++c) norm2 += static_cast<double>(m[static_cast<std::size_t>(r) * n + c]) * static_cast<double>(m[static_cast<std::size_t>(r) * n + c]);
    if (norm2 == 0.0) return BigInt(0);
    bits += 0.5 * std::log2(norm2);
  }
  const std::size_t count = primes_for_bits(bits);
  std::vector<std::uint64_t> residues;
  std::vector<std::uint64_t> a(m.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t p = crt_primes()[i];
    for (std::size_t k = 0; k < m.size(); ++k) a[k] = reduce(m[k], p);
    residues.push_back(determinant_mod(a, n, p));
  }
  return combine_residues(residues);
}

// A polynomial in t: coefficients from t^0 up.
using Poly = std::vector<long long>;

// The exact determinant of a matrix over Z[t] (row-major, n x n): evaluated modulo primes at
// more points than its degree, interpolated, and combined. The coefficients are bounded by the
// product over the rows of the sums of the coefficient sizes.
inline std::vector<BigInt> polynomial_determinant(const std::vector<Poly>& m, int n) {
  if (n == 0) return {BigInt(1)};
  double bits = 0.0;
  int degree = 0;
  for (int r = 0; r < n; ++r) {
    double sum = 0.0;
    int row_degree = 0;
    for (int c = 0; c < n; ++c) {
      const Poly& e = m[static_cast<std::size_t>(r) * n + c];
      for (std::size_t k = 0; k < e.size(); ++k) {
        sum += std::fabs(static_cast<double>(e[k]));
        if (e[k]) row_degree = std::max(row_degree, static_cast<int>(k));
      }
    }
    if (sum == 0.0) return {BigInt(0)};
    bits += std::log2(sum);
    degree += row_degree;
  }
  const std::size_t count = primes_for_bits(bits);
  const int points = degree + 1;
  std::vector<std::vector<std::uint64_t>> residues(static_cast<std::size_t>(points));
  std::vector<std::uint64_t> a(m.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t p = crt_primes()[i];
    // Values at t = 0, 1, ..., degree, then Newton's divided differences.
    std::vector<std::uint64_t> value(static_cast<std::size_t>(points));
    for (int x = 0; x < points; ++x) {
      for (std::size_t k = 0; k < m.size(); ++k) {
        std::uint64_t acc = 0;
        for (std::size_t d = m[k].size(); d-- > 0;) acc = (acc * static_cast<std::uint64_t>(x) + reduce(m[k][d], p)) % p;
        a[k] = acc;
      }
      value[static_cast<std::size_t>(x)] = determinant_mod(a, n, p);
    }
    std::vector<std::uint64_t> coef = value;
    for (int j = 1; j < points; ++j)
      for (int k = points - 1; k >= j; --k)
        coef[static_cast<std::size_t>(k)] =
            (coef[static_cast<std::size_t>(k)] + p - coef[static_cast<std::size_t>(k - 1)]) % p *
            inverse_mod(static_cast<std::uint64_t>(j), p) % p;
    // Newton form to monomials: multiply out (t - 0)(t - 1)... from the top.
    std::vector<std::uint64_t> mono(static_cast<std::size_t>(points), 0);
    for (int k = points - 1; k >= 0; --k) {
      // mono = mono * (t - k) + coef[k]
      std::vector<std::uint64_t> next(static_cast<std::size_t>(points), 0);
      for (int d = 0; d < points; ++d) {
        if (!mono[static_cast<std::size_t>(d)]) continue;
        if (d + 1 < points) next[static_cast<std::size_t>(d + 1)] = (next[static_cast<std::size_t>(d + 1)] + mono[static_cast<std::size_t>(d)]) % p;
        next[static_cast<std::size_t>(d)] =
            (next[static_cast<std::size_t>(d)] + (p - static_cast<std::uint64_t>(k) % p) * mono[static_cast<std::size_t>(d)]) % p;
      }
      next[0] = (next[0] + coef[static_cast<std::size_t>(k)]) % p;
      mono = next;
    }
    for (int d = 0; d < points; ++d) residues[static_cast<std::size_t>(d)].push_back(mono[static_cast<std::size_t>(d)]);
  }
  std::vector<BigInt> out;
  for (const auto& r : residues) out.push_back(combine_residues(r));
  while (out.size() > 1 && out.back().is_zero()) out.pop_back();
  return out;
}

// The Alexander polynomial's normal form: lowest power t^0, positive constant term.
inline std::vector<BigInt> normalise_alexander(std::vector<BigInt> p) {
  std::size_t low = 0;
  while (low + 1 < p.size() && p[low].is_zero()) ++low;
  p.erase(p.begin(), p.begin() + static_cast<long>(low));
  while (p.size() > 1 && p.back().is_zero()) p.pop_back();
  if (!p.empty() && p[0].negative)
    for (auto& c : p) c = -c;
  return p;
}

inline BigInt evaluate(const std::vector<BigInt>& p, long long x) {
  BigInt acc;
  for (std::size_t k = p.size(); k-- > 0;) acc = multiply_small(acc, x) + p[k];
  return acc;
}

}  // namespace skalg
