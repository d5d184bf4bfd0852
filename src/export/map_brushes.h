// The brushes of the game-level map writer: convex solids, each written as the face planes
// that bound it. A dodecahedron per bead, a prism per edge (cylinder), a flat box per edge
// (slab) and a ribbon segment between corresponding edges of two components (span).
// Neighbouring brushes of a component meet on mitre planes through the beads, so the
// pieces close without gaps.
#pragma once
#include <string>

#include "core/vectors.h"

// Texture names are written unquoted into the map: one printable word of at most this length.
constexpr std::size_t kQmapTextureMax = 30;

// The map settings and the writer's state (set to their defaults by reset_qmap_options).
struct QmapSettings {
  std::string wall_texture, ceiling_texture, floor_texture, cylinder_texture, bead_texture, unseen_texture;
  Vec3 up{0, 0, 1};
  double scale = 10.0;
  double slab_aspect = 0.125;
};
extern QmapSettings qmap_settings;
// The text being written; the face lines go here.
extern std::string* qmap_file;
extern std::string current_texture;
extern bool fixed_texture;
extern bool qmap_preview;
extern int brush_count;
extern int entity_count;

// One face line: points Q = P + d n, Q + 30 b and Q + 30 a (p1 and p2 exchanged by flip),
// scaled to map units. The plane's outward normal is a x b (the inside is behind it); the
// texture is chosen by that outward normal against the up direction unless fixed_texture is
// set; n is the direction of the offset.
void write_map_face(const Vec3& point, const Vec3& a, const Vec3& b, const Vec3& n, bool flip, double offset);
void write_plane_through_point(const Vec3& point, const Vec3& normal, bool flip);
void write_bead_brush(int bead);
// The edge from bead i to its successor; edges of no length write nothing.
void write_cylinder_brush(int bead, int component);
void write_slab_brush(int bead, int component);
void write_span_brush(int a0, int b0, int b1, int a1, bool straight_end, bool straight_start);
