#include "render/tangle_holder_drawing.h"

#include <GL/freeglut.h>

#include <cmath>
#include <string>

#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/output_functions.h"
#include "tangle/tangle_holders.h"

namespace {
constexpr int kRingQuads = 33;
constexpr double kHalfThickness = 0.04;

struct Corner {
  double x, y;
};

// A rectangle of the slab as a box: front and back in the face colour, the walls grey.
void slab_box(Corner lo, Corner hi, const double face[3]) {
  const Corner c[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
  glBegin(GL_QUADS);
  glColor3dv(face);
  for (const Corner& p : c) glVertex3d(p.x, p.y, kHalfThickness);
  for (int k = 3; k >= 0; --k) glVertex3d(c[k].x, c[k].y, -kHalfThickness);
  glColor3d(0.5, 0.5, 0.5);
  for (int k = 0; k < 4; ++k) {
    const Corner &a = c[k], &b = c[(k + 1) % 4];
    glVertex3d(a.x, a.y, -kHalfThickness);
    glVertex3d(b.x, b.y, -kHalfThickness);
    glVertex3d(b.x, b.y, kHalfThickness);
    glVertex3d(a.x, a.y, kHalfThickness);
  }
  glEnd();
}
}  // namespace

void draw_tangle_holder_glyph() {
  // The ring: white, or black on an opaque white background.
  if (par::background == 0xFFFFFFFFu)
    glColor3d(0, 0, 0);
  else
    glColor3d(1, 1, 1);
  const double step = 2 * M_PI / kRingQuads;
  glBegin(GL_QUADS);
  for (int k = 0; k < kRingQuads; ++k) {
    const double a = k * step, b = (k + 1) * step;
    glVertex3d(0.9 * std::cos(a), 0.9 * std::sin(a), 0);
    glVertex3d(1.0 * std::cos(a), 1.0 * std::sin(a), 0);
    glVertex3d(1.0 * std::cos(b), 1.0 * std::sin(b), 0);
    glVertex3d(0.9 * std::cos(b), 0.9 * std::sin(b), 0);
  }
  glEnd();
  // The L: a bar and its foot.
  const double orange[3] = {1.0, 0.7, 0.4}, grey[3] = {0.7, 0.7, 0.7};
  const double* face = anaglyph_on ? grey : orange;
  slab_box({-0.08, -0.72}, {0.08, 0.72}, face);
  slab_box({0.08, -0.72}, {0.48, -0.56}, face);
  // The second bar on the back: the first one's corners scaled by 0.75, turned by -60 degrees
  // and moved up by 0.18.
  const Corner bar[4] = {{-0.08, -0.72}, {0.08, -0.72}, {0.08, 0.72}, {-0.08, 0.72}};
  const double t = -M_PI / 3, c = std::cos(t), s = std::sin(t);
  glColor3dv(face);
  glBegin(GL_QUADS);
  for (const Corner& p : bar) {
    const double x = 0.75 * p.x, y = 0.75 * p.y;
    glVertex3d(c * x - s * y, s * x + c * y + 0.18, -kHalfThickness);
  }
  glEnd();
}

void draw_tangle_holders(void (*write_label)(const char* text)) {
  if (!graphics_on || tangle_holder_count() < 1) return;
  flush_quad_batch();
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_CULL_FACE);
  for (int i = 0; i < tangle_holder_count(); ++i) {
    const TangleHolder& h = tangle_holders[static_cast<std::size_t>(i)];
    glPushMatrix();
    glTranslated(h.centre.x, h.centre.y, h.centre.z);
    glScaled(h.radius, h.radius, h.radius);
    const double frame[16] = {h.u.x, h.u.y, h.u.z, 0, h.v.x, h.v.y, h.v.z, 0, h.w.x, h.w.y, h.w.z, 0, 0, 0, 0, 1};
    glMultMatrixd(frame);
    draw_tangle_holder_glyph();
    glColor3d(1, 1, 1);
    glRasterPos3d(0.6, 0, 0);
    // A backquote and H at the front switch the text routine to its Helvetica label font.
    if (write_label) write_label(format_text("`HH%d", i).c_str());
    glPopMatrix();
  }
  glPopAttrib();
}
