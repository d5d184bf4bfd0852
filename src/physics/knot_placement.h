// Placing the whole link: centring it, small random jitter and moving it onto integer
// coordinates. The lattice front end uses them after every batch of moves; loading and saving
// knot files use the quiet forms, which only mark the link as moved.
#pragma once

#include "core/vectors.h"

// Adds d to every bead; sets locdirty and dirty and tells no one else.
void translate_knot_by(const Vec3& d);
// The centre of the bounding box of every bead (the origin when the store is empty).
Vec3 knot_box_centre();
// Moves the link so that its bounding-box centre lies at the origin.
void centre_knot();
// Adds to every coordinate of every bead a uniform random offset of at most amount.
void jitter_beads(double amount);
// The whole link moves so that bead 0 lies on integer coordinates (halves away from zero);
// only locdirty and dirty are set.
void translate_to_cubic_lattice();
// translate_to_cubic_lattice, announced as a change of the link.
void translate_knot_to_lattice();
