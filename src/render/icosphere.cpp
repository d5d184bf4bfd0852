/*
 * Feeds the icosahedron subdivision into OpenGL one triangle at a time through a lambda, which
 * also writes the triangle to icos_vertex_file while that is set. Without graphics the function
 * returns before either output, so no vertex lines are written then.
 */
#include "render/icosphere.h"

#include <GL/freeglut.h>

#include "core/program_mode.h"
#include "core/vectors.h"
#include "render/icosahedron_subdivision.h"

std::FILE* icos_vertex_file = nullptr;

int draw_icosphere(int level, int with_normals) {
  if (!graphics_on) return 0;
  const bool normals = with_normals != 0;
  const IcosTriangleSink emit = [normals](const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    for (const Vec3* p : {&p1, &p2, &p3}) {
      // On the unit sphere a point is its own normal.
      if (normals) glNormal3dv(p->data());
      // A vertex takes the normal that is current at this call, so the normal has to be set first.
      glVertex3dv(p->data());
    }
    if (icos_vertex_file)
      std::fprintf(icos_vertex_file, "%f %f %f|%f %f %f|%f %f %f\n", p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y,
                   p3.z);
  };
  return subdivide_icosahedron({level, IcosLimitPolicy::kRefuseAndComplain, kNoIcosTimeLimit, IcosOrder::kOutward}, emit) ? 1 : 0;
}
