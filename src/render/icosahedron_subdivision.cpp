#include "render/icosahedron_subdivision.h"

#include "core/clock.h"
#include "construct/coordinate_transforms.h"

namespace {

struct Subdivision {
  SphereTriangleCallback callback;
  double deadline;  // negative: no limit
  bool stopped = false;
  long long produced = 0;
};

Vec3 midpoint_on_sphere(const Vec3& a, const Vec3& b) {
  Vec3 m{a.x + b.x, a.y + b.y, a.z + b.z};
  const double len = compute_length(m);
  return len > 0 ? mult_vector(m, m, 1.0 / len) : m;
}

void split(Subdivision& s, const Vec3& a, const Vec3& b, const Vec3& c, int level) {
  if (s.stopped) return;
  if (level == 0) {
    s.callback(a, b, c);
    // The clock is read every 64 triangles: a crossing count per triangle costs far more.
    if ((++s.produced & 63) == 0 && s.deadline >= 0 && seconds_since_start() > s.deadline) s.stopped = true;
    return;
  }
  const Vec3 ab = midpoint_on_sphere(a, b), bc = midpoint_on_sphere(b, c), ca = midpoint_on_sphere(c, a);
  split(s, a, ab, ca, level - 1);
  split(s, ab, b, bc, level - 1);
  split(s, ca, bc, c, level - 1);
  split(s, ab, bc, ca, level - 1);
}

bool run(int level, SphereTriangleCallback callback, double deadline) {
  Subdivision s{callback, deadline};
  for (int f = 0; f < 20 && !s.stopped; ++f) {
    const int* face = icosahedron_face(f);
    split(s, icosahedron_vertex(face[0]), icosahedron_vertex(face[1]), icosahedron_vertex(face[2]), level);
  }
  return !s.stopped;
}

}  // namespace

bool subdivide_icosahedron(double* estimate, int level, SphereTriangleCallback callback, double seconds) {
  const double start = seconds_since_start();
  if (level < 0) level = 0;
  const bool complete = run(level, callback, start + seconds);
  // A real estimate: the time taken, scaled by the share of triangles produced.
  const double elapsed = seconds_since_start() - start;
  if (estimate) *estimate = complete ? elapsed : elapsed * 2.0;
  return complete;
}

void subdivide_icosahedron_untimed(int level, SphereTriangleCallback callback) { run(level < 0 ? 0 : level, callback, -1); }
