#include "render/icosphere.h"

#include <GL/freeglut.h>

#include <cmath>

#include "core/clock.h"
#include "core/complain.h"
#include "core/program_mode.h"

namespace {
constexpr double kX = 0.525731112119133606;
constexpr double kZ = 0.850650808352039932;
constexpr double kNoLimit = 1e7;

struct IcosRun {
  const IcosTriangleSink* sink = nullptr;
  double start = 0;
  double limit = kNoLimit;
  bool timed_out = false;
  bool normals = false;
};
IcosRun run_state;

Vec3 unit_midpoint(const Vec3& a, const Vec3& b) {
  Vec3 m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  const double l = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
  if (l > 0) m = {m.x / l, m.y / l, m.z / l};
  return m;
}

int subdivide_triangle(int level, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  // After the first timeout the rest of the run unwinds without a word each.
  if (run_state.timed_out) return 0;
  if (seconds_since_start() - run_state.start > run_state.limit) {
    run_state.timed_out = true;
    complain("icosahedron subdivision timeout");
    return 0;
  }
  if (level <= 0) {
    (*run_state.sink)(p1, p2, p3);
    return 1;
  }
  const Vec3 m12 = unit_midpoint(p1, p2), m23 = unit_midpoint(p2, p3), m31 = unit_midpoint(p3, p1);
  subdivide_triangle(level - 1, p1, m12, m31);
  subdivide_triangle(level - 1, m12, p2, m23);
  subdivide_triangle(level - 1, m31, m23, p3);
  subdivide_triangle(level - 1, m31, m12, m23);
  return run_state.timed_out ? 0 : 1;
}

int run_faces(int level, const IcosTriangleSink& sink) {
  if (level < 0 || level > kMaxIcosLevel) {
    complain_with_int("!icosahedron level %d refused (0 to 10)", level);
    return 0;
  }
  run_state.sink = &sink;
  run_state.start = seconds_since_start();
  run_state.timed_out = false;
  int ok = 1;
  // The second and third corners swapped: the table winds the other way round.
  for (int f = 19; f >= 0 && ok; --f) {
    const int* v = icosahedron_faces[f];
    ok = subdivide_triangle(level, icosahedron_vertices[v[0]], icosahedron_vertices[v[2]],
                            icosahedron_vertices[v[1]]);
  }
  run_state.sink = nullptr;
  return ok;
}

void emit_icosphere_triangle(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  for (const Vec3* p : {&p1, &p2, &p3}) {
    // On the unit sphere a point is its own normal.
    if (run_state.normals) glNormal3dv(p->data());
    glVertex3dv(p->data());
  }
  if (icos_vertex_file)
    std::fprintf(icos_vertex_file, "%f %f %f|%f %f %f|%f %f %f\n", p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y,
                 p3.z);
}
}  // namespace

const Vec3 icosahedron_vertices[12] = {{-kX, 0, kZ}, {kX, 0, kZ}, {-kX, 0, -kZ}, {kX, 0, -kZ},
                                       {0, kZ, kX},  {0, kZ, -kX}, {0, -kZ, kX}, {0, -kZ, -kX},
                                       {kZ, kX, 0},  {-kZ, kX, 0}, {kZ, -kX, 0}, {-kZ, -kX, 0}};
const int icosahedron_faces[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                      {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                      {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                      {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
std::FILE* icos_vertex_file = nullptr;

int subdivide_icosahedron(double* estimate, int level, const IcosTriangleSink& sink, double seconds) {
  run_state.limit = seconds;
  const int ok = run_faces(level, sink);
  if (estimate) *estimate = 108.0;
  run_state.limit = kNoLimit;
  return ok;
}

int subdivide_icosahedron_faces(int level, const IcosTriangleSink& sink) { return run_faces(level, sink); }

int draw_icosphere(int level, int with_normals) {
  if (!graphics_on) return 0;
  run_state.normals = with_normals != 0;
  const IcosTriangleSink sink = emit_icosphere_triangle;
  return run_faces(level, sink);
}
