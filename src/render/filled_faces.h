// Filled faces (letter E of `mode`): every closed component becomes one contour of a single
// polygon, projected onto the plane through the origin that faces the viewer, and GLU's
// tessellator fills it by a chosen winding rule. The faces are drawn unlit in one colour,
// pushed back so that they lie behind the link. `tess` sets the rule, offset and colour.
#pragma once
#include <functional>
#include <vector>

#include "core/vectors.h"

struct TessSettings {
  Vec3 offset{0, 0, -22};
  int rule = 0;  // index into the rule table: odd, non zero, positive, negative, abs >= 2
  double colour[3] = {0, 0, 0};
  int colour_mode = 0;  // 0 the fixed colour, 1 the colour of the last closed component
};
extern TessSettings tess_settings;

// Where the tessellated triangles go: GL, or a recorder. begin gets GL_TRIANGLES,
// GL_TRIANGLE_FAN or GL_TRIANGLE_STRIP.
struct TessSink {
  std::function<void(unsigned int type)> begin;
  std::function<void(const double* point)> vertex;
  std::function<void()> end;
};
// One contour: points that stay where they are until the call returns (the tessellator keeps
// pointers to them).
struct TessContour {
  const Vec3* points;
  int count;
};
// Tessellates the contours as one polygon with the current rule and the given normal.
void tessellate_contours(const std::vector<TessContour>& contours, const Vec3& normal, const TessSink& sink);
// Vertices the tessellator made at intersections in the last polygon.
int tess_combined_vertex_count();

// The scene's extra for the faces bit, inside the model transform.
void draw_tess_faces();
// Index 0 to 4; anything else is refused and changes nothing.
void set_tess_winding_rule(int index);
void reset_tessellation();
void register_tess_commands();
