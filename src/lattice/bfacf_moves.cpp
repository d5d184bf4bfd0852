// The BFACF moves. Each move reads a handful of edge records and grid bytes and allocates
// nothing: +2 moves take spare records from the pool, -2 moves return them.
#include "lattice/bfacf_moves.h"

#include <cmath>
#include <utility>


// Carries out the BFACF moves on a knot stored twice: as rings of edge records and as a byte grid
// of occupied sites, which must change together. Three templates hold the move bodies, and the
// exported functions choose the version with or without the table of projected bonds. Apart from a
// recentring at the wall, a move finishes its refusal tests, including the optional energy test,
// before it writes anything. The projected table must be built before the first x-prefixed move,
// since those moves only update it.
LatticeSiteEnergy lattice_site_energy = nullptr;

namespace {
inline bool blocked(const LatticeKnot* engine, const LatticeIVec3& site) { return engine->site(site) == 1; }

// Both parts are needed: site_energy calls through the global pointer without a null test, so each
// energy test below sits behind this check.
inline bool weighted(const LatticeKnot* engine) { return engine->energy_weighting && lattice_site_energy; }

inline double site_energy(const LatticeKnot* engine, const LatticeIVec3& site, int in, int out) {
  return lattice_site_energy(engine, site, in, out);
}

// Energy tests: the sites whose neighbouring edges change, as they are and as they would be.
// +2 on e (p -> e -> n) in direction q: s and t change, a and b appear.
bool plus2_rejected(const LatticeKnot* k, const LatticeEdge* e, int q, const LatticeIVec3& a, const LatticeIVec3& b) {
  const LatticeEdge* n = e->next;
  const int dp = e->prev->direction, d = e->direction, dn = n->direction, oq = kOppositeDirection[q];
  const double before = site_energy(k, e->start, dp, d) + site_energy(k, n->start, d, dn);
  const double after = site_energy(k, e->start, dp, q) + site_energy(k, a, q, d) + site_energy(k, b, d, oq) +
                       site_energy(k, n->start, oq, dn);
  return metropolis_reject(before, after);
}

// 0 move of the corner e -> n: the corner site moves to w, both ends see new directions.
bool zero_rejected(const LatticeKnot* k, const LatticeEdge* e, const LatticeIVec3& w) {
  const LatticeEdge* n = e->next;
  const int dp = e->prev->direction, d = e->direction, dn = n->direction, dm = n->next->direction;
  const LatticeIVec3 t = n->start + n->step;
  const double before = site_energy(k, e->start, dp, d) + site_energy(k, n->start, d, dn) + site_energy(k, t, dn, dm);
  const double after = site_energy(k, e->start, dp, dn) + site_energy(k, w, dn, d) + site_energy(k, t, d, dm);
  return metropolis_reject(before, after);
}

// -2 move of the U p -> e -> n: e's two ends vanish, the outer ends see e's direction.
bool minus2_rejected(const LatticeKnot* k, const LatticeEdge* e) {
  const LatticeEdge* p = e->prev;
  const LatticeEdge* n = e->next;
  const int dpp = p->prev->direction, dp = p->direction, d = e->direction, dn = n->direction,
            dm = n->next->direction;
  const LatticeIVec3 t = n->start + n->step;
  const double before = site_energy(k, p->start, dpp, dp) + site_energy(k, e->start, dp, d) +
                        site_energy(k, n->start, d, dn) + site_energy(k, t, dn, dm);
  const double after = site_energy(k, p->start, dpp, d) + site_energy(k, t, d, dm);
  return metropolis_reject(before, after);
}

// The wall margin keeps every site a +2 move makes at least two sites inside the lattice.
inline bool beyond_wall(int direction, const LatticeIVec3& s) {
  // Only the coordinate along the push is tested, since the step changes no other. With
  // lattice_size.x = 100, a push east may reach x = 98 but not 99, and a push west may reach 2 but
  // not 1.
  switch (direction) {
    case kNorth: return s.y > lattice_size.y - 2;
    case kEast: return s.x > lattice_size.x - 2;
    case kWest: return s.x < 2;
    case kSouth: return s.y < 2;
    case kUp: return s.z > lattice_size.z - 2;
    case kDown: return s.z < 2;
    default: return false;
  }
}

// The table has three layers of stride_z entries: x bonds, y bonds and vertical columns. A bond is
// indexed from its lower end, so both ways of walking it agree: east from (4, 7) and west from (5,
// 7) both give 4 + 7 * stride_y. Up and down depend on x and y alone.
inline int64_t projected_index(const LatticeKnot* k, const LatticeIVec3& s, int direction) {
  const int64_t xy = k->stride_z;
  switch (direction) {
    case kEast: return s.x + k->stride_y * s.y;
    case kWest: return (s.x - 1) + k->stride_y * s.y;
    case kNorth: return xy + s.x + k->stride_y * s.y;
    case kSouth: return xy + s.x + k->stride_y * (s.y - 1);
    default: return 2 * xy + s.x + k->stride_y * s.y;
  }
}

inline bool bond_used(const LatticeKnot* k, const LatticeIVec3& s, int direction) {
  return k->projected_bonds[static_cast<std::size_t>(projected_index(k, s, direction))] == 1;
}

inline void set_bond(LatticeKnot* k, const LatticeIVec3& s, int direction, uint8_t value) {
  k->projected_bonds[static_cast<std::size_t>(projected_index(k, s, direction))] = value;
}

// The shared bodies; Projected selects the xBFACF additions at compile time.
template <bool Projected>
int plus2_move(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e, const LatticeIVec3& step, int q) {
  // Live records fill the front of the pool, so the next two are spare. With a pool of 100 the
  // move still runs at 97 edges in use, taking records 97 and 98, and is refused at 98.
  if (k->edges_in_use > k->pool_size - 3 || c->edge_count > c->max_edges) return 0;
  LatticeIVec3 a = e->start + step;
  if (at_lattice_wall(k, q, a)) {
    if (!k->auto_recentre || recentre_lattice_knot(k) != 0) return 0;
    // Recentring shifts the knot's coordinates, so the site worked out before it is stale. The
    // second look uses beyond_wall because at_lattice_wall would count another hit.
    a = e->start + step;
    // A knot nearly as wide as the lattice can still touch the margin once centred.
    if (beyond_wall(q, a)) return 0;
  }
  LatticeEdge* n = e->next;
  const LatticeIVec3 b = n->start + step;
  if (blocked(k, a) || blocked(k, b)) return 0;
  if constexpr (Projected) {
    if (bond_used(k, e->start, q) || bond_used(k, a, e->direction) || bond_used(k, b, kOppositeDirection[q]))
      return 0;
    // A vertical edge pushed sideways makes two new edges that run over one projected bond.
    if (projected_index(k, e->start, q) == projected_index(k, b, kOppositeDirection[q])) return 0;
  }
  // Tested after the geometry, so no energies are summed and no random number is drawn for a push
  // that is blocked anyway.
  if (weighted(k) && plus2_rejected(k, e, q, a, b)) return 0;
  // The index comes from e->start, so the old bond has to be cleared before e is moved.
  if constexpr (Projected) set_bond(k, e->start, e->direction, 0);

  LatticeEdge* f1 = k->pool[static_cast<std::size_t>(k->edges_in_use)];
  LatticeEdge* f2 = k->pool[static_cast<std::size_t>(k->edges_in_use + 1)];
  f1->component = f2->component = c;
  f1->frozen = f2->frozen = 0;
  LatticeEdge* p = e->prev;
  p->next = f1;
  f1->prev = p;
  f1->next = e;
  e->prev = f1;
  e->next = f2;
  f2->prev = e;
  f2->next = n;
  n->prev = f2;
  f1->step = step;
  f1->direction = q;
  f2->step = -step;
  f2->direction = kOppositeDirection[q];
  c->edge_count += 2;
  k->edges_in_use += 2;
  // f1 takes over e's old start and f2 leads back to n->start, so p and n keep their coordinates.
  // For e going east from (5,5,5) pushed north: f1 runs (5,5,5) to (5,6,5), e runs on to (6,6,5),
  // and f2 returns to (6,5,5).
  f1->start = p->start + p->step;
  e->start = a;
  f2->start = a + e->step;
  k->site(a) = 1;
  k->site(b) = 1;
  if constexpr (Projected) {
    set_bond(k, f1->start, f1->direction, 1);
    set_bond(k, e->start, e->direction, 1);
    set_bond(k, f2->start, f2->direction, 1);
  }
  ++k->move_counts[kPlus2Moves];
  return 1;
}

template <bool Projected>
int zero_move(LatticeKnot* k, LatticeEdge* e) {
  LatticeEdge* n = e->next;
  if (e->frozen || n->frozen) return 0;
  // w is the opposite corner of the unit square spanned by e and n. If the two edges run straight
  // on, w is n->start itself, which is occupied, so the grid test also refuses edges that form no
  // corner.
  const LatticeIVec3 w = e->start + n->step;
  if (blocked(k, w)) return 0;
  if constexpr (Projected) {
    if (bond_used(k, e->start, n->direction) || bond_used(k, w, e->direction)) return 0;
  }
  if (weighted(k) && zero_rejected(k, e, w)) return 0;
  // Both old bonds are cleared while directions and n->start still describe the old corner; the
  // new ones are set after the swap for the same reason.
  if constexpr (Projected) {
    set_bond(k, e->start, e->direction, 0);
    set_bond(k, n->start, n->direction, 0);
  }
  std::swap(e->step, n->step);
  // The old corner must be freed before n->start is overwritten with w two lines down.
  k->site(n->start) = 0;
  std::swap(e->direction, n->direction);
  n->start = e->start + e->step;
  k->site(w) = 1;
  if constexpr (Projected) {
    set_bond(k, e->start, e->direction, 1);
    set_bond(k, n->start, n->direction, 1);
  }
  ++k->move_counts[kZeroMoves];
  return 1;
}

// Expects the caller to have found a U, with p and n running in opposite directions; the shape is
// not tested here. No grid test is needed, because e lands on two sites the knot already occupies.
template <bool Projected>
int minus2_move(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) {
  LatticeEdge* p = e->prev;
  LatticeEdge* n = e->next;
  // Below five edges there is nothing to shorten: in a unit square, e would land on the edge
  // opposite it.
  if (c->edge_count < 5 || c->edge_count < c->min_edges || n->frozen || p->frozen) return 0;
  if (weighted(k) && minus2_rejected(k, e)) return 0;
  if constexpr (Projected) {
    if (bond_used(k, p->start, e->direction)) return 0;
    set_bond(k, p->start, p->direction, 0);
    set_bond(k, e->start, e->direction, 0);
    set_bond(k, n->start, n->direction, 0);
  }
  // The two vanishing sites are read from e and n, so they are freed before n is removed and
  // e->start is rewritten.
  k->site(e->start) = 0;
  k->site(n->start) = 0;
  remove_lattice_edge(k, c, p);
  remove_lattice_edge(k, c, n);
  // With p gone, e->prev is the edge that came before p, so e now starts where p did.
  e->start = e->prev->start + e->prev->step;
  if constexpr (Projected) set_bond(k, e->start, e->direction, 1);
  ++k->move_counts[kMinus2Moves];
  return 1;
}

// The draw may point along n or back along p. Then b is the end of n, or a is the start of p, and
// the grid test refuses the move.
template <bool Projected>
int random_plus2(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) {
  const int q = random_perpendicular(e->direction);
  return plus2_move<Projected>(k, c, e, kLatticeSteps[q], q);
}

template <bool Projected>
int random_allowed_plus2(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) {
  const int q = random_allowed_perpendicular(e);
  return plus2_move<Projected>(k, c, e, kLatticeSteps[q], q);
}
}  // namespace

