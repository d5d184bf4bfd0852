// Chains of linked circular rings around a circle, and random closed equilateral polygons made
// by the hedgehog method (pairs of opposite random steps taken in a random order).
#pragma once
#include "core/vectors.h"

// `chain [M [B [H [TILT]]]]`: M rings of B beads (12 and 9 by default) whose centres lie on
// the circle of radius D-chain, each turned a quarter turn plus pi H / M against the one
// before; H half-twists overall, TILT degrees added to the first ring's turn. The rings never
// meet (flat ones are lifted a little where they would), and with d-chain above a half each
// links its neighbours (rings of few beads grow a little where they would not).
void construct_chain(int M, int B, int argc, double half_twists, double tilt_degrees);
// Appends one closed ring of B beads about centre in the plane normal to axis. It leaves the
// flags and the change notice to its caller, which sends them once for all its rings.
void construct_ring(Vec3 centre, Vec3 axis, int B, double radius);

// `hedgehog [V [STEP]]`: a random closed polygon of V (rounded down to even) edges of length
// STEP (1), V being N-torus by default, that does not meet itself.
void construct_hedgehog(int V, int argc, double step);
// The 2 pairs vertices of a hedgehog polygon from the origin, into out, in an order of its
// steps that never brings it back to a vertex; false when no order tried does.
bool build_hedgehog_polygon(Vec3* out, int pairs, double step);

// Registers `chain` and `hedgehog`.
void register_chain_commands();
