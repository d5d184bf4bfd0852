// Markers the knot drawing mode adds to tubes, cylinders and beads (points, lines, anchors,
// end and cluster spheres, the shadow of a component, debug marks), and the helpers that
// turn a packed colour (bytes R, G, B, A from the lowest) into GL colour calls.
#pragma once
#include "core/parameters.h"
#include "core/vectors.h"

// The points colour and the line width of the 3-D options.
extern PackedColour points_colour;
extern double line_width;

void draw_bead_points();
void draw_component_lines();
void draw_anchors();
void draw_open_ends();
void draw_cluster_markers();
void draw_component_shadow(int component);
void draw_centre_of_mass_marker();
void draw_debug_point(const Vec3& p, int number);
void draw_debug_frame(const Vec3& origin, const Vec3& a, const Vec3& b, const Vec3& c);
void set_colour_packed(PackedColour c);
// Sets the clear colour unless it is the one set last.
void set_background_colour(PackedColour c);
// For whoever sets the clear colour directly.
void remember_background_colour(PackedColour c);
