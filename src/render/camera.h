// The camera of the view window, the projection in front of it and picking: the one pair
// of routines through which the rest of the program maps object space to window pixels.
// The matrices are computed here on the CPU and handed to GL, so picking and the camera
// commands work the same with and without graphics.
#pragma once
#include <string>

#include "core/view_math.h"

extern Mat4 camera_matrix;          // modelview after the last look-at
extern Mat4 projection_matrix;      // the projection in force (and captured for picking)
extern Mat4 pick_modelview_matrix;  // full modelview captured for picking
extern int pick_viewport[4];
// 0 fresh; 1 rebuild the pick modelview from the camera and the view; 2 take GL's modelview.
extern int pick_matrices_stale;
extern int projection_mode;  // 2 perspective, anything else orthographic
extern double viewport_rotation;
extern double perspective_kept[3];
extern double perspective_near_far[2];
extern int projection_kind;  // 0 perspective, 1 orthographic, 2 stereo frustum
extern double ortho_half_extents[3];
extern int camera_panel_projection;  // 1 orthographic, 2 perspective
extern int camera_coupling;          // 1 uncoupled, 2 coupled
extern double camera_last_fov, camera_last_distance;
// The limits of the camera block's sliders.
constexpr double kCameraMinFov = 5.0, kCameraMaxFov = 75.0, kCameraMinDistance = 7.0, kCameraMaxDistance = 102.2;
// The control panel's camera block, once it is built: its sliders and coupling choice are
// enabled (1) by a perspective set-up and greyed (0) by an orthographic one.
extern void (*camera_panel_enable_hook)(int enabled);
// Owned by features that come later (non-proportional scale, pixel aspect);
// kept here until they exist because the model transform reads them.
extern double nonprop_scale[3];
extern double pixel_aspect[2];

// The model transform: translate(trx, try, trz) x view_matrix x scale(nonprop_scale x vscale).
Mat4 model_transform();
void set_camera_lookat(int ignored, int use_given, double ex, double ey, double ez, double cx, double cy, double cz);
void set_camera_lookat_up(int count, const double values[9]);
void set_perspective(int remember, int nvalues, const std::string& w1, const std::string& w2, const std::string& w3,
                     double fov, double znear, double zfar);
void set_orthographic(int nvalues, double x, double y, double z);
void reapply_projection();
// The camera block's changes: the perspective from fov (near and far 7 either side of v-dist)
// and the default eye at v-dist; with post_redraw the view is redrawn. A moved FOV slider
// moves the distance too while the block is coupled (and the other way round), so that the
// knot keeps its apparent size while the perspective changes.
void apply_camera_settings(int post_redraw);
void camera_fov_changed();
void camera_distance_changed();
// Makes the matrix the projection in force (and GL's, with graphics).
void load_projection(const Mat4& projection);
// The camera and projection of a fresh view: the perspective from fov and v-dist, the default eye.
void init_camera();
void refresh_pick_matrices();
// Fits the view scale to the link, when the link as shown would run off the window or be a
// small blob in its middle: the sphere about the origin that holds every bead and its tube
// (the view turns about the origin) then takes three quarters of the window's smaller half.
// The translations stay as they are. Nothing happens without graphics, in stereo, or without
// beads.
void fit_view_to_link();
void project_to_window(double window[3], const double object[3]);
void unproject_from_window(double object[3], const double window[3]);
void unproject_to_camera_space(double out[3], const double window[3]);
void register_view_commands();
