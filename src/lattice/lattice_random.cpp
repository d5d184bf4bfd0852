#include "lattice/lattice_random.h"

#include <cstdlib>

int32_t lattice_minstd_state = 1;

double lattice_minstd_uniform() { return lattice_minstd_next(); }

void lattice_minstd_seed(int seed) {
  lattice_minstd_state = static_cast<int32_t>(std::llabs(static_cast<long long>(seed)) % 2147483645 + 2);
  for (int i = 0; i < 51; ++i) lattice_minstd_next();
}

LatticeUniformSource lattice_uniform_source = lattice_minstd_uniform;
