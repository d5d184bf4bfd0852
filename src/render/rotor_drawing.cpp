/*
 * Draws the rotors as unlit lines in immediate mode, restoring the lighting state afterwards;
 * without graphics every function here returns before touching GL.
 */
#include "render/rotor_drawing.h"

#include <GL/freeglut.h>

#include "core/knot_store.h"
#include "core/program_mode.h"
#include "physics/rotors.h"
#include "render/output_functions.h"
#include "render/solid_shapes.h"

void draw_polyline(const double colour[3], const Vec3* points, int n, bool closed) {
  if (!graphics_on || n < 1) return;
  glColor3d(colour[0], colour[1], colour[2]);
  glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (int k = 0; k < n; ++k) glVertex3dv(points[k].data());
  glEnd();
}

// Sets no colour: in draw_rotors the line to the bead takes the one draw_polyline has just set for
// the path.
void draw_segment(const Vec3& a, const Vec3& b) {
  if (!graphics_on) return;
  glBegin(GL_LINES);
  glVertex3dv(a.data());
  glVertex3dv(b.data());
  glEnd();
}

void draw_rotors() {
  if (!graphics_on || rotor_list.empty()) return;
  // Comes before lighting goes off, so that quads batched earlier are not drawn unlit.
  flush_quad_batch();
  glPushAttrib(GL_LIGHTING_BIT);
  glDisable(GL_LIGHTING);
  for (const Rotor& r : rotor_list) {
    if (!(r.flags & kRotorShown)) continue;
    draw_polyline(r.colour, r.points.data(), r.point_count, r.flags & kRotorClosed);
    if (!(r.flags & kRotorEnabled)) continue;
    const int b = rotor_attached_bead(r);
    // A negative index means no bead to join, and must not reach bead_positions.
    if (b >= 0) draw_segment(r.point, bead_positions[b]);
    draw_wire_marker_at(r.point, r.flags & kRotorOn ? 1 : 0, rotor_scale);
  }
  glPopAttrib();
}
