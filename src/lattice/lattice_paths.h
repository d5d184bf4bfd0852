// Paths of unit steps on the integer lattice: the `lattice path` command, which prints the
// axis-parallel path between two lattice points, and the snapping of the current knot onto
// the cubic lattice (what `embed clk` runs before `clk load`).
#pragma once

#include <vector>

#include "lattice/lattice_engine.h"

// The longest path `lattice path` prints, and the most beads a snapped knot may take.
constexpr long long kMaxLatticePathPoints = 1000000;
constexpr long long kMaxSnappedBeads = 10000000;

// The points from start to end: all x steps first, then y, then z; |dx| + |dy| + |dz| + 1
// points (end alone for start = end).
std::vector<LatticeIVec3> manhattan_lattice_path(const LatticeIVec3& start, const LatticeIVec3& end);
// Appends the points of the path from a towards b, without b itself.
void append_axis_path(std::vector<LatticeIVec3>& out, const LatticeIVec3& a, const LatticeIVec3& b);
// Replaces the knot store's link by lattice polygons through its rounded vertices; 1 on
// success, 0 for an empty store or (after a complaint, the link as it was) a path too long.
int translate_knot_to_lattice();
void register_lattice_commands();
