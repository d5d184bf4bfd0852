// The lattice-knot engine's structure: components and edge rings, the edge pool, placement on
// the occupancy grid, freezing, and the structural queries the front end and the records use.
#include "lattice/lattice_engine.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "command/line_executor.h"
#include "core/atomic_output.h"
#include "core/utility_helpers.h"
#include "lattice/bfacf_moves.h"

// Set the size before an engine is built. build_lattice_edge_pool sizes the occupancy grid and
// copies the strides from it once, while place_lattice_knot reads it again at each placement, so
// the two must still agree then.
LatticeSize lattice_size;
LatticeKnot* bfacf_engine = nullptr;

namespace {
// Copied into a component when add_lattice_component creates it, so changing these leaves existing
// components alone; set_component_edge_limits is the way to alter those.
int default_min_edges = 0;
int default_max_edges = 2000000000;

// Visits every site the knot occupies: every edge start and the far end of each open path.
template <typename F>
void for_each_knot_site(const LatticeKnot* engine, F&& f) {
  // In a closed polygon each edge ends where the next one starts, so the starts alone cover all
  // vertices. An open path of n edges has n + 1 vertices, and the last one is nobody's start,
  // hence the extra call.
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) {
    const LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count && e; ++k, e = e->next) f(e->start);
    if (c->is_open() && c->last) f(c->last->start + c->last->step);
  }
}

// The links form a ring with no null at its end, so edge_count bounds the walk. The next pointer
// is read after f returns, so f must not unlink or relink the edge it is given.
template <typename F>
void for_each_edge(const LatticeKnot* engine, F&& f) {
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) {
    const LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count && e; ++k, e = e->next) f(e);
  }
}

LatticeIVec3 rounded_midpoint(const LatticeIVec3& a, const LatticeIVec3& b) {
  return {round_to_int((a.x + b.x) * 0.5), round_to_int((a.y + b.y) * 0.5), round_to_int((a.z + b.z) * 0.5)};
}
}  // namespace

