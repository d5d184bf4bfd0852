#include "render/equation_box_view.h"

#include <GL/freeglut.h>

#include <cmath>

#include "core/parameters.h"
#include "knotio/knot_memory.h"
#include "render/knot_scene.h"
#include "tangle/tangle_geometry.h"
#include "tangle/tsolver.h"

namespace {
// The ring spans the radii 1 to 20/19 of the tangle ball, in its plane.
void draw_ring() {
  // Seen from either side: the view culls back faces.
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glColor3d(1, 1, 1);
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k <= 33; ++k) {
    const double t = k * 2 * M_PI / 33;
    glVertex3d(std::cos(t), std::sin(t), 0);
    glVertex3d(std::cos(t) * 20 / 19, std::sin(t) * 20 / 19, 0);
  }
  glEnd();
  glEnable(GL_LIGHTING);
  if (culling) glEnable(GL_CULL_FACE);
}
}  // namespace

void draw_equation_box_scene() {
  GLint full[4];
  glGetIntegerv(GL_VIEWPORT, full);
  const int w = full[2], h = full[3];
  // Recalling the corners would print a line each frame.
  const int was_silent = par::silent;
  par::silent = 1;
  // Lower left, upper left, lower right, upper right; the ring in the two left quarters.
  const struct {
    int corner, x, y;
    bool ring;
  } quarters[] = {{2, 0, 0, true}, {0, 0, h / 2, true}, {3, w / 2, 0, false}, {1, w / 2, h / 2, false}};
  for (const auto& q : quarters) {
    const EqboxCorner& c = equation_box_corner(q.corner);
    // A corner not built yet shows nothing (rather than whatever link is current).
    if (!knot_memory_has(c.name)) continue;
    glViewport(q.x, q.y, w / 2, h / 2);
    recall_knot(c.name, 0, 0, 0);
    tangle_ball_centre = c.centre;
    tangle_ball_radius = c.radius;
    glPushMatrix();
    glScaled(eqbox_scale, eqbox_scale, eqbox_scale);
    draw_knot_scene();
    if (q.ring && c.radius > 0) {
      glPushMatrix();
      glTranslated(c.centre.x, c.centre.y, c.centre.z);
      glScaled(c.radius, c.radius, c.radius);
      draw_ring();
      glPopMatrix();
    }
    glPopMatrix();
  }
  glViewport(full[0], full[1], full[2], full[3]);
  par::silent = was_silent;
}
