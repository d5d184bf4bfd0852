#include "export/map_brushes.h"

#include <cmath>

#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"
#include "export/icosahedron.h"
#include "render/output_functions.h"

QmapSettings qmap_settings;
std::string* qmap_file = nullptr;
std::string current_texture;
bool fixed_texture = false;
bool qmap_preview = false;
int brush_count = 0;
int entity_count = 0;

namespace {

// Lengths below this are no direction: a brush built on one would have planes of NaN.
constexpr double kNoLength = 1e-12;

Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 times(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  Vec3 c;
  return compute_cross_product(c, a, b);
}
Vec3 mid(int i, int j) { return times(plus(bead_positions[i], bead_positions[j]), 0.5); }
Vec3 mid(const Vec3& a, const Vec3& b) { return times(plus(a, b), 0.5); }
// a / |a|, or nothing (false) for a vector of no length.
bool unit(Vec3& out, const Vec3& a) {
  const double l = compute_length(a);
  if (!(l > kNoLength)) return false;
  out = times(a, 1.0 / l);
  return true;
}

std::string map_point(const Vec3& p) {
  const double s = qmap_settings.scale;
  return format_text("(%d %d %d) ", round_to_int(p.x * s), round_to_int(p.y * s), round_to_int(p.z * s));
}

// The face through point with the frame of the unit normal n (outward normal n).
void write_face_with_frame(const Vec3& point, const Vec3& n, bool flip, double offset) {
  Vec3 a, b;
  make_frame_from_direction(a, b, n);
  write_map_face(point, a, b, n, flip, offset);
}

// The mitre plane through bead i, perpendicular to the mean tangent there; with no mean
// tangent (a zero-length neighbour edge, or a bead where the string turns back) the plane is
// perpendicular to the edge's own direction. Flip 1 gives the outward normal along the
// tangent (the end of an edge), 0 against it (the start).
void write_bead_miter_plane(int i, bool flip, const Vec3& edge_direction) {
  const Vec3& p = bead_positions[i];
  Vec3 back, ahead, n;
  if (!(unit(back, minus(p, bead_positions[bead_prev[i]])) && unit(ahead, minus(bead_positions[bead_next[i]], p)) &&
        unit(n, plus(back, ahead))))
    n = edge_direction;
  write_face_with_frame(p, n, !flip, 0.0);
}

// The mitre between two ribbon segments through m2, the midpoint of beads i2 and i3, tilted
// at random by at most about 0.005 so that the mitres of a ribbon are never exactly parallel.
void write_jittered_miter_plane(int i0, int i1, int i2, int i3, int i4, int i5, const Vec3& own_direction) {
  const Vec3 m1 = mid(i0, i1), m2 = mid(i2, i3), m3 = mid(i4, i5);
  Vec3 d1, d2, n;
  if (!(unit(d1, minus(m2, m1)) && unit(d2, minus(m3, m2)) && unit(n, plus(d1, d2)))) n = own_direction;
  Vec3 a, b;
  make_frame_from_direction(a, b, n);
  a = times(a, rand_uniform() * 0.005);
  b = times(b, rand_uniform() * 0.005);
  unit(n, plus(n, plus(a, b)));
  write_face_with_frame(m2, n, false, 0.0);
}

bool first_of_open(int bead, int component) {
  const ComponentRecord& r = component_table[component];
  return !r.closed && bead == r.first;
}
bool last_of_open(int bead, int component) {
  const ComponentRecord& r = component_table[component];
  return !r.closed && bead == r.last;
}
// The two ends of the brush of edge i -> j along d (with a, b across it, a x b = d): a face
// square to the edge at the ends of an open component, else the mitres through the beads.
void write_edge_ends(int i, int component, const Vec3& a, const Vec3& b, const Vec3& d) {
  const int j = bead_next[i];
  if (last_of_open(j, component))
    write_map_face(bead_positions[j], a, b, d, false, 0.0);
  else
    write_bead_miter_plane(j, true, d);
  if (first_of_open(i, component))
    write_map_face(bead_positions[i], b, a, d, false, 0.0);
  else
    write_bead_miter_plane(i, false, d);
}
// One long face of a slab: the quad on the plane through M + offset n, half along d and
// extent across it along `across` (d x across = n, so the corners run counter-clockwise seen
// from outside).
void draw_slab_face(const Vec3& m, const Vec3& d, const Vec3& across, const Vec3& n, double offset, double half,
                    double extent) {
  const Vec3 centre = plus(m, times(n, offset)), a = times(d, half), b = times(across, extent);
  const Vec3 corners[4] = {minus(minus(centre, a), b), minus(plus(centre, a), b), plus(plus(centre, a), b),
                           plus(minus(centre, a), b)};
  for (int k = 0; k < 4; ++k) {
    surface_quad.corners[k] = corners[k];
    surface_quad.normals[k] = n;
  }
  emit_surface_quad();
}
}  // namespace

void write_map_face(const Vec3& point, const Vec3& a, const Vec3& b, const Vec3& n, bool flip, double offset) {
  const Vec3 q = plus(point, times(n, offset));
  Vec3 p1 = q, p2 = plus(q, times(b, 30)), p3 = plus(q, times(a, 30));
  if (flip) std::swap(p1, p2);
  if (!fixed_texture) {
    // The texture follows the face's outward normal (a x b, reversed by the flip), so the
    // underside of a ribbon and the start face of a slab are chosen by where they face.
    Vec3 outward = cross(a, b);
    if (flip) outward = times(outward, -1);
    const double t = compute_dot_product(outward, qmap_settings.up);
    current_texture = t > 0.8    ? qmap_settings.floor_texture
                      : t < -0.8 ? qmap_settings.ceiling_texture
                                 : qmap_settings.wall_texture;
  }
  if (qmap_file)
    *qmap_file += "  " + map_point(p1) + map_point(p2) + map_point(p3) + " " + current_texture + " 0 0 0 1.0 1.0\n";
}