// The product of two perpendicular axis steps is again an axis step, so the lookup succeeds. North
// x East is (0,1,0) x (1,0,0) = (0,0,-1), which is Down.
int direction_cross_product(int a, int b) {
  if (!directions_perpendicular(a, b)) return -1;
  const LatticeIVec3 u = kLatticeSteps[a], v = kLatticeSteps[b];
  return direction_of_step({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
}

// Each component sets one bit, so North (0,1,0) gives 16 | 2 | 32 = 50. The range test in the
// lambda drops a bit whose shift would be negative or reach the sign bit, where the shift would
// not be well defined.
int lattice_step_mask(const LatticeIVec3& s) {
  auto bit = [](int shift) { return (shift >= 0 && shift < 31) ? (1 << shift) : 0; };
  return bit(s.y + 3) | bit(s.x + 1) | bit(s.z + 5);
}

// The case labels are the masks of the six unit steps: East is 8 | 4 | 32 = 44 and Up is 8 | 2 |
// 64 = 74, for instance.
int direction_of_step(const LatticeIVec3& step) {
  switch (lattice_step_mask(step)) {
    case 50: return kNorth;
    case 44: return kEast;
    case 41: return kWest;
    case 38: return kSouth;
    case 74: return kUp;
    case 26: return kDown;
    default: return -1;
  }
}

void set_lattice_size(int x, int y, int z) {
  lattice_size.x = x;
  lattice_size.y = y;
  lattice_size.z = z;
  // The cast comes before the multiplication so that the products are formed in 64 bits; three
  // large sides would overflow an int.
  lattice_size.xy = static_cast<int64_t>(x) * y;
  lattice_size.xyz = lattice_size.xy * z;
}

void set_default_edge_limits(int minimum, int maximum) {
  default_min_edges = minimum;
  default_max_edges = maximum;
}

// The component lives in its own allocation held by component_records, so the raw pointers in the
// linked list and in the edges stay valid when that vector grows.
LatticeComponent* add_lattice_component(LatticeKnot* engine) {
  engine->component_records.push_back(std::make_unique<LatticeComponent>());
  LatticeComponent* c = engine->component_records.back().get();
  c->owner = engine;
  c->min_edges = default_min_edges;
  c->max_edges = default_max_edges;
  c->index = engine->component_count;
  c->prev = engine->last_component;
  if (engine->last_component)
    engine->last_component->next = c;
  else
    engine->first_component = c;
  engine->last_component = c;
  ++engine->component_count;
  return c;
}

// The ring is closed again after each append, so it can be walked at any time. The result only
// tells whether the step is a unit step; the edge is linked either way. The closing edge of an
// open path depends on this: its long step is kept until build_lattice_edge_pool drops it.
bool append_lattice_edge(LatticeKnot* engine, LatticeComponent* component, const LatticeIVec3& start,
                         const LatticeIVec3& end) {
  engine->loose_edges.push_back(std::make_unique<LatticeEdge>());
  LatticeEdge* e = engine->loose_edges.back().get();
  e->step = end - start;
  e->direction = direction_of_step(e->step);
  e->start = start;
  e->component = component;
  if (!component->first) {
    component->first = component->last = e;
    e->prev = e->next = e;
  } else {
    LatticeEdge* first = component->first;
    LatticeEdge* last = component->last;
    last->next = e;
    e->prev = last;
    e->next = first;
    first->prev = e;
    component->last = e;
  }
  ++component->edge_count;
  ++engine->edges_in_use;
  return is_unit_step(e->step);
}

// Moves the loose edges into one contiguous array, makes the grid, places the knot and then
// settles which components are open. Call it once all edges are appended, with starts still in
// knot coordinates.
void build_lattice_edge_pool(LatticeKnot* engine, bool keep_position, int pool_size, const LatticeIVec3& box_min,
                             const LatticeIVec3& box_max) {
  engine->auto_recentre = 1;
  engine->pool_size = pool_size;
  engine->pool.assign(static_cast<std::size_t>(std::max(pool_size, 0)), nullptr);
  auto records = std::make_unique<LatticeEdge[]>(static_cast<std::size_t>(std::max(pool_size, 0)));

  // Copy each ring into consecutive records, so that a fresh knot walks memory in order.
  int slot = 0;
  int index = 0;
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    c->index = index++;
    const int base = slot;
    const int n = c->edge_count;
    LatticeEdge* e = c->first;
    for (int k = 0; k < n; ++k, e = e->next) {
      if (slot >= pool_size) {
        std::printf("yikes! %d %d\n", slot, pool_size);
        std::fflush(stdout);
        std::exit(11);
      }
      LatticeEdge& r = records[static_cast<std::size_t>(slot)];
      // The whole record is copied first and its links then replaced, because the copied ones
      // still point at loose edges. With n = 4, k = 0 gets prev = base + 3, and k = 3 gets next =
      // base + 0.
      r = *e;
      r.prev = &records[static_cast<std::size_t>(base + (k + n - 1) % n)];
      r.next = &records[static_cast<std::size_t>(base + (k + 1) % n)];
      ++slot;
    }
    c->first = n > 0 ? &records[static_cast<std::size_t>(base)] : nullptr;
    c->last = n > 0 ? &records[static_cast<std::size_t>(base + n - 1)] : nullptr;
  }
  // Safe only after the last ring is copied, since the loop above walks the loose edges through
  // their own next pointers.
  engine->loose_edges.clear();
  engine->edges_in_use = slot;
  engine->first_selectable = 0;
  // Spare records get a slot as well, so slots from edges_in_use upwards hold edges ready for +2
  // moves. From here on swaps change pool_index, while id keeps this first slot.
  for (int i = 0; i < pool_size; ++i) {
    LatticeEdge* r = &records[static_cast<std::size_t>(i)];
    r->pool_index = i;
    r->id = i;
    engine->pool[static_cast<std::size_t>(i)] = r;
  }
  // Moving the unique_ptr hands over the array without relocating it, so the pointers already
  // stored in the pool, the rings and the components remain valid.
  engine->edge_records = std::move(records);

  // The strides and the zeroed grid must exist before placement, because site() computes its index
  // from them.
  engine->stride_y = lattice_size.x;
  engine->stride_z = lattice_size.xy;
  engine->occupancy.assign(static_cast<std::size_t>(lattice_size.xyz), 0);

  // A zero centre puts knot coordinate 0 at half the side, for example at 128 on a side of 256.
  // Otherwise the middle of the bounding box goes there.
  const LatticeIVec3 centre = keep_position ? LatticeIVec3{} : rounded_midpoint(box_max, box_min);
  place_lattice_knot(engine, centre);

  // A component whose closing step is not a lattice step is an open path: drop the closing
  // edge and pin both ends, which no move may then shift.
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    // The last edge runs from the final vertex back to the first, so the component is closed
    // exactly when those two vertices are one step apart.
    if (c->edge_count < 2 || is_unit_step(c->first->start - c->last->start)) continue;
    LatticeEdge* closing = c->last;
    // Placement has already marked the closing edge's start, which is the path's final vertex.
    // That mark stays right: once the open flag is set, for_each_knot_site reaches the same vertex
    // as the far end of the new last edge. The links still form a ring, so last->next is first
    // across the gap.
    remove_lattice_edge(engine, c, closing);
    c->flags |= kComponentOpen;
    c->last = closing->prev;
    // Two separate locks are needed: the fixed pool range keeps the edge from being selected, and
    // the frozen byte keeps it from being used as a neighbour by the 0 and -2 moves.
    freeze_lattice_edge(engine, c->first);
    c->first->frozen = 1;
    freeze_lattice_edge(engine, c->last);
    c->last->frozen = 1;
  }
}

