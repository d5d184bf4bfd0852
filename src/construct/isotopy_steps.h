// Deforming the link through a family of maps without letting it pass through itself. A map
// of space that keeps the knot type (a swirl, a skew, a stretch) can still change the type of
// a polygon whose straight edges it bends: the beads are therefore moved from the identity to
// the full map in steps, one bead at a time, each move refused when the two edges at the bead
// would sweep through another edge on the way; where the polygon cannot follow the map, its
// edges are refined (more beads on the same curve) and the deformation starts again.
#pragma once
#include <functional>

#include "core/vectors.h"

// The deformation at s in [0, 1] of a point of the link as it was before (s = 0 the identity).
using DeformationMap = std::function<Vec3(const Vec3& point, double s)>;

// Moves the link to map(., 1) through the maps of every s; true when done (the link may have
// gained beads). False, with the link as it was, after a complaint naming `what` when no
// refinement within the limits lets the link follow the maps.
bool deform_keeping_knot_type(const DeformationMap& map, const char* what);
