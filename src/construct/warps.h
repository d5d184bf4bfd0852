// Bending the whole link by explicit maps of space (`warp`): a string along x wrapped into a
// ring, rectangles rolled into annuli, annuli onto annuli, a link in an annulus transplanted
// along a ribbon of two parallel components installed beforehand, and the two lobes of a
// Lorenz-like template. Every map moves every bead; none changes the bead count.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

// The installed ribbon: beads per component (0: none), the two components, and the length of
// the midline taken as a closed ring.
extern int warping_link_beads;
extern std::vector<Vec3> warping_link_a, warping_link_b;
extern double warping_link_length;
// The map of `warp along`: 0 conformal, 1 boundary, 2 bbconformal.
extern int warp_mode;
extern const char* const warp_mode_names[3];

// Wraps the link around the y axis: x runs once round a ring of circumference gap + the x
// range (gap 1 when count < 2), z becomes the distance outward from it. False after a
// complaint when that circumference is not positive. The braid closure uses it.
bool wrap_around_y_axis(const std::string& axis, int count, double gap);

void register_warp_commands();
