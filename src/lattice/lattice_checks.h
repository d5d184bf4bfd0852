// Consistency checks of the lattice-knot engine and the fatal exits of its internal errors.
#pragma once

#include "lattice/lattice_engine.h"

// 0 when pool, rings, starts, directions and occupancy agree; else the code of the first failure.
int check_lattice_knot(const LatticeKnot* engine);
// Checks the grid against the knot and leaves the grid empty; ends the program (status 102)
// when a site outside the knot is occupied. 0 for a null engine, else 1.
int check_lattice_occupancy(LatticeKnot* engine);

[[noreturn]] void lattice_fatal(const char* text);
// Runs check_lattice_knot and ends the program (status 102) on a failure.
void lattice_check_or_exit(const LatticeKnot* engine, const char* label);
[[noreturn]] void lattice_panic(const char* text);