// Adds the new offset to starts that must be in knot coordinates; on a knot already placed it
// would shift twice. It only writes ones, so old marks have to be cleared beforehand. On a side of
// 256 a box centre of 10 gives offset 118 and lands on 128.
void place_lattice_knot(LatticeKnot* engine, const LatticeIVec3& centre) {
  engine->offset = LatticeIVec3{lattice_size.x / 2, lattice_size.y / 2, lattice_size.z / 2} - centre;
  engine->allowed_extent = {lattice_size.x - 2, lattice_size.y - 2, lattice_size.z - 2};
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count && e; ++k, e = e->next) e->start = e->start + engine->offset;
  }
  for_each_knot_site(engine, [engine](const LatticeIVec3& p) { engine->site(p) = 1; });
}

// Run this before any start changes, since it finds the marks through the current coordinates. It
// touches just the knot's own sites, so the cost follows the length of the knot and not the volume
// of the grid.
void clear_lattice_knot_sites(LatticeKnot* engine) {
  if (!engine || engine->occupancy.empty()) return;
  for_each_knot_site(engine, [engine](const LatticeIVec3& p) { engine->site(p) = 0; });
}

// Returns 0 when the knot was moved and 1 when it was not. The fit is tested before anything
// changes, so a refusal leaves the knot as it was. Knot coordinates survive the move: on a side of
// 256 with offset 128, lattice x 200..250 is knot x 72..122, its middle 97 gives offset 31, and
// the knot then lies at 103..153.
int recentre_lattice_knot(LatticeKnot* engine) {
  if (!engine || !engine->first_component) return 1;
  LatticeIVec3 lo{INT32_MAX, INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN, INT32_MIN};
  for_each_edge(engine, [&](const LatticeEdge* e) {
    lo = {std::min(lo.x, e->start.x), std::min(lo.y, e->start.y), std::min(lo.z, e->start.z)};
    hi = {std::max(hi.x, e->start.x), std::max(hi.y, e->start.y), std::max(hi.z, e->start.z)};
  });
  const LatticeIVec3 size = hi - lo;
  if (size.x > engine->allowed_extent.x || size.y > engine->allowed_extent.y || size.z > engine->allowed_extent.z)
    return 1;
  clear_lattice_knot_sites(engine);
  // The projected bonds of the xBFACF method move with the knot.
  const bool projected = !engine->projected_bonds.empty();
  // Bonds are erased while the edges still have their old starts and marked again after placement;
  // the other way round, stale bonds would stay behind.
  if (projected) for_each_edge(engine, [engine](const LatticeEdge* e) { mark_projected_bond(engine, e, 0); });
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    LatticeEdge* e = c->first;
    // Back to knot coordinates, because place_lattice_knot adds the new offset. The old offset is
    // still needed for the midpoint below, whose arguments are evaluated before the call replaces
    // it.
    for (int k = 0; k < c->edge_count && e; ++k, e = e->next) e->start = e->start - engine->offset;
  }
  place_lattice_knot(engine, rounded_midpoint(lo - engine->offset, hi - engine->offset));
  if (projected) for_each_edge(engine, [engine](const LatticeEdge* e) { mark_projected_bond(engine, e, 1); });
  return 0;
}

