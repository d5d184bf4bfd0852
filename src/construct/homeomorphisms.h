// The rigid and simple maps of bead coordinates: translation, rotation about the axes,
// alignment to features of the link, reflection, scaling, fitting to a size, and the three
// deformations that keep the knot type (swirl, skew, stretch). All of them move beads in place;
// none changes the number of beads or components. Centring itself is `centre_knot_by`
// (physics/knot_placement.h), shared with loading and the relaxation.
#pragma once
#include <array>

#include "core/vectors.h"

extern Vec3 swirl_axis;                       // the axis of the last swirl; (0, 1, 0) at start
extern std::array<char, 3> rotation_senses;  // 'L' or 'R' for x, y, z
extern std::array<Vec3, 3> saved_axes;       // A1, A2, A3 of the last principal-axes alignment
extern bool axes_saved;                       // set only by `align save`

// Turns component c by degrees about an axis (x/X/0, y/Y/1, z/Z/2) through the origin (mode
// 0), its first bead (1), its centroid (2) or its box centre (3), in the axis's sense; bead
// velocities turn with it. False for another axis letter (nothing moves).
bool rotate_component(int c, char axis, int centre_mode, double degrees);
inline bool rotate_component_about_origin(int c, char axis, double degrees) {
  return rotate_component(c, axis, 0, degrees);
}
// Turns every component about an axis through the origin by an angle in the user's angle
// units (no undo snapshot: the callers take theirs before they build); false for another axis.
bool rotate_knot_about(char axis, double angle);
// Every bead p becomes (p.u, p.v, p.w); the inverse replaces p by p.x u + p.y v + p.z w.
void transform_to_frame(const Vec3& u, const Vec3& v, const Vec3& w);
void transform_from_frame(const Vec3& u, const Vec3& v, const Vec3& w);
// Multiplies every bead by factor (no undo snapshot of its own).
void scale_all_beads(double factor);
// Centres the link on its box and scales it so that its largest half-extent is size (1.5
// when not given); "value should be non-zero" for a size of 0.
void fit_knot_to_size(bool given, double size);
// Turns every bead about the axis (x, y, z, r random, a the previous) by degrees per unit of
// height along it; false for another letter.
bool swirl_about_axis(char axis, double degrees_per_unit);

void register_homeomorphism_commands();
