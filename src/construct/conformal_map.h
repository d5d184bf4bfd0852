// The conformal map of the square onto the disc, built from the Weierstrass p-function of
// the square lattice (its Laurent series truncated after z^8) and K(1/sqrt 2). The "conformal"
// link transformation divides x and y by a size, maps them and multiplies back.
#pragma once
#include <complex>

using Complex = std::complex<double>;

// The image of (a, b); only z^2 enters, so (a, b) and (-a, -b) meet, and x >= 0 always.
// The origin maps to itself (the limit of the series there).
void square_to_disc(double& x, double& y, double a, double b);
// 1/u + c1 u + c2 u^2 + c3 u^3 + c4 u^4 with u = z^2: the p-function at z.
Complex weierstrass_series(const Complex& z);
