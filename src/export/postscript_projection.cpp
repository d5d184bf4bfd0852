/*
 * Maps link points to picture coordinates, flat or in perspective, and tells whether a surface
 * faces the viewer. current_ps_projection takes a snapshot of the view, which callers pass to the
 * other two functions. After a view change it must be taken anew.
 */
#include "export/postscript_projection.h"

#include <algorithm>
#include <cmath>

#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/camera.h"

namespace {
double dot3(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 unit(const Vec3& a) {
  const double n = std::sqrt(dot3(a, a));
  return n > 0 ? Vec3{a.x / n, a.y / n, a.z / n} : a;
}
double as_single(double v, bool single) { return single ? static_cast<double>(static_cast<float>(v)) : v; }

Vec3 to_eye(const PsProjection& p, const Vec3& point) {
  Vec3 e;
  transform_point(e, p.to_eye, point);
  return e;
}
}  // namespace

PsProjection current_ps_projection(bool single) {
  PsProjection p;
  const Mat4& m = view_matrix;
  p.X = Vec3{as_single(m[0], single), as_single(m[4], single), as_single(m[8], single)};
  p.Y = Vec3{as_single(m[1], single), as_single(m[5], single), as_single(m[9], single)};
  Vec3 v;
  compute_cross_product(v, p.X, p.Y);
  p.V = unit(v);
  p.X = unit(p.X);
  p.Y = unit(p.Y);
  p.perspective = graphics_on && par::pspersp && projection_mode == 2;
  if (p.perspective) {
    p.to_eye = mat_multiply(camera_matrix, model_transform());
    p.scale = par::vscale != 0 ? std::fabs(par::vscale) : 1.0;
    // The eye looks down negative z, so an origin in front of it gets a positive depth.
    p.z0 = to_eye(p, Vec3{0, 0, 0}).z;
    p.origin_depth = -p.z0;
    // An eye at or behind the link's origin has no picture plane in front of it.
    if (!(p.origin_depth > 1e-9)) p.perspective = false;
  }
  return p;
}

Vec3 ps_project(const PsProjection& p, const Vec3& point) {
  if (!p.perspective) return Vec3{dot3(p.X, point), dot3(p.Y, point), dot3(p.V, point)};
  const Vec3 e = to_eye(p, point);
  // Points at or behind the eye are put just in front of it.
  const double depth = std::max(-e.z, 1e-6 * p.origin_depth);
  // Points at the origin's depth are only divided by scale, and farther ones shrink further: with
  // origin depth 10, scale 2 and e.x 4, x is 2 at depth 10 and 1 at depth 20.
  const double k = p.origin_depth / depth / p.scale;
  return Vec3{e.x * k, e.y * k, (e.z - p.z0) / p.scale};
}

bool ps_faces_viewer(const PsProjection& p, const Vec3& normal, const Vec3& point) {
  if (!p.perspective) return dot3(normal, p.V) >= 0;
  const Vec3 e = to_eye(p, point);
  Vec3 tip;
  transform_point(tip, p.to_eye, Vec3{point.x + normal.x, point.y + normal.y, point.z + normal.z});
  // Subtracting the two transformed points cancels the translation and leaves the normal in eye
  // space. The eye is at zero there, so -e points from the surface to it.
  const Vec3 n{tip.x - e.x, tip.y - e.y, tip.z - e.z};
  return n.x * -e.x + n.y * -e.y + n.z * -e.z >= 0;
}
