// The random numbers of the lattice engine. Every draw of the moves and step methods comes
// from the program's one generator (rand_uniform), so that a run repeats exactly from a seed.
// The source is a plain function pointer so that tests can script single draws.
#pragma once

#include <cstdint>

#include "core/random_numbers.h"

using LatticeUniformSource = double (*)();

// The generator the engine draws from: a uniform number in (0, 1); rand_uniform by default.
extern LatticeUniformSource lattice_uniform_source;

// The shared generator's state one step on from s: the same arithmetic as rand_uniform
// (Schrage's form of 16807 * state mod 2^31 - 1).
inline std::int32_t lattice_next_state(std::int32_t s) {
  const std::int32_t hi = s / 127773;
  const std::int32_t lo = s - hi * 127773;
  const std::int32_t test = 16807 * lo - 2836 * hi;
  return test > 0 ? test : test + 2147483647;
}
// The draw of a state.
inline double lattice_state_uniform(std::int32_t s) { return s / 2147483647.0; }

// One step of the shared generator on its own state, as rand_uniform takes it.
inline double lattice_shared_uniform_inline() {
  rand_state = lattice_next_state(rand_state);
  return lattice_state_uniform(rand_state);
}

// The moves draw millions of numbers a second: while the source is the shared generator the
// step is inlined rather than called through the pointer.
inline double lattice_uniform() {
  return lattice_uniform_source == rand_uniform ? lattice_shared_uniform_inline() : lattice_uniform_source();
}
// (int)((b - a) * u + a): a value from a to b - 1 for a < b.
inline int lattice_rand_integer(int a, int b) { return static_cast<int>((b - a) * lattice_uniform() + a); }
