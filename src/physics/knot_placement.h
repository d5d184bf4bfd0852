// Placing the whole link: centring it (the one centring routine, used by loading, the
// relaxation step, the lattice front end and the `centre` command), small random jitter and
// moving it onto integer coordinates.
#pragma once

#include "core/vectors.h"

// Told the vector every centring subtracted from the beads, so that scenery placed by
// coordinates follows the link; the scenery installs it.
extern void (*shift_attached_scenery_hook)(const Vec3& offset);
// Set by `centre -offset`: the next centring prints the vector it subtracted, once.
extern bool print_centre_offset;

// Adds d to every bead; sets locdirty and dirty and tells no one else.
void translate_knot_by(const Vec3& d);
inline void translate_all_beads(double x, double y, double z) { translate_knot_by(Vec3{x, y, z}); }
// The centre of the bounding box of every bead (the origin when the store is empty).
Vec3 knot_box_centre();
// Moves the link so that the centre the option names lies at the origin: "mass" the mean of
// the beads, "ends" the mean of the end beads of the (open) components, "xy"/"yx", "yz"/"zy",
// "zx"/"xz" the box centre in that plane only, "x", "y", "z" along that axis only, "" the
// bounding-box centre. The option is checked before anything moves: an unknown one, or "ends"
// with a closed component, complains and gives false. Takes the undo snapshot of an armed
// action and sets locdirty and dirty; the new bounding box goes to max and min when given.
bool centre_knot_by(const char* option, Vec3* max = nullptr, Vec3* min = nullptr);
// centre_knot_by with the bounding-box centre, announced as a change of the link.
void centre_knot();
// Moves every bead by u U amount (u a random unit vector, U uniform in [0, 1)), times its
// reciprocal mass while per-bead masses are on.
void jitter_beads(double amount);
// The whole link moves so that bead 0 lies on integer coordinates (halves away from zero);
// only locdirty and dirty are set, and only when it moved.
void translate_to_cubic_lattice();
// translate_to_cubic_lattice, announced as a change of the link (the line "trans to lattice").
void shift_knot_onto_lattice();
