// The feedback of picking and mouse editing over the view: the selected component of select
// mode as a wireframe, markers at the hovered bead, cylinder, drag target and join candidates,
// the rings the add-loop action would add, the component handles, and the information and
// help lines. Drawn in window pixels after the scene.
#pragma once

#include "core/vectors.h"

void draw_selection_overlay();
// A flat fan at the point between the directions a and b (object space), of the radius, in
// max(2, floor(10.2 x angle)) segments for the angle in radians between them; drawn in window
// pixels like the rest of the overlay (the caller sets up the window projection).
void draw_edit_fan(const Vec3& point, const Vec3& a, const Vec3& b, double radius);
