#include "render/worm_drawing.h"

#include <GL/freeglut.h>

#include "construct/worm.h"
#include "core/program_mode.h"
#include "render/marker_drawings.h"
#include "render/output_functions.h"

namespace {
void unit_line(const Vec3& from, const Vec3& along) {
  glVertex3d(from.x, from.y, from.z);
  glVertex3d(from.x + along.x, from.y + along.y, from.z + along.z);
}
}  // namespace

void draw_worms(PackedColour x_colour, PackedColour y_colour, PackedColour z_colour) {
  if (!graphics_on || worm_list.empty()) return;
  flush_quad_batch();
  // The frames are those the chain was built from, so the lines stand where the beads stood
  // when the worms were last embedded.
  const PackedColour colours[3] = {x_colour, y_colour, z_colour};
  for (int axis = 0; axis < 3; ++axis) {
    set_colour_packed(colours[axis]);
    glBegin(GL_LINES);
    for (const Worm& w : worm_list)
      for (const WormSegment& s : w.segments) unit_line(s.position, axis == 0 ? s.u : axis == 1 ? s.v : s.w);
    glEnd();
  }
}
