/*
 * Draws one frame of the knot: hooks and takeover scenes first, then tubes, cylinders and beads
 * inside the texture and shader, then the extras outside them. The drawing bits pick the stages,
 * and par::scmode and par::ccmode decide whether a stage uses a fixed material or the colours in
 * component_table. Stages pass their context to the emitting code through globals such as
 * current_component, current_bead and the par resolution values, so these must be set before
 * geometry is emitted. Quads are batched, which is why material and shader changes are preceded by
 * a flush.
 */
#include "render/knot_scene.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>

#include "command/lua_command.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/rotors.h"
#include "render/arrow_glyph.h"
#include "render/bead_primitives.h"
#include "render/colour_modes.h"
#include "render/filled_faces.h"
#include "render/glsl_programs.h"
#include "render/knot_drawing_mode.h"
#include "render/marker_drawings.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/mesh_tubes.h"
#include "render/redraw_check.h"
#include "render/rotor_drawing.h"
#include "render/solid_shapes.h"
#include "render/textures.h"
#include "render/tube_cache.h"
#include "render/tube_generator.h"

SceneHooks scene_hooks;

int head_mode = 0;
int head_count = 0;
// The large upper bound stands for "no limit"; the tube stage clamps it to component_count - 1.
int draw_component_range[2] = {0, 1000000000};
int shadow_component = 0;
double open_component_hue_max = 254.0;

namespace {
using namespace drawing_bits;
constexpr double kTwoPi = 6.283185307179586;

// Seconds from a steady clock with an arbitrary origin: differences between frames mean something,
// the value itself does not.
double scene_clock() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const Vec3& position(int b) { return bead_positions[b]; }

bool hidden(const ComponentRecord& r) { return (r.flags & kComponentHidden) != 0; }

// A component's own colour on the named material.
void colour_component(const char* material, const ComponentRecord& r) {
  // Quads still waiting in the batch belong to the previous material and have to go out before it
  // changes.
  flush_quad_batch();
  set_material_colour(material, "", 4, r.colour[0], r.colour[1], r.colour[2]);
}

// A tube's colour by scmode: 1 the tube material, 2 or 4 the component's colour.
void colour_tube(const char* material, const ComponentRecord& r) {
  // Other scmode values leave the current material in place.
  if (par::scmode == 1) {
    flush_quad_batch();
    call_material(0);
  } else if (par::scmode == 2 || par::scmode == 4) {
    colour_component(material, r);
  }
}

// Draws each visible component in range, from the tube cache when possible. It overwrites
// par::nsegments, par::ncurve, par::sradius and par::twist when the matching switches are on, and
// the last component's values stay there afterwards.
void draw_smooth_tubes() {
  colour_components_by_hue(0);
  const int first = std::max(draw_component_range[0], 0);
  const int last = std::min(component_count - 1, draw_component_range[1]);
  // The hook gets -1 once before the first component, then the index of each component drawn.
  if (component_draw_hook) component_draw_hook(0, -1);
  for (int c = first; c <= last; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (hidden(r)) continue;
    current_component = c;
    if (component_draw_hook) component_draw_hook(0, c);
    if (per_component_resolution) {
      par::nsegments = r.nseg;
      par::ncurve = r.ncur;
      validate_tube_resolution();
    }
    // Beads of a component have consecutive indices, so this is its ring count: beads 0 to 9 with
    // ncurve 4 give 40 rings and an HVC of 2 pi / 40, about 0.157. The tests for zero avoid
    // dividing by an empty resolution.
    const int rings = par::ncurve * (r.last - r.first + 1);
    par::HVC = rings > 0 ? kTwoPi / rings : 0.0;
    par::HVB = 0;
    texture_step[0] = par::nsegments > 0 ? r.texture_u / par::nsegments : 0.0;
    texture_step[1] = rings > 0 ? r.texture_v / rings : 0.0;
    if (multi_valued_cylinders) par::sradius = r.radius;
    if (par::itw) par::twist = r.twist;
    set_tube_path_start(1);
    quad_index = 0;
    colour_tube("smoothtubes", r);
    int from = r.first, to = r.last;
    if (r.closed) {
      spectrum_range = 360;
    } else {
      // On an open component the path runs from the second bead to the last but one; the ends are
      // left to draw_tube_end_cap.
      from = bead_next[r.first];
      to = bead_prev[r.last];
      spectrum_range = open_component_hue_max;
    }
    if (head_mode) to = std::min(to, r.first + head_count);
    // A replayed tube needs no emitting, caps or recording, but the arrows are drawn separately
    // and so must be repeated here.
    if (replay_cached_tube(c, from, to)) {
      if (knot_drawing_mode & kOrientationArrows) draw_component_arrows(c);
      continue;
    }
    if (!r.closed) draw_tube_end_cap(0, c);
    for (int b = from; b <= to; ++b) {
      current_bead = b;
      emit_smoothed_bead_path(position(b), position(bead_prev[b]), position(bead_next[b]));
    }
    if (r.closed) {
      // A tube cut short by head_mode has not come back to its start, so it is not closed.
      if (to == r.last) close_tube_loop();
    } else if (r.last > r.first) {
      draw_tube_end_cap(1, c);
    }
    finish_tube_recording();
    if (knot_drawing_mode & kOrientationArrows) draw_component_arrows(c);
  }
}

// Walks bead_next for n + 4 steps although the component has n + 1 beads, so a closed component
// passes its first three beads a second time. With beads 0 to 9 that is 13 calls, ending on bead
// 2.
void draw_bezier_tubes() {
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    current_component = c;
    quad_index = 0;
    colour_tube("smoo", r);
    const int n = r.last - r.first;
    start_bezier_tube(par::ncurve * (n + 1));
    int b = r.first;
    for (int k = 0; k < n + 4; ++k) {
      current_bead = b;
      emit_bezier_bead_path(position(b), position(bead_prev[b]), position(bead_next[b]));
      b = bead_next[b];
    }
  }
}

