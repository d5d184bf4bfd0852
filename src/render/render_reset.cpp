/*
 * Puts drawing back to its defaults through small functions, each registered as a step at a named
 * place of the reset sequence. The steps share no local state: they work on global settings and
 * through the calls of the other render modules. Lighting is switched on both by a step of its own
 * and at the end of reset_view.
 */
#include "render/render_reset.h"

#include <GL/freeglut.h>

#include "command/reset.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/bead_primitives.h"
#include "render/camera.h"
#include "render/colour_modes.h"
#include "render/lights.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/redraw_check.h"
#include "render/tube_cache.h"
#include "render/tube_generator.h"
#include "render/tube_radius.h"
#include "render/view_display.h"
#include "render/view_rotation.h"
#include "render/window_table.h"

namespace {
void stop_flight() { fly_active = 0; }

void reset_view_basics() {
  angle_unit = 1.0;
  set_gl_option("reset", "", 0, 1);
}

void reset_drawing() {
  rotate_view("identity", 0, 0.0);
  // Assigns the whole mask, so every other drawing bit, such as those for beads and forces, is
  // cleared.
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  run_cmode_command(2, 0, 1, 0, 0, 0);
}

void reset_gl_state() {
  set_blend_function("off", "", 1);
  set_backface_culling(0);
  set_depth_test(1);
  apply_anaglyph_materials();
  set_material_colour("bead", "specular", 3, 1, 1, 1);
  set_material_colour("knot", "emission", 3, 0, 0, 0);
  set_material_colour("surface", "emission", 3, 0, 0, 0);
}

// Silhouettes off, the per-bead colours and the radius function gone.
void reset_window_drawing() {
  silhouette_on = false;
  reset_radius_cache(1);
}

void enable_lighting() {
  // GL calls need a current context, so lighting is left alone when no view can be made current.
  if (make_view_current()) glEnable(GL_LIGHTING);
}

// Without a view nothing is drawn at all.
void restore_default_draw_method() { set_draw_method(graphics_on ? "normal" : "nothing"); }

void reset_shading() { set_shade_model("", 0); }

void reset_clear_colour() { set_clear_colour_packed(par::background); }

void reset_view() {
  set_clear_colour_packed(par::background);
  // Keeps only the perspective and the camera; the clear colour and the lights are reset either
  // way.
  if (!keep_view_on_reset) {
    // The last two arguments move with par::v_dist and stay 27 apart: a distance of 10 gives 3 and
    // 30.
    set_perspective(1, 3, "", "", "", par::fov, par::v_dist - 7, par::v_dist + 20);
    set_camera_lookat(0, 0, 0, 0, 0, 0, 0, 0);
  }
  const double no_reals[4] = {0, 0, 0, 0};
  run_light_command("reset", "", 0, 0, 1, no_reals);
  enable_lighting();
}
}  // namespace

void register_render_reset_steps() {
  add_reset_step(ResetPlace::kSession, stop_flight);
  add_reset_step(ResetPlace::kViewBasics, reset_view_basics);
  add_reset_step(ResetPlace::kDrawing, reset_drawing);
  add_reset_step(ResetPlace::kWindowCallbacks, reset_window_drawing);
  add_reset_step(ResetPlace::kViewport, enable_lighting);
  add_reset_step(ResetPlace::kDrawMethod, restore_default_draw_method);
  add_reset_step(ResetPlace::kGlState, reset_gl_state);
  add_reset_step(ResetPlace::kGlState, clear_tube_cache);
  add_reset_step(ResetPlace::kShading, reset_shading);
  add_reset_step(ResetPlace::kClearColour, reset_clear_colour);
  add_reset_step(ResetPlace::kTubes, fill_tube_circle_tables);
  add_reset_step(ResetPlace::kView, reset_view);
  // The lambda drops the returned flag, giving this step the void form of the others. Settings
  // that differ from the snapshot when it runs are marked dirty and become the new snapshot.
  add_reset_step(ResetPlace::kClean, [] { check_for_dirt(); });
  add_reset_step(ResetPlace::kDecorations, reset_arrow_settings);
}
