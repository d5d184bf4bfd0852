// The rotors in the scene, and the two line helpers they draw with.
#pragma once
#include "core/vectors.h"

// n points as one line loop (closed) or line strip in the colour (three doubles).
void draw_polyline(const double colour[3], const Vec3* points, int n, bool closed);
void draw_segment(const Vec3& a, const Vec3& b);
// Each shown rotor: its path; when enabled a line to the bead it carries and a wire marker at
// its point (an icosahedron while it moves, a tetrahedron while it is off).
void draw_rotors();