// A move that does not raise the energy returns at once without using a random number. A rise of 1
// is accepted with probability exp(-1), about 0.37.
int metropolis_reject(double energy_before, double energy_after) {
  return energy_after > energy_before && lattice_uniform() > std::exp(energy_before - energy_after);
}

// Not a pure test: each hit is counted. The range check on direction also protects the index into
// wall_hits.
int at_lattice_wall(LatticeKnot* engine, int direction, const LatticeIVec3& s) {
  if (direction < 0 || direction > 5 || !beyond_wall(direction, s)) return 0;
  ++engine->wall_hits[direction];
  return 1;
}

int bfacf_plus2_move(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e, const LatticeIVec3& step, int q) {
  return plus2_move<false>(k, c, e, step, q);
}
int bfacf_zero_move(LatticeKnot* k, int, LatticeEdge* e) { return zero_move<false>(k, e); }
int bfacf_minus2_move(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) { return minus2_move<false>(k, c, e); }
int bfacf_random_plus2(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) { return random_plus2<false>(k, c, e); }
int bfacf_random_allowed_plus2(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) {
  return random_allowed_plus2<false>(k, c, e);
}

// The plain moves above leave the projected table alone, so after any of them it must be rebuilt
// before these are used.
int xbfacf_plus2_move(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e, const LatticeIVec3& step, int q) {
  return plus2_move<true>(k, c, e, step, q);
}
int xbfacf_zero_move(LatticeKnot* k, int, LatticeEdge* e) { return zero_move<true>(k, e); }
int xbfacf_minus2_move(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) { return minus2_move<true>(k, c, e); }
int xbfacf_random_plus2(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) { return random_plus2<true>(k, c, e); }
int xbfacf_random_allowed_plus2(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) {
  return random_allowed_plus2<true>(k, c, e);
}

void build_projected_bond_table(LatticeKnot* engine) {
  engine->projected_bonds.assign(static_cast<std::size_t>(3 * lattice_size.xyz), 0);
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    LatticeEdge* e = c->first;
    // The edges form a closed ring, so the loop counts them instead of waiting for a null.
    // Directions outside 0 to 5 are skipped because projected_index would file them as vertical.
    for (int k = 0; k < c->edge_count; ++k, e = e->next)
      if (e->direction >= 0 && e->direction < 6) mark_projected_bond(engine, e, 1);
  }
}

void mark_projected_bond(LatticeKnot* engine, const LatticeEdge* edge, int value) {
  set_bond(engine, edge->start, edge->direction, static_cast<uint8_t>(value));
}

bool projected_bond_used(const LatticeKnot* engine, const LatticeIVec3& site, int direction) {
  return bond_used(engine, site, direction);
}
