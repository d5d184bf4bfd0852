// The three elementary BFACF moves on the lattice-knot engine (+2 pushes an edge out sideways
// and adds two, 0 flips a corner, -2 removes a U-shaped bump), their xBFACF variants that also
// keep the projection onto the xy-plane free of doubled bonds, and the Metropolis test used
// when the moves are energy weighted. Every move returns 1 when the knot changed and 0 when it
// was refused; a refused move changes nothing.
#pragma once

#include "lattice/lattice_engine.h"
#include "lattice/lattice_random.h"

// The energy of one knot site given the directions of the edges arriving at and leaving it.
// Energy-weighted moves sum it over the sites a move changes, before and after, so it must be
// a sum of independent site terms (a bending energy, an external field). Null: no weighting.
using LatticeSiteEnergy = double (*)(const LatticeKnot* engine, const LatticeIVec3& site, int in_direction,
                                     int out_direction);
extern LatticeSiteEnergy lattice_site_energy;

// The direction of a randomly aimed +2 move on an edge of that direction: one of its four
// perpendiculars, by one draw.
inline int random_perpendicular(int direction) {
  return kPerpendicularDirections[direction][static_cast<int>(lattice_uniform() * 4.0)];
}
// The same, drawn again until it neither runs along e's next edge nor back along its previous one.
inline int random_allowed_perpendicular(const LatticeEdge* e) {
  const int dn = e->next->direction;
  const int back = kOppositeDirection[e->prev->direction];
  int q;
  do q = random_perpendicular(e->direction);
  while (q == dn || q == back);
  return q;
}

int bfacf_plus2_move(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge, const LatticeIVec3& step,
                     int direction);
int bfacf_zero_move(LatticeKnot* engine, int edges_in_use, LatticeEdge* edge);
int bfacf_minus2_move(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge);
int bfacf_random_plus2(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge);
int bfacf_random_allowed_plus2(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge);

int xbfacf_plus2_move(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge, const LatticeIVec3& step,
                      int direction);
int xbfacf_zero_move(LatticeKnot* engine, int edges_in_use, LatticeEdge* edge);
int xbfacf_minus2_move(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge);
int xbfacf_random_plus2(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge);
int xbfacf_random_allowed_plus2(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge);

// 1 (reject) when the energy rises and a uniform draw exceeds exp(before - after).
int metropolis_reject(double energy_before, double energy_after);

// Projected bonds (xBFACF): one byte per bond of the xy-projection.
void build_projected_bond_table(LatticeKnot* engine);
void mark_projected_bond(LatticeKnot* engine, const LatticeEdge* edge, int value);
bool projected_bond_used(const LatticeKnot* engine, const LatticeIVec3& site, int direction);

// 1 when a +2 move in that direction would put a vertex into the wall margin (counted).
int at_lattice_wall(LatticeKnot* engine, int direction, const LatticeIVec3& site);
