// The random numbers of the lattice engine. Every draw of the moves and step methods comes
// from the program's one generator (rand_uniform), so that a run repeats exactly from a seed.
// The source is a plain function pointer so that tests can script single draws.
#pragma once

#include <cstdint>

#include "core/random_numbers.h"

using LatticeUniformSource = double (*)();

// The generator the engine draws from: a uniform number in (0, 1); rand_uniform by default.
extern LatticeUniformSource lattice_uniform_source;

// s * a mod 2^31 - 1 for a state s in 1 .. 2^31 - 2 and a factor a in 1 .. 2^31 - 2: the
// 64-bit product folded once at bit 31 (2^31 = 1 mod 2^31 - 1) and reduced once more. The
// value lies in 1 .. 2^31 - 2, as Schrage's form gives it.
inline std::int32_t lattice_state_times(std::int32_t s, std::uint32_t a) {
  const std::uint64_t p = static_cast<std::uint64_t>(static_cast<std::uint32_t>(s)) * a;
  const std::uint64_t r = (p & 0x7fffffffu) + (p >> 31);
  return static_cast<std::int32_t>(r >= 0x7fffffffu ? r - 0x7fffffffu : r);
}
// The shared generator's state one step on from s: the same numbers as rand_uniform's steps
// (16807 * state mod 2^31 - 1), in a shorter chain than Schrage's two divisions.
inline std::int32_t lattice_next_state(std::int32_t s) { return lattice_state_times(s, 16807u); }
// Its state two steps on (16807^2 = 282475249 mod 2^31 - 1), in one product.
inline std::int32_t lattice_state_after_two(std::int32_t s) { return lattice_state_times(s, 282475249u); }
// The draw of a state.
inline double lattice_state_uniform(std::int32_t s) { return s / 2147483647.0; }

// (int)(u * count + first) for the draw u of state s, as a pick from first .. first + count - 1
// computes it, in integers: first + floor(s count / m) with m = 2^31 - 1. s count / m is never
// within 1/m of a whole number (m is prime and 0 < s, count < m), and while first + count stays
// within 2^20 the rounding of the draw's arithmetic stays under a third of that, so the two
// agree; beyond, the draw's own arithmetic is used.
inline constexpr int kLatticeExactPickLimit = 1 << 20;
inline int lattice_state_pick(std::int32_t s, int first, int count) {
  if (first + count > kLatticeExactPickLimit)
    return static_cast<int>(lattice_state_uniform(s) * count + first);
  return first + static_cast<int>(static_cast<std::uint64_t>(s) * static_cast<std::uint64_t>(count) / 2147483647u);
}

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
