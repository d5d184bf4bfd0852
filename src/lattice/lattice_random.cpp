#include "lattice/lattice_random.h"

#include <cstdint>
#include <cstdlib>

namespace {
int32_t minstd_state = 1;

// Schrage's form of state = 16807 * state mod (2^31 - 1): nothing leaves 32-bit arithmetic.
inline void minstd_advance() {
  const int32_t hi = minstd_state / 127773;
  const int32_t lo = minstd_state - hi * 127773;
  const int32_t test = 16807 * lo - 2836 * hi;
  minstd_state = test > 0 ? test : test + 2147483647;
}
}  // namespace

double lattice_minstd_uniform() {
  minstd_advance();
  return minstd_state / 2147483647.0;
}

void lattice_minstd_seed(int seed) {
  minstd_state = static_cast<int32_t>(std::llabs(static_cast<long long>(seed)) % 2147483645 + 2);
  for (int i = 0; i < 51; ++i) minstd_advance();
}

LatticeUniformSource lattice_uniform_source = lattice_minstd_uniform;