// Everything is validated before the engine is allocated. The step from the last point back to the
// first is not tested: if it is not a unit step, the component becomes an open path. keep_position
// is only a request; on a side of 256 it holds for coordinates within -126..126, and beyond that
// the knot is centred.
std::unique_ptr<LatticeKnot> make_lattice_knot(const std::vector<std::vector<LatticeIVec3>>& components,
                                               int pool_size, bool keep_position) {
  if (components.empty()) return nullptr;
  LatticeIVec3 lo = components.front().empty() ? LatticeIVec3{} : components.front().front();
  LatticeIVec3 hi = lo;
  int total = 0;
  for (const auto& pts : components) {
    // Four edges make the smallest polygon on the cubic lattice, the unit square.
    if (pts.size() < 4) return nullptr;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (i > 0 && !is_unit_step(pts[i] - pts[i - 1])) return nullptr;
      lo = {std::min(lo.x, pts[i].x), std::min(lo.y, pts[i].y), std::min(lo.z, pts[i].z)};
      hi = {std::max(hi.x, pts[i].x), std::max(hi.y, pts[i].y), std::max(hi.z, pts[i].z)};
    }
    total += static_cast<int>(pts.size());
  }
  const LatticeIVec3 size = hi - lo;
  // The same margin as allowed_extent, so a knot accepted here also passes the size test when it
  // is recentred.
  if (size.x > lattice_size.x - 2 || size.y > lattice_size.y - 2 || size.z > lattice_size.z - 2) return nullptr;
  if (total > pool_size) return nullptr;
  // Two vertices on one site would share a grid byte and break every move's occupancy test.
  std::vector<LatticeIVec3> sites;
  sites.reserve(static_cast<std::size_t>(total));
  for (const auto& pts : components) sites.insert(sites.end(), pts.begin(), pts.end());
  auto key = [](const LatticeIVec3& a) { return std::tuple(a.x, a.y, a.z); };
  // Sorting brings equal points next to each other, so one pass finds duplicates within a
  // component and between components.
  std::sort(sites.begin(), sites.end(), [&](const LatticeIVec3& a, const LatticeIVec3& b) { return key(a) < key(b); });
  if (std::adjacent_find(sites.begin(), sites.end()) != sites.end()) return nullptr;
  // Keeping the knot's own coordinates needs it to lie inside the lattice's margin.
  if (keep_position && (lo.x < -(lattice_size.x / 2 - 2) || hi.x > lattice_size.x / 2 - 2 ||
                        lo.y < -(lattice_size.y / 2 - 2) || hi.y > lattice_size.y / 2 - 2 ||
                        lo.z < -(lattice_size.z / 2 - 2) || hi.z > lattice_size.z / 2 - 2))
    keep_position = false;
  auto engine = std::make_unique<LatticeKnot>();
  for (const auto& pts : components) {
    LatticeComponent* c = add_lattice_component(engine.get());
    // n points give n edges; the modulo joins the final point to the first.
    for (std::size_t i = 0; i < pts.size(); ++i)
      append_lattice_edge(engine.get(), c, pts[i], pts[(i + 1) % pts.size()]);
  }
  build_lattice_edge_pool(engine.get(), keep_position, pool_size, lo, hi);
  return engine;
}

// a and b refer to the slots, not to the records, so after the swap a is the record now in slot i.
// Updating both indices keeps pool_index equal to the current slot, which freezing and removal
// rely on.
void swap_pool_slots(LatticeKnot* engine, int i, int j) {
  if (i == j) return;
  LatticeEdge*& a = engine->pool[static_cast<std::size_t>(i)];
  LatticeEdge*& b = engine->pool[static_cast<std::size_t>(j)];
  std::swap(a, b);
  a->pool_index = i;
  b->pool_index = j;
}

