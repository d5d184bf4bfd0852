// The mouse in the view with no special interaction mode: a left drag turns the knot (a
// virtual trackball, or a turn about one axis under a constraint), a middle drag moves it, a
// right drag scales it. Other interaction modes reuse the drag primitives on targets of
// their own.
#pragma once
#include "core/vectors.h"
#include "core/view_math.h"

// Scale, translate, rotate and master; the master off makes both callbacks ignore events.
extern bool mouse_tracking_flags[4];
// The scale target and the two translation targets (vscale, trx and try by default).
extern double* mouse_drag_targets[3];
enum MouseDragKind { kDragRotate = 0, kDragScale = 1, kDragTranslate = 2, kDragNone = 4 };
extern int mouse_drag_kind;
// 0 free trackball, 1 about an object axis, 2 about a screen axis.
extern int rotation_constraint_mode;
extern Vec3 rotation_constraint_axis;
extern int rotation_constraint_locked;  // set by mouse editing: presses keep the constraint
extern int drag_cursor;                 // GLUT cursor while scaling and turning about an axis
extern int mouse_button_state;          // state of the last button event
extern int clear_on_view_drag;          // a drag forces a full clear of the next frame

// What the shell offers the view's mouse: the texts and buttons over the view see a press
// first, a drag begun on the panel inside the view goes on there, and a release puts back
// the cursor of the stored cursor mode. The shared-memory pair publishes the parameters
// whenever a drag changes the scale. Each is used only when set.
struct MouseViewHooks {
  bool (*text_press)(int button, int state, int x, int y) = nullptr;
  void (*text_drag)(int x, int y) = nullptr;
  void (*restore_cursor)() = nullptr;
  void (*refresh_panel)() = nullptr;
  void (*write_shared_parameters)() = nullptr;
};
extern MouseViewHooks mouse_view_hooks;

void default_mouse_button(int button, int state, int x, int y);
void default_mouse_motion(int x, int y);
// The press handling alone, without texts, scripts, tracking flags and modifiers.
void start_view_drag(int button, int state, int x, int y);
// Records the pointer and the targets' start values without choosing a drag.
void begin_mouse_drag(int x, int y);
void set_mouse_drag_targets(double* scale, double* translate1, double* translate2);
void enable_mouse_tracking();
void set_rotation_axis_constraint(int mode, int axis_index);
// The trackball about any window point (x right, y up), turning any matrix.
void begin_trackball_on(int centre_x, int centre_y, Mat4* matrix, int ignored, int state, int x, int y);
void drag_trackball_on(int x, int y);

// The pure mapping of a window point (GLUT's y down) onto the unit sphere about the centre
// (cx, cy) with scale s = 1 / min(width, height); points outside the inscribed circle lie on
// the equator.
Vec3 trackball_sphere_point(double x, double y, double cx, double cy, double s);
// The turn from p to q on the sphere: the axis (p x q) and the angle in radians.
double trackball_turn(const Vec3& p, const Vec3& q, Vec3& axis);
// The scale after a horizontal drag of dx pixels from s0: doubles every 300 pixels.
double drag_scale_value(double s0, int dx);

void register_trackmouse_commands();
