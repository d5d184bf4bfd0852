/*
 * Produces the triangles of a sphere by depth-first recursion from the 20 faces of an icosahedron.
 * subdivide_icosahedron settles the level, starts the clock in a Run and hands each face to split,
 * which replaces a triangle by four until the level is used up and then calls the sink. The whole
 * recursion shares that Run: once its stopped flag is set, pending calls return at once and the
 * face loop ends. Triangles already passed to the sink are not taken back.
 */
#include "render/icosahedron_subdivision.h"

#include "construct/icosahedron.h"
#include "core/clock.h"
#include "core/complain.h"

namespace {

struct Run {
  const IcosTriangleSink& sink;
  const IcosSubdivision& settings;
  double start = 0;
  bool stopped = false;
  long long produced = 0;
};

// The sum is not halved, since scaling to length 1 gives the same point: (1,0,0) and (0,1,0) give
// (0.707, 0.707, 0). Opposite points sum to zero, which is returned as it is to avoid a division
// by zero.
Vec3 unit_midpoint(const Vec3& a, const Vec3& b) {
  Vec3 m{a.x + b.x, a.y + b.y, a.z + b.z};
  const double len = compute_length(m);
  return len > 0 ? mult_vector(m, m, 1.0 / len) : m;
}

// A run without a limit gets its answer from the first test and never reads the clock.
bool out_of_time(const Run& r) {
  return r.settings.seconds != kNoIcosTimeLimit && seconds_since_start() - r.start > r.settings.seconds;
}

void split(Run& r, int level, const Vec3& a, const Vec3& b, const Vec3& c) {
  // After the limit the rest of the run unwinds.
  if (r.stopped) return;
  const bool complaining = r.settings.policy == IcosLimitPolicy::kRefuseAndComplain;
  if (complaining && out_of_time(r)) {
    r.stopped = true;
    complain("icosahedron subdivision timeout");
    return;
  }
  if (level <= 0) {
    r.sink(a, b, c);
    // Quietly the clock is read every 64 triangles: a crossing count per triangle costs far more.
    if (!complaining && (++r.produced & 63) == 0 && out_of_time(r)) r.stopped = true;
    return;
  }
  const Vec3 ab = unit_midpoint(a, b), bc = unit_midpoint(b, c), ca = unit_midpoint(c, a);
  split(r, level - 1, a, ab, ca);
  split(r, level - 1, ab, b, bc);
  split(r, level - 1, ca, bc, c);
  // Both orders wind the middle triangle the same way, since ca, ab, bc is a rotation of ab, bc,
  // ca.
  if (r.settings.order == IcosOrder::kOutward)
    split(r, level - 1, ca, ab, bc);
  else
    split(r, level - 1, ab, bc, ca);
}

}  // namespace

bool subdivide_icosahedron(const IcosSubdivision& settings, const IcosTriangleSink& sink, double* estimate) {
  int level = settings.level;
  if (settings.policy == IcosLimitPolicy::kRefuseAndComplain) {
    if (level < 0 || level > kMaxIcosLevel) {
      complain_with_int("!icosahedron level %d refused (0 to 10)", level);
      if (estimate) *estimate = 108.0;
      return false;
    }
  } else if (level < 0) {
    level = 0;
  }
  Run r{sink, settings, seconds_since_start()};
  for (int k = 0; k < 20 && !r.stopped; ++k) {
    if (settings.order == IcosOrder::kOutward) {
      const int* f = icosahedron_faces[19 - k];
      split(r, level, icosahedron_vertices[f[0]], icosahedron_vertices[f[2]], icosahedron_vertices[f[1]]);
    } else {
      const int* f = icosahedron_faces[k];
      split(r, level, icosahedron_vertices[f[0]], icosahedron_vertices[f[1]], icosahedron_vertices[f[2]]);
    }
  }
  if (estimate) {
    if (settings.policy == IcosLimitPolicy::kRefuseAndComplain) {
      *estimate = 108.0;
    } else {
      // The time taken, scaled by the share of triangles produced.
      const double elapsed = seconds_since_start() - r.start;
      *estimate = r.stopped ? elapsed * 2.0 : elapsed;
    }
  }
  return !r.stopped;
}