// Mode 2 recomputes the hues by force before using them, mode 4 uses the stored component colours
// as they are, and mode 1 uses one material for the whole stage.
void draw_cylinders() {
  flush_quad_batch();
  if (par::ccmode == 1) call_material(7);
  if (par::ccmode == 2) colour_components_by_hue(1);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (hidden(r)) continue;
    current_component = c;
    if (par::ccmode == 2 || par::ccmode == 4) colour_component("cyl", r);
    // The cylinder at bead b reaches to bead_next[b], so an open component stops one bead early:
    // ten beads give nine cylinders, a closed ring of ten gives ten.
    int last = r.closed ? r.last : bead_prev[r.last];
    if (head_mode) last = std::min(last, r.first + head_count);
    if (r.first == r.last) continue;
    for (int b = r.first; b <= last; ++b) {
      current_bead = b;
      // Plain cylinders win when both cylinder bits are set. The joined form also receives the
      // neighbour on either side of the bond.
      if (knot_drawing_mode & kCylinders)
        draw_cylinder(position(b), position(bead_next[b]), par::cradius);
      else
        draw_joined_cylinder(position(bead_prev[b]), position(b), position(bead_next[b]),
                             position(bead_next[bead_next[b]]), par::cradius);
    }
  }
}

void draw_extras() {
  const std::uint32_t m = knot_drawing_mode;
  if (m & kShadow) draw_component_shadow(shadow_component);
  if (m & kPoints) draw_bead_points();
  if (m & kClusters) draw_cluster_markers();
  if ((m & kAnchors) && par::anchor) draw_anchors();
  if (m & kLines) {
    colour_components_by_hue(0);
    draw_component_lines();
  }
  if (m & kFaces) draw_tess_faces();
  if (m & kOpenEnds) draw_open_ends();
  if (m & (kVelocities | kVelocities2)) {
    flush_quad_batch();
    call_material(1);
    // The spheres sit at the velocity vectors scaled by par0, not at the beads, so the picture
    // shows velocity space around the origin.
    for (int b = 0; b < bead_count; ++b) {
      Vec3 v;
      draw_bead_sphere(mult_vector(v, bead_velocities[b], par::par0), par::bradius);
    }
  }
  if (m & kForces) {
    flush_quad_batch();
    call_material(2);
    for (int b = 0; b < bead_count; ++b)
      draw_arrow(position(b), bead_forces[b], par::nsegments, par::fscale, 7, 22, 42, 12);
  }
}
}  // namespace

