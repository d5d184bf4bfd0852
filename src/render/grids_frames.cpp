/*
 * Draws the square and polar grids and the glyphs that show the direction of each component, and
 * supplies the matrices that place them. Each glyph goes through a fixed chain: move to the bead,
 * turn by a frame built from the knot's tangent and a reference direction, lift, scale, then call
 * a display list compiled once from a text file. The view axes come from view_matrix, so glyphs
 * and normals follow the current rotation.
 */
#include "render/grids_frames.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>

#include "command/lua_command.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/program_mode.h"
#include "render/colour_modes.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/marker_drawings.h"
#include "render/output_functions.h"
#include "render/view_rotation.h"
#include "render/window_table.h"

GridOrientationSettings grid_settings;
unsigned int orientation_shape_list = 0;

namespace {
constexpr double kTwoPi = 6.283185307179586;
bool orientation_shape_tried = false;
double frame_matrix[16];

// A vector of length 0 gives a default Vec3 instead of a division by zero.
Vec3 unit(const Vec3& v) {
  double l = compute_length(v);
  return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{};
}

// Local y becomes the tangent through the two neighbouring beads, local x is square to tangent and
// reference, and local z is the part of the reference square to the tangent. With tangent (1, 0,
// 0) and reference (0, 0, 1), n is (0, -1, 0) and w is (0, 0, 1). A bead number out of range
// leaves the matrix unchanged.
void orient_at_bead(int b, const Vec3& reference) {
  if (b < 0 || b >= bead_count) return;
  Vec3 t, n, w;
  t = unit(subtract_vector(t, bead_positions[bead_next[b]], bead_positions[bead_prev[b]]));
  n = unit(compute_cross_product(n, t, reference));
  compute_cross_product(w, n, t);
  apply_frame_matrix(n, t, w);
}
}  // namespace

void apply_frame_matrix(const Vec3& u, const Vec3& v, const Vec3& w) {
  if (!graphics_on) return;
  // GL stores matrices by column, so u, v and w become the images of the local x, y and z axes.
  // There is no translation, so the caller must move to the bead beforehand.
  double* m = frame_matrix;
  m[0] = u.x, m[1] = u.y, m[2] = u.z, m[3] = 0;
  m[4] = v.x, m[5] = v.y, m[6] = v.z, m[7] = 0;
  m[8] = w.x, m[9] = w.y, m[10] = w.z, m[11] = 0;
  m[12] = m[13] = m[14] = 0, m[15] = 1;
  glMultMatrixd(m);
}

void get_view_axes(Vec3* x, Vec3* y, Vec3* z) {
  // Rows of the column-stored rotation are the view's axes in world coordinates, hence the steps
  // of 4 in the indices.
  const Mat4& m = view_matrix;
  if (x) *x = {m[0], m[4], m[8]};
  if (y) *y = {m[1], m[5], m[9]};
  if (z) *z = {m[2], m[6], m[10]};
}

void emit_view_facing_normal() {
  Vec3 z;
  get_view_axes(nullptr, nullptr, &z);
  surface_primitives.normal(z.data());
}

void orient_at_bead_facing_viewer(int b) {
  Vec3 z;
  get_view_axes(nullptr, nullptr, &z);
  orient_at_bead(b, z);
}
void orient_at_bead_view_up(int b) {
  Vec3 y;
  get_view_axes(nullptr, &y, nullptr);
  orient_at_bead(b, y);
}
void orient_at_bead_world_z(int b) { orient_at_bead(b, kAxisZ); }

void draw_square_grid(PackedColour major, PackedColour minor, int n, int m, double s) {
  // n below 1 must stop here because it divides the side just below.
  if (!graphics_on || n < 1) return;
  flush_quad_batch();
  // With s = 2 and n = 4 the step is 1, giving 5 major lines each way from -2 to 2.
  const double step = 2 * s / n;
  set_colour_packed(major);
  // GL does not allow a line width change between glBegin and glEnd.
  glLineWidth(static_cast<float>(par::grlwidth * line_width_factor * par::vscale));
  glBegin(GL_LINES);
  for (int i = 0; i <= n; ++i) {
    glVertex2d(-s + i * step, -s);
    glVertex2d(-s + i * step, s);
  }
  for (int i = 0; i <= n; ++i) {
    glVertex2d(-s, -s + i * step);
    glVertex2d(s, -s + i * step);
  }
  if (m >= 2) {
    set_colour_packed(minor);
    const double minor_step = step / m;
    for (int j = 0; j <= n * m; ++j) {
      // Skips places that already have a major line. For n = 4 and m = 2, j runs from 0 to 8 and
      // the odd values give 4 minor lines each way.
      if (j % m == 0) continue;
      glVertex2d(-s + j * minor_step, -s);
      glVertex2d(-s + j * minor_step, s);
      glVertex2d(-s, -s + j * minor_step);
      glVertex2d(s, -s + j * minor_step);
    }
  }
  glEnd();
}

