/*
 * Draws the strip chart's axes and values with the chart's own offset and vertical scale, and
 * reports the view window's width.
 */
#include "render/strip_chart_drawing.h"

#include <GL/freeglut.h>

#include "core/display_requests.h"
#include "core/program_mode.h"
#include "lattice/strip_chart.h"

void draw_plot() {
  if (!graphics_on) return;
  const StripChart& c = strip_chart;
  glColor3d(1.0, 1.0, 1.0);
  glPushMatrix();
  glTranslated(c.origin[0], c.origin[1], 0.0);
  glScaled(1.0, c.scale, 0.0);
  glBegin(GL_LINE_STRIP);
  glVertex2d(0, 200);
  glVertex2d(0, 0);
  glVertex2d(800, 0);
  glEnd();
  if (!c.plot_values.empty()) {
    glBegin(c.points ? GL_POINTS : GL_LINE_STRIP);
    // A value's index is its x position, so the axis spans 800 steps.
    for (int k = 0; k < c.numvalues; ++k) glVertex2d(k, plot_value_at(k));
    glEnd();
  }
  glPopMatrix();
}

int view_window_width() {
  if (!graphics_on || !make_view_window_current()) return 0;
  return glutGet(GLUT_WINDOW_WIDTH);
}
