/*
 * Finds pairs of edges that face each other across a unit square and relinks the rings through
 * them. A search writes the pool slot of every closed edge into the engine's site grid, looks up
 * the perpendicular neighbours of each start point, and clears the grid again. The random
 * recombination records the pairs first and relinks one only after the search has ended, because
 * the search is still walking the rings. Edges keep their start points throughout; only links,
 * steps and component data change, and the component data is brought up to date after the links.
 */
#include "lattice/lattice_recombination.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/complain.h"
#include "lattice/lattice_checks.h"
#include "lattice/lattice_random.h"

RecombinationSettings recombination_settings;
std::vector<RecombinationPair> recombination_pairs;

namespace {
// The walks of the inverted reconnection give up after this many edges: a sound ring is
// always shorter.
constexpr int kWalkLimit = 16009;

// A neighbour of a start point on the border can lie off the lattice, where the site grid has no
// cell, so this is tested before site_index is used.
bool inside_grid(const LatticeIVec3& p) {
  return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < lattice_size.x && p.y < lattice_size.y && p.z < lattice_size.z;
}

// The next link is read after f returns, so f must not relink or free the edge it is given.
template <typename F>
void for_each_closed_edge(LatticeKnot* engine, F&& f) {
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    if (c->is_open()) continue;
    LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count; ++k, e = e->next) f(e);
  }
}

// The search picks its neighbours by direction, so step and direction have to change together.
void set_edge_step(LatticeEdge* e, const LatticeIVec3& step) {
  e->step = step;
  e->direction = direction_of_step(step);
}

// Components numbered in list order, every edge pointing at the component whose ring holds it.
void renumber_components(LatticeKnot* engine) {
  // Each ring is walked by its edge_count, which must therefore be right before this runs. Edges
  // moved between rings carry a stale component pointer until then.
  int index = 0;
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    c->index = index++;
    LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count; ++k, e = e->next) e->component = c;
  }
  engine->component_count = index;
}

// The neighbours are joined around c before its record is erased, since the links are read from c
// itself; c must not be used after the call.
void unlink_component(LatticeKnot* engine, LatticeComponent* c) {
  (c->prev ? c->prev->next : engine->first_component) = c->next;
  (c->next ? c->next->prev : engine->last_component) = c->prev;
  auto& records = engine->component_records;
  records.erase(std::remove_if(records.begin(), records.end(), [c](const auto& r) { return r.get() == c; }),
                records.end());
}
}  // namespace

int find_recombination_sites(LatticeKnot* engine, RecombinationSiteCallback callback) {
  if (!engine) return 0;
  allocate_site_id_grid(engine);
  if (!engine->first_component) return 0;
  // Ring positions by pool slot give arc distances without walking the ring for every pair;
  // the storage is kept for the next search.
  static std::vector<int32_t> ring_position;
  if (ring_position.size() < static_cast<std::size_t>(engine->pool_size))
    ring_position.resize(static_cast<std::size_t>(engine->pool_size));
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    if (c->is_open()) continue;
    LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count; ++k, e = e->next) {
      // Slots are stored plus one so that 0 can mean an empty site: slot 0 is written as 1.
      engine->site_ids[static_cast<std::size_t>(engine->site_index(e->start))] = e->pool_index + 1;
      ring_position[static_cast<std::size_t>(e->pool_index)] = k;
    }
  }
  const auto distance_of = [](const LatticeEdge* a, const LatticeEdge* b) {
    if (a->component != b->component) return kAcrossComponents;
    // The shorter way round counts: positions 1 and 8 in a ring of 10 are 7 apart one way and 3
    // the other, so the distance is 3.
    const int d = std::abs(ring_position[static_cast<std::size_t>(a->pool_index)] -
                           ring_position[static_cast<std::size_t>(b->pool_index)]);
    return std::min(d, a->component->edge_count - d);
  };
  const RecombinationSettings& s = recombination_settings;
  // With no limit set, the bound equals the distance given to pairs in different components, so
  // these pass. A smaller limit shuts them out.
  const int max_distance = s.max_distance == 0 ? kAcrossComponents : s.max_distance;
  const bool in_link = engine->component_count > 1;
  int count = 0;
  for_each_closed_edge(engine, [&](LatticeEdge* e) {
    for (int q : kPerpendicularDirections[e->direction]) {
      const LatticeIVec3 p = e->start + kLatticeSteps[q];
      if (!inside_grid(p)) continue;
      const int k = engine->site_ids[static_cast<std::size_t>(engine->site_index(p))];
      if (k == 0) continue;
      // A slot outside the pool means the grid is corrupt, and the program ends before indexing
      // with it.
      if (k < 1 || k > engine->pool_size) {
        std::printf("bad value: %d\n", k);
        std::fflush(stdout);
        std::exit(22);
      }
      LatticeEdge* f = engine->pool[static_cast<std::size_t>(k - 1)];
      LatticeEdge* g;
      if (s.direct) {
        // f starts at the neighbour point, so the edge before it ends there. For e from (0,0,0) to
        // (1,0,0) and the neighbour (0,1,0), an anti-parallel g runs from (1,1,0) to (0,1,0).
        g = f->prev;
        if (s.limiting && in_link && g->component == e->component) continue;
        // Each pair is met once from either edge; the strict id order keeps one of the two
        // meetings.
        if (!directions_opposite(g->direction, e->direction) || e->id <= g->id) continue;
      } else {
        g = f;
        if (g->direction != e->direction || e->id <= g->id) continue;
      }
      const int distance = distance_of(e, g);
      if (distance < s.min_distance || distance > max_distance) continue;
      // With a single edge between them, an exchange of ends would pinch off a ring of just two
      // edges.
      if (e->next == g->prev || e->prev == g->next) continue;
      ++count;
      if (callback) callback(e, g, q);
    }
  });
  // Only the sites written above are reset, which leaves the grid ready for the next search
  // without a sweep over the whole lattice. This relies on the callback having left the rings as
  // they were.
  for_each_closed_edge(engine, [engine](LatticeEdge* e) {
    engine->site_ids[static_cast<std::size_t>(engine->site_index(e->start))] = 0;
  });
  return count;
}

