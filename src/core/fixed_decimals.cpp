#include "core/fixed_decimals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr std::uint64_t kPowersOfTen[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The `digits` lowest decimal digits of v, leading zeros kept.
inline void write_digits(char* out, std::uint32_t v, int digits) {
  while (digits >= 2) {
    const unsigned pair = static_cast<unsigned>(v % 100);
    v /= 100;
    digits -= 2;
    std::memcpy(out + digits, kDigitPairs + 2 * pair, 2);
  }
  if (digits) out[0] = static_cast<char>('0' + v % 10);
}

// |v| 10^D as the nearest integer, ties to even, exactly: v = m 2^-s, so the scaled value is
// an integer product shifted right. Only for |v| 10^D below 10^18 and |v| below 2^52.
template <int D>
std::uint64_t exact_scaled(std::uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased ? fraction | (std::uint64_t{1} << 52) : fraction;
  const int s = biased ? 1075 - biased : 1074;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPowersOfTen[D];
  // scaled < 2^83, so from s = 84 on the value is below half a unit and rounds to 0.
  if (s >= 84) return 0;
  std::uint64_t q = static_cast<std::uint64_t>(scaled >> s);
  const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << s) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
  if (rest > half || (rest == half && (q & 1))) ++q;
  return q;
}

// The work of write_fixed_decimals for D decimals, with its divisions by constants.
template <int D>
char* write_fixed(char* out, double v) {
  constexpr std::uint64_t unit = kPowersOfTen[D];
  // Beyond this the integer path would overflow (or v has no fraction part); such values (and
  // inf, NaN) are rare.
  constexpr double exact_limit = std::min(4503599627370496.0, 1e18 / static_cast<double>(unit));
  // Below this |v| 10^D is below 2^52, where the double product has a fraction part.
  constexpr double fast_limit = 4503599627370496.0 / static_cast<double>(unit);
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const double a = std::fabs(v);
  if (!(a < exact_limit)) return std::to_chars(out, out + kFixedDecimalsMaxLength, v, std::chars_format::fixed, D).ptr;
  std::uint64_t q;
  // The rounded product p lies within |p| 2^-53 of the exact one, so unless p's fraction is
  // that close to a half, p rounds as the exact value does; the rare near-ties take the
  // exact path.
  const double p = a * static_cast<double>(unit);
  const std::uint64_t t = static_cast<std::uint64_t>(p);
  const double off = (p - static_cast<double>(t)) - 0.5;
  if (a < fast_limit && std::fabs(off) > p * 0x1p-52)
    q = t + (off > 0.0);
  else
    q = exact_scaled<D>(bits);
  *out = '-';
  out += bits >> 63;
  // Coordinates and unit normals mostly have few digits before the point.
  const std::uint64_t whole = q / unit;
  if (whole < 10) {
    *out++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    std::memcpy(out, kDigitPairs + 2 * whole, 2);
    out += 2;
  } else if (whole < 10000) {
    const int digits = whole < 1000 ? 3 : 4;
    write_digits(out, static_cast<std::uint32_t>(whole), digits);
    out += digits;
  } else {
    out = std::to_chars(out, out + 24, whole).ptr;
  }
  if constexpr (D > 0) {
    *out++ = '.';
    write_digits(out, static_cast<std::uint32_t>(q - whole * unit), D);
    out += D;
  }
  return out;
}
}  // namespace

char* write_fixed_decimals(char* out, double v, int decimals) {
  switch (decimals < 0 ? 0 : decimals > 9 ? 9 : decimals) {
    case 0: return write_fixed<0>(out, v);
    case 1: return write_fixed<1>(out, v);
    case 2: return write_fixed<2>(out, v);
    case 3: return write_fixed<3>(out, v);
    case 4: return write_fixed<4>(out, v);
    case 5: return write_fixed<5>(out, v);
    case 6: return write_fixed<6>(out, v);
    case 7: return write_fixed<7>(out, v);
    case 8: return write_fixed<8>(out, v);
    default: return write_fixed<9>(out, v);
  }
}
