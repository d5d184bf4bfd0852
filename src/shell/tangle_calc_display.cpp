/*
 * Shows the tangle stack as a grid of cells in the window and turns the calculator's interaction
 * mode on and off. An operator press goes to apply_tangle_operator, and the next frame walks the
 * stack from the top and gives each tangle its own viewport. The frame borrows the global drawing
 * mode and radii, so it must reach its end, where they are put back. Drawing and buffer swap are
 * separate, so a frame can be produced without being shown.
 */
#include "shell/tangle_calc_display.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/bead_primitives.h"
#include "render/drawing_commands.h"
#include "render/materials.h"
#include "render/view_display.h"
#include "shell/interaction_modes.h"
#include "shell/text_drawing.h"
#include "tangle/tangle_calculator.h"
#include "tangle/tangle_geometry.h"

namespace {
void draw_tangle_cell(Tangle* t, const char* label) {
  // The box and scale are computed once and kept until box_valid is cleared. With box_max (4, 2)
  // the scale is 0.25 and s is 0.75, so x = 4 lands at 3.
  if (!t->box_valid) {
    centre_tangle(t->box_min, t->box_max, t);
    t->box_valid = 1;
    const double m = std::max(t->box_max.x, t->box_max.y);
    t->display_scale = m > 0 ? 1.0 / m : 1.0;
  }
  glPushMatrix();
  const double s = 3.0 * t->display_scale;
  glScaled(s, s, s);
  call_material(7);
  // Each link once: from the bead to a neighbour of the same tangle stored after it.
  std::set<const TangleBead*> own;
  for (const auto& b : t->beads) own.insert(b.get());
  // std::less gives a total order even for beads allocated separately, which a plain < does not
  // guarantee.
  for (const auto& b : t->beads)
    for (const TangleBead* n : b->neighbour)
      if (n && own.count(n) && std::less<const TangleBead*>()(b.get(), n)) draw_cylinder(b->position, n->position, par::cradius);
  call_material(1);
  for (const auto& b : t->beads) draw_bead_sphere(b->position, par::bradius);
  glPopMatrix();
  glDisable(GL_LIGHTING);
  const double at[3] = {3.0, -3.0, 1.02};
  draw_tex_label(label, 1, at);
  glEnable(GL_LIGHTING);
}
}  // namespace

void enter_tangle_calculator_mode() {
  // A second entry returns here, so the draw parameters are not saved again.
  if (interaction_mode == kModeTangleCalculator || !graphics_on) return;
  set_interaction_mode(kModeTangleCalculator);
  save_restore_draw_parameters(0);
  tangle_calc_window_shown = 1;
}

void leave_tangle_calculator_mode() {
  set_interaction_mode(kModeNormal);
  tangle_calc_window_shown = 0;
}

void press_tangle_operator(int character) {
  // The operator is applied without graphics too; then just the window flag stays 0.
  if (graphics_on) set_interaction_mode(kModeTangleCalculator);
  tangle_calc_window_shown = graphics_on ? 1 : 0;
  apply_tangle_operator(static_cast<char>(character));
}

bool draw_tangle_calc_frame() {
  const std::uint32_t saved_mode = knot_drawing_mode;
  knot_drawing_mode = drawing_bits::kCylinders | drawing_bits::kBeads;
  const double saved_c = par::cradius, saved_b = par::bradius;
  par::cradius = 0.06;
  par::bradius = 0.18;
  check_gl_error("tcalc 3");
  int W = glutGet(GLUT_WINDOW_WIDTH), H = glutGet(GLUT_WINDOW_HEIGHT);
  glViewport(0, 0, W / 4, H / 4);
  check_gl_error("tcalc 3a");
  check_gl_error("tcalc 3b");
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  check_gl_error("tcalc 3c");
  W = glutGet(GLUT_WINDOW_WIDTH), H = glutGet(GLUT_WINDOW_HEIGHT);
  check_gl_error("tcalc 2");
  const int n = tangle_stack_size();
  if (n >= 1) {
    // Smallest square grid that holds n cells: n = 5 gives ceil(2.24) = 3, and the added 0.5
    // guards the truncation.
    const int k = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))) + 0.5);
    const int w = W / k, h = H / k;
    for (int i = 0; i < n; ++i) {
      Tangle* t = tangle_from_top(i);
      if (!t) {
        std::fputs("\n\n\n **** This can't happen in tangle_calc_display_function()!\n", stderr);
        // Leaves the loop, not the function, so the globals are still restored.
        break;
      }
      // Viewports count from the lower left. With k = 3, i = 0 gets column 2, row 0 and i = 4 gets
      // column 1, row 1.
      glViewport((k - 1 - i % k) * w, (i / k) * h, w, h);
      draw_tangle_cell(t, format_text("`H%d", i).c_str());
    }
  }
  knot_drawing_mode = saved_mode;
  par::cradius = saved_c;
  par::bradius = saved_b;
  check_gl_error("tcalc 1");
  glViewport(0, 0, W, H);
  glDisable(GL_SCISSOR_TEST);
  return true;
}

void tangle_calc_display_function() {
  draw_tangle_calc_frame();
  glutSwapBuffers();
}
