// Grids, orientation glyphs along the components, and the small helpers that orient a glyph
// at a bead or hand out the axes of the view.
#pragma once
#include <string>

#include "core/parameters.h"
#include "core/vectors.h"

// The grid and orientation options of the 3-D options (colours of the minor and major grid
// lines and of the glyphs, grid height, glyph scale, step, start and lift).
struct GridOrientationSettings {
  PackedColour minor_colour = 0xFF808080u;  // colg
  PackedColour major_colour = 0xFFC0C0C0u;  // colG
  PackedColour orientation_colour = 0xFF00FFFFu;  // colo
  double grid_height = 0.0;  // grz
  double oscale = 1.0;
  int ostep = 20;
  int ostart = 3;
  double ooffset = 0.1;
};
extern GridOrientationSettings grid_settings;
extern unsigned int orientation_shape_list;

void draw_grid();
void draw_square_grid(PackedColour major, PackedColour minor, int cells, int subdivisions, double half_size);
void draw_polar_grid(int spokes, double inner_fraction, double outer_radius, double ring_step);
void load_orientation_shape(const std::string& file);
void draw_orientation_arrows();
// The bead numbers that carry orientation glyphs on component c (ostart, then every ostep).
void orientation_glyph_beads(int component, int* first, int* last);
void orient_at_bead_facing_viewer(int bead);
void orient_at_bead_view_up(int bead);
void orient_at_bead_world_z(int bead);
void apply_frame_matrix(const Vec3& u, const Vec3& v, const Vec3& w);
// The view's right, up and towards-the-viewer directions in world coordinates; any may be null.
void get_view_axes(Vec3* x, Vec3* y, Vec3* z);
void emit_view_facing_normal();
// Both GL matrices pushed and loaded with the identity (the modelview current afterwards), and
// popped again: the frame of drawing in clip coordinates.
void push_identity_frame();
void pop_identity_frame();
