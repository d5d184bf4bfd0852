// Remapping every bead of the link at once (`trform`): a radial polynomial about the z axis,
// toroidal coordinates, the Legendrian lift of a planar diagram, placement on a face of an
// icosahedron, a stretch of the angle about the z axis, the conformal map of the square onto
// the disc, and edge splitting. Positions change; the components stay as they were.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/vectors.h"

// The image of every bead under map, written back only when every image is a point the store
// takes (after an undo snapshot when asked); otherwise a complaint naming the source and
// nothing changes, not even the undo list. True when written.
bool remap_all_beads(const std::function<Vec3(const Vec3&)>& map, const std::string& source,
                     bool snapshot = false);

// The body of `trform`: option word, integer of the second argument, the argument count and
// the reals of arguments 2 to 4.
void transform_knot(const std::string& option, int n, int argc, double r2, double r3, double r4);

void register_coordinate_transform_commands();
