// Obstacles in the occupancy grid: boxes, spheres, inversion, dilation and the moving walls
// that follow the knot. Every site holding 1 blocks the moves; these operations only write
// the grid and never move or check the knot.
#pragma once

#include <cstdint>
#include <string>

#include "lattice/lattice_engine.h"

// Corners in knot coordinates, clamped onto the lattice; empty when b is below a on an axis.
void set_lattice_box(LatticeKnot* engine, int value, const LatticeIVec3& a, const LatticeIVec3& b);
void fill_lattice_box(LatticeKnot* engine, const LatticeIVec3& a, const LatticeIVec3& b);
void clear_lattice_box(LatticeKnot* engine, const LatticeIVec3& a, const LatticeIVec3& b);
// Interior sites closer than radius to the centre (knot coordinates) get value; message (when
// given) first receives the line that describes the operation.
void set_lattice_sphere(LatticeKnot* engine, int value, std::string* message, double radius, double cx, double cy,
                        double cz);
// 1 becomes 0, every other byte 1.
void invert_lattice(LatticeKnot* engine);
// Every interior site holding 1 fills its empty neighbours (sites holding other values do not spread).
void dilate_lattice(LatticeKnot* engine);
// side is a sign and an axis letter ("+x", "-Z", ...): a one-site slab just outside the knot
// (lower case, recorded in walls) or on its extreme (upper case). 0 when side is not understood.
int move_lattice_wall(LatticeKnot* engine, const char* side, int limit, int32_t walls[6], int* changed);
