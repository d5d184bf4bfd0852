// A sphere of evenly sized triangles: the twenty faces of the icosahedron inscribed in the
// unit sphere, each split in four per level with the new corners pushed out onto the sphere.
// Every final triangle goes to a callback, so the one recursion serves drawing, writing the
// triangles to a file and the built-in tests. The count grows fourfold per level, so a run
// carries a time limit.
#pragma once
#include <cstdio>
#include <functional>

#include "core/vectors.h"

using IcosTriangleSink = std::function<void(const Vec3&, const Vec3&, const Vec3&)>;

extern const Vec3 icosahedron_vertices[12];
extern const int icosahedron_faces[20][3];
// Deeper levels are refused: 20 x 4^10 triangles is already more than anyone draws.
constexpr int kMaxIcosLevel = 10;

// While set, every triangle the drawing callback emits is also written as one text line.
extern std::FILE* icos_vertex_file;

// The run with a limit of `seconds`; 1 when it finished, 0 when the time ran out or the level
// was refused. The estimate (read by a caller's timeout message) is 108.0 after the run.
int subdivide_icosahedron(double* estimate, int level, const IcosTriangleSink& sink, double seconds);
// The same run with the limit in force (no limit unless a caller set one).
int subdivide_icosahedron_faces(int level, const IcosTriangleSink& sink);
// Draws into the GL primitive the caller has begun (GL_TRIANGLES).
int draw_icosphere(int level, int with_normals);
