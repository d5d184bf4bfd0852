// Consistency checks of the lattice-knot engine and the fatal exits of its internal errors.
#pragma once

#include "lattice/lattice_engine.h"

// 0 when pool, rings, starts, directions and occupancy agree; else the code of the first failure.
int check_lattice_knot(const LatticeKnot* engine);
// The occupancy check without ending the program: clears the knot's sites from the grid,
// counting those that were occupied and those that were not, then looks for any site still
// occupied (the first in x, y, z order). The report lines go to print as they arise.
struct OccupancyScan {
  int occupied = 0;
  int empty = 0;
  bool stray_found = false;
  LatticeIVec3 stray;  // lattice coordinates
  bool ok() const { return empty == 0 && !stray_found; }
};
OccupancyScan scan_lattice_occupancy(LatticeKnot* engine, void (*print)(const char* text));
// Checks the grid against the knot and leaves the grid empty; ends the program (status 102)
// when a site outside the knot is occupied. 0 for a null engine, else 1.
int check_lattice_occupancy(LatticeKnot* engine);

[[noreturn]] void lattice_fatal(const char* text);
// Runs check_lattice_knot and ends the program (status 102) on a failure.
void lattice_check_or_exit(const LatticeKnot* engine, const char* label);
[[noreturn]] void lattice_panic(const char* text);
