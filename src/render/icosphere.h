// The utility sphere's geodesic sphere drawn: the icosahedron subdivision wound outward for GL,
// and (while a file is set) each triangle also written out as one text line.
#pragma once
#include <cstdio>

// While set, every triangle the drawing emits is also written as one text line.
extern std::FILE* icos_vertex_file;

// Draws into the GL primitive the caller has begun (GL_TRIANGLES): 1 when every triangle was
// drawn, 0 when the level was refused (outside 0 to kMaxIcosLevel) or there is no graphics.
int draw_icosphere(int level, int with_normals);
