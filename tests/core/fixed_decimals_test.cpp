// Numbers as "%.Nf" writes them: the integer path against the C library's printf and against
// std::to_chars, on the values where rounding is hardest (ties, values a hair beside a tie,
// subnormals, negative values that round to zero) and on many random ones.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/fixed_decimals.h"

namespace {
std::string ours(double v, int decimals) {
  char buffer[kFixedDecimalsMaxLength];
  return std::string(buffer, write_fixed_decimals(buffer, v, decimals));
}
std::string printed(double v, int decimals) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}
std::string to_chars_text(double v, int decimals) {
  char buffer[400];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals).ptr);
}

TEST(FixedDecimals, AgreesWithPrintfOnHardAndRandomValues) {
  std::vector<double> values = {0.0,     -0.0,      0.5,       1.5,       2.5,         -2.5,      0.0000005,
                                0.0000015, -0.0000005, 0.0000025, 1e-300,  -1e-300,     5e-324,    123456.7890125,
                                1e11,    -999999999999.9999, 1e12, -1e12, 4503599627370495.5, 1e15, 1e300,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Every tie of six and of two decimals up to a few units, and its two neighbours.
  for (int k = -1000; k <= 1000; ++k) {
    for (double tie : {(k + 0.5) / 1e6, (k + 0.5) / 100.0, (k + 0.5) * 0.25}) {
      values.push_back(tie);
      values.push_back(std::nextafter(tie, 1e9));
      values.push_back(std::nextafter(tie, -1e9));
    }
  }
  std::mt19937_64 random(80);
  std::uniform_real_distribution<double> exponent(-30.0, 14.0);
  for (int k = 0; k < 20000; ++k) {
    const double v = std::pow(10.0, exponent(random)) * (random() & 1 ? 1 : -1);
    values.push_back(v);
    std::uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(any);
  }
  for (double v : values)
    for (int decimals : {0, 1, 2, 6, 9}) {
      const std::string want = printed(v, decimals);
      ASSERT_EQ(ours(v, decimals), want) << v << " with " << decimals;
      ASSERT_EQ(to_chars_text(v, decimals), want) << v << " with " << decimals;
    }
}
}  // namespace
