// Mesh tubes: a second tube builder for any cross-section, with flat-shaded quads, a twist
// proportional to path length and real end caps on open components. It draws through a
// record of callbacks, so the same geometry can go to OpenGL or into a mesh file.
// Cross-sections are made from the beads of a one-component knot (`xsection`).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/knot_store.h"
#include "core/vectors.h"

struct TubeMeshCallbacks {
  void (*begin_quads)() = nullptr;
  void (*end)() = nullptr;
  void (*vertex)(const double* v) = nullptr;
  void (*normal)(const double* n) = nullptr;
  void (*begin_polygon)() = nullptr;
  void (*begin_triangles)() = nullptr;  // may be null
  void (*component_start)(const ComponentRecord& r, int ring_points, int rings_per_edge, double twist) = nullptr;
  // When set it replaces the drawing of the start cap and suppresses the end cap.
  void (*end_cap)(const std::vector<int>& triangles, const std::vector<Vec3>& ring) = nullptr;
};
extern TubeMeshCallbacks tube_mesh_callbacks;

// Named sections in tenths of the tube radius (x and y only), and their cap triangles.
extern std::map<std::string, std::vector<Vec3>> cross_section_points;
extern std::map<std::string, std::vector<int>> cross_section_triangles;
extern int cross_section_counter;

void set_tube_output_callbacks(void (*component_start)(const ComponentRecord&, int, int, double),
                               void (*begin_quads)(), void (*begin_polygon)(), void (*begin_triangles)(),
                               void (*end)(), void (*vertex)(const double*), void (*normal)(const double*));
void set_tube_end_cap_callback(void (*end_cap)(const std::vector<int>&, const std::vector<Vec3>&));
// The whole tube of one component through the callbacks (a hidden one is skipped).
void generate_tube_mesh(const ComponentRecord& r);
// The scene's step: the GL callbacks, then every component's mesh tube.
void draw_mesh_tubes();

void register_xsection_commands();
