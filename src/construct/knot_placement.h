// Placing the whole link: its bounding box, centring it, small random jitter and moving it
// onto integer coordinates. The lattice front end uses them after every batch of moves.
#pragma once

#include "core/vectors.h"

// The componentwise maximum and minimum of every bead (either output may be null); both the
// origin when the store is empty.
void knot_bounding_box(Vec3* max, Vec3* min);
// Moves the link so that its bounding-box centre lies at the origin.
void centre_knot();
// Adds to every coordinate of every bead a uniform random offset of at most amount.
void jitter_beads(double amount);
// Moves the link so that bead 0 lies on integer coordinates (halves away from zero).
void translate_knot_to_lattice();
