/*
 * Chooses how the view is drawn and supplies the symmetric, flattened and glowing variants.
 * set_display_function stores a mode, install_display_function turns it into the callback, frame
 * drawer and scene function, and a redraw follows. The symmetric, flattened and glowing drawers
 * all wrap draw_knot_scene, changing only the transform or the radius around it. The affine option
 * is different: it edits the bead positions at once and leaves the mode alone.
 */
#include "render/display_functions.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/vectors.h"
#include "render/camera.h"
#include "render/component_styles.h"
#include "render/knot_scene.h"
#include "render/marker_drawings.h"
#include "render/view_display.h"
#include "render/window_table.h"

// 0 plain, 1 glowing, 2 symmetric, 3 by component style, 4 flattened. These numbers do not follow
// the order of the option words in dfunc_command.
int display_function_mode = 0;
// Until a count is given this is 0, and the symmetric scene then draws nothing.
int symmetry_count = 0;
// 0 adds no second copy, 1 adds a mirror image in x, 2 adds a copy turned half round the y axis.
int symmetry_mirror = 0;
int glow_layers = 22;
void (*view_display_callback)() = display_view_window;

namespace {
// The affine map: origin and the two edges of the parallelogram that becomes the square.
Vec3 affine_origin, affine_x, affine_y;

void post_view_redraw() { redisplay_view(); }

void install_glut_display() {
  // GLUT attaches the callback to the current window, so the view has to be made current first.
  if (graphics_on && make_view_current()) glutDisplayFunc(view_display_callback);
}

void dfunc_command(CommandArgs& a) {
  static const char* const forms =
      "dfunc normal | reset | glowing [LAYERS] | symmetry [COUNT [MIRROR]] | flatten | new | affine [APPLY]";
  int which = -1, whole = 0, place = 0;
  for (const char* option : {"normal", "reset", "glowing", "symmetry", "flatten", "new", "affine"}) {
    // The first match in the list wins, so the order decides when a shortened word fits several
    // options.
    if (which < 0 && match_option(a.words[1], option)) which = place;
    ++place;
  }
  if (which < 0) {
    complain_with_string("!unknown option `%s'", a.words[1].c_str());
    return;
  }
  // The most arguments allowed, counting the option word itself: 3 for symmetry, 2 for glowing and
  // affine, 1 for the others.
  const int most = which == 3 ? 3 : which == 2 || which == 6 ? 2 : 1;
  for (int k = 1; k < a.argc && k < most; ++k)
    if (!integer_argument(a, k, k == 2 ? 0 : INT_MIN, k == 2 ? 2 : INT_MAX, k == 2 ? "a mirror" : "a number", &whole))
      return;
  if (!no_more_arguments(a, most, forms)) return;
  set_display_function(a.argc >= 1 ? a.words[1] : std::string(), a.ints[1], a.ints[2], a.argc);
}
}  // namespace

void install_display_function() {
  // Both pointers go back to the plain ones first, so leaving the glowing mode needs no step of
  // its own.
  view_display_callback = display_view_window;
  view_frame_drawer = draw_composed_view_frame;
  switch (display_function_mode) {
    case 0: scene_draw_function = draw_knot_scene; break;
    case 1:
      view_display_callback = display_glowing_view;
      view_frame_drawer = draw_glowing_frame;
      break;
    case 2: scene_draw_function = draw_symmetric_scene; break;
    case 3: scene_draw_function = draw_components_by_style; break;
    case 4: scene_draw_function = draw_flattened_scene; break;
    default: break;
  }
  install_glut_display();
}

// argc counts the option word, so n is meaningful from 2 and m from 3.
void set_display_function(const std::string& word, int n, int m, int argc) {
  if (graphics_on) make_view_current();
  if (match_option(word, "normal") || match_option(word, "reset")) {
    // The blending and depth settings of the glowing mode stay as they are.
    display_function_mode = 0;
    install_display_function();
    post_view_redraw();
  } else if (match_option(word, "glowing")) {
    display_function_mode = 1;
    // Without a number the earlier layer count stays; 1 becomes 2 and 500 becomes 222.
    if (argc >= 2) glow_layers = std::clamp(n, 2, 222);
    // Layers add up on a transparent black background, with the depth buffer off.
    par::background = 0;
    set_background_colour(0);
    install_display_function();
    // The GL state of the glowing layers belongs to the view window.
    if (graphics_on) {
      run_command_line("glop back t");
      // Adds each layer's colour to what is already drawn, so places covered by many layers come
      // out brightest.
      run_command_line("blend one one");
      run_command_line("zbuff f");
    }
    post_view_redraw();
  } else if (match_option(word, "symmetry")) {
    if (argc >= 2) {
      // A refused count returns before anything is stored, so the current mode and count remain.
      if (n < 1 || n > 108) {
        complain_with_int("!bad value (%d) for parameter", n);
        return;
      }
      symmetry_count = n;
      // Without a third argument the earlier mirror setting is kept.
      if (argc >= 3) symmetry_mirror = m;
    }
    display_function_mode = 2;
    install_display_function();
    post_view_redraw();
  } else if (match_option(word, "flatten")) {
    display_function_mode = 4;
    install_display_function();
    post_view_redraw();
  } else if (match_option(word, "new")) {
    display_function_mode = 3;
    install_display_function();
    post_view_redraw();
  } else if (match_option(word, "affine")) {
    // Without a number this records the parallelogram; a number other than 0 applies the map.
    apply_affine_square_map(argc >= 2 ? n : 0);
    post_view_redraw();
  } else {
    complain_with_string("!unknown option `%s'", word.c_str());
  }
}

