/*
 * Tests the engine's linked edges against its edge pool and its occupancy grid, and ends the
 * program when an internal rule is broken. check_lattice_knot reads without changing anything and
 * returns a code, which lattice_check_or_exit turns into an exit. The occupancy scan is
 * destructive: it wipes the knot's sites and then searches the grid for leftovers, so the knot has
 * to be put on the grid again before the engine is used further.
 */
#include "lattice/lattice_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int check_lattice_knot(const LatticeKnot* k) {
  // The used edges must form the front of the pool, with each one's pool_index equal to its
  // position there.
  if (k->edges_in_use < 0 || static_cast<std::size_t>(k->edges_in_use) > k->pool.size()) return 1;
  for (int i = 0; i < k->edges_in_use; ++i)
    if (k->pool[static_cast<std::size_t>(i)]->pool_index != i) return 1;
  if (!k->first_component) return k->edges_in_use != 0 ? 6 : 0;
  // A closed polygon on the cubic lattice needs at least four edges, the unit square.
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
      // On the last edge, next is the first one again, so this test also proves that the steps add
      // up to zero and the polygon closes.
      if (!(walked == e->next->start)) return 9;
      if (e->direction != direction_of_step(e->step)) return 10;
    }
    // Back at the first edge after edge_count steps, or the count does not fit the ring.
    if (e != c->first) return 4;
    total += c->edge_count;
  }
  // A difference means that the pool counts edges which no component reaches, or the reverse.
  return total != k->edges_in_use ? 6 : 0;
}

OccupancyScan scan_lattice_occupancy(LatticeKnot* k, void (*print)(const char* text)) {
  OccupancyScan r;
  for (const LatticeComponent* c = k->first_component; c; c = c->next) {
    print("checking lattice ... ");
    const LatticeEdge* e = c->first;
    for (int n = 0; n < c->edge_count; ++n, e = e->next) {
      if (k->site(e->start) == 1) {
        ++r.occupied;
      } else {
        const std::string line = "\n\nlattice location " + std::to_string(e->start.x) + " " +
                                 std::to_string(e->start.y) + " " + std::to_string(e->start.z) +
                                 " for edge with ID " + std::to_string(e->id) + " is not OCCUPIED!\n";
        print(line.c_str());
        ++r.empty;
      }
      // Cleared as soon as it is counted, so two edges starting on one site show up as one
      // occupied and one empty.
      k->site(e->start) = 0;
    }
    // An open component has one more vertex than edges; its far end starts no edge and would
    // otherwise be found as a stray.
    if (c->is_open() && c->last) k->site(c->last->start + c->last->step) = 0;
  }
  const std::string found = "\n\nfound " + std::to_string(r.occupied) + " OCCUPIED, " + std::to_string(r.empty) +
                            " EMPTY\n\n";
  print(found.c_str());
  print("\n\nchecking entire lattice to see if it's EMPTY\n");
  // The report names the first site with x outermost and z innermost; one pass in memory
  // order finds the least such site without striding through the grid.
  const int64_t n = static_cast<int64_t>(k->occupancy.size());
  for (int64_t i = 0; i < n; ++i) {
    if (k->occupancy[static_cast<std::size_t>(i)] == 0) continue;
    // Undoes index = x + y * stride_y + z * stride_z. With stride_y 8, size.y 8 and stride_z 64,
    // index 139 gives x = 3, y = 17 % 8 = 1 and z = 2.
    const LatticeIVec3 p{static_cast<int32_t>(i % k->stride_y), static_cast<int32_t>((i / k->stride_y) % lattice_size.y),
                         static_cast<int32_t>(i / k->stride_z)};
    const LatticeIVec3& f = r.stray;
    if (!r.stray_found || p.x < f.x || (p.x == f.x && (p.y < f.y || (p.y == f.y && p.z < f.z)))) r.stray = p;
    r.stray_found = true;
  }
  return r;
}

int check_lattice_occupancy(LatticeKnot* k) {
  if (!k) return 0;
  const OccupancyScan r = scan_lattice_occupancy(k, [](const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
  });
  if (r.stray_found) {
    std::fprintf(stderr, "\n\nlattice location %d %d %d is not EMPTY as it should be!\n\n", r.stray.x, r.stray.y,
                 r.stray.z);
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
