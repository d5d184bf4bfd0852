/*
 * Draws two pictures into a frame of the view: a triad at the beads that have one, and the looping
 * model laid over the utility sphere. Registration hands both to the view as scene drawers, and
 * from then on they read shared state when a frame calls them. The looping picture is built on a
 * unit sphere at the origin, and one translation and scaling by the sphere's centre and radius
 * puts it in place. Its labels come after that transformation is popped, so they work out their
 * positions in scene coordinates themselves. Matrix pushes and pops must stay paired throughout,
 * since later drawers inherit the stack.
 */
#include "render/dna_drawing.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "construct/dna_bases.h"
#include "construct/dna_looping.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "physics/force_terms.h"
#include "render/arrow_glyph.h"
#include "render/materials.h"
#include "render/solid_shapes.h"
#include "render/view_display.h"

// While this is null, label() returns at once and the looping picture simply has no text.
void (*dna_label_drawer)(const char* text, const double point[3]) = nullptr;

namespace {
using namespace dna_loop_bits;
// Radians in one degree: multiply to turn degrees into radians, divide to go back.
constexpr double kDegree = M_PI / 180.0;

void vertex(const Vec3& p) { glVertex3d(p.x, p.y, p.z); }
Vec3 scaled(const Vec3& p, double s) { return Vec3{p.x * s, p.y * s, p.z * s}; }
Vec3 sum(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

// Multiplies the transformation by the one whose columns are u, v, w and the point.
void multiply_frame(const Vec3& u, const Vec3& v, const Vec3& w, const Vec3& p) {
  // OpenGL reads the sixteen numbers column by column, so the first four are where the x axis goes
  // and the last four hold the position. A local point (1, 0, 0) therefore lands at p + u.
  const double m[16] = {u.x, u.y, u.z, 0, v.x, v.y, v.z, 0, w.x, w.y, w.z, 0, p.x, p.y, p.z, 1};
  glMultMatrixd(m);
}

// Turns +z onto the unit direction d.
void rotate_z_onto(const Vec3& d) {
  // Rounding can leave d.z a hair outside -1 to 1, for which acos returns NaN; the clamp prevents
  // that.
  const double c = std::clamp(d.z, -1.0, 1.0);
  const Vec3 axis{-d.y, d.x, 0.0};
  // The axis is the cross product of +z and d, which vanishes when they are parallel. The same
  // direction then needs no turn, and the opposite one gets a half turn about x.
  if (compute_length(axis) < 1e-12) {
    if (c < 0) glRotated(180.0, 1.0, 0.0, 0.0);
    return;
  }
  // For d = (1, 0, 0) the axis is (0, 1, 0) and the angle 90 degrees, which carries +z to +x.
  // glRotated takes degrees and normalises the axis itself.
  glRotated(std::acos(c) / kDegree, axis.x, axis.y, axis.z);
}

// ---- Base pairs ----
void draw_box(const Vec3& d) {
  // These are half extents, so a side is four times the given dimension: d.x = 0.5 gives a box
  // from -1 to 1 in x. The corners of a face run counter-clockwise seen from outside, to agree
  // with its normal.
  const double x = 2 * d.x, y = 2 * d.y, z = 2 * d.z;
  glBegin(GL_QUADS);
  glNormal3d(0, 0, 1);
  glVertex3d(-x, -y, z), glVertex3d(x, -y, z), glVertex3d(x, y, z), glVertex3d(-x, y, z);
  glNormal3d(0, 0, -1);
  glVertex3d(-x, -y, -z), glVertex3d(-x, y, -z), glVertex3d(x, y, -z), glVertex3d(x, -y, -z);
  glNormal3d(1, 0, 0);
  glVertex3d(x, -y, -z), glVertex3d(x, y, -z), glVertex3d(x, y, z), glVertex3d(x, -y, z);
  glNormal3d(-1, 0, 0);
  glVertex3d(-x, -y, -z), glVertex3d(-x, -y, z), glVertex3d(-x, y, z), glVertex3d(-x, y, -z);
  glNormal3d(0, 1, 0);
  glVertex3d(-x, y, -z), glVertex3d(-x, y, z), glVertex3d(x, y, z), glVertex3d(x, y, -z);
  glNormal3d(0, -1, 0);
  glVertex3d(-x, -y, -z), glVertex3d(x, -y, -z), glVertex3d(x, -y, z), glVertex3d(-x, -y, z);
  glEnd();
}

void draw_axes() {
  // Under lighting the plain glColor values would not show as given, so it is off for the three
  // lines. It is on when the function returns, ready for the lit box that follows.
  glDisable(GL_LIGHTING);
  glBegin(GL_LINES);
  glColor3d(1, 0, 0), glVertex3d(0, 0, 0), glVertex3d(1, 0, 0);
  glColor3d(0, 1, 0), glVertex3d(0, 0, 0), glVertex3d(0, 1, 0);
  glColor3d(0, 0, 1), glVertex3d(0, 0, 0), glVertex3d(0, 0, 1);
  glEnd();
  glEnable(GL_LIGHTING);
}

void draw_atom(int index) {
  if (index < 0 || index >= static_cast<int>(dna_atoms.size())) return;
  const DnaAtom& a = dna_atoms[static_cast<std::size_t>(index)];
  // A base may name an atom that is out of range or was never defined; nothing is drawn for it and
  // the other steps carry on.
  if (!a.defined) return;
  glColor3d(a.colour.x, a.colour.y, a.colour.z);
  glPushMatrix();
  // Shapes 0 and 2 take the size as an argument, the others are drawn at their fixed size and
  // scaled by the matrix. Scaling here for 0 or 2 as well would apply the size twice.
  if (a.shape != 0 && a.shape != 2) glScaled(a.size, a.size, a.size);
  switch (a.shape) {
    case 0: draw_solid_sphere(a.size, 22, 22); break;
    case 1: draw_solid_tetrahedron(); break;
    case 2: draw_wire_cube_sized(a.size); break;
    case 3: draw_solid_octahedron(); break;
    case 4: draw_solid_dodecahedron(); break;
    case 5: draw_solid_icosahedron(); break;
    default: break;
  }
  glPopMatrix();
}

// The recorded steps of one base; a pop without its push is ignored, and pushes left open
// are closed at the end, so a base file cannot unbalance the view's matrix stack.
void replay_base(const std::vector<DnaBaseStep>& steps) {
  int depth = 0;
  for (const DnaBaseStep& s : steps) {
    switch (s.kind) {
      case DnaBaseStep::kPush:
        // OpenGL guarantees a modelview stack of just 32 levels, so at most 24 are used here,
        // which leaves room for the levels of the caller and of the atoms.
        if (depth < 24) glPushMatrix(), ++depth;
        break;
      case DnaBaseStep::kPop:
        if (depth > 0) glPopMatrix(), --depth;
        break;
      case DnaBaseStep::kAtom:
        // The atom's offset is undone straight after it is drawn, whereas rotations, scalings and
        // translations build up and act on the following steps until a pop.
        glPushMatrix();
        glTranslated(s.a[0], s.a[1], s.a[2]);
        draw_atom(s.atom);
        glPopMatrix();
        break;
      case DnaBaseStep::kRotate: glRotated(s.a[0], s.a[1], s.a[2], s.a[3]); break;
      case DnaBaseStep::kScale: glScaled(s.a[0], s.a[0], s.a[0]); break;
      case DnaBaseStep::kTranslate: glTranslated(s.a[0], s.a[1], s.a[2]); break;
    }
  }
  while (depth-- > 0) glPopMatrix();
}

// ---- The looping model ----
void draw_cone_at(const Vec3& p, double height, double half_angle, int slices, int stacks) {
  glPushMatrix();
  // The cone starts at (1 + height) p and points back along -p, so its height ends at p on the
  // unit sphere: with height 0.5 it runs from 1.5 p to p. This needs p to be of unit length.
  const Vec3 base = scaled(p, 1.0 + height);
  glTranslated(base.x, base.y, base.z);
  rotate_z_onto(Vec3{-p.x, -p.y, -p.z});
  draw_solid_cone(height * std::tan(half_angle), height, std::max(3, slices), std::max(1, stacks));
  glPopMatrix();
}

// The zone about a point: circles of the cap of half the close angle, and 24 meridians.
void draw_zone(const Vec3& p, double close_angle) {
  const double cap = 0.5 * close_angle * kDegree;
  if (cap <= 0) return;
  Vec3 u, v;
  make_frame_from_direction(u, v, p);
  // One circle per ten degrees or so, and at least two: a close angle of 40 gives n = 4 and
  // circles at 1/3, 2/3 and 3/3 of the 20 degree cap. The minimum of 3 also keeps the divisor n -
  // 1 above zero.
  const int n = std::max(3, round_to_int(close_angle / 10));
  // Raises the lines slightly off the unit sphere, so that a surface drawn at that radius does not
  // hide parts of them in the depth test.
  const double lift = 1.002;
  // The point at angle rho from p, in the direction phi around it. It stays on the sphere as long
  // as u, v and p are unit vectors at right angles.
  auto at = [&](double rho, double phi) {
    const double s = std::sin(rho), c = std::cos(rho);
    return scaled(Vec3{c * p.x + s * (std::cos(phi) * u.x + std::sin(phi) * v.x),
                       c * p.y + s * (std::cos(phi) * u.y + std::sin(phi) * v.y),
                       c * p.z + s * (std::cos(phi) * u.z + std::sin(phi) * v.z)},
                  lift);
  };
  for (int k = 1; k < n; ++k) {
    glBegin(GL_LINE_LOOP);
    for (int j = 0; j < 48; ++j) vertex(at(cap * k / (n - 1), 2 * M_PI * j / 48));
    glEnd();
  }
  glBegin(GL_LINES);
  for (int j = 0; j < 24; ++j) {
    vertex(at(0, 0));
    vertex(at(cap, 2 * M_PI * j / 24));
  }
  glEnd();
}

void label(const char* text, const Vec3& at) {
  if (!dna_label_drawer) return;
  const double p[3] = {at.x, at.y, at.z};
  dna_label_drawer(text, p);
}

void draw_model_labels(const DnaLoopModel& m) {
  const double R = utility_sphere_radius;
  const Vec3& c = utility_sphere_centre;
  // Point labels need a solution as well as their mode bit, while vector labels need just the bit.
  const bool points_shown = m.solution && (m.draw_mode & kPoints), vectors_shown = m.draw_mode & kVectors;
  if (!points_shown && !vectors_shown) return;
  // The label font is shared with every other label of the view: it is switched for these
  // labels only, and back to the start font after them.
  const char* font = m.label_font == 2 ? "`h" : m.label_font == 4 ? "`T" : m.label_font == 8 ? "`P" : "`H";
  label(font, c);
  const Vec3* points[4] = {&m.t0, &m.u0, &m.v0, &m.w0};
  const Vec3* dirs[4] = {&m.dir_t, &m.dir_u, &m.dir_v, &m.dir_w};
  if (points_shown) {
    static const char* const names[4] = {"t_{0}", "u_{0}", "v_{0}", "w_{0}"};
    for (int k = 0; k < 4; ++k) {
      const Vec3& p = *points[k];
      label(names[k], sum(c, scaled(p, m.label_offset * R)));
      // A leader line joins the label to the sphere but stops short of the text. An offset of 1.3
      // draws from 1.2 R to R, and an inner one of 0.7 from 0.9 R to R. At 1.05 the start would
      // fall inside the sphere, so no line is drawn.
      const double from = m.label_offset > 1 ? m.label_offset - 0.1 : m.label_offset + 0.2;
      if ((m.label_offset > 1 && from >= 1) || (m.label_offset <= 1 && from <= 1)) {
        glBegin(GL_LINES);
        vertex(sum(c, scaled(p, from * R)));
        vertex(sum(c, scaled(p, R)));
        glEnd();
      }
    }
  }
  if (vectors_shown) {
    static const char* const names[4] = {"t", "u", "v", "w"};
    for (int k = 0; k < 4; ++k)
      label(names[k], sum(sum(c, scaled(*points[k], R)), scaled(*dirs[k], R * m.vector_scale * 1.1 + 0.4)));
  }
  label("`h", c);
}
}  // namespace

void draw_fan(const Vec3& point, const Vec3& a, const Vec3& b, double radius) {
  if (!graphics_on || compute_length(a) <= 0 || compute_length(b) <= 0) return;
  Vec3 ua, ub, n;
  normalize_vector(ua, a);
  normalize_vector(ub, b);
  const double angle = std::acos(std::clamp(compute_dot_product(ua, ub), -1.0, 1.0));
  // A right angle, 1.571 radians, gives floor(16.02) = 16 segments; narrow angles still get two.
  const int segments = std::max(2, static_cast<int>(std::floor(10.2 * angle)));
  compute_cross_product(n, ua, ub);
  normalize_vector(n, n);
  const double s = std::sin(angle);
  glBegin(GL_TRIANGLE_FAN);
  glNormal3d(n.x, n.y, n.z);
  vertex(point);
  for (int k = 0; k <= segments; ++k) {
    // The two weights keep the rim at the full radius: halfway across a right angle both are 0.707
    // and the weighted sum has length 1. The plain linear weights avoid dividing by a sine near
    // zero.
    const double t = static_cast<double>(k) / segments;
    // Along the great circle from a to b (straight when they are parallel).
    const double wa = s > 1e-9 ? std::sin((1 - t) * angle) / s : 1 - t, wb = s > 1e-9 ? std::sin(t * angle) / s : t;
    vertex(sum(point, scaled(sum(scaled(ua, wa), scaled(ub, wb)), radius)));
  }
  glEnd();
}

void draw_base_pairs() {
  if (!graphics_on || !(knot_drawing_mode & drawing_bits::kTriads) || base_pair_triads.empty()) return;
  if (fancy_base_pairs) {
    // With this enabled, the glColor of an atom becomes its material colour under lighting. It is
    // turned off again after the loop so that later drawing keeps its own materials.
    glEnable(GL_COLOR_MATERIAL);
    call_material(3);
  }
  // The three counts can differ, so the smallest bounds the loop and none of the arrays is read
  // past its end.
  const int n = std::min({bead_count, base_pair_triad_count, static_cast<int>(base_pair_triads.size())});
  for (int b = 0; b < n; ++b) {
    const BasePairTriad& t = base_pair_triads[static_cast<std::size_t>(b)];
    glPushMatrix();
    multiply_frame(t.u, t.v, t.w, bead_positions[b]);
    if (fancy_base_pairs) {
      glScaled(base_pair_scale, base_pair_scale, base_pair_scale);
      if (t.shape >= 0 && t.shape < static_cast<int>(dna_bases.size()))
        replay_base(dna_bases[static_cast<std::size_t>(t.shape)]);
    } else {
      // The axes come before the scaling and so keep unit length, while the box follows
      // base_pair_scale.
      draw_axes();
      glScaled(base_pair_scale, base_pair_scale, base_pair_scale);
      call_material(2);
      draw_box(base_pair_dimensions);
    }
    glPopMatrix();
  }
  if (fancy_base_pairs) glDisable(GL_COLOR_MATERIAL);
}

void draw_dna_looping() {
  const DnaLoopModel& m = dna_loop;
  if (!graphics_on || m.draw_mode == 0) return;
  const double R = utility_sphere_radius;
  const Vec3& c = utility_sphere_centre;
  // The early return lies above this push, so push and pop always match. The saved groups cover
  // the lighting, culling, colour and point size changed below.
  glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_POLYGON_BIT);
  // Fans are flat and can be seen from behind, so culling is off and both sides are lit.
  glDisable(GL_CULL_FACE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  call_material(10);
  glPushMatrix();
  glTranslated(c.x, c.y, c.z);
  glScaled(R, R, R);
  if (m.draw_mode & kCones) {
    const double half = 0.5 * m.cone_angle * kDegree;
    draw_cone_at(m.t0, m.cone_height, half, m.cone_slices, m.cone_stacks);
    draw_cone_at(m.v0, m.cone_height, half, m.cone_slices, m.cone_stacks);
  }
  if (m.draw_mode & kFans) {
    const double half = 0.5 * m.fan_angle * kDegree;
    Vec3 a, b;
    // The edges lie half the fan angle to either side of angle 0. The fan at u0 is set by dir_v,
    // and the one at w0 by dir_t.
    make_perpendicular_at_angle(a, m.dir_v, m.u0, -half);
    make_perpendicular_at_angle(b, m.dir_v, m.u0, half);
    draw_fan(m.u0, a, b, m.fan_height);
    make_perpendicular_at_angle(a, m.dir_t, m.w0, -half);
    make_perpendicular_at_angle(b, m.dir_t, m.w0, half);
    draw_fan(m.w0, a, b, m.fan_height);
  }
  if (m.draw_mode & kVectors) {
    call_material(2);
    for (const auto& [p, d] : {std::pair{m.t0, m.dir_t}, std::pair{m.u0, m.dir_u}, std::pair{m.v0, m.dir_v},
                               std::pair{m.w0, m.dir_w}})
      draw_arrow(p, d, 23, m.vector_scale, 7, 22, 42, 12);
  }
  glDisable(GL_LIGHTING);
  if (m.draw_mode & kZones) {
    glColor3d(1, 0, 0);
    for (const Vec3* p : {&m.t0, &m.u0, &m.v0, &m.w0}) draw_zone(*p, m.close_angle);
  }
  // One byte of the packed background decides the contrast: 128 or more gives black points and
  // lines, less gives white.
  if (((par::background >> 8) & 0xFF) >= 128)
    glColor3d(0, 0, 0);
  else
    glColor3d(1, 1, 1);
  if ((m.draw_mode & kPoints) && m.solution) {
    glPointSize(5.0f);
    glBegin(GL_POINTS);
    for (const Vec3* p : {&m.t0, &m.u0, &m.v0, &m.w0}) vertex(*p);
    glEnd();
  }
  // The matrix goes back before the labels, which use scene coordinates, but the attributes only
  // after them, so that their leader lines are still unlit.
  glPopMatrix();
  draw_model_labels(m);
  glPopAttrib();
}

void register_dna_drawing() {
  add_view_scene_drawer(draw_base_pairs);
  add_view_scene_drawer(draw_dna_looping);
}