void write_plane_through_point(const Vec3& point, const Vec3& normal, bool flip) {
  Vec3 n;
  if (!unit(n, normal)) return;
  write_face_with_frame(point, n, flip, 0.0);
}

void write_bead_brush(int bead) {
  if (!qmap_file) return;
  *qmap_file += "{\n\"classname\" \"func_wall\"\n";
  *qmap_file += format_text("{ // Brush %d (bead %d)\n", brush_count, bead);
  // A randomly turned dodecahedron: the faces of one bead do not line up with the next's.
  Vec3 r, f1, f2;
  random_unit_vector(r);
  make_frame_from_direction(f1, f2, r);
  for (const auto& d : kIcosahedronVertices) {
    const Vec3 dj{d[0], d[1], d[2]};
    Vec3 n{compute_dot_product(dj, f1), compute_dot_product(dj, f2), compute_dot_product(dj, r)};
    unit(n, n);
    write_face_with_frame(bead_positions[bead], n, false, par::bead_radius);
  }
  *qmap_file += format_text("} // Brush %d\n}\n", brush_count);
  ++brush_count;
}

void write_cylinder_brush(int i, int component) {
  const int j = bead_next[i];
  const Vec3 &pi = bead_positions[i], &pj = bead_positions[j];
  Vec3 d;
  if (!qmap_file || !unit(d, minus(pj, pi))) return;
  Vec3 s, t;
  make_frame_from_direction(s, t, d);
  const Vec3 m = mid(i, j);
  *qmap_file += format_text("{ // Brush %d (cylinder %d)\n", brush_count, i);
  write_edge_ends(i, component, s, t, d);
  const int k = par::nsegments;
  for (int q = 0; q < k; ++q) {
    const double angle = q * 2 * M_PI / k;
    const Vec3 r = plus(times(s, std::cos(angle)), times(t, std::sin(angle)));
    write_face_with_frame(m, r, false, par::cradius);
  }
  *qmap_file += format_text("} // Brush %d\n", brush_count);
  ++brush_count;
}

void write_slab_brush(int i, int component) {
  const int j = bead_next[i];
  const Vec3 &pi = bead_positions[i], &pj = bead_positions[j];
  Vec3 d;
  if (!unit(d, minus(pj, pi))) return;
  const double aspect = qmap_settings.slab_aspect;
  const double w = par::cradius / std::sqrt(aspect * aspect + 1), h = aspect * w;
  // An edge along the up direction has no horizontal side: any side across it will do.
  Vec3 s, u;
  if (!unit(s, cross(d, qmap_settings.up))) make_frame_from_direction(s, u, d);
  u = cross(d, s);
  const Vec3 m = mid(i, j);
  if (qmap_preview) {
    // The four long faces as quads of the scene; the ends are left open.
    const double half = compute_length(minus(pj, pi)) / 2;
    draw_slab_face(m, d, s, u, h, half, w);
    draw_slab_face(m, d, times(s, -1), times(u, -1), h, half, w);
    draw_slab_face(m, d, times(u, -1), s, w, half, h);
    draw_slab_face(m, d, u, times(s, -1), w, half, h);
    return;
  }
  if (!qmap_file) return;
  *qmap_file += format_text("{ // Brush %d (cylinder %d)\n", brush_count, i);
  write_edge_ends(i, component, s, u, d);
  const Vec3 minus_u = times(u, -1), minus_s = times(s, -1);
  write_map_face(m, d, s, u, false, h);
  write_map_face(m, s, d, minus_u, false, h);
  write_map_face(m, u, d, s, false, w);
  write_map_face(m, d, u, minus_s, false, w);
  *qmap_file += format_text("} // Brush %d\n", brush_count);
  ++brush_count;
}

void write_span_brush(int a0, int b0, int b1, int a1, bool straight_end, bool straight_start) {
  if (!qmap_file) return;
  const Vec3 k = mid(mid(b1, b0), mid(a0, a1));
  Vec3 e1 = minus(mid(a1, b1), k), e2 = minus(mid(b1, b0), k);
  const double l2 = compute_length(e2), l1 = compute_length(e1);
  Vec3 n;
  // Edges that span no area give no ribbon.
  if (!unit(n, cross(e2, e1)) || !unit(e1, cross(n, e2))) return;
  e2 = cross(e1, n);
  *qmap_file += format_text("{ // Brush %d\n", brush_count);
  write_map_face(k, e2, e1, n, false, 1.0);
  write_map_face(k, e1, e2, n, false, -1.0);
  write_map_face(k, e1, n, e2, false, l2);
  write_map_face(k, n, e1, e2, false, -l2);
  if (straight_end)
    write_map_face(k, n, e2, e1, false, l1);
  else
    write_jittered_miter_plane(a0, b0, a1, b1, bead_next[a1], bead_next[b1], e1);
  if (straight_start)
    write_map_face(k, e2, n, e1, false, -l1);
  else
    write_jittered_miter_plane(a1, b1, a0, b0, bead_prev[a0], bead_prev[b0], times(e1, -1));
  *qmap_file += format_text("} // Brush %d\n", brush_count);
  ++brush_count;
}
