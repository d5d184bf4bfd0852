// The icosahedron's 20 faces subdivided onto the unit sphere: the geodesic spheres that the
// scenery's crossing-number sphere is made of.
#pragma once
#include "core/vectors.h"

using SphereTriangleCallback = void (*)(const Vec3& a, const Vec3& b, const Vec3& c);

// Subdivides every face level times (each triangle into four, new corners pushed onto the unit
// sphere) and passes each final triangle (20 * 4^level of them) to the callback. Stops once
// seconds have passed and gives false; true when every triangle was produced. The estimate
// (in seconds) of the whole subdivision goes to *estimate.
bool subdivide_icosahedron(double* estimate, int level, SphereTriangleCallback callback, double seconds);
void subdivide_icosahedron_untimed(int level, SphereTriangleCallback callback);
