// The random numbers of the lattice engine. Every draw of the moves and step methods goes
// through lattice_uniform so that a run repeats exactly from a seed; the source is a plain
// function pointer so that tests and the program's shared generator can be plugged in.
#pragma once

#include <cstdint>

using LatticeUniformSource = double (*)();

// The generator the engine draws from: a uniform number in (0, 1).
extern LatticeUniformSource lattice_uniform_source;

// The minimal-standard state (multiplier 16807, modulus 2^31 - 1).
extern int32_t lattice_minstd_state;
// One step, in Schrage's form so that nothing leaves 32-bit arithmetic, and its uniform number.
inline double lattice_minstd_next() {
  const int32_t hi = lattice_minstd_state / 127773;
  const int32_t lo = lattice_minstd_state - hi * 127773;
  const int32_t test = 16807 * lo - 2836 * hi;
  lattice_minstd_state = test > 0 ? test : test + 2147483647;
  return lattice_minstd_state / 2147483647.0;
}

// The moves draw millions of numbers a second: while the source is the minimal-standard
// generator itself, the step is inlined rather than called through the pointer.
double lattice_minstd_uniform();
inline double lattice_uniform() {
  return lattice_uniform_source == lattice_minstd_uniform ? lattice_minstd_next() : lattice_uniform_source();
}
// (int)((b - a) * u + a): a value from a to b - 1 for a < b.
inline int lattice_rand_integer(int a, int b) { return static_cast<int>((b - a) * lattice_uniform() + a); }

// The engine's own minimal-standard generator, the source until the program's shared
// generator is bound; seeding it restarts its sequence.
void lattice_minstd_seed(int seed);
