#include "construct/conformal_map.h"

#include <cmath>

namespace {
constexpr double kK = 1.854074677;  // K(1/sqrt 2), the complete elliptic integral
constexpr double kC = 0.707106781186548;
// The Laurent coefficients of p(z; g2, g3) with g2 = 20 c1 and g3 = 28 c2.
constexpr double kC1 = 0.00158367705168545;
constexpr double kC2 = 3.880791916685714e-5;
constexpr double kC3 = 8.360110013450399e-7;
constexpr double kC4 = 1.6761603002240615e-8;
}  // namespace

Complex weierstrass_series(const Complex& z) {
  const Complex u = z * z, u2 = u * u, u3 = u2 * u, u4 = u3 * u;
  return 1.0 / u + kC1 * u + kC2 * u2 + kC3 * u3 + kC4 * u4;
}

void square_to_disc(double& x, double& y, double a, double b) {
  // At the origin 1/u has no value; the map's limit there is the origin.
  if (a == 0 && b == 0) {
    x = y = 0;
    return;
  }
  const Complex z{kK * (a * kC - b * kC), kK * (a * kC + b * kC)};
  const Complex w = 1.0 / weierstrass_series(z);
  const double r = std::abs(w), theta = std::atan2(w.imag(), w.real());
  x = 0.5 * std::sqrt(r) * std::cos(theta / 2);
  y = 0.5 * std::sqrt(r) * std::sin(theta / 2);
}