// Changes links, pool and counts but not the occupancy grid, which is left to the caller. The
// removed record moves just past the used range and becomes a spare; its own prev and next stay
// readable, as the lines below need.
void remove_lattice_edge(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge) {
  edge->prev->next = edge->next;
  edge->next->prev = edge->prev;
  // An edge in the fixed range leaves it first, so that the used range stays in two dense parts.
  if (edge->pool_index < engine->first_selectable) thaw_lattice_edge(engine, edge);
  // With 2 fixed edges and 10 in use, removing slot 0 first thaws it into slot 1 and leaves 1
  // fixed, then swaps slot 1 with slot 9 and leaves 9 in use. Without the thaw a selectable edge
  // would land among the fixed ones.
  swap_pool_slots(engine, edge->pool_index, engine->edges_in_use - 1);
  --engine->edges_in_use;
  --component->edge_count;
  if (component->first == edge) component->first = edge->next;
  if (component->last == edge) component->last = edge->prev;
}

// Swaps the edge into the first selectable slot and moves the boundary past it; an edge already
// fixed is left alone, so repeating the call does no harm. The frozen byte is not touched here.
void freeze_lattice_edge(LatticeKnot* engine, LatticeEdge* edge) {
  if (edge->pool_index < engine->first_selectable) return;
  swap_pool_slots(engine, edge->pool_index, engine->first_selectable);
  ++engine->first_selectable;
}

// The mirror image: the edge trades places with the last fixed one, then the boundary drops below
// it. The frozen byte keeps its value.
void thaw_lattice_edge(LatticeKnot* engine, LatticeEdge* edge) {
  if (edge->pool_index >= engine->first_selectable) return;
  swap_pool_slots(engine, edge->pool_index, engine->first_selectable - 1);
  --engine->first_selectable;
}

void freeze_lattice_edge(LatticeEdge* edge) { freeze_lattice_edge(edge->component->owner, edge); }
void thaw_lattice_edge(LatticeEdge* edge) { thaw_lattice_edge(edge->component->owner, edge); }

// Takes knot coordinates and applies both locks, the pool range and the frozen byte. Returns 0
// when no edge starts at the point.
int freeze_edge_at_point(LatticeKnot* engine, const LatticeIVec3& point) {
  LatticeEdge* e = find_edge_at_point(engine, point);
  if (!e) return 0;
  freeze_lattice_edge(engine, e);
  e->frozen = 1;
  return 1;
}

// Only the lowest bit of freeze counts. It moves the edges between pool ranges and leaves their
// frozen bytes alone. Returns 0 when no component has the index.
int freeze_component(LatticeKnot* engine, int index, int freeze) {
  if (!engine) return 0;
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    if (c->index != index) continue;
    LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count; ++k, e = e->next) {
      if (freeze & 1)
        freeze_lattice_edge(engine, e);
      else
        thaw_lattice_edge(engine, e);
    }
    return 1;
  }
  return 0;
}

// A negative index applies the limits to all components.
void set_component_edge_limits(LatticeKnot* engine, int minimum, int maximum, int index) {
  if (!engine) return;
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    if (index >= 0 && c->index != index) continue;
    c->min_edges = minimum;
    c->max_edges = maximum;
  }
}

// An existing grid is kept with its contents, so a caller that needs zeros must clear it. At 4
// bytes a site, a 256-sided lattice takes 64 MiB.
int allocate_site_id_grid(LatticeKnot* engine) {
  if (!engine) return 0;
  if (engine->site_ids.empty()) engine->site_ids.assign(static_cast<std::size_t>(lattice_size.xyz), 0);
  return 1;
}

// A linear search that compares edge starts, so the far end of an open path is not found.
LatticeEdge* find_edge_at_point(LatticeKnot* engine, const LatticeIVec3& point) {
  if (!engine) return nullptr;
  const LatticeIVec3 site = point + engine->offset;
  for (LatticeComponent* c = engine->first_component; c; c = c->next) {
    LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count; ++k, e = e->next)
      if (e->start == site) return e;
  }
  return nullptr;
}

