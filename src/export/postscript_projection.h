// How the PostScript writers see the link: along the view's axes, orthogonally, or, while the
// view window shows a perspective and `pspersp` is on, through the same perspective (the eye
// of the camera, the view's rotation, translation and scale), so that the picture on the page
// is the one in the window. Without a window the projection is orthogonal.
#pragma once
#include "core/vectors.h"
#include "core/view_math.h"

struct PsProjection {
  Vec3 X{1, 0, 0}, Y{0, 1, 0}, V{0, 0, 1};  // the view's axes in object space
  bool perspective = false;
  Mat4 to_eye{};        // camera x model transform
  double origin_depth = 1;  // the eye's distance from the origin of the link
  double scale = 1;     // the view's scale
  double z0 = 0;        // the eye-space depth of the origin
};

// The projection of the view as it stands; `single` rounds the axes to floats (the main writer's
// own habit).
PsProjection current_ps_projection(bool single);
// x and y on the picture plane, in the link's units at the depth of its origin, and z the depth
// (larger is nearer the viewer).
Vec3 ps_project(const PsProjection& p, const Vec3& point);
// True when a surface at point with that normal faces the viewer.
bool ps_faces_viewer(const PsProjection& p, const Vec3& normal, const Vec3& point);
