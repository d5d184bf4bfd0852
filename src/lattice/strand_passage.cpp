#include "lattice/strand_passage.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "lattice/lattice_checks.h"
#include "lattice/lattice_random.h"

namespace {
// Sites of the outermost layer are never read or written: every neighbour of an interior
// site lies inside the grid.
bool interior(const LatticeIVec3& p) {
  return p.x >= 1 && p.y >= 1 && p.z >= 1 && p.x <= lattice_size.x - 2 && p.y <= lattice_size.y - 2 &&
         p.z <= lattice_size.z - 2;
}
bool occupied(const LatticeKnot* k, const LatticeIVec3& p) { return interior(p) && k->site(p) != 0; }
bool free_site(const LatticeKnot* k, const LatticeIVec3& p) { return interior(p) && k->site(p) == 0; }

// Walks the steps from start, every site visited free.
bool free_walk(const LatticeKnot* k, LatticeIVec3 p, std::initializer_list<LatticeIVec3> steps) {
  for (const LatticeIVec3& s : steps) {
    p = p + s;
    if (!free_site(k, p)) return false;
  }
  return true;
}

// The searches look edges up by their start through the engine's site-id grid, which holds
// pool index + 1 at every edge start while a search runs and is all zero between searches.
struct SiteIds {
  LatticeKnot* k;
  explicit SiteIds(LatticeKnot* engine) : k(engine) { set(true); }
  ~SiteIds() { set(false); }
  void set(bool on) {
    for (LatticeComponent* c = k->first_component; c; c = c->next) {
      LatticeEdge* e = c->first;
      for (int n = 0; n < c->edge_count; ++n, e = e->next)
        k->site_ids[static_cast<std::size_t>(k->site_index(e->start))] = on ? e->pool_index + 1 : 0;
    }
  }
};

bool site_ids_active = false;

LatticeEdge* edge_starting_at(LatticeKnot* k, const LatticeIVec3& p) {
  if (!interior(p)) return nullptr;
  if (site_ids_active) {
    const int id = k->site_ids[static_cast<std::size_t>(k->site_index(p))];
    return id > 0 ? k->pool[static_cast<std::size_t>(id - 1)] : nullptr;
  }
  for (LatticeComponent* c = k->first_component; c; c = c->next) {
    LatticeEdge* e = c->first;
    for (int n = 0; n < c->edge_count; ++n, e = e->next)
      if (e->start == p) return e;
  }
  return nullptr;
}

// A search over all edges with the site-id grid filled for its duration.
template <typename F>
void with_site_ids(LatticeKnot* k, F&& f) {
  allocate_site_id_grid(k);
  SiteIds ids(k);
  site_ids_active = true;
  f();
  site_ids_active = false;
}

// prev runs along e, next turns off perpendicular, and the edge before prev comes back
// against next: the bump s - d + b -> s - d -> s -> s + d -> s + d + b.
bool clasp_shape(const LatticeEdge* e) {
  return e->prev->direction == e->direction && directions_perpendicular(e->direction, e->next->direction) &&
         directions_opposite(e->prev->prev->direction, e->next->direction);
}

LatticeIVec3 cross(const LatticeIVec3& u, const LatticeIVec3& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// The clasp passage flattens e's bump into the site beyond it: e's prev takes over the start
// of the edge before it, e moves one site along b, and two edges leave the ring.
void flatten_bump(LatticeKnot* k, LatticeEdge* e) {
  LatticeEdge* p = e->prev;
  LatticeEdge* pp = p->prev;
  LatticeEdge* n = e->next;
  k->site(p->start) = 0;
  k->site(n->start) = 0;
  p->start = pp->start;
  e->start = p->start + p->step;
  remove_lattice_edge(k, e->component, pp);
  remove_lattice_edge(k, e->component, n);
}

bool may_shrink_by_2(const LatticeComponent* c) { return c->edge_count - 2 >= 4 && c->edge_count - 2 >= c->min_edges; }

template <typename F>
int try_each_component(LatticeKnot* k, F&& attempt) {
  for (LatticeComponent* c = k->first_component; c; c = c->next) {
    if (c->edge_count < 1) continue;
    const int skip = static_cast<int>(c->edge_count * lattice_uniform());
    LatticeEdge* e = c->first;
    for (int n = 0; n < skip; ++n) e = e->next;
    for (int n = 0; n < c->edge_count; ++n, e = e->next)
      if (attempt(c, e)) return 1;
  }
  return 0;
}
}  // namespace

LatticeEdge* find_clasp_partner(LatticeKnot* k, LatticeEdge* e) {
  if (!k || !e || e->component->is_open() || !clasp_shape(e)) return nullptr;
  const LatticeIVec3 s = e->start;
  const LatticeIVec3 b = e->next->step;
  const LatticeIVec3 c = cross(e->step, b);
  if (!occupied(k, s + b) || !occupied(k, s + c) || !occupied(k, s - c) || !occupied(k, s + b + c) ||
      !occupied(k, s + b - c))
    return nullptr;
  LatticeEdge* f = edge_starting_at(k, s + b);
  if (!f || f->component->is_open() || !clasp_shape(f) || !(f->start + f->next->step == s)) return nullptr;
  return f;
}

LatticeEdge* find_parallel_site_partner(LatticeKnot* k, LatticeEdge* e) {
  if (!k || !e || e->component->is_open()) return nullptr;
  const int d = e->direction;
  if (d == kUp || d == kDown || e->prev->direction != d) return nullptr;
  const LatticeIVec3 s = e->start;
  const LatticeIVec3 knot = s - k->offset;
  int side;
  if (d == kEast || d == kWest)
    side = knot.y < 1 ? kSouth : kNorth;
  else
    side = knot.x < 1 ? kWest : kEast;
  const LatticeIVec3 step = kLatticeSteps[d], c = kLatticeSteps[side];
  const LatticeIVec3 up = kLatticeSteps[kUp], down = kLatticeSteps[kDown];
  const LatticeIVec3 base = s - step;
  if (!free_walk(k, base, {c, step, step}) || !free_walk(k, base, {up, step, c, c}) ||
      !free_walk(k, s + c + c, {down, -c, -c, step}))
    return nullptr;
  LatticeEdge* f = edge_starting_at(k, s + c + c);
  if (!f || f->direction != d || f->prev->direction != d) return nullptr;
  return f;
}

namespace {
// Every edge with a partner that counts passes to found (with the site ids in the grid);
// the number of them.
template <typename Find, typename Counts, typename Found>
int for_each_partnered_edge(LatticeKnot* k, Find find, Counts counts, Found found) {
  if (!k) return 0;
  int n = 0;
  with_site_ids(k, [&] {
    for (LatticeComponent* c = k->first_component; c; c = c->next) {
      LatticeEdge* e = c->first;
      for (int m = 0; m < c->edge_count; ++m, e = e->next) {
        LatticeEdge* f = find(k, e);
        if (!f || !counts(e, f)) continue;
        ++n;
        found(e, f);
      }
    }
  });
  return n;
}
}  // namespace

int for_each_clasp(LatticeKnot* k, ClaspCallback callback) {
  // Both edges of a clasp have the other as partner: the one with the higher id counts it.
  return for_each_partnered_edge(
      k, find_clasp_partner, [](LatticeEdge* e, LatticeEdge* f) { return f->id < e->id; },
      [callback](LatticeEdge* e, LatticeEdge* f) {
        if (callback) callback(e->start, f->start);
      });
}

int for_each_parallel_site(LatticeKnot* k, ParallelSiteCallback callback) {
  return for_each_partnered_edge(
      k, find_parallel_site_partner, [](LatticeEdge*, LatticeEdge*) { return true; },
      [callback](LatticeEdge* e, LatticeEdge* f) {
        if (callback) callback(e, f);
      });
}

int random_clasp_pass(LatticeKnot* k) {
  if (!k || k->edges_in_use < 24) return 0;
  // The pair is found while the site ids are in the grid and flattened after they left it.
  LatticeEdge* e = nullptr;
  LatticeEdge* f = nullptr;
  with_site_ids(k, [&] {
    try_each_component(k, [&](LatticeComponent*, LatticeEdge* candidate) {
      LatticeEdge* partner = find_clasp_partner(k, candidate);
      if (!partner) return false;
      // Both halves lose two edges; in one component that is four.
      LatticeComponent* ce = candidate->component;
      LatticeComponent* cf = partner->component;
      if (ce == cf ? ce->edge_count - 4 < std::max(4, ce->min_edges) : !may_shrink_by_2(ce) || !may_shrink_by_2(cf))
        return false;
      e = candidate;
      f = partner;
      return true;
    });
  });
  if (!e) return 0;
  flatten_bump(k, e);
  flatten_bump(k, f);
  return 1;
}

void link_lattice_edges(LatticeKnot* k, LatticeEdge* a, LatticeEdge* b) {
  a->next = b;
  b->prev = a;
  a->step = b->start - a->start;
  a->direction = direction_of_step(a->step);
  k->site(a->start) = 1;
  if (!is_unit_step(a->step)) {
    std::fprintf(stderr, "fails increment check!\n");
    std::exit(1);
  }
}

int random_parsite_pass(LatticeKnot* k) {
  if (!k || k->edges_in_use < 24 || k->component_count > 1) return 0;
  LatticeComponent* component = nullptr;
  LatticeEdge* e = nullptr;
  with_site_ids(k, [&] {
    try_each_component(k, [&](LatticeComponent* c, LatticeEdge* candidate) {
      if (!find_parallel_site_partner(k, candidate)) return false;
      component = c;
      e = candidate;
      return true;
    });
  });
  return e ? bfacf_parsite_pass(k, component, e) : 0;
}

int bfacf_parsite_pass(LatticeKnot* k, LatticeComponent* component, LatticeEdge* e) {
  if (!k || !component || !e) return 0;
  LatticeEdge* f = find_parallel_site_partner(k, e);
  if (!f) return 0;
  // Ten new edges: the pool must hold them and the component may not outgrow its maximum.
  if (k->pool_size - k->edges_in_use < 10 || component->edge_count > component->max_edges - 10) return 0;
  const int d = e->direction;
  LatticeEdge* ep = e->prev;
  LatticeEdge* en = e->next;
  LatticeEdge* fp = f->prev;
  LatticeEdge* fn = f->next;
  if (ep->direction != d) lattice_panic("bfacf_parsite_pass(): 1");
  if (f->direction != d) lattice_panic("bfacf_parsite_pass(): 2");
  if (fp->direction != d) lattice_panic("bfacf_parsite_pass(): 3");
  if (d == kDown) lattice_panic("bfacf_parsite_pass(): 5");
  if (d == kUp) lattice_panic("bfacf_parsite_pass(): 4");
  const LatticeIVec3 s = e->start, t = f->start;
  int side = -1;
  for (int q = 0; q < 6 && side < 0; ++q)
    if (kLatticeSteps[q] + kLatticeSteps[q] == t - s) side = q;
  if (side < 0) {
    std::fprintf(stderr, "\n\n *** bfacf_parsite_pass(): xchange_dir not found!\n");
    std::exit(934);
  }
  const LatticeIVec3 step = kLatticeSteps[d], c = kLatticeSteps[side], up = kLatticeSteps[kUp];
  LatticeEdge* n[10];
  for (int i = 0; i < 10; ++i) {
    n[i] = k->pool[static_cast<std::size_t>(k->edges_in_use + i)];
    n[i]->component = component;
    n[i]->frozen = 0;
  }
  e->start = s - step + up;
  n[0]->start = s + up;
  n[1]->start = s + up + c;
  n[2]->start = s + up + c + c;
  n[3]->start = t;
  n[4]->start = t - up;
  n[5]->start = t - up - c;
  n[6]->start = s - up;
  n[7]->start = s;
  f->start = t - step - c;
  n[8]->start = t - c;
  n[9]->start = t - c + step;
  // Every new start was tested free and interior by the partner search, save s and t.
  link_lattice_edges(k, ep, e);
  link_lattice_edges(k, e, n[0]);
  for (int i = 0; i < 7; ++i) link_lattice_edges(k, n[i], n[i + 1]);
  link_lattice_edges(k, n[7], en);
  link_lattice_edges(k, fp, f);
  link_lattice_edges(k, f, n[8]);
  link_lattice_edges(k, n[8], n[9]);
  link_lattice_edges(k, n[9], fn);
  component->edge_count += 10;
  k->edges_in_use += 10;
  return 1;
}