void draw_polar_grid(int k, double f, double r, double d) {
  const PrimitiveTable& out = surface_primitives;
  const int spokes = k < 1 ? 1 : k;
  for (int i = 0; i < spokes; ++i) {
    const double a = i * kTwoPi / spokes;
    // Each spoke runs inwards from radius r to f * r: with r = 10, a fraction of 0.1 stops at 1
    // and 0 reaches the centre.
    const double p[3] = {r * std::cos(a), r * std::sin(a), 0}, q[3] = {f * p[0], f * p[1], 0};
    out.begin_line_strip();
    out.vertex(p);
    out.vertex(q);
    out.end_line_strip();
  }
  // A ring step of 0 or less would keep the loop below from ending. The 0.001 keeps the outermost
  // ring despite rounding: r = 10 with d = 5 draws rings at 5 and 10, while d = 1.02 draws nine,
  // the last near 9.18.
  if (!(r + 0.001 > d) || d <= 0) return;
  for (double ring = d; ring < r + 0.001; ring += d) {
    out.begin_line_loop();
    for (int j = 0; j < 50; ++j) {
      const double p[3] = {ring * std::cos(kTwoPi * j / 50), ring * std::sin(kTwoPi * j / 50), 0};
      out.vertex(p);
    }
    out.end_line_loop();
  }
}

void draw_grid() {
  if (!graphics_on) return;
  flush_quad_batch();
  glPushMatrix();
  glTranslated(0, 0, grid_settings.grid_height);
  // The bits are independent, so mode 3 draws both grids.
  if (par::grmode & 0x1)
    draw_square_grid(grid_settings.major_colour, grid_settings.minor_colour, par::grmajor, par::grminor, par::grsize);
  if (par::grmode & 0x2) {
    set_colour_packed(grid_settings.minor_colour);
    // Every fourth minor spoke shares its angle with a major one, and the major set is drawn after
    // it.
    draw_polar_grid(4 * par::grradials, 0.1, 10.0, 1.02);
    set_colour_packed(grid_settings.major_colour);
    draw_polar_grid(par::grradials, 0.0, 10.0, 5.0);
  }
  flush_quad_batch();
  glPopMatrix();
}

void load_orientation_shape(const std::string& file) {
  if (!graphics_on) return;
  ViewContext in_view;
  FILE* in = nullptr;
  if (!open_on_path(file, "r", &in)) return;
  flush_quad_batch();
  // The old shape is freed only once the new file is open, so a missing file keeps it.
  if (orientation_shape_list) glDeleteLists(orientation_shape_list, 1);
  orientation_shape_list = glGenLists(1);
  glNewList(orientation_shape_list, GL_COMPILE);
  glPushMatrix();
  glScaled(0.1, 0.1, 0.1);
  glBegin(GL_POLYGON);
  int vertices = 0;
  char line[102];
  // A line with three numbers adds a vertex; any other line, such as a blank one, closes the
  // polygon and starts the next.
  while (std::fgets(line, sizeof line, in)) {
    float x, y, z;
    if (std::sscanf(line, "%f%f%f", &x, &y, &z) == 3) {
      glVertex3f(x, y, z);
      ++vertices;
    } else {
      glEnd();
      glBegin(GL_POLYGON);
    }
  }
  glEnd();
  glPopMatrix();
  glEndList();
  std::fclose(in);
  // The count covers all polygons of the file and is known only after compiling, so a bad shape is
  // deleted afterwards and leaves no glyph at all.
  if (vertices < 3 || vertices > 102) {
    complain_with_int("bad number of vertices (%d)!", vertices);
    glDeleteLists(orientation_shape_list, 1);
    orientation_shape_list = 0;
  } else {
    par::dirty = 1;
  }
}

// A closed component offers all its beads, an open one leaves out both ends: beads 10 to 19 become
// 11 to 18.
void orientation_glyph_beads(int c, int* first, int* last) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  *first = r.first + (r.closed ? 0 : 1);
  *last = r.last - (r.closed ? 0 : 1);
}

void draw_orientation_arrows() {
  if (!graphics_on) return;
  if (!orientation_shape_tried) {
    // Set before the load, so a missing file is not searched for again on every redraw.
    orientation_shape_tried = true;
    load_orientation_shape("orientation_arrow.txt");
  }
  if (component_count < 1) return;
  flush_quad_batch();
  const double lift =
      grid_settings.ooffset + 1.2 * ((knot_drawing_mode & drawing_bits::kSmoothTubes) ? par::sradius : par::cradius);
  // A step below 1 would keep the bead loop from ending.
  const int step = grid_settings.ostep < 1 ? 1 : grid_settings.ostep;
  for (int c = 0; c < component_count; ++c) {
    if (component_draw_hook) component_draw_hook(1, c);
    set_colour_packed(grid_settings.orientation_colour);
    int first, last;
    orientation_glyph_beads(c, &first, &last);
    // With the default start 3 and step 20, a closed component of beads 0 to 99 gets glyphs at 3,
    // 23, 43, 63 and 83.
    for (int b = first + grid_settings.ostart; b <= last; b += step) {
      const Vec3& p = bead_positions[b];
      glPushMatrix();
      glTranslated(p.x, p.y, p.z);
      orient_at_bead_facing_viewer(b);
      // Follows the turn, so it moves along local z, off the tube towards the viewer, and precedes
      // the scale, so oscale does not stretch the distance.
      glTranslated(0, 0, lift);
      glScaled(grid_settings.oscale, grid_settings.oscale, grid_settings.oscale);
      if (orientation_shape_list) glCallList(orientation_shape_list);
      glPopMatrix();
    }
  }
}

// Each call needs a matching pop_identity_frame, as GL's projection stack may be only two deep.
void push_identity_frame() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void pop_identity_frame() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
