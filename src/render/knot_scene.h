// The scene: draws the knot store once per frame as the knot drawing mode asks (tubes,
// cylinders, beads and the extras), coloured by the colouring modes, through the
// output-function table so that the same pass feeds the screen or a file writer.
#pragma once
// per_component_resolution and multi_valued_cylinders (each component's own resolution and
// tube radius) belong to the component commands that switch them on.
#include "core/component_commands.h"

// Each component drawn only up to head_count beads past its first bead.
extern int head_mode;
extern int head_count;
// First and last component of the smooth-tube stage (all unless a writer narrows it).
extern int draw_component_range[2];
extern int shadow_component;
extern double open_component_hue_max;

// The 4-D workspace draws its surface in the knot's place, and the spin plane over the knot,
// through these; it installs them when its commands are registered. The map writer previews
// its slabs (drawing-mode letter q) and its angle preview (letter u) through the next two; the
// beads' Delaunay wire net (letter D) comes from the extras, coloured by the 3-D options.
struct SceneHooks {
  void (*draw_4d_scene)() = nullptr;
  void (*draw_spin_plane)() = nullptr;
  void (*draw_qmap_slab_preview)() = nullptr;
  void (*draw_qmap_angle_preview)() = nullptr;
  // Input that steers the look (the biofeedback channels) is read here, before each frame.
  void (*before_frame)() = nullptr;
  void (*draw_delaunay_wireframe)() = nullptr;
  // The extras' effects: field lines (letter F), wavefront rings (letter w) and, while they
  // are shown, the particles.
  void (*draw_field_lines)() = nullptr;
  void (*draw_wavefronts)() = nullptr;
  void (*draw_particles)() = nullptr;
  int* particles_shown = nullptr;
  // In graph mode the graph is drawn in place of the components.
  void (*draw_graph)() = nullptr;
};
extern SceneHooks scene_hooks;

void draw_knot_scene();
// Gives every component the hue colour hstart + k hincr; with force 0 only while the
// automatic colours are shown.
void colour_components_by_hue(int force);
// The recolouring test: automatic colours are in use for every style shown.
bool automatic_colours_in_use();
