#include "lattice/lattice_checks.h"

#include <cstdio>
#include <cstdlib>

int check_lattice_knot(const LatticeKnot* k) {
  if (k->edges_in_use < 0 || static_cast<std::size_t>(k->edges_in_use) > k->pool.size()) return 1;
  for (int i = 0; i < k->edges_in_use; ++i)
    if (k->pool[static_cast<std::size_t>(i)]->pool_index != i) return 1;
  if (!k->first_component) return k->edges_in_use != 0 ? 6 : 0;
  for (const LatticeComponent* c = k->first_component; c; c = c->next)
    if (c->edge_count < 4) return 7;
  long long total = 0;
  for (const LatticeComponent* c = k->first_component; c; c = c->next) {
    const LatticeEdge* e = c->first;
    if (!e) return 4;
    LatticeIVec3 walked = e->start;
    for (int n = 0; n < c->edge_count; ++n, e = e->next) {
      if (e->prev->next != e) return 2;
      if (e->next->prev != e) return 3;
      if (e->component != c) return 5;
      if (k->site(e->start) != 1) return 8;
      walked = walked + e->step;
      if (!(walked == e->next->start)) return 9;
      if (e->direction != direction_of_step(e->step)) return 10;
    }
    if (e != c->first) return 4;
    total += c->edge_count;
  }
  return total != k->edges_in_use ? 6 : 0;
}

int check_lattice_occupancy(LatticeKnot* k) {
  if (!k) return 0;
  int occupied = 0, empty = 0;
  for (const LatticeComponent* c = k->first_component; c; c = c->next) {
    std::printf("checking lattice ... ");
    std::fflush(stdout);
    const LatticeEdge* e = c->first;
    for (int n = 0; n < c->edge_count; ++n, e = e->next) {
      if (k->site(e->start) == 1) {
        ++occupied;
      } else {
        std::printf("\n\nlattice location %d %d %d for edge with ID %d is not OCCUPIED!\n", e->start.x, e->start.y,
                    e->start.z, e->id);
        ++empty;
      }
      k->site(e->start) = 0;
    }
    if (c->is_open() && c->last) k->site(c->last->start + c->last->step) = 0;
  }
  std::printf("\n\nfound %d OCCUPIED, %d EMPTY\n\n", occupied, empty);
  std::printf("\n\nchecking entire lattice to see if it's EMPTY\n");
  std::fflush(stdout);
  // The report names the first site with x outermost and z innermost; one pass in memory
  // order finds the least such site without striding through the grid.
  bool found = false;
  LatticeIVec3 first{};
  const int64_t n = static_cast<int64_t>(k->occupancy.size());
  for (int64_t i = 0; i < n; ++i) {
    if (k->occupancy[static_cast<std::size_t>(i)] == 0) continue;
    const LatticeIVec3 p{static_cast<int32_t>(i % k->stride_y), static_cast<int32_t>((i / k->stride_y) % lattice_size.y),
                         static_cast<int32_t>(i / k->stride_z)};
    if (!found || p.x < first.x || (p.x == first.x && (p.y < first.y || (p.y == first.y && p.z < first.z)))) first = p;
    found = true;
  }
  if (found) {
    std::fprintf(stderr, "\n\nlattice location %d %d %d is not EMPTY as it should be!\n\n", first.x, first.y,
                 first.z);
    std::fflush(stderr);
    std::exit(102);
  }
  std::printf("lattice checks out!\n");
  std::fflush(stdout);
  return 1;
}

void lattice_fatal(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  std::exit(102);
}

void lattice_check_or_exit(const LatticeKnot* engine, const char* label) {
  const int code = check_lattice_knot(engine);
  if (code == 0) return;
  std::fprintf(stderr, "fails at %s with code %d\n", label, code);
  std::fflush(stderr);
  std::exit(102);
}

void lattice_panic(const char* text) {
  std::fprintf(stderr, "\n\n *** panick exit!  %s\n", text);
  std::fflush(stderr);
  // The status is taken modulo 256 by the system, so the parent sees 87.
  std::exit(343);
}
