// Site-specific recombination on a lattice knot: two edges on opposite sides of a unit square
// are cut and joined the other way. Anti-parallel edges (direct repeat) exchange their ends,
// splitting one component or joining two; parallel edges (inverted repeat) reverse the arc
// between them and keep one component.
#pragma once

#include <cstdint>
#include <vector>

#include "lattice/lattice_engine.h"

struct RecombinationSettings {
  bool direct = true;     // anti-parallel pairs; off: parallel pairs
  bool limiting = false;  // in a link, pairs inside one component are not used
  int min_distance = 0;
  int max_distance = 0;  // 0: unlimited
};
extern RecombinationSettings recombination_settings;

// Arc distance of edges in different components.
inline constexpr int kAcrossComponents = 1000000000;

using RecombinationSiteCallback = void (*)(LatticeEdge* e, LatticeEdge* g, int step_direction);
// Counts the candidate pairs of the closed components (each once), calling callback (when
// not null) for each. Frozen flags are left as they are.
int find_recombination_sites(LatticeKnot* engine, RecombinationSiteCallback callback);

// The pair list the random recombination draws from.
struct RecombinationPair {
  LatticeEdge* first = nullptr;
  LatticeEdge* second = nullptr;
};
extern std::vector<RecombinationPair> recombination_pairs;
void recombo_record_pair(LatticeEdge* e1, LatticeEdge* e2, int step_direction);

// The number of candidates (0 when none), one of them performed.
int perform_random_recombination(LatticeKnot* engine);
// 1 when performed, 0 when refused (nothing changed).
int perform_recombination(LatticeKnot* engine, LatticeEdge* e1, LatticeEdge* e2);
int perform_recombination_inverted(LatticeKnot* engine, LatticeEdge* e1, LatticeEdge* e2);
