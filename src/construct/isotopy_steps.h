// Deforming the link through a family of maps without letting it pass through itself. A map
// of space that keeps the knot type (a swirl, a skew, a stretch) can still change the type of
// a polygon whose straight edges it bends: the beads are therefore moved from the identity to
// the full map in steps, one bead at a time, each move refused when the two edges at the bead
// would sweep through another edge on the way; where the polygon cannot follow the map, its
// edges are refined (more beads on the same curve) and the deformation starts again.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "core/vectors.h"

// The deformation at s in [0, 1] of a point of the link as it was before (s = 0 the identity).
using DeformationMap = std::function<Vec3(const Vec3& point, double s)>;

// Moves the link to map(., 1) through the maps of every s; true when done (the link may have
// gained beads). False, with the link as it was, after a complaint naming `what` when no
// refinement within the limits lets the link follow the maps.
bool deform_keeping_knot_type(const DeformationMap& map, const char* what);

// Moves every bead (targets has one per bead) straight to its target in steps, one bead at a
// time, each move refused when its edges would sweep through another edge. True when every
// bead arrived; false with every bead where it started.
bool move_beads_keeping_knot_type(const std::vector<Vec3>& targets);

// Whether bead v may move straight onto bead w (not its neighbour) without passing the link
// through itself: the triangles its two edges sweep meet no other edge, but for the edges at
// v's neighbours, which touch them at those, and the edges at w, which touch them at w (an edge
// from a neighbour of v to w is one of their sides, which v's edge folds onto).
bool bead_may_move_onto(int v, int w);

// Moves apart the strands of the link that come nearer than `gap` (edges of one ring nearer
// than that along it are a bend, not two strands), in at most `rounds` rounds of pushes each
// made without any edge sweeping through another; edges too long to bend where they are
// pushed are split. True when no two strands are nearer than `gap` in the end; the link may
// have moved (and gained beads) either way.
bool spread_strands_keeping_knot_type(double gap, int rounds);

// Removes the marked beads one at a time, each only when the triangle of the bead and its two
// neighbours meets no other edge (so its two edges become one without passing anything). True
// when every marked bead went; false with the link as it was. The ends of open strings and
// the last three beads of a ring are never removed.
bool remove_beads_keeping_knot_type(const std::vector<char>& remove);

// Whether the link may move from `from` (its components, one list each, with points added on
// their edges) to `to` (as many points) by moving every point straight to its new place, in
// steps, without passing through itself: the link is put back as it was either way (its
// velocities, forces and step count too). A link that already meets itself may go anywhere.
bool polygon_move_keeps_knot_type(const std::vector<std::vector<Vec3>>& from, const std::vector<std::vector<Vec3>>& to);

// Whether the triangles (their corners numbered into `points`) meet only where they share
// corners: two that share a side only along it, two that share a corner only there, and any
// others not at all; so a surface made of them is embedded.
bool triangles_meet_only_at_shared_corners(const std::vector<Vec3>& points,
                                          const std::vector<std::array<int, 3>>& triangles);

// Replaces the beads of every component (one list per component, in order; the records keep
// everything but their range) and tells the store's followers. False when the store cannot
// hold them.
bool replace_rings(const std::vector<std::vector<Vec3>>& rings);
