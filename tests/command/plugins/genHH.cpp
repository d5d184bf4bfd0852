// The polygon generator for the tests: a regular n-gon of radius 10 with a small random
// wobble in z. It fails on purpose for counts divisible by 13, so that the tests can show a
// failing generator leaving the link alone.
#include <cmath>

#include "command/plugin_interface.h"

extern "C" int genHH(int n, double* positions, double (*uniform)(void)) {
  if (n % 13 == 0) {
    positions[0] = 1e300;  // scribbles before failing: none of it may reach the link
    return 0;
  }
  for (int k = 0; k < n; ++k) {
    const double t = 2.0 * M_PI * k / n;
    positions[3 * k] = 10.0 * std::cos(t);
    positions[3 * k + 1] = 10.0 * std::sin(t);
    positions[3 * k + 2] = 0.1 * (uniform() - 0.5);
  }
  return 1;
}
