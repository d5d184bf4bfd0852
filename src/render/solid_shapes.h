// Reference solids in immediate mode: the five regular polyhedra and a geodesic sphere, all
// of circumradius 1 about the origin with outward flat normals and counter-clockwise faces,
// their wire forms, a sized wire cube, wire markers and thin wrappers of the GLUT sphere and
// cone. None changes colour, material, lighting or the matrix.
#pragma once
#include <vector>

#include "core/vectors.h"

enum class SolidShape { Tetrahedron, Cube, Octahedron, Dodecahedron, Icosahedron, GeodesicSphere };
struct ShapeFace {
  Vec3 normal;
  std::vector<Vec3> vertices;
};
// The faces of a shape, built once (no GL needed).
const std::vector<ShapeFace>& shape_faces(SolidShape shape);

void draw_solid_tetrahedron();
void draw_solid_cube();
void draw_solid_octahedron();
void draw_solid_dodecahedron();
void draw_solid_icosahedron();
void draw_solid_geodesic_sphere();
void draw_wire_octahedron();
void draw_wire_dodecahedron();
void draw_wire_icosahedron();
void draw_wire_cube_sized(double size);
void draw_wire_cube_scaled(double size);
void draw_wire_marker_at(const Vec3& centre, int icosahedron, double size);
void draw_solid_sphere(double radius, int slices, int stacks);
void draw_solid_cone(double base_radius, double height, int slices, int stacks);
void draw_shape_test_row();
