// The control-vertex grid: the tube of a one-component knot as NU points around by NV points
// along, filled by the "NURBS" draw method (one point per tube quad: the quad's old-ring
// corner), or supplied by the 4-D mode. The DXF polygon mesh of `dxf` and `sdxf`, the SDL
// patch of `sdl` and the POV-Ray patches of `povray` are written from it; each writer
// releases the grid it consumed, so every export prepares its own.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/vectors.h"

struct ControlVertexGrid {
  bool present = false;
  bool open = false;  // false: a tube grid, periodic both ways; true: a 4-D grid
  int nu = 0;         // points around
  int nv = 0;         // points along
  std::int64_t fill = 0;
  std::vector<Vec3> cvs;      // point (u, v) at u + nu * v
  std::vector<Vec3> normals;  // tube grids only
};
extern ControlVertexGrid nurbs_grid;

// The most points a grid (or a widened DXF mesh) may have: counts are checked against it in
// 64 bits before anything is allocated.
inline constexpr std::int64_t kMaxGridPoints = std::int64_t{1} << 24;

// A tube grid of nsegments x (ncurve x bead_count) zeroed points; false after "Can't allocate
// memory for control vertices." (no grid then).
bool prepare_nurbs_grid();
// A grid for the 4-D mode (open, no normals) written later to `out`; the caller fills *grid.
bool allocate_control_vertices(int nu, int nv, Vec3** grid, std::FILE* out);
void release_nurbs_grid();
// The "NURBS" sink: corner 0 of surface_quad and its normal at the fill counter.
void add_nurbs_grid_point();
// Prepares a tube grid and fills it with one frame of the view through the "NURBS" sink; the
// draw method comes back. geometry_output_file is set to `out` for the writers. False (no
// grid) when it could not be allocated or the frame drew no tube quad.
bool draw_nurbs_grid(std::FILE* out);

// The grid as a DXF polygon mesh continuing the header (M = NV rows of N = NU); the widened
// form repeats the first vf rows and uf columns after the last. Both release the grid; false
// after "!Memory for control vertices not allocated."
bool write_dxf_cv_mesh();
bool write_dxf_cv_mesh_widened(int uf, int vf);
// The body of `dxf` (uf = vf = 0) and `sdxf`.
void write_dxf_mesh_file(const std::string& name, int uf, int vf, int argc);

// Shared checks of the grid exporters: exactly one component (else the complaint given), and
// a grid of sound size.
bool one_component_for_export(const char* complaint);
// The tube grid of the present parameters, widened by uf columns and vf rows, within
// kMaxGridPoints (else a complaint); checked before an exporter changes anything.
bool tube_grid_fits(int uf, int vf);

void register_nurbs_commands();