void draw_symmetric_scene() {
  const int n = symmetry_count;
  if (n < 1) return;
  // Without a window the copies have no transform to go through: the file writers get the
  // link once.
  if (!graphics_on) {
    draw_knot_scene();
    return;
  }
  for (int k = 0; k < n; ++k) {
    glPushMatrix();
    // The matrix is pushed for each copy, so angles count from the unrotated scene: a count of 3
    // gives 0, 120 and 240 degrees about z.
    glRotated(k * 360.0 / n, 0, 0, 1);
    draw_knot_scene();
    if (symmetry_mirror == 1) {
      // A mirror image winds its faces the other way round: culling would keep its insides.
      GLint front = GL_CCW;
      glGetIntegerv(GL_FRONT_FACE, &front);
      glScaled(-1, 1, 1);
      glFrontFace(front == GL_CCW ? GL_CW : GL_CCW);
      draw_knot_scene();
      // Put back before the next copy, whose faces wind the usual way again.
      glFrontFace(static_cast<GLenum>(front));
    } else if (symmetry_mirror == 2) {
      // Negating two axes is a rotation, not a reflection, so the winding of the faces stays and
      // glFrontFace is left alone.
      glScaled(-1, 1, -1);
      draw_knot_scene();
    }
    glPopMatrix();
  }
}

void draw_flattened_scene() {
  if (!graphics_on) {
    draw_knot_scene();
    return;
  }
  glPushMatrix();
  glScaled(1, 1, 0);
  draw_knot_scene();
  glPopMatrix();
}

// Returns false when no frame could be begun; nothing is drawn then and the caller shows nothing.
bool draw_glowing_frame() {
  if (!begin_view_frame()) return false;
  // Saved because every layer overwrites par::cyl_rad, and restored after the last one.
  const double radius = par::cyl_rad;
  frame_locdirty |= par::locdirty;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Mat4 m = model_transform();
  glMultMatrixd(m.data());
  const int layers = glow_layers;
  if (layers >= 1) {
    // The radii run geometrically from 0.06 R to 3 R; one layer has no ratio to run by.
    double r = 0.06 * radius;
    // The whole range is a factor of 50, so 22 layers grow by 50^(1/21), about 1.205 each. A
    // radius of 0 is kept away from the logarithms.
    const double f = layers > 1 && radius > 0 ? std::exp((std::log(3 * radius) - std::log(r)) / (layers - 1)) : 1.0;
    for (int k = 0; k < layers; ++k) {
      par::cyl_rad = r;
      draw_knot_scene();
      r *= f;
    }
  }
  glPopMatrix();
  par::cyl_rad = radius;
  return true;
}

void display_glowing_view() {
  if (draw_glowing_frame()) show_drawn_view_frame();
}

void apply_affine_square_map(int apply) {
  if (!apply) {
    if (bead_count != 4) {
      complain("!expecting a knot with 4 beads");
      return;
    }
    // Recording also flattens the four beads into the plane z = 0, as the map works in x and y
    // only.
    for (int b = 0; b < 4; ++b) bead_positions[b].z = 0;
    affine_origin = bead_positions[0];
    subtract_vector(affine_x, bead_positions[1], bead_positions[0]);
    // Beads 1 and 3 are the neighbours of corner 0; bead 2 is not used, because the two edges
    // already fix the fourth corner.
    subtract_vector(affine_y, bead_positions[3], bead_positions[0]);
    par::locdirty = par::dirty = 1;
    return;
  }
  const Vec3 &o = affine_origin, &x = affine_x, &y = affine_y;
  // Zero when the two edges are parallel or when no parallelogram has been recorded yet, since the
  // edges start as zero.
  const double d = x.x * y.y - x.y * y.x;
  if (d == 0) {
    complain("!can't do it");
    return;
  }
  for (int b = 0; b < bead_count; ++b) {
    Vec3& p = bead_positions[b];
    const double dx = p.x - o.x, dy = p.y - o.y;
    // Solves p - o = u*x + v*y, so u and v are the bead's coordinates along the two edges.
    const double u = (y.y * dx - y.x * dy) / d, v = (x.x * dy - x.y * dx) / d;
    // Maps 0..1 to -10..10: the recorded bead 0 lands on (-10, -10), bead 1 on (10, -10) and bead
    // 3 on (-10, 10). z is left as it is.
    p.x = 20 * u - 10;
    p.y = 20 * v - 10;
  }
  par::locdirty = par::dirty = 1;
}

// The reset goes through set_display_function, so the pointers and the mode change together.
void register_display_function_commands() {
  register_command("dfunc", dfunc_command);
  add_reset_step(ResetPlace::kShapes, [] { symmetry_count = 0; });
  add_reset_step(ResetPlace::kWindowCallbacks, [] { set_display_function("reset", 0, 0, 1); });
}
