/*
 * Writes obstacle bytes straight into the engine's occupancy grid. Knot coordinates become grid
 * positions by adding the engine's offset. Boxes are clamped and may touch the outer faces, while
 * spheres and the spreading sites of a dilation stay one site inside them. The moving walls are
 * thin boxes placed from the knot's bounding box.
 */
#include "lattice/lattice_obstacles.h"

#include <algorithm>
#include <cstdlib>

#include "core/messages.h"

namespace {
LatticeIVec3 clamped_site(const LatticeKnot* engine, const LatticeIVec3& p) {
  // Widen first: a corner far outside must not wrap around when the offset is added.
  const auto c = [](int64_t v, int dimension) {
    // A point outside moves to the nearest face: on an axis of 64 sites, 70 becomes 63 and -5
    // becomes 0.
    return static_cast<int>(std::clamp<int64_t>(v, 0, dimension - 1));
  };
  return {c(int64_t{p.x} + engine->offset.x, lattice_size.x), c(int64_t{p.y} + engine->offset.y, lattice_size.y),
          c(int64_t{p.z} + engine->offset.z, lattice_size.z)};
}
}  // namespace

void set_lattice_box(LatticeKnot* engine, int value, const LatticeIVec3& a, const LatticeIVec3& b) {
  if (!engine || engine->occupancy.empty()) return;
  const LatticeIVec3 lo = clamped_site(engine, a), hi = clamped_site(engine, b);
  // The clamped corners only matter when the unclamped box is not empty.
  if (b.x < a.x || b.y < a.y || b.z < a.z) return;
  const uint8_t byte = static_cast<uint8_t>(value);
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y) {
      // Sites along x lie next to each other, so a whole row is filled in one run.
      uint8_t* row = &engine->site({lo.x, y, z});
      std::fill(row, row + (hi.x - lo.x + 1), byte);
    }
}

void fill_lattice_box(LatticeKnot* engine, const LatticeIVec3& a, const LatticeIVec3& b) {
  set_lattice_box(engine, 1, a, b);
}

void clear_lattice_box(LatticeKnot* engine, const LatticeIVec3& a, const LatticeIVec3& b) {
  set_lattice_box(engine, 0, a, b);
}

void set_lattice_sphere(LatticeKnot* engine, int value, std::string* message, double radius, double cx, double cy,
                        double cz) {
  if (message)
    *message = format_text("%s lattice with sphere of radius %.2f centered at (%.2f, %.2f, %.2f)\n",
                           value == 1 ? "filling" : "clearing", radius, cx, cy, cz);
  if (!engine || engine->occupancy.empty()) return;
  const double x0 = cx + engine->offset.x, y0 = cy + engine->offset.y, z0 = cz + engine->offset.z;
  // Squares are compared, strictly: radius 0 writes nothing, and a negative radius acts like its
  // absolute value.
  const double r2 = radius * radius;
  const uint8_t byte = static_cast<uint8_t>(value);
  for (int z = 1; z < lattice_size.z - 1; ++z)
    for (int y = 1; y < lattice_size.y - 1; ++y)
      for (int x = 1; x < lattice_size.x - 1; ++x) {
        const double dx = x - x0, dy = y - y0, dz = z - z0;
        if (dx * dx + dy * dy + dz * dz < r2) engine->site({x, y, z}) = byte;
      }
}

void invert_lattice(LatticeKnot* engine) {
  if (!engine) return;
  for (uint8_t& b : engine->occupancy) b = b == 1 ? 0 : 1;
}

// New sites are marked 2 during the sweep and turned into 1 afterwards. Written as 1 at once, they
// would spread again in the same sweep and run on along the scan. No site may hold 2 beforehand,
// since it would become 1 as well.
void dilate_lattice(LatticeKnot* engine) {
  if (!engine || engine->occupancy.empty()) return;
  uint8_t* g = engine->occupancy.data();
  const int64_t sy = engine->stride_y, sz = engine->stride_z;
  const int64_t neighbours[6] = {1, -1, sy, -sy, sz, -sz};
  // Staying one site inside the faces keeps each neighbour index within the grid.
  for (int z = 1; z < lattice_size.z - 1; ++z)
    for (int y = 1; y < lattice_size.y - 1; ++y) {
      const int64_t row = engine->site_index({0, y, z});
      for (int x = 1; x < lattice_size.x - 1; ++x) {
        const int64_t i = row + x;
        if (g[i] != 1) continue;
        for (int64_t d : neighbours)
          if (g[i + d] == 0) g[i + d] = 2;
      }
    }
  for (uint8_t& b : engine->occupancy)
    if (b == 2) b = 1;
}

int move_lattice_wall(LatticeKnot* engine, const char* side, int limit, int32_t walls[6], int* changed) {
  *changed = 0;
  if (!engine || !side || !side[0] || !side[1]) return 0;
  const char sign = side[0], letter = side[1];
  if (sign != '-' && sign != '+') return 0;
  int axis = -1;
  bool beside = false;
  switch (letter) {
    case 'x': axis = 0; beside = true; break;
    case 'y': axis = 1; beside = true; break;
    case 'z': axis = 2; beside = true; break;
    case 'X': axis = 0; break;
    case 'Y': axis = 1; break;
    case 'Z': axis = 2; break;
    default: return 0;
  }
  LatticeIVec3 lo, hi;
  lattice_bounding_box(engine, &lo, &hi);
  const auto component = [](const LatticeIVec3& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };
  const bool upper = sign == '+';
  const int extreme = component(upper ? hi : lo, axis);
  // With the knot's highest x at 7, "+x" gives 8 and "+X" gives 7.
  const int position = beside ? (upper ? extreme + 1 : extreme - 1) : extreme;
  // A wall nearer the origin than limit is held back: the side was understood, so 1 is returned,
  // but nothing is written or recorded.
  if (std::abs(position) < limit) return 1;
  if (beside) {
    // Lower walls use slots 0 to 2 and upper ones 3 to 5. One is added in changed so that 0 can
    // mean no movement.
    const int index = upper ? axis + 3 : axis;
    if (walls[index] != position) *changed = index + 1;
    walls[index] = position;
  }
  // On the other two axes the slab spans nearly the whole lattice, for example -30 to 30 for 64
  // sites.
  LatticeIVec3 a{2 - lattice_size.x / 2, 2 - lattice_size.y / 2, 2 - lattice_size.z / 2};
  LatticeIVec3 b{lattice_size.x / 2 - 2, lattice_size.y / 2 - 2, lattice_size.z / 2 - 2};
  int* ca[3] = {&a.x, &a.y, &a.z};
  int* cb[3] = {&b.x, &b.y, &b.z};
  *ca[axis] = *cb[axis] = position;
  fill_lattice_box(engine, a, b);
  return 1;
}
