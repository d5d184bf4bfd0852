/*
 * Draws the enabled special displays into the current frame by testing the bits of special_mode
 * one after another. The work falls into two stages: decorations that need light come first, then
 * lighting is switched off and the remaining ones follow in flat colour. The frame axes and the
 * attitude arrows go through one local helper, so they share the same arrow proportions.
 */
#include "shell/special_displays.h"

#include <GL/freeglut.h>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "extras/blocks.h"
#include "extras/splines.h"
#include "physics/principal_axes.h"
#include "render/arrow_glyph.h"
#include "render/backgrounds.h"
#include "render/clip_plane.h"
#include "render/grids_frames.h"
#include "render/lattice_sites.h"
#include "render/marker_drawings.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/rotor_drawing.h"
#include "render/special_modes.h"
#include "render/tangle_holder_drawing.h"
#include "render/utility_sphere.h"
#include "render/window_table.h"
#include "render/worm_drawing.h"
#include "shell/monitor_overlay.h"
#include "shell/panel_window.h"
#include "shell/text_drawing.h"
#include "shell/three_d_options.h"

namespace {
using namespace special_bits;

void draw_arrow_glyph(const Vec3& base, const Vec3& direction) {
  draw_arrow(base, direction, par::nsegments, par::fscale, 7, 22, 42, 12);
}

void draw_cpanel_in_scene() {
  const WindowRecord& panel = window_table[1];
  glPushMatrix();
  glScaled(0.05, 0.05, 0.05);
  // GL applies the transform given last to the points first: the panel is shifted by half its
  // size, then shrunk to a twentieth. With xmax 400, x = 400 moves to 200 and ends at 10, and x =
  // 0 ends at -10.
  glTranslated(-panel.xmax / 2, -panel.ymax / 2, 0);
  draw_cpanel_widgets();
  glPopMatrix();
}
}  // namespace

void draw_attitude_arrow(int c) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  Vec3 sum{};
  int count = 0;
  // The range includes r.last, so count ends as the number of beads, and an empty range leaves it
  // 0.
  for (int b = r.first; b <= r.last; ++b, ++count) add_vector(sum, sum, bead_positions[b]);
  // Leaving here for two beads or fewer also keeps the division below away from a count of zero.
  if (count <= 2) return;
  mult_vector(sum, sum, 1.0 / count);
  Vec3 first_axis, second_axis;
  find_principal_axes(first_axis, second_axis, r.first, r.last, sum);
  draw_arrow_glyph(sum, first_axis);
}

bool draw_specials() {
  if (!graphics_on || special_mode == 0) return false;
  const std::uint32_t m = special_mode;
  // The spin plane (0x20000) is drawn with the scene. The solid sphere is lit, so it comes
  // before lighting goes off.
  if (m & kSphere) draw_utility_sphere_solid();
  if (m & kCofmass) draw_centre_of_mass_marker();
  if (m & kFrameAxes) {
    // Quads still waiting in the batch go out before the material changes, so that they keep their
    // own.
    flush_quad_batch();
    call_material(2);
    const Vec3 origin{};
    draw_arrow_glyph(origin, {1, 0, 0});
    draw_arrow_glyph(origin, {0, 1, 0});
    draw_arrow_glyph(origin, {0, 0, 1});
  }
  if (m & kAttitude) {
    flush_quad_batch();
    call_material(2);
    for (int c = 0; c < component_count; ++c) draw_attitude_arrow(c);
  }
  flush_quad_batch();
  // GL_LIGHTING_BIT saves the lighting switch along with the light and material state, so a single
  // later pop undoes the glDisable too.
  glPushAttrib(GL_LIGHTING_BIT);
  glDisable(GL_LIGHTING);
  if (m & kLabels) {
    draw_bead_labels();
    if (blocks_visible) {
      // The blocks' names in the label colour, their leaders up and to the right on screen.
      Vec3 vx, vy, vz, offset;
      get_view_axes(&vx, &vy, &vz);
      add_vector(offset, vx, vy);
      set_colour_packed(three_d_options.colc);
      draw_block_labels(offset, draw_string_8x13);
    }
  }
  if (m & kAxes) draw_axes();
  if (m & kWorms) draw_worms(three_d_options.colx, three_d_options.coly, three_d_options.colz);
  // In anaglyph mode the chosen colour gives way to an opaque grey with equal red, green and blue,
  // so neither eye's colour is favoured.
  if (m & kSphere) draw_utility_sphere_wire(anaglyph_on ? 0xff999999u : three_d_options.colus);
  if (m & kGrid) draw_grid();
  if (m & kTholders) draw_tangle_holders([](const char* label) { draw_tex_label(label, 0, nullptr); });
  if (m & kBgimage) draw_bgimage_quad();
  if (m & kCpanel) draw_cpanel_in_scene();
  if (m & kOrientation) draw_orientation_arrows();
  // While this display is on the rotors are drawn here, with lighting off, and not by the scene.
  if (m & kRotors) draw_rotors();
  if (m & kBfacf) draw_lattice_sites();
  if (m & kClipplane) draw_clip_plane_marker();
  if (m & kSplines) draw_splines();
  // Whatever the displays above left in the batch is drawn while lighting is still off.
  flush_quad_batch();
  return true;
}

void register_specials_commands() {
  register_screen_string_commands();
  register_special_mode_commands();
  register_3d_option_commands();
}
