// The utility sphere: one sphere of the scene with a centre and a radius, shown as a solid
// ball, a latitude/longitude grid or a subdivided icosahedron in wire form. The state stands
// apart from the drawing because other features use the sphere as a region of space.
#pragma once
#include <functional>

#include "core/vectors.h"

// The centre and radius are the region that the bead masses, the DNA model and the arcs use
// (utility_sphere_centre and utility_sphere_radius, physics/force_terms.h): the sphere drawn
// is that region.
struct UtilitySphere {
  int display_bits = 2;  // 1 solid, 2 latitude/longitude grid, 4 icosahedral wire; 8 shows nothing
  int refine = 2;        // subdivision level of the icosahedral forms, 0 to 7
  int latitudes = 9;     // latitude circles (points per meridian)
  int meridians = 20;    // meridians (points per latitude circle)
  double margin = 10.0;  // colatitude of the first and last circle from the poles, degrees
  bool icos_wire = false;  // the wire builder: the icosahedral wire instead of the grid
};
extern UtilitySphere utility_sphere;
constexpr int kMaxSphereRefine = 7;
// Asked by `sphere eobj`: the next build of the icosahedral wire writes its triangles out.
extern int write_icos_vertices;
extern const char* const kIcosVertexFileName;

// Where the grid lines go: GL line strips and loops, or a recorder.
struct SphereLineSink {
  std::function<void(bool loop)> begin;
  std::function<void(const Vec3&)> vertex;
  std::function<void()> end;
};
// The unit-sphere grid, angles in degrees; the angles accumulate by addition so that a step
// that is not finite never reaches a vertex.
void draw_sphere_grid_lines(int nlat, int nmer, double c0, double dc, double l0, double dl,
                            const SphereLineSink& sink);
// The grid of the current settings: first colatitude, colatitude step and longitude step.
void sphere_grid_angles(double* c0, double* dc, double* dl);

// The initial shape, and the region back at the origin with radius 6.
void reset_utility_sphere();
void invalidate_sphere_grid_list();
void invalidate_sphere_icos_lists();
// The builders compile their display list on first use and after a change, then call it.
void build_sphere_grid_list();
void build_icos_wire_list();
void build_solid_sphere_list();
// The two steps of the special displays, inside the view's model transform.
void draw_utility_sphere_solid();
void draw_utility_sphere_wire(unsigned int packed_colour);