void lattice_bounding_box(const LatticeKnot* engine, LatticeIVec3* min, LatticeIVec3* max) {
  LatticeIVec3 lo{INT32_MAX, INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN, INT32_MIN};
  bool any = false;
  for_each_edge(engine, [&](const LatticeEdge* e) {
    any = true;
    lo = {std::min(lo.x, e->start.x), std::min(lo.y, e->start.y), std::min(lo.z, e->start.z)};
    hi = {std::max(hi.x, e->start.x), std::max(hi.y, e->start.y), std::max(hi.z, e->start.z)};
  });
  // With no edges the box collapses onto the offset, which the subtraction below turns into (0, 0,
  // 0) instead of the extreme start values.
  if (!any) lo = hi = engine->offset;
  if (min) *min = lo - engine->offset;
  if (max) *max = hi - engine->offset;
}

// These are coordinate differences, not site counts: a flat unit square gives 1, 1 and 0.
void lattice_extent(const LatticeKnot* engine, int* dx, int* dy, int* dz) {
  LatticeIVec3 lo, hi;
  lattice_bounding_box(engine, &lo, &hi);
  *dx = hi.x - lo.x;
  *dy = hi.y - lo.y;
  *dz = hi.z - lo.z;
}

int ring_length(const LatticeEdge* edge) {
  int n = 1;
  for (const LatticeEdge* e = edge->next; e != edge; e = e->next) ++n;
  return n;
}

// Walks both ways at once, so the first hit is the shorter way round: in a ring of 10, the edge 7
// steps ahead is found after 3 steps backwards. Edges of different components get 1000000000.
int arc_distance(const LatticeEdge* a, const LatticeEdge* b) {
  if (a->component != b->component) return 1000000000;
  const LatticeEdge* forward = a;
  const LatticeEdge* backward = a;
  const int limit = a->component->edge_count;
  for (int steps = 0; steps <= limit; ++steps) {
    if (forward == b || backward == b) return steps;
    forward = forward->next;
    backward = backward->prev;
  }
  return 1000000000;
}

// Negative results tell which point failed: -1 for p, -2 for q. Real distances start at 0.
int arc_distance_between_points(LatticeKnot* engine, const LatticeIVec3& p, const LatticeIVec3& q) {
  const LatticeEdge* a = find_edge_at_point(engine, p);
  if (!a) return -1;
  const LatticeEdge* b = find_edge_at_point(engine, q);
  if (!b) return -2;
  return arc_distance(a, b);
}

// Compares each edge with the one before it, so a corner is counted once, at the edge that leaves
// it.
int count_lattice_corners(const LatticeKnot* engine) {
  if (!engine) return 0;
  int corners = 0;
  for_each_edge(engine, [&](const LatticeEdge* e) { corners += e->direction != e->prev->direction; });
  return corners;
}

bool check_lattice_tight(const LatticeKnot* engine) {
  if (!engine || !engine->first_component) return false;
  const auto sites = static_cast<int64_t>(engine->occupancy.size());
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) {
    const LatticeEdge* e = c->first;
    // An open chain has no corner after its last edge.
    const int corners = c->is_open() ? c->edge_count - 1 : c->edge_count;
    for (int k = 0; k < corners && e && e->next; ++k, e = e->next) {
      if (!directions_perpendicular(e->direction, e->next->direction)) continue;
      // For a step east from (0,0,0) followed by one north, the corner is (1,0,0) and the site
      // completing the square is (0,0,0) + (0,1,0) = (0,1,0).
      const int64_t site = engine->site_index(e->start + e->next->step);
      // The completing site need not belong to the knot, so its index is checked against the grid
      // before it is read.
      if (site < 0 || site >= sites || !engine->occupancy[static_cast<std::size_t>(site)]) return false;
    }
  }
  return true;
}

