// The editing services the mouse tools stand on: the Edit page's settings, flexing a bead,
// cutting at a cylinder, adding a ring beside the string, the view ray through a window point
// and the mover that carries a grabbed bead or cylinder in the plane of the screen. The bead
// editor and the Edit page extend them (movement constraints, regions of influence).
#pragma once
#include "core/vectors.h"

struct EditSettings {
  int default_action = 1;   // move
  int join_ends = 1;
  int prohibit_unsafe = 1;
  int loop_beads = 8;
  double loop_edge = 1.0;
  int loop_offset_mode = 2;  // 1 absolute, 2 a fraction of the ring radius
  double loop_offset = 0.0;
  int move_mode = 2;            // 1 the whole component follows, 2 the region of influence
  int movement_constraint = 1;  // a MovementConstraint value
  int switch_to_bc = 1;         // entering the Edit page draws beads and cylinders
};
// Directions a dragged bead may not move in; one value at a time.
enum MovementConstraint {
  kConstraintNone = 1,
  kConstraintX = 2,
  kConstraintY = 4,
  kConstraintZ = 8,
  kConstraintRadius = 16,
  kConstraintXY = 32,
  kConstraintYZ = 64,
  kConstraintZX = 128,
};
extern EditSettings edit_settings;
// The mover's reference point, shown beside the position line while it is on.
extern Vec3 edit_reference_point;
extern int edit_reference_on;

// A valid bead of a closed component, or an inner bead of an open one.
bool can_flex_bead(int n);
// Moves bead n to prev + next - p; false after "!bead %d cannot be flexed".
bool flex_bead(int n);
// Opens a closed component at that cylinder or splits an open one there.
void cut_at_cylinder(int cylinder);
// Adds (never replacing the link) a closed ring of n beads of radius r in the plane (u, v).
bool construct_unknot(int n, const Vec3& u, const Vec3& v, const Vec3& centre, double r);
// The view ray through a window point (GLUT's y down): a point on it and its unit direction.
void unproject_mouse_ray(int x, int y, Vec3& point, Vec3& direction);
// The bead whose direction from the point is most nearly along the ray (either way); ties go
// to the lower bead, and an empty store gives 0.
int pick_bead_nearest_ray(const Vec3& point, const Vec3& direction);
// The relaxation's single-bead pull from the window point: the bead nearest the mouse ray
// (kept while one is held and pupmode is 1) is pulled along the ray with pmag, or against it
// unless bead_pull_state is 1.
void set_pull_from_mouse(int x, int y);
// Press (state 0) grabs the hovered bead or cylinder at the window point; release stops.
void edit_move_press(int state, int kind, int index, int x, int y);
// Moves the grabbed element to the mouse offset from the press, in the plane of the screen,
// with its region of influence and under the movement constraint.
void edit_move_motion(int x, int y);
// Zeroes the parts of d the constraint blocks (x, y, z; the radius rule is the mover's).
void constrain_displacement(Vec3& d, int constraint);
// One drag step by d of the bead (or the cylinder from it): in "move beads" mode the rings of
// neighbours up to roisize follow by roidecay per ring, in "move components" mode the whole
// component moves by d once per bead.
void move_with_influence(int bead, bool cylinder, Vec3 d);
// The restart values of the settings.
void reset_edit_settings();
