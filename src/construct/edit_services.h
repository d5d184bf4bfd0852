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
// Moves the grabbed element by the mouse offset from the press, in the plane of the screen.
void edit_move_motion(int x, int y);
// The restart values of the settings.
void reset_edit_settings();