// Lines count for both tests, so with lines shown scmode and ccmode must both be 2. With smooth
// tubes alone ccmode does not matter, and a mask with none of the tested bits gives true.
bool automatic_colours_in_use() {
  const std::uint32_t m = knot_drawing_mode;
  const bool tubes = par::scmode == 2 || !(m & (kSmoothTubes | kLines | kMeshTubes));
  const bool cylinders = par::ccmode == 2 || !(m & (kCylinders | kLines));
  return tubes && cylinders;
}

void colour_components_by_hue(int force) {
  // The loop overwrites the colours stored in the records, so without force it runs only when
  // automatic colours are in use.
  if (!force && !automatic_colours_in_use()) return;
  for (int k = 0; k < component_count; ++k) {
    auto& colour = component_table[static_cast<std::size_t>(k)].colour;
    colour_function(par::hstart + k * par::hincr, par::saturation, par::value, &colour[0], &colour[1], &colour[2]);
  }
}

void draw_knot_scene() {
  // Runs before the parameters and the mask are read, so changes made by the hook already count in
  // this frame.
  if (scene_hooks.before_frame) scene_hooks.before_frame();
  scene_time = scene_clock();
  if (!per_component_resolution) validate_tube_resolution();
  // The mask is copied once for the stage choices here; draw_smooth_tubes, draw_cylinders and
  // draw_extras read the global again.
  const std::uint32_t m = knot_drawing_mode;
  // The 4-D surface takes the knot's place in the scene.
  if (m & kFourD) {
    if (scene_hooks.draw_4d_scene) scene_hooks.draw_4d_scene();
    flush_quad_batch();
    par::locdirty = 0;
    par::dirty = 0;
    return;
  }
  if (graph_mode && scene_hooks.draw_graph) {
    scene_hooks.draw_graph();
    flush_quad_batch();
    par::locdirty = 0;
    par::dirty = 0;
    return;
  }
  // Recordings of deleted components go at once, even while no tube is drawn.
  trim_tube_cache();
  if (bead_count == 0) return;
  par::npoly = 0;
  // The texture and the shading program cover the knot's geometry only.
  begin_scene_texture();
  use_shader_program(1);
  // Smooth tubes exclude the mesh and Bezier forms, so one tube style is drawn even when several
  // bits are set.
  if (m & kSmoothTubes) {
    draw_smooth_tubes();
  } else if (m & (kBezierTubes | kMeshTubes)) {
    // Mesh tubes are checked before Bezier tubes.
    if (m & kMeshTubes)
      draw_mesh_tubes();
    else
      draw_bezier_tubes();
  }
  if (m & (kCylinders | kJoinedCylinders))
    draw_cylinders();
  else if (m & kTestShapes) {
    flush_quad_batch();
    draw_shape_test_row();
  }
  if (m & kBeads) {
    for (int c = 0; c < component_count; ++c)
      if (!hidden(component_table[static_cast<std::size_t>(c)])) draw_component_beads(c);
  }
  // Batched quads must be sent while the shader and texture are still active, otherwise they would
  // be drawn without them.
  flush_quad_batch();
  use_shader_program(0);
  end_scene_texture();
  if ((m & kQmapPreview) && scene_hooks.draw_qmap_slab_preview) scene_hooks.draw_qmap_slab_preview();
  if ((m & kQmapPreview2) && scene_hooks.draw_qmap_angle_preview) scene_hooks.draw_qmap_angle_preview();
  draw_extras();
  if ((m & kDelaunay) && scene_hooks.draw_delaunay_wireframe) scene_hooks.draw_delaunay_wireframe();
  if ((m & kFieldLines) && scene_hooks.draw_field_lines) scene_hooks.draw_field_lines();
  if ((m & kWavefronts) && scene_hooks.draw_wavefronts) scene_hooks.draw_wavefronts();
  if (scene_hooks.particles_shown && *scene_hooks.particles_shown && scene_hooks.draw_particles)
    scene_hooks.draw_particles();
  if ((special_mode & kSpecialSpinPlane) && scene_hooks.draw_spin_plane) scene_hooks.draw_spin_plane();
  // The rotors' own show flags decide which are drawn; while the special display "rotors" is
  // on, the special displays draw them instead.
  if (rotors_on && !(special_mode & special_bits::kRotors)) draw_rotors();
  flush_quad_batch();
  // Cleared last, so a flag raised by the stages above does not survive the frame either.
  par::locdirty = 0;
  par::dirty = 0;
}
