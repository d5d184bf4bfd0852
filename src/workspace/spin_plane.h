// The spin plane: the plane through two beads of the knot, turned about their line by
// 4dspangle, that cuts the knot into the arc the 4-D spin sweeps. Drawing it computes the
// frame the spin reads.
#pragma once
#include "core/vectors.h"
#include "render/redraw_check.h"  // special_mode and its bits

extern int spin_plane_beads[2];
// (e1, e2, n) is right-handed and orthonormal; e2 runs along the bead line.
extern Vec3 spin_origin, spin_e1, spin_e2, spin_normal;
extern int spin_arc_start, spin_arc_end;
extern int spin_plane_positioned;

void draw_spin_plane();
void set_spin_plane(int first, int second, int argc, double angle);
void begin_spin_plane_drag(int mode, int x);
void drag_spin_plane(int x);
void finish_spin_plane_drag();
// The knot-changed hook: a changed knot needs the plane placed again.
void forget_spin_plane();

void register_spin_plane_commands();
