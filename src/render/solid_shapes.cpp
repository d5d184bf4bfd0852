/*
 * Builds the face lists of six solids on first request and draws them filled or as outlines.
 * shape_faces looks in a static cache and calls build on a miss; build gathers the corners of a
 * face in whatever order is handy and lets orient wind them, while the geodesic sphere is cut from
 * the cached icosahedron. The drawing functions return without a GL call when graphics_on is off,
 * but shape_faces works either way. Sized and placed variants wrap the same unit shapes in a
 * pushed matrix.
 */
#include "render/solid_shapes.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/program_mode.h"

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0;

Vec3 unit(const Vec3& v) {
  Vec3 out = v;
  return normalize_vector(out, v);
}
// Azimuth is measured from the x axis about z, so 90 degrees gives (0, radius, height).
Vec3 ring_point(double height, double radius, double azimuth_degrees) {
  return {radius * std::cos(azimuth_degrees * kDegree), radius * std::sin(azimuth_degrees * kDegree), height};
}

// Orders a face's vertices counter-clockwise seen from outside (along its normal).
void orient(ShapeFace& f) {
  // Fewer than three vertices have no winding, and an empty face would make the mean below divide
  // by zero.
  if (f.vertices.size() < 3) return;
  Vec3 centre{};
  for (const Vec3& v : f.vertices) add_vector(centre, centre, v);
  mult_vector(centre, centre, 1.0 / static_cast<double>(f.vertices.size()));
  Vec3 e1, e2;
  // e1 points from the centre to vertex 0 and e2 = normal x e1 lies a quarter turn
  // counter-clockwise from it. With a unit normal both have the same length, so atan2 of the two
  // dot products is the true angle.
  subtract_vector(e1, f.vertices[0], centre);
  compute_cross_product(e2, f.normal, e1);
  // Vertex 0 defines angle zero and stays first; the sort covers only the rest.
  std::stable_sort(f.vertices.begin() + 1, f.vertices.end(), [&](const Vec3& a, const Vec3& b) {
    Vec3 da, db;
    subtract_vector(da, a, centre);
    subtract_vector(db, b, centre);
    double aa = std::atan2(compute_dot_product(da, e2), compute_dot_product(da, e1));
    double ab = std::atan2(compute_dot_product(db, e2), compute_dot_product(db, e1));
    // atan2 gives negative angles past half a turn; a full turn is added so that -90 degrees
    // becomes 270 and sorts last instead of first.
    if (aa < 0) aa += 2 * 3.14159265358979323846;
    if (ab < 0) ab += 2 * 3.14159265358979323846;
    return aa < ab;
  });
}

ShapeFace face_of(const Vec3& normal, std::vector<Vec3> vertices) {
  ShapeFace f{normal, std::move(vertices)};
  orient(f);
  return f;
}

// Index 0 is the top, 1 to 5 the upper ring, 6 to 10 the lower ring turned by 36 degrees, 11 the
// bottom. The triangle table relies on this numbering. Height 1/sqrt(5) and radius 2/sqrt(5) give
// 1/5 + 4/5 = 1, so the rings lie on the unit sphere.
std::array<Vec3, 12> icosahedron_vertices() {
  std::array<Vec3, 12> v;
  v[0] = {0, 0, 1};
  for (int k = 0; k < 5; ++k) {
    v[static_cast<std::size_t>(1 + k)] = ring_point(1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 90 + 72 * k);
    v[static_cast<std::size_t>(6 + k)] = ring_point(-1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 126 + 72 * k);
  }
  v[11] = {0, 0, -1};
  return v;
}
// Five triangles round the top, ten in the band between the rings and five round the bottom make
// 20. The % 5 closes each ring: for k = 4 the next upper vertex is 1 again.
std::vector<std::array<int, 3>> icosahedron_triangles() {
  std::vector<std::array<int, 3>> t;
  for (int k = 0; k < 5; ++k) t.push_back({0, 1 + k, 1 + (k + 1) % 5});
  for (int k = 0; k < 5; ++k) {
    t.push_back({1 + k, 6 + k, 1 + (k + 1) % 5});
    t.push_back({6 + k, 6 + (k + 1) % 5, 1 + (k + 1) % 5});
  }
  for (int k = 0; k < 5; ++k) t.push_back({11, 6 + (k + 1) % 5, 6 + k});
  return t;
}
// The sum of the corners points the same way as their mean, so no division is needed. On a regular
// triangle this is both the outward normal and, for the dual solid, a vertex.
Vec3 centre_direction(const Vec3& a, const Vec3& b, const Vec3& c) {
  return unit(Vec3{a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z});
}

