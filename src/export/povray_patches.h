// POV-Ray patches: `povray` writes the tube of a one-component knot as one bicubic Bezier
// patch per cell of the control-vertex grid, each patch's handles made from the cell's
// neighbours so that the patches join smoothly, and a transform that reproduces the view. A
// scene that declares the texture `ksurf` includes the file.
#pragma once
#include <string>

#include "core/vectors.h"

// The `povray skip` settings: stored and reported; the patch writer does not use them.
struct PovPatchSettings {
  int hsize = 1, vsize = 1, hskip = 0, vskip = 0;
};
extern PovPatchSettings pov_patch_settings;

// P + T |next - P| / 3, T the mean direction of the path through previous, P and next.
Vec3 bezier_handle(const Vec3& p, const Vec3& next, const Vec3& previous);
// The two handles moved into the tangent plane of the corner (normal n, of unit length).
void project_handles_to_tangent_plane(const Vec3& corner, const Vec3& n, Vec3& h1, Vec3& h2);
// The interior control point of zero twist beside a corner.
Vec3 bezier_interior_point(const Vec3& corner, const Vec3& h1, const Vec3& h2);

// Writes the transform and the patches of the grid to geometry_output_file, every cell whose
// V index is at most `limit` (a negative limit: every cell), and releases the grid. False
// without a grid.
bool write_pov_patches(int limit);
void write_povray_file(const std::string& file, int argc);

void register_povray_commands();
