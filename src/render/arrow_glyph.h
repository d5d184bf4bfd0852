// The arrow glyph: a shaft of nsegments facets and a cone head from a point along a vector,
// emitted through the polygon slots of surface_primitives.
#pragma once
#include "core/vectors.h"

// Nothing without graphics or for a zero direction. The facet count is always nsegments;
// the four sizes are multiples of the parameter ascale.
void draw_arrow(const Vec3& base, const Vec3& direction, int facets, double length_factor, double shaft_radius,
                double head_radius, double head_length, double head_setback);