std::vector<ShapeFace> build(SolidShape s) {
  std::vector<ShapeFace> faces;
  switch (s) {
    case SolidShape::Tetrahedron: {
      const double r2 = std::sqrt(2.0);
      std::array<Vec3, 4> v{Vec3{0, 0, -1}, Vec3{0, 2 * r2 / 3, 1.0 / 3}, Vec3{std::sqrt(2.0 / 3), -r2 / 3, 1.0 / 3},
                            Vec3{-std::sqrt(2.0 / 3), -r2 / 3, 1.0 / 3}};
      // Each face leaves out one vertex, and its outward normal is that vertex negated: leaving
      // out v[0] = (0, 0, -1) gives the face at z = 1/3 with normal (0, 0, 1).
      for (int opposite = 3; opposite >= 0; --opposite) {
        std::vector<Vec3> f;
        for (int k = 0; k < 4; ++k)
          if (k != opposite) f.push_back(v[static_cast<std::size_t>(k)]);
        Vec3 n;
        faces.push_back(face_of(negate_vector(n, v[static_cast<std::size_t>(opposite)]), f));
      }
      break;
    }
    case SolidShape::Cube: {
      const double c = 1 / std::sqrt(3.0);
      const Vec3 normals[6] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
      for (const Vec3& n : normals) {
        std::vector<Vec3> f;
        // The bits of k pick the signs of x, y and z. For normal (0, 0, 1) corners 4, 5, 6, 7 pass
        // the test, an order that would cross over itself; orient makes it 4, 5, 7, 6.
        for (int k = 0; k < 8; ++k) {
          Vec3 v{(k & 1) ? c : -c, (k & 2) ? c : -c, (k & 4) ? c : -c};
          if (compute_dot_product(v, n) > 0) f.push_back(v);
        }
        faces.push_back(face_of(n, f));
      }
      break;
    }
    case SolidShape::Octahedron: {
      const double c = 1 / std::sqrt(3.0);
      // One face per octant. An odd number of negative signs mirrors the corner order, which
      // face_of puts right.
      for (int k = 0; k < 8; ++k) {
        double sx = (k & 1) ? -1 : 1, sy = (k & 2) ? -1 : 1, sz = (k & 4) ? -1 : 1;
        faces.push_back(face_of({sx * c, sy * c, sz * c}, {Vec3{sx, 0, 0}, Vec3{0, sy, 0}, Vec3{0, 0, sz}}));
      }
      break;
    }
    case SolidShape::Icosahedron: {
      auto v = icosahedron_vertices();
      for (const auto& t : icosahedron_triangles()) {
        const Vec3 &a = v[static_cast<std::size_t>(t[0])], &b = v[static_cast<std::size_t>(t[1])],
                   &c = v[static_cast<std::size_t>(t[2])];
        faces.push_back(face_of(centre_direction(a, b, c), {a, b, c}));
      }
      break;
    }
    case SolidShape::Dodecahedron: {
      // The pentagon about each icosahedron vertex joins the centres of its five faces.
      auto v = icosahedron_vertices();
      auto tris = icosahedron_triangles();
      for (int i = 0; i < 12; ++i) {
        std::vector<Vec3> f;
        for (const auto& t : tris)
          if (t[0] == i || t[1] == i || t[2] == i)
            f.push_back(centre_direction(v[static_cast<std::size_t>(t[0])], v[static_cast<std::size_t>(t[1])],
                                         v[static_cast<std::size_t>(t[2])]));
        faces.push_back(face_of(v[static_cast<std::size_t>(i)], f));
      }
      break;
    }
    case SolidShape::GeodesicSphere: {
      // The references a, b and c below point into the cached icosahedron, which stays unchanged
      // while this shape is built.
      for (const ShapeFace& big : shape_faces(SolidShape::Icosahedron)) {
        const Vec3 &a = big.vertices[0], &b = big.vertices[1], &c = big.vertices[2];
        Vec3 ab = unit(Vec3{a.x + b.x, a.y + b.y, a.z + b.z}), bc = unit(Vec3{b.x + c.x, b.y + c.y, b.z + c.z}),
             ca = unit(Vec3{c.x + a.x, c.y + a.y, c.z + a.z});
        // Three corner triangles and the middle one, 80 in all. Each keeps the winding of the big
        // face, so face_of is not needed.
        for (const std::array<Vec3, 3>& t : {std::array<Vec3, 3>{a, ab, ca}, std::array<Vec3, 3>{ab, b, bc},
                                             std::array<Vec3, 3>{ca, bc, c}, std::array<Vec3, 3>{ab, bc, ca}}) {
          Vec3 n;
          compute_triangle_normal(n, t[0], t[1], t[2]);
          faces.push_back({n, {t[0], t[1], t[2]}});
        }
      }
      break;
    }
  }
  return faces;
}

