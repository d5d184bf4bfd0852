// The clip plane: GL clip plane 0 through a point with a normal, fixed to the object. `clipplane`
// sets it; while it is on, a drag that starts on its point turns it (left button) or moves
// it (other buttons or shift), and the view's other drags go to the ordinary mouse handling.
#pragma once
#include <string>

#include "core/vectors.h"
#include "core/view_math.h"

extern int clip_plane_on;
extern Vec3 clip_plane_point;
extern Vec3 clip_plane_normal;
extern double clip_plane_equation[4];
extern Mat4 clip_plane_frame;
extern int clip_plane_hover;
extern int clip_plane_drag;  // 0 none, 1 turning, 2 moving

// What the shell lends the plane's mouse handling: the ordinary handlers of the view that get
// every event off the plane, and the installer of the shared passive-motion callback.
struct ClipPlaneHooks {
  void (*mouse)(int button, int state, int x, int y) = nullptr;
  void (*motion)(int x, int y) = nullptr;
  void (*set_passive_motion)(void (*fn)(int x, int y)) = nullptr;
};
extern ClipPlaneHooks clip_plane_hooks;

// 1 after an option, 0 after printing the plane (no option word).
int set_clip_plane(const std::string& option, int count, double x, double y, double z);
// Hands the plane to GL under the view transform; again after every change of that transform.
void apply_clip_plane();
void build_clip_plane_frame();
void clip_plane_passive_motion(int x, int y);
void clip_plane_mouse(int button, int state, int x, int y);
void clip_plane_motion(int x, int y);
void draw_clip_plane_marker();
// Around the scene of a frame: clip plane 0 enabled while the plane is on.
void begin_scene_clipping();
void end_scene_clipping();

void register_clip_plane_commands();
