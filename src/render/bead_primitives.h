// The geometric building blocks of the scene: the bead sphere and its display list, the beads
// of a component, straight and joined cylinders (their quads go through surface_primitives),
// the end caps of open tubes, the orientation cones along a component and the check that
// keeps the tube resolution within its limits.
#pragma once
#include <string>

#include "core/command_args.h"
#include "core/vectors.h"

struct ArrowSettings {
  double b0 = 0.1, b1 = 2.0;   // cone base radius = b0 + b1 sradius
  double h0 = 0.2, h1 = 4.0;   // cone height
  double o0 = -0.1, o1 = 0.0;  // offset of the cone base along the arrow
  int slices = 12, stacks = 5;
  int every = 30;  // one arrow every N beads
  int cap = 0;
  unsigned int list_id = 0;
  int list_stale = 1;
};
extern ArrowSettings arrow_settings;
extern unsigned int bead_list_id;
extern int bead_list_valid;

void draw_bead_sphere(const Vec3& point, double radius);
void invalidate_bead_list();
void ensure_bead_list();
void set_bead_sphere_resolution(int slices, int stacks);
void draw_component_beads(int component);
void draw_cylinder(const Vec3& a, const Vec3& b, double radius);
void draw_cylinder_outline(const Vec3& a, const Vec3& b, double radius);
void draw_joined_cylinder(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double radius);
// The unit frame of the mitre plane at b. Collinear points and zero-length edges give the
// plane perpendicular to the chain (never a zero frame).
void compute_mitre_frame(Vec3& bend, Vec3& binormal, Vec3& tangent, const Vec3& a, const Vec3& b, const Vec3& c);
void draw_tube_end_cap(int end, int component);
void validate_tube_resolution();
// Forgets the cached resolution so the next validation runs in full.
void invalidate_tube_resolution();
void reset_arrow_settings();
void build_arrow_list();
void draw_component_arrows(int component);
void set_arrow_option(const std::string& word, int n, double x, double y, int argc);
void register_arrow_commands();