void draw_faces(SolidShape s) {
  if (!graphics_on) return;
  for (const ShapeFace& f : shape_faces(s)) {
    glBegin(GL_POLYGON);
    glNormal3dv(f.normal.data());
    for (const Vec3& v : f.vertices) glVertex3dv(v.data());
    glEnd();
  }
}
// Outlines are the same polygons in line mode. Fill mode is in force on return, whatever was set
// before.
void draw_wire(SolidShape s) {
  if (!graphics_on) return;
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  draw_faces(s);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
}  // namespace

const std::vector<ShapeFace>& shape_faces(SolidShape shape) {
  // Indexed by enumerator value, so its size must follow SolidShape. A fixed array keeps returned
  // references valid, even when building the geodesic sphere re-enters this function for the
  // icosahedron.
  static std::array<std::vector<ShapeFace>, 6> cache;
  auto& faces = cache[static_cast<std::size_t>(shape)];
  if (faces.empty()) faces = build(shape);
  return faces;
}

void draw_solid_tetrahedron() { draw_faces(SolidShape::Tetrahedron); }
void draw_solid_cube() { draw_faces(SolidShape::Cube); }
void draw_solid_octahedron() { draw_faces(SolidShape::Octahedron); }
void draw_solid_dodecahedron() { draw_faces(SolidShape::Dodecahedron); }
void draw_solid_icosahedron() { draw_faces(SolidShape::Icosahedron); }
void draw_solid_geodesic_sphere() { draw_faces(SolidShape::GeodesicSphere); }
void draw_wire_octahedron() { draw_wire(SolidShape::Octahedron); }
void draw_wire_dodecahedron() { draw_wire(SolidShape::Dodecahedron); }
void draw_wire_icosahedron() { draw_wire(SolidShape::Icosahedron); }

// size is the circumradius, not the edge: the unit cube's edge is 2/sqrt(3), so size 3 gives an
// edge of about 3.46.
void draw_wire_cube_sized(double size) {
  if (!graphics_on) return;
  glPushMatrix();
  glScaled(size, size, size);
  draw_wire(SolidShape::Cube);
  glPopMatrix();
}
void draw_wire_cube_scaled(double size) { draw_wire_cube_sized(size); }

void draw_wire_marker_at(const Vec3& centre, int icosahedron, double size) {
  if (!graphics_on) return;
  glPushMatrix();
  // Translating before scaling keeps size from multiplying the centre.
  glTranslated(centre.x, centre.y, centre.z);
  glScaled(size, size, size);
  draw_wire(icosahedron ? SolidShape::Icosahedron : SolidShape::Tetrahedron);
  glPopMatrix();
}

void draw_solid_sphere(double radius, int slices, int stacks) {
  if (graphics_on) glutSolidSphere(radius, slices, stacks);
}
void draw_solid_cone(double base_radius, double height, int slices, int stacks) {
  if (graphics_on) glutSolidCone(base_radius, height, slices, stacks);
}

// Outlines are drawn unlit, then the solids lit in the same seven places. Spacing 3 leaves a gap
// of at least 1 between shapes of radius 1.
void draw_shape_test_row() {
  if (!graphics_on) return;
  constexpr double xs[7] = {-8, -5, -2, 1, 4, 7, 10};
  constexpr SolidShape shapes[6] = {SolidShape::Tetrahedron, SolidShape::Cube, SolidShape::Octahedron,
                                    SolidShape::Dodecahedron, SolidShape::Icosahedron, SolidShape::GeodesicSphere};
  glDisable(GL_LIGHTING);
  for (int k = 0; k < 7; ++k) {
    glPushMatrix();
    glTranslated(xs[k], 0, 0);
    // The seventh place has no SolidShape and takes GLUT's sphere for comparison with the geodesic
    // one.
    if (k < 6)
      draw_wire(shapes[k]);
    else
      glutWireSphere(1.0, 20, 20);
    glPopMatrix();
  }
  glEnable(GL_LIGHTING);
  for (int k = 0; k < 7; ++k) {
    glPushMatrix();
    glTranslated(xs[k], 0, 0);
    if (k < 6)
      draw_faces(shapes[k]);
    else
      glutSolidSphere(1.0, 20, 20);
    glPopMatrix();
  }
}