void recombo_record_pair(LatticeEdge* e1, LatticeEdge* e2, int) {
  if (!e1 || !e2) {
    const char* which = e1 ? "ep2" : "ep1";
    complain(std::string("!recombo_record_pair(): ") + which + " NULL POINTER!");
    std::fprintf(stderr, " *** recombo_record_pair(): %s NULL POINTER! recombo_max = %d, recombo_pair_index = %d",
                 which, static_cast<int>(recombination_pairs.capacity()), static_cast<int>(recombination_pairs.size()));
    return;
  }
  if (e1 == e2) lattice_fatal("recombo_record_pair()");
  // The list keeps its storage between searches, so a run of searches stops allocating.
  recombination_pairs.push_back({e1, e2});
}

int perform_random_recombination(LatticeKnot* engine) {
  // recombo_record_pair appends, so the old pairs must go first for an index below n to name a
  // pair of this search.
  recombination_pairs.clear();
  const int n = find_recombination_sites(engine, recombo_record_pair);
  if (n < 1) return 0;
  // A draw in (0, 1) gives 0 to n - 1: with n = 7, a draw of 0.5 picks pair 3. The test below
  // catches a replaced source that leaves this range.
  const int k = static_cast<int>(n * lattice_uniform());
  if (k < 0 || k >= n || k >= static_cast<int>(recombination_pairs.size())) {
    complain("!bad selection!");
    std::fprintf(stderr, "pair = %d, numb = %d\n", k, n);
    return 0;
  }
  perform_recombination(engine, recombination_pairs[static_cast<std::size_t>(k)].first,
                        recombination_pairs[static_cast<std::size_t>(k)].second);
  return n;
}