// The limit is inclusive. Without an engine the command still runs for a limit of 0 or more, but
// the result is 0.
int report_corners_if_few(int limit, const LatticeKnot* engine) {
  if (!engine) {
    if (limit >= 0) execute_command_line("bfacf news");
    return 0;
  }
  const int corners = count_lattice_corners(engine);
  if (corners > limit) return 0;
  execute_command_line("bfacf news");
  return corners;
}

void classify_lattice_edges(const LatticeKnot* engine, int* straight, int* u_shape, int* one_corner,
                            int* two_corners) {
  int s = 0, u = 0, one = 0, two = 0;
  // Each edge falls in one class by its two neighbours. In a U they point opposite ways, as in E,
  // N, W. The one-corner case has one neighbour going straight on. What is left turns at both ends
  // without forming a U, as in E, N, E. The U test must come before the final branch, which would
  // otherwise absorb it.
  for_each_edge(engine, [&](const LatticeEdge* e) {
    const int d = e->direction, dp = e->prev->direction, dn = e->next->direction;
    if (dp == d && dn == d)
      ++s;
    else if (directions_perpendicular(dn, d) && directions_opposite(dp, dn))
      ++u;
    else if ((dp == d) != (dn == d))
      ++one;
    else
      ++two;
  });
  *straight = s;
  *u_shape = u;
  *one_corner = one;
  *two_corners = two;
}

// Counts what geometry and occupancy permit; frozen edges, the fixed pool range and the edge
// limits are not consulted.
void count_possible_moves(const LatticeKnot* engine, int* minus2, int* zero, int* plus2) {
  int m = 0, z = 0, p = 0;
  // On the unit square each of the 4 edges can be pushed out in 3 directions, giving 12. The
  // general loop would also count its U shapes as -2 moves, though the square cannot shrink
  // further.
  if (engine->edges_in_use == 4) {
    *minus2 = 0;
    *zero = 0;
    *plus2 = 12;
    return;
  }
  for_each_edge(engine, [&](const LatticeEdge* e) {
    const LatticeEdge* n = e->next;
    for (int q : kPerpendicularDirections[e->direction]) {
      // A +2 move shifts the edge by q and adds two connecting edges. In these two directions a
      // connecting edge would run back along the neighbouring edge, so they do not count.
      if (q == n->direction || q == kOppositeDirection[e->prev->direction]) continue;
      if (engine->site(e->start + kLatticeSteps[q]) == 0 && engine->site(n->start + kLatticeSteps[q]) == 0) ++p;
    }
    if (directions_perpendicular(e->direction, n->direction)) {
      // A 0 move flips the corner to the opposite vertex of its square, which must be free.
      if (engine->site(e->start + n->step) == 0) ++z;
      // Here the next edge is the base of a U; a -2 move pulls it in and drops both sides, so no
      // new site has to be free.
      if (directions_opposite(e->direction, n->next->direction)) ++m;
    }
  });
  *minus2 = m;
  *zero = z;
  *plus2 = p;
}

// The result is 0 as soon as two successive edges share a direction and 1 when there is no such
// pair.
int has_straight_pair(const LatticeKnot* engine) {
  bool straight = false;
  for_each_edge(engine, [&](const LatticeEdge* e) { straight = straight || e->direction == e->next->direction; });
  return straight ? 0 : 1;
}

// Scans the whole grid and counts bytes equal to 1 exactly, so sites given another value by
// set_knot_sites or set_corner_sites are left out.
int count_occupied_sites(const LatticeKnot* engine) {
  if (!engine) return 0;
  return static_cast<int>(std::count(engine->occupancy.begin(), engine->occupancy.end(), uint8_t{1}));
}

// Looks only at the knot's own sites. For value 1 it matches count_occupied_sites when the grid
// holds no marks away from the knot.
int count_knot_sites_with_value(const LatticeKnot* engine, int value) {
  int n = 0;
  for_each_knot_site(engine, [&](const LatticeIVec3& p) { n += engine->site(p) == value; });
  return n;
}

// The value is cut to one byte, so 256 would store 0 and make the sites look free.
void set_knot_sites(LatticeKnot* engine, int value) {
  for_each_knot_site(engine, [&](const LatticeIVec3& p) { engine->site(p) = static_cast<uint8_t>(value); });
}

