/*
 * Draws marks on top of a knot (points, lines, spheres, a flat shadow, debug marks) from the
 * shared bead and component tables. The unlit routines flush the quad batch before they switch
 * lighting off, so that quads queued earlier are not drawn under the changed state. The spheres
 * use material 8 and par::cluster_radius instead. With graphics_on false nothing reaches GL from
 * here, though the shadow still hands its cylinders on. Background changes pass through a
 * one-entry cache.
 */
#include "render/marker_drawings.h"

#include <GL/freeglut.h>

#include <string>

#include "core/knot_store.h"
#include "core/program_mode.h"
#include "render/bead_primitives.h"
#include "render/colour_modes.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/view_display.h"

PackedColour points_colour = 0xFFFFFFFFu;
double line_width = 1.0;

namespace {
// No colour of the program has this value: the first set_background_colour always sets.
constexpr PackedColour kNoColour = 0x00FFFFFEu;
// Lets set_background_colour return early on a repeat. Code that sets the clear colour by another
// route has to report it through remember_background_colour, or a later request may be skipped
// against a stale value.
PackedColour last_clear_colour = kNoColour;

// A byte of 0xFF becomes 1.0 and 0x80 about 0.502; shift 8 picks the green byte.
float channel(PackedColour c, int shift) { return static_cast<float>((c >> shift) & 0xFFu) / 255.0f; }
}  // namespace

void set_colour_packed(PackedColour c) {
  if (graphics_on) glColor4f(channel(c, 0), channel(c, 8), channel(c, 16), channel(c, 24));
}

void set_background_colour(PackedColour c) {
  if (c == last_clear_colour) return;
  last_clear_colour = c;
  set_clear_colour_packed(c);
}

void remember_background_colour(PackedColour c) { last_clear_colour = c; }

void draw_bead_points() {
  if (!graphics_on) return;
  flush_quad_batch();
  // Saving the lighting group brings back whatever state the caller had; the other unlit routines
  // here end by switching lighting on regardless.
  glPushAttrib(GL_LIGHTING_BIT);
  glDisable(GL_LIGHTING);
  set_colour_packed(points_colour);
  glBegin(GL_POINTS);
  for (int b = 0; b < bead_count; ++b) glVertex3dv(bead_positions[b].data());
  glEnd();
  glPopAttrib();
}

void draw_component_lines() {
  if (!graphics_on) return;
  flush_quad_batch();
  glDisable(GL_LIGHTING);
  glLineWidth(static_cast<float>(line_width * line_width_factor * par::vscale));
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    glColor3d(r.colour[0], r.colour[1], r.colour[2]);
    // A loop adds the edge from the last bead back to the first by itself.
    glBegin(r.closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int b = r.first; b <= r.last; ++b) glVertex3dv(bead_positions[b].data());
    glEnd();
  }
  glEnable(GL_LIGHTING);
}

void draw_anchors() {
  // The anchor positions belong to the relaxation's anchors; until they exist there is
  // nothing to draw, and with `anchor' off nothing is drawn or allocated in any case.
}

void draw_open_ends() {
  if (!graphics_on) return;
  ensure_bead_list();
  flush_quad_batch();
  call_material(8);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.closed) continue;
    draw_bead_sphere(bead_positions[r.first], par::cluster_radius);
    // A component of one bead has equal first and last and gets one sphere, not two on the same
    // spot.
    if (r.last != r.first) draw_bead_sphere(bead_positions[r.last], par::cluster_radius);
  }
}

void draw_cluster_markers() {
  if (!graphics_on || cluster_count < 1 || bead_clusters.empty()) return;
  ensure_bead_list();
  flush_quad_batch();
  call_material(8);
  for (int b = 0; b < bead_count && b < static_cast<int>(bead_clusters.size()); ++b)
    if (bead_clusters[b] >= 1) draw_bead_sphere(bead_positions[b], par::cluster_radius);
}

void draw_component_shadow(int c) {
  if (c < 0 || c >= component_count) return;
  flush_quad_batch();
  if (graphics_on) {
    glDisable(GL_LIGHTING);
    glColor3d(0, 0, 0);
  }
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  // The edge of bead b runs to bead_next[b]. For beads 4 to 7 a closed component has four edges,
  // the last leaving bead 7; an open one stops at b = 6 and has three.
  const int last = r.closed ? r.last : r.last - 1;
  for (int b = r.first; b <= last; ++b) {
    const Vec3 &p = bead_positions[b], &q = bead_positions[bead_next[b]];
    draw_cylinder({p.x, p.y, 0}, {q.x, q.y, 0}, par::cradius);
  }
  flush_quad_batch();
  if (graphics_on) glEnable(GL_LIGHTING);
}

void draw_centre_of_mass_marker() {
  if (!graphics_on || bead_count < 2) return;
  Vec3 sum{};
  for (int b = 0; b < bead_count; ++b) add_vector(sum, sum, bead_positions[b]);
  mult_vector(sum, sum, 1.0 / bead_count);
  call_material(8);
  draw_bead_sphere(sum, par::cluster_radius);
}

void draw_debug_point(const Vec3& p, int k) {
  if (!graphics_on) return;
  flush_quad_batch();
  glDisable(GL_LIGHTING);
  glColor3d(1, 1, 1);
  glPointSize(4);
  glBegin(GL_POINTS);
  glVertex3dv(p.data());
  glEnd();
  glRasterPos3dv(p.data());
  for (char ch : "  " + std::to_string(k)) glutBitmapCharacter(GLUT_BITMAP_8_BY_13, ch);
  glPointSize(1);
  glEnable(GL_LIGHTING);
}

// The vectors a, b and c are offsets from o, not end points, and are drawn reddish, greenish and
// bluish in that order.
void draw_debug_frame(const Vec3& o, const Vec3& a, const Vec3& b, const Vec3& c) {
  if (!graphics_on) return;
  flush_quad_batch();
  glDisable(GL_LIGHTING);
  glBegin(GL_LINES);
  const Vec3* axes[3] = {&a, &b, &c};
  const double colours[3][3] = {{1, 0.3, 0.3}, {0.3, 1, 0.3}, {0.3, 0.3, 1}};
  for (int k = 0; k < 3; ++k) {
    glColor3dv(colours[k]);
    glVertex3dv(o.data());
    glVertex3d(o.x + axes[k]->x, o.y + axes[k]->y, o.z + axes[k]->z);
  }
  glEnd();
  glEnable(GL_LIGHTING);
}