int perform_recombination(LatticeKnot* engine, LatticeEdge* e1, LatticeEdge* e2) {
  if (!e1 || !e2) {
    complain("!perform_recombination (): null pointer");
    std::fprintf(stderr, " *** perform_recombination (): null pointer");
    if (!e1) std::fprintf(stderr, "ep1 is null ");
    if (!e2) std::fprintf(stderr, "ep2 is null ");
    return 0;
  }
  if (e1->next == e2->prev || e1->prev == e2->next) return 0;
  if (e1->direction == e2->direction) return perform_recombination_inverted(engine, e1, e2);
  if (!directions_opposite(e1->direction, e2->direction)) lattice_fatal("edges are not anti-parallel as expected!");
  if (!is_unit_step(e1->next->start - e2->start)) lattice_fatal("invalid increment found!");
  LatticeComponent* c1 = e1->component;
  LatticeComponent* c2 = e2->component;
  const bool split = c1 == c2;
  // A ring of four edges or fewer is too short to split. The limiting rule is repeated here for
  // callers that did not take the pair from a search. Nothing has been relinked yet, so 0 leaves
  // the knot unchanged.
  if (split && (c1->edge_count < 5 || (recombination_settings.limiting && engine->component_count > 1))) return 0;

  LatticeEdge* next1 = e1->next;
  LatticeEdge* next2 = e2->next;
  // Each edge keeps its start and now ends where the other one used to end. With e1 from (0,0,0)
  // to (1,0,0) and e2 from (1,1,0) to (0,1,0), e1 becomes a +y step and e2 a -y step.
  set_edge_step(e1, next2->start - e1->start);
  set_edge_step(e2, next1->start - e2->start);
  e1->next = next2;
  e2->next = next1;
  next1->prev = e2;
  next2->prev = e1;

  // The old first edge may now be in the other ring, so c1 is anchored again at e1 and recounted.
  // In a ring of 12 with e1 at position 0 and e2 at position 4, a split leaves 8 edges with e1 and
  // 4 with e2.
  c1->first = e1;
  c1->last = e1->prev;
  c1->edge_count = ring_length(e1);
  if (split) {
    // The new component takes over c1's other fields by copy. The copy also brings c1's list
    // links, so the new one's own place at the end of the list is put back afterwards.
    LatticeComponent saved = *c1;
    LatticeComponent* c = add_lattice_component(engine);
    LatticeComponent* prev = c->prev;
    *c = saved;
    c->prev = prev;
    c->next = nullptr;
    c->first = e2;
    c->last = e2->prev;
    c->edge_count = ring_length(e2);
  } else {
    // c1's ring now holds the edges of both, so c2 has none left.
    unlink_component(engine, c2);
  }
  renumber_components(engine);
  return 1;
}

int perform_recombination_inverted(LatticeKnot* engine, LatticeEdge* e1, LatticeEdge* e2) {
  if (e1->component != e2->component) return 0;
  if (!is_unit_step(e1->start - e2->start)) lattice_fatal("impossible situation perform_recombination_inverted () A");
  if (e1->next == e2 || e1->prev == e2) lattice_fatal("impossible situation perform_recombination_inverted () B");
  // The arc from e1's next up to e2's prev is walked once into scratch storage that the next
  // call reuses, then the ring is relinked as e1, e2, the arc backwards, e2's old next.
  static std::vector<LatticeEdge*> sequence;
  sequence.clear();
  sequence.push_back(e1);
  sequence.push_back(e2);
  const std::size_t arc_begin = sequence.size();
  int walked = 0;
  // With the ring e1, a, b, c, e2, f, the arc is a, b, c and the new order is e1, e2, c, b, a, f.
  for (LatticeEdge* a = e1->next; a != e2; a = a->next) {
    if (++walked > kWalkLimit) lattice_fatal("infinite loop A");
    sequence.push_back(a);
  }
  std::reverse(sequence.begin() + static_cast<std::ptrdiff_t>(arc_begin), sequence.end());
  sequence.push_back(e2->next);
  for (std::size_t i = 0; i + 1 < sequence.size(); ++i) {
    sequence[i]->next = sequence[i + 1];
    sequence[i + 1]->prev = sequence[i];
  }
  // The starts stay put while their order changes, so every step but that of the final entry is
  // worked out again. For parallel +x edges starting at (0,0,0) and (0,1,0), e1 becomes a +y step,
  // and so does e1's old next, from (1,0,0) to (1,1,0).
  for (std::size_t i = 0; i + 1 < sequence.size(); ++i) {
    if (i > static_cast<std::size_t>(kWalkLimit)) lattice_fatal("infinite loop B");
    const LatticeIVec3 step = sequence[i + 1]->start - sequence[i]->start;
    if (!is_unit_step(step)) lattice_fatal("invalid increment detected");
    set_edge_step(sequence[i], step);
  }
  LatticeComponent* c = e1->component;
  // The first edge and the edge count stand, but the edge before the first may be a different one
  // now.
  c->last = c->first->prev;
  lattice_check_or_exit(engine, "end of perform_recombination_inverted()");
  return 1;
}