void fill_knot_sites(LatticeKnot* engine) { set_knot_sites(engine, 1); }

// Writes to the site that completes each corner's square, whether or not the knot occupies it. At
// a tight corner this overwrites one of the knot's own marks; fill_knot_sites sets those back to
// 1.
void set_corner_sites(LatticeKnot* engine, int value) {
  for_each_edge(engine, [&](const LatticeEdge* e) {
    if (directions_perpendicular(e->direction, e->next->direction))
      engine->site(e->start + e->next->step) = static_cast<uint8_t>(value);
  });
}

// The word begins at the component's first edge, so the same polygon can give any rotation of its
// word: a unit square may read ENWS or NWSE.
std::string lattice_news_word(const LatticeKnot* engine) {
  if (!engine || !engine->first_component) return std::string();
  if (engine->component_count > 1) return "unknown";
  const LatticeComponent* c = engine->first_component;
  std::string word;
  word.reserve(static_cast<std::size_t>(c->edge_count));
  const LatticeEdge* e = c->first;
  for (int k = 0; k < c->edge_count; ++k, e = e->next)
    word.push_back(e->direction >= 0 && e->direction < 6 ? kLatticeLetters[e->direction] : '?');
  return word;
}

// On failure the letter is left unwritten, so check the result before using it.
bool lattice_step_letter(char* letter, const LatticeIVec3& step) {
  const int d = direction_of_step(step);
  if (d < 0) return false;
  *letter = kLatticeLetters[d];
  return true;
}

// Points of all components follow one another with no separator, in knot coordinates. One point is
// given per edge, so an open path's far end is absent.
std::vector<LatticeIVec3> lattice_point_list(const LatticeKnot* engine) {
  std::vector<LatticeIVec3> points;
  if (!engine) return points;
  points.reserve(static_cast<std::size_t>(engine->edges_in_use));
  for_each_edge(engine, [&](const LatticeEdge* e) { points.push_back(e->start - engine->offset); });
  return points;
}

void describe_lattice_edge(const char* label, const LatticeEdge* e) {
  const int d = e->direction;
  std::printf("%s, ID %d, loc %d %d %d, dir %d %d %d : %s, prev %d, next %d, ", label, e->id, e->start.x - 128,
              e->start.y - 128, e->start.z - 128, e->step.x, e->step.y, e->step.z,
              d >= 0 && d < 6 ? kLatticeDirectionNames[d] : "none", e->prev->id, e->next->id);
  // The four flags test the back link of the next edge, the forward link of the previous one, and
  // whether the edge meets each of them in space. An intact closed ring prints YYYY; the last edge
  // of an open path prints YYNY, because its next link jumps the gap.
  std::printf("%c%c%c%c\n", e->next->prev == e ? 'Y' : 'N', e->prev->next == e ? 'Y' : 'N',
              e->start + e->step == e->next->start ? 'Y' : 'N',
              e->prev->start + e->prev->step == e->start ? 'Y' : 'N');
}

// The prev and next columns hold ids, which never change, while locpool is the current slot and
// shifts as edges are swapped. Success is reported only if the final commit succeeds.
bool write_lattice_csv(const LatticeKnot* engine, const char* path) {
  if (!engine) return false;
  AtomicOutput out;
  if (!out.open(path, AtomicOutput::Mode::kReplace, false, true)) return false;
  std::FILE* f = out.file();
  std::fprintf(f, "ID, component, xstart, ystart, zstart, direction, locpool, prev, next, tclasp, parsite\n");
  for_each_edge(engine, [&](const LatticeEdge* e) {
    const LatticeIVec3 p = e->start - engine->offset;
    const int d = e->direction;
    // Clasp and parallel-site partners are not tracked by the engine yet: -1 means none.
    std::fprintf(f, "%d, %d, %d, %d, %d, %s, %d, %d, %d, %d, %d\n", e->id, e->component->index, p.x, p.y, p.z,
                 d >= 0 && d < 6 ? kLatticeDirectionNames[d] : "none", e->pool_index, e->prev->id, e->next->id, -1,
                 -1);
  });
  return out.commit();
}
