// Rebuilding a chain of points as a whole: resampling it to edges of about one length,
// dividing every edge into equal pieces, and merging runs of nearly straight edges into
// single edges. One copy of each serves both the components of the knot store (refine,
// split redux) and the filaments of the knot objects.
//
// A chain is its points in order; edge e runs from point e to point e + 1, and the last edge
// of a closed chain returns to point 0. Each point of the result says where on the old chain
// it lies, so that a caller can carry what its points hold besides the position (velocities
// and masses of beads, the serial numbers of vertices). A closed result returns from its last
// point to its first.
#pragma once
#include <vector>

#include "core/vectors.h"

struct ChainPoint {
  int edge = 0;    // the old edge it lies on
  double t = 0.0;  // how far along that edge: 0 its first point, 1 its second
  Vec3 position{};
};

enum class ChainRebuild {
  kDone,       // the result is in `out`
  kUnchanged,  // nothing to do, or refused after a complaint; `out` is untouched
  kTooLarge,   // the result would have more than the most edges allowed; not complained
};

// The sum of the chain's edge lengths.
double chain_length(const std::vector<Vec3>& points, bool closed);
// Points about `length` apart along the chain (the spacing is total / n less 1e-5, n the
// rounded count of edges), the first at point 0. A length that is not positive does nothing;
// a chain too short for one edge of that length, or a closed one for three, is refused with
// "!too few edges!". "hit the end!" (at verbose above 1) when rounding carried the walk past
// the last edge.
ChainRebuild resample_chain(const std::vector<Vec3>& points, bool closed, double length, long long most_edges,
                            std::vector<ChainPoint>& out);
// Every edge in n equal pieces; n below 2 does nothing.
ChainRebuild refine_chain(const std::vector<Vec3>& points, bool closed, int n, long long most_edges,
                          std::vector<ChainPoint>& out);
// Runs of edges whose directions stay within `angle` degrees of the run's first become one
// edge each (an edge without length counts as turning by 90). Refused with "!too much merging
// went on!" when fewer than three edges would be left (two may end an open chain); the
// messages "merging angle less than %f", "merged from %lu to %lu edges" and "nothing merged"
// say what happened.
ChainRebuild merge_chain(const std::vector<Vec3>& points, bool closed, double angle, std::vector<ChainPoint>& out);
