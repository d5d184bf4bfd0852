// Clasps and parallel sites of a lattice knot, the two local shapes at which the engine
// passes one strand through another (a crossing change), and the passages themselves.
#pragma once

#include "lattice/lattice_engine.h"

// The clasp partner of edge (null when edge is not one half of a clasp).
LatticeEdge* find_clasp_partner(LatticeKnot* engine, LatticeEdge* edge);
// The parallel-site partner of edge (null when none).
LatticeEdge* find_parallel_site_partner(LatticeKnot* engine, LatticeEdge* edge);

using ClaspCallback = void (*)(const LatticeIVec3& p, const LatticeIVec3& q);  // lattice coordinates
using ParallelSiteCallback = void (*)(LatticeEdge* e, LatticeEdge* f);
// Each clasp counted once; callback (when not null) gets the starts of its two edges.
int for_each_clasp(LatticeKnot* engine, ClaspCallback callback);
// The number of edges with a parallel-site partner.
int for_each_parallel_site(LatticeKnot* engine, ParallelSiteCallback callback);

// 1 when a passage was made. Refused (0) for knots of fewer than 24 edges, below a
// component's minimum edge count, beyond its maximum, without ten spare pool records, or
// where a site lies in the lattice's outer layer; parallel sites never pass in a link.
int random_clasp_pass(LatticeKnot* engine);
int random_parsite_pass(LatticeKnot* engine);
int bfacf_parsite_pass(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge);
// a -> b with a's step and direction from the starts; a's start marked occupied.
void link_lattice_edges(LatticeKnot* engine, LatticeEdge* a, LatticeEdge* b);
