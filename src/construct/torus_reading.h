// Whether a polygon drawn about a torus is the torus link it is drawn as. The beads of the link
// are pushed, in each half-plane about the z axis, along the ray from the torus's core circle
// onto a torus about that circle; when the pushed curves are disjoint and simple, the push is
// an isotopy (points on different rays never meet on the way), so the link is the torus link
// of their windings about the axis and about the core. A proof of a torus construction that
// needs no invariant.
#pragma once
#include <vector>

#include "core/vectors.h"

// The windings of one closed component: about the z axis (positive counter-clockwise seen
// from +z) and about the core circle (positive from outside over the top, +z, to inside).
struct TorusWindings {
  long long about_axis = 0, about_core = 0;
};

// The components' beads follow one another in `beads`, component c holding sizes[c] of them,
// each closed. True when every component winds as `each` says about the axis and about the
// circle of radius core_radius about the z axis in the plane z = 0, every edge turns less than
// half a turn about the axis, all the same way, and the pushed curves are disjoint and simple:
// at every angle about the axis the strands there lie on different rays from the circle's
// point, and none on the circle itself. Between the angles looked at, the test is proved from
// a bound on how fast a strand's angle about the circle can change, so strands that come too
// near one another are refused rather than guessed at.
bool lies_as_torus_link(const std::vector<Vec3>& beads, const std::vector<int>& sizes, double core_radius,
                        const TorusWindings& each);
