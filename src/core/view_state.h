// What the rest of the program knows of the view: the turn of the knot in it, what the scene
// draws of the link, and the mapping of object space to the view window's pixels. Knot files
// keep the first two; the crossing engine and the link reports project through the third.
#pragma once
#include <cstdint>

#include "core/view_math.h"

// Rows R0, R1, R2 (entries 0,4,8 / 1,5,9 / 2,6,10) are the world directions shown right,
// up and out of the screen.
extern Mat4 view_matrix;
extern Mat4 home_view_matrix;

// The knot drawing mode: one bit mask choosing what the scene draws of the link (smooth
// tubes, cylinders, beads, lines, points, arrows and extras), set by `mode`.
extern std::uint32_t knot_drawing_mode;

namespace drawing_bits {
constexpr std::uint32_t kSmoothTubes = 0x1, kCylinders = 0x2, kJoinedCylinders = 0x4, kLines = 0x8, kBeads = 0x10,
                        kPoints = 0x20, kForces = 0x40, kClusters = 0x80, kTestShapes = 0x100,
                        kBezierTubes = 0x200, kFourD = 0x800, kAnchors = 0x4000, kNothing = 0x8000,
                        kQmapPreview = 0x10000, kFaces = 0x20000, kOrientationArrows = 0x40000,
                        kFieldLines = 0x80000, kWavefronts = 0x100000, kOpenEnds = 0x200000, kTriads = 0x400000,
                        kMeshTubes = 0x800000, kVelocities = 0x1000000, kVelocities2 = 0x2000000,
                        kQmapPreview2 = 0x4000000, kTestbed = 0x10000000, kDelaunay = 0x20000000,
                        kShadow = 0x40000000;
}

// The 4-D view: the projection to 3-D (1 orthographic, 2 perspective, 4 Hopf, 8 test; any
// other number uses perspective) and the items of the 4-D scene (surface 1, cube 2, axes 4,
// polytope 8). The redraw check watches both.
extern int projection_4d;
extern int drawing_mode_4d;

// The camera installs these: refresh rebuilds its picking matrices from the camera and the
// view as they are now; project maps a point of object space to window pixels and depth.
struct ViewProjectionHooks {
  void (*refresh)() = nullptr;
  void (*project)(double window[3], const double object[3]) = nullptr;
  void (*unproject)(double object[3], const double window[3]) = nullptr;
};
extern ViewProjectionHooks view_projection;
void refresh_view_projection();
// Without a camera the point keeps its object coordinates.
void project_to_view_window(double window[3], const double object[3]);
