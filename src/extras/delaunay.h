// The beads' Delaunay triangulation by x and y (a sweep-hull triangulation with edge flips),
// drawn as a wire net through the beads' 3-D positions and written as OBJ by `delaunay`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DelaunayTriangulation {
  std::vector<double> points;            // x0, y0, x1, y1, ...
  std::vector<std::uint32_t> triangles;  // three point indices per triangle
  std::vector<std::uint32_t> halfedges;  // opposite half-edge, or kNoEdge on the hull
};
constexpr std::uint32_t kNoEdge = 0xffffffffu;

// Set by every triangulation; 0 for degenerate input (fewer than three points, all on a line).
extern int delaunay_valid;
extern double delaunay_line_width;

DelaunayTriangulation triangulate_points(const std::vector<double>& points);
// The triangulation of beads 0 .. bead_count - 1 by their x and y.
DelaunayTriangulation triangulate_beads();
// The OBJ text of the beads' triangulation (empty when not valid); mult is -1 when the first
// triangle turns clockwise seen from +z, and then every x is negated.
std::string delaunay_obj_text(double* mult = nullptr, int* triangle_count = nullptr);
// Draws the wire net in the given packed RGBA colour (the scene calls it while the drawing
// mode has the Delaunay letter).
void draw_delaunay_wireframe(std::uint32_t colour);
void register_delaunay_commands();
