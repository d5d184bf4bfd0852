/*
 * Draws an arrow as flat polygons: two vectors perpendicular to the direction and the shared
 * circle tables give a ring, and every ring step emits one shaft quad and one head triangle
 * through surface_primitives. Step i also reads entry i + 1, so the tables must be filled
 * beforehand with one entry more than tube_ring_size().
 */
#include "render/arrow_glyph.h"

#include <cmath>

#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"

namespace {
Vec3 scaled_unit(const Vec3& v, double s) {
  double l = compute_length(v);
  return l > 0 ? Vec3{s * v.x / l, s * v.y / l, s * v.z / l} : Vec3{};
}
Vec3 unit(const Vec3& v) { return scaled_unit(v, 1.0); }
}  // namespace

void draw_arrow(const Vec3& base, const Vec3& direction, int /*facets*/, double length_factor, double shaft_radius,
                double head_radius, double head_length, double head_setback) {
  if (!graphics_on) return;
  const double length = compute_length(direction);
  if (length == 0) return;
  const double a = par::ascale;
  const double r = a * shaft_radius;
  // The head's rim reuses the shaft's ring vectors stretched by g: with ascale 2, radii 0.2 and
  // 0.5 give r = 0.4, g = 2.5 and a rim of 1.0. A zero shaft radius makes g 0, so the head
  // collapses with the shaft.
  const double g = r != 0 ? a * head_radius / r : 0.0;
  const Vec3 u{direction.x / length, direction.y / length, direction.z / length};
  Vec3 e, k, d, tmp;
  add_vector(e, base, mult_vector(tmp, direction, length_factor));
  add_vector(k, e, mult_vector(tmp, u, -a * head_setback));
  add_vector(d, k, mult_vector(tmp, u, a * head_length));
  // A helper axis parallel to direction would give a zero cross product, so a mostly vertical
  // arrow such as (0, 0, 5) takes kAxisX and the others kAxisZ.
  Vec3 pa = (direction.z * direction.z > direction.x * direction.x + direction.y * direction.y) ? kAxisX : kAxisZ;
  Vec3 p, q;
  compute_cross_product(p, direction, pa);
  compute_cross_product(q, p, direction);
  p = scaled_unit(p, r);
  q = scaled_unit(q, r);
  const int n = tube_ring_size();
  const double* ta = tube_circle_tables[0].data();
  const double* tb = tube_circle_tables[1].data();
  if (!ta) return;
  const PrimitiveTable& out = surface_primitives;
  for (int i = 0; i < n; ++i) {
    Vec3 r0{ta[i] * q.x + tb[i] * p.x, ta[i] * q.y + tb[i] * p.y, ta[i] * q.z + tb[i] * p.z};
    Vec3 r1{ta[i + 1] * q.x + tb[i + 1] * p.x, ta[i + 1] * q.y + tb[i + 1] * p.y, ta[i + 1] * q.z + tb[i + 1] * p.z};
    Vec3 m0 = unit(r0), m1 = unit(r1);
    Vec3 v;
    out.begin_polygon();
    out.normal(m0.data());
    out.vertex(add_vector(v, base, r0).data());
    out.normal(m1.data());
    out.vertex(add_vector(v, base, r1).data());
    out.vertex(add_vector(v, e, r1).data());
    out.normal(m0.data());
    out.vertex(add_vector(v, e, r0).data());
    out.end_polygon();
    Vec3 h0, h1, s1, s2, h;
    add_vector(h0, k, mult_vector(tmp, r0, g));
    add_vector(h1, k, mult_vector(tmp, r1, g));
    h = unit(compute_cross_product(h, subtract_vector(s1, h1, h0), subtract_vector(s2, d, h0)));
    out.normal(h.data());
    out.begin_polygon();
    out.vertex(h0.data());
    out.vertex(h1.data());
    out.vertex(d.data());
    out.end_polygon();
  }
}
