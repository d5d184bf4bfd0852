// The random numbers of the lattice engine. Every draw of the moves and step methods goes
// through lattice_uniform so that a run repeats exactly from a seed; the source is a plain
// function pointer so that tests and the program's shared generator can be plugged in.
#pragma once

using LatticeUniformSource = double (*)();

// The generator the engine draws from: a uniform number in (0, 1).
extern LatticeUniformSource lattice_uniform_source;

inline double lattice_uniform() { return lattice_uniform_source(); }
// (int)((b - a) * u + a): a value from a to b - 1 for a < b.
inline int lattice_rand_integer(int a, int b) { return static_cast<int>((b - a) * lattice_uniform() + a); }

// The engine's own minimal-standard generator (multiplier 16807, modulus 2^31 - 1), the
// source until the program's shared generator is bound; seeding it restarts its sequence.
double lattice_minstd_uniform();
void lattice_minstd_seed(int seed);
