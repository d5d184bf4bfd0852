/*
 * Defines the engine's replaceable source of draws, set at start to rand_uniform.
 */
#include "lattice/lattice_random.h"

LatticeUniformSource lattice_uniform_source = rand_uniform;
