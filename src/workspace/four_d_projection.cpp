/*
 * Turns 4-D points by the current rotation, flattens them to 3-D by one of four mappings, and
 * draws the 4-D scene from the results. The mapping chosen by command or at start-up is shared
 * state read at every projection, so choosing one marks the view dirty. display_4d_scene settles
 * the draw style first, then draws the spun surface or the suspension, and after them the cube,
 * the polytope and the axes as the bits of the drawing mode ask. The surface is drawn from corners
 * projected beforehand, while the cube is projected again in each frame. The same stored quads can
 * be handed to a sink, which needs no display.
 */
#include "workspace/four_d_projection.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/bead_primitives.h"
#include "render/colour_modes.h"
#include "render/marker_drawings.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/view_rotation.h"
#include "workspace/four_d.h"
#include "workspace/polytopes.h"
#include "workspace/spun_surface_exports.h"

// Starts as perspective and is set along with projection_4d whenever a mode is parsed, so a typed
// command does not leave an older request behind for the next build to apply.
int requested_projection_4d = 2;
int polytope_number_4d = 4;
int curve_hue_map_on = 0;
std::string axis_labels_4d[4] = {"x", "y", "z", "w"};
int axis_font_4d = 4;
int sine_trace_points = 0;
double sine_trace_phase = 0.1;

namespace {
// False until set_4d_projection has run once, which keeps the start-up choice of mode silent.
bool announcements_on = false;
// The ends of the depth-to-hue ramp and its slope in hue per unit of depth. set_4d_curve_hue_map
// stores the five together, so the slope fits the ends.
double curve_x0 = 0, curve_x1 = 0, curve_h0 = 0, curve_h1 = 0, curve_slope = 0;

// Multiplies the column-major rotation_4d by (x, y, z, w); row 1, for instance, reads the entries
// 1, 5, 9 and 13. The sums go to a separate array because every row needs the unturned input.
void rotate(double r[4], double x, double y, double z, double w) {
  const double v[4] = {x, y, z, w};
  for (int row = 0; row < 4; ++row) {
    double s = 0;
    for (int c = 0; c < 4; ++c) s += rotation_4d[4 * c + row] * v[c];
    r[row] = s;
  }
}

// The eye sits on the w axis; a point level with it would be scaled without bound, so it is
// held at the largest finite factor of a tiny distance instead.
double perspective_factor(double w) {
  // With the eye at 5, a point at w = 1 is scaled by 5 / 4 = 1.25 and one at w = -5 by 5 / 10 =
  // 0.5. Past a positive eye the factor is negative, so the point comes out mirrored through the
  // origin.
  double d = par::p4deye - w;
  if (std::fabs(d) < 1e-9) d = d < 0 ? -1e-9 : 1e-9;
  return par::p4deye / d;
}
}  // namespace

// The rotation comes first, so both the mapping and the depth work on turned coordinates. Mode
// numbers other than 1, 4 and 8 take the perspective branch.
void project_4d_point_depth(Vec3& out, double& depth, double x, double y, double z, double w) {
  double r[4];
  rotate(r, x, y, z, w);
  switch (projection_4d) {
    case 1:
      out = Vec3{r[0], r[1], r[2]};
      depth = r[3];
      break;
    case 4:
      // With a = (r0, r2) and b = (r1, r3) this is twice their dot product, twice their cross
      // product, and the squared length of a less that of b. The image is as long as the squared
      // length of the 4-D point, so the unit 3-sphere lands on the unit 2-sphere; (1, 0, 0, 0)
      // goes to (0, 0, 1).
      out = Vec3{2 * (r[0] * r[1] + r[2] * r[3]), 2 * (r[0] * r[3] - r[1] * r[2]),
                 r[0] * r[0] + r[2] * r[2] - r[1] * r[1] - r[3] * r[3]};
      depth = r[3];
      break;
    case 8: {
      // A depth coordinate outside 0..2 falls back to w.
      const int k = (par::p4dsl >= 0 && par::p4dsl <= 2) ? par::p4dsl : 3;
      // This changes the reported depth alone; the scale below still comes from the turned w, as
      // in plain perspective.
      depth = r[k];
      const double f = perspective_factor(r[3]);
      out = Vec3{f * r[0], f * r[1], f * r[2]};
      break;
    }
    default: {
      const double f = perspective_factor(r[3]);
      out = Vec3{f * r[0], f * r[1], f * r[2]};
      depth = r[3];
    }
  }
}

void project_4d_point(Vec3& out, double x, double y, double z, double w) {
  double depth;
  project_4d_point_depth(out, depth, x, y, z, w);
}

// A word that matches a mode name wins over the number, and any other word leaves the number to
// decide. With parse 0 the mode stays as it is and is just announced, which is how 4dto3d without
// arguments reports it.
void set_4d_projection(int mode, const std::string& word, int parse) {
  if (parse) {
    if (!word.empty() && match_option(word, "orthographic"))
      projection_4d = 1;
    else if (!word.empty() && match_option(word, "perspective"))
      projection_4d = 2;
    else if (!word.empty() && match_option(word, "hopf"))
      projection_4d = 4;
    else if (!word.empty() && match_option(word, "test"))
      projection_4d = 8;
    else
      projection_4d = mode;
    requested_projection_4d = projection_4d;
  }
  if (announcements_on) {
    // Any number besides 1, 4 and 8 is announced as perspective, in step with the default branch
    // of the projection.
    const char* name = projection_4d == 1   ? "orthographic.\n"
                       : projection_4d == 4 ? "the Hopf mapping.\n"
                       : projection_4d == 8 ? "the test mapping.\n"
                                            : "perspective.\n";
    print_message(std::string("Current 4D --> 3D projection mode is ") + name);
  }
  announcements_on = true;
  par::dirty = 1;
}

void init_4d_projection() {
  set_4d_projection(0, "persp", 1);
  // The count of 5 takes in the option word and the four labels, which is what the axes option
  // insists on.
  set_4d_options("axes", "x", "y", "z", "w", 5);
}

// Full value within p4dv0 of the centre depth, then a linear fall to 0 over a further p4dv1. With
// centre 0, p4dv0 = 1 and p4dv1 = 2, depth 2 gives 1 - (2 - 1) / 2 = 0.5 and depth 4 gives 0. A
// p4dvalue of 0 switches the fading off.
double depth_fade_value(double d) {
  if (par::p4dvalue == 0) return 1.0;
  const double e = std::fabs(d - par::p4dvdepth);
  if (e < par::p4dv0) return 1.0;
  // A fade width of 0 reaches this line just at the band's edge; the inner test gives 1 there
  // instead of dividing 0 by 0.
  if (e - par::p4dv0 <= par::p4dv1) return par::p4dv1 > 0 ? 1.0 - (e - par::p4dv0) / par::p4dv1 : 1.0;
  return 0.0;
}

// Linear between the two ends and held at the end hues outside them. A ramp from depth 0, hue 0 to
// depth 5, hue 240 has slope 48, so depth 2.5 gives hue 120 and depth 9 gives 240.
double curve_hue_of_depth(double d) {
  if (d < curve_x0) return curve_h0;
  if (d > curve_x1) return curve_h1;
  return curve_h0 + curve_slope * (d - curve_x0);
}

// Called with no arguments it switches the ramp off but keeps its numbers; with four it stores a
// new ramp and switches it on.
void set_4d_curve_hue_map(int argc, double x0, double x1, double h0, double h1) {
  if (argc == 0) {
    curve_hue_map_on = 0;
    print_message("curve colour mode set to default.\n");
    return;
  }
  // Equal ends would divide by zero in the slope. The test comes before anything is stored, so a
  // refused request leaves the former ramp in force.
  if (x1 - x0 == 0) {
    complain("!range must be non-zero.");
    return;
  }
  curve_x0 = x0;
  curve_x1 = x1;
  curve_h0 = h0;
  curve_h1 = h1;
  curve_slope = (h1 - h0) / (x1 - x0);
  curve_hue_map_on = 1;
  print_message(format_text("%f maps to hue of %f\n%f maps to hue of %f\n", x0, h0, x1, h1));
}

// Collects the letters into a mask, then sets the mode to it, adds it after a leading '+', or
// toggles it after a leading '~'. An unknown letter is complained about and skipped while the
// others still count; no letters at all give mode 0, which draws nothing.
void set_4d_drawing_mode(const std::string& letters, const std::string& number_word, int argc) {
  std::size_t from = 0;
  const char how = letters.empty() ? ' ' : letters[0];
  if (how == '+' || how == '~') from = 1;
  int mask = 0;
  for (std::size_t i = from; i < letters.size(); ++i) {
    switch (letters[i]) {
      case 's': mask |= 1; break;
      case 'c': mask |= 2; break;
      case 'a': mask |= 4; break;
      case 'p':
        mask |= 8;
        // argc counts the letters and the number here, so without a number the polytope drawn last
        // is kept.
        if (argc >= 2) polytope_number_4d = std::atoi(number_word.c_str());
        break;
      default:
        complain(format_text("!Unknown drawing mode `%c', choose from (c a s p).", letters[i]));
    }
  }
  // The toggle treats the mask as a group: if any of its bits is on, they all go off, otherwise
  // they all go on. In mode 3 (s and c), '~ca' has mask 6, finds c on and leaves mode 1.
  if (how == '+')
    drawing_mode_4d |= mask;
  else if (how == '~')
    drawing_mode_4d = (drawing_mode_4d & mask) ? (drawing_mode_4d & ~mask) : (drawing_mode_4d | mask);
  else
    drawing_mode_4d = mask;
}

// argc includes the option word. A refused option returns early, so the view is marked dirty just
// for the options that were accepted.
void set_4d_options(const std::string& option, const std::string& a1, const std::string& a2, const std::string& a3,
                    const std::string& a4, int argc) {
  if (!option.empty() && (match_option(option, "axes") || match_option(option, "axis"))) {
    if (argc != 5) {
      complain("Needs four labels.");
      return;
    }
    axis_labels_4d[0] = a1;
    axis_labels_4d[1] = a2;
    axis_labels_4d[2] = a3;
    axis_labels_4d[3] = a4;
  } else if (!option.empty() && match_option(option, "font")) {
    axis_font_4d = std::atoi(a1.c_str());
  } else if (!option.empty() && match_option(option, "display")) {
    // The option word is taken off the count, so 2 over there means letters and a number.
    set_4d_drawing_mode(a1, a2, argc - 1);
  } else if (!option.empty() && match_option(option, "mrg")) {
    sine_trace_points = std::atoi(a1.c_str());
    sine_trace_phase = std::atof(a2.c_str());
    print_message(format_text("# segments in sine curve = %d, phase incr = %f\n", sine_trace_points, sine_trace_phase));
  } else {
    complain("!Unknown option.");
    return;
  }
  par::dirty = 1;
}

// ---- Drawing (nothing here runs without graphics) ----
namespace {
// Forces the top byte to full, so a stored colour is drawn opaque whatever alpha it carries.
void colour_of(PackedColour c) { set_colour_packed(c | 0xFF000000u); }

void vertex(const Vec3& p) { glVertex3dv(p.data()); }

void hsv_gl_colour(double hue, double saturation, double value) {
  double r, g, b;
  colour_function(hue, saturation, value, &r, &g, &b);
  glColor3d(r, g, b);
}

// The path style: the first projected corner of each record is a point, its active value a code.
void draw_path_style() {
  const int n = spin_segment_count;
  auto point = [](int i) -> const Vec3& { return spin_segments[i].projected[0]; };
  for (int i = 0; i < n; ++i) {
    const SpinSegment4d& g = spin_segments[i];
    switch (g.active) {
      case 2:
        // The two records after this code are the path's first two points and are stepped over.
        // The record after them, if it has no code of its own, makes the first tube piece by
        // looking back at both.
        set_tube_path_start(1);
        i += 2;
        break;
      case 3: break;
      case 4:
        // The colour and the centre of the ball both come from the next record; a code that is
        // last in the store has none and draws nothing.
        if (i + 1 < n) {
          // Quads still waiting in the batch have to go out before the colour changes, or they
          // would be drawn in the new one.
          flush_quad_batch();
          colour_of(spin_segments[i + 1].colour);
          draw_bead_sphere(point(i + 1), par::bead_radius);
        }
        i += 1;
        break;
      case 5:
        if (i + 2 < n) {
          flush_quad_batch();
          // The first 4-D corner of this record holds hue, saturation and value instead of a
          // point; the centre is in the record after it.
          const Vec4& hsv = spin_segments[i + 1].corners[0];
          hsv_gl_colour(hsv.x, hsv.y, hsv.z);
          draw_bead_sphere(point(i + 2), par::bead_radius);
        }
        i += 2;
        break;
      default:
        // A tube piece needs the two records before it.
        if (i < 2) break;
        flush_quad_batch();
        colour_of(spin_segments[i - 1].colour);
        // The middle point is passed first, then the older and the newer one: at i = 3 the order
        // is records 2, 1, 3.
        emit_smoothed_bead_path(point(i - 1), point(i - 2), point(i));
    }
  }
}

// Draws a sine curve running towards negative x, coloured by its own height s, which swings
// between 0 and 5 and stands in for a depth. It thus shows how the current hue mapping colours
// that range.
void draw_sine_trace() {
  const int n = sine_trace_points;
  if (n < 1) return;
  const Vec3 u{view_matrix[0], view_matrix[1], view_matrix[2]};
  const Vec3 v{view_matrix[4], view_matrix[5], view_matrix[6]};
  const Vec3 w{view_matrix[8], view_matrix[9], view_matrix[10]};
  Vec3 previous;
  for (int i = 0; i < n; ++i) {
    // At i = 0, t is 0 and s is 2.5, so the curve starts at (-5, -4.5, 0) in the local frame. With
    // a phase step of 0.1 each point lies 0.15 further along negative x.
    const double t = -i * sine_trace_phase;
    const double s = 2.5 + 2.5 * std::sin(t);
    const double hue = curve_hue_map_on ? curve_hue_of_depth(s) : par::p4dhue + par::p4dhmult * 4 * s;
    flush_quad_batch();
    hsv_gl_colour(hue, par::p4dsat, 1.0);
    const Vec3 local{-5 + 1.5 * t, -5 + 0.2 * s, 0};
    Vec3 p;
    combine_frame(p, local, u, v, w);
    // The first point gets a ball and later ones a cylinder from the point before, so n points
    // make n - 1 cylinders.
    if (i == 0)
      draw_bead_sphere(p, par::bead_radius);
    else
      draw_cylinder(previous, p, par::cradius);
    previous = p;
  }
}

void project(Vec3& out, double x, double y, double z, double w) { project_4d_point(out, x, y, z, w); }

// Draws four lines from the origin to the stored axis tips, which must have been projected
// already; nothing is projected here.
void draw_axes_4d() {
  glDisable(GL_LIGHTING);
  // The third row of the column-major view matrix: the model direction that the view turns onto
  // its z axis.
  const Vec3 n{view_matrix[2], view_matrix[6], view_matrix[10]};
  glNormal3dv(n.data());
  const double hues[4] = {0, 90, 180, 270};
  for (int k = 0; k < 4; ++k) {
    // OpenGL fixes the raster colour when the raster position is set, so this hue has to come
    // before both the line and the label.
    hsv_gl_colour(hues[k], 0.7, 1.0);
    glBegin(GL_LINE_STRIP);
    glVertex3d(0, 0, 0);
    vertex(axis_tips_4d[k]);
    glEnd();
    // The label is drawn in the view's font; the axis font number does not change it.
    glRasterPos3dv(axis_tips_4d[k].data());
    glutBitmapString(GLUT_BITMAP_HELVETICA_12, reinterpret_cast<const unsigned char*>(axis_labels_4d[k].c_str()));
  }
  glEnable(GL_LIGHTING);
}
}  // namespace

// Projects the two ends and joins them with a straight cylinder, so an edge stays straight even
// under a mapping that would bend it.
void draw_4d_edge(const Vec4& a, const Vec4& b) {
  Vec3 p, q;
  project(p, a.x, a.y, a.z, a.w);
  project(q, b.x, b.y, b.z, b.w);
  draw_cylinder(p, q, par::cradius);
}

// Draws the stored quads without projecting them, so after a change of rotation or mapping they
// must be reprojected first. Styles 8, 18 and 28 read the records as a path instead, where the
// active value is a code and not a visibility flag.
void draw_spun_surface() {
  if (!graphics_on) return;
  flush_quad_batch();
  const int style = draw_style_4d;
  if (style == 8 || style == 18 || style == 28) {
    if (style == 28) draw_sine_trace();
    draw_path_style();
    return;
  }
  // Read before lighting is switched off, so that the unlit styles can put back what they found.
  const GLboolean lit = glIsEnabled(GL_LIGHTING);
  // Styles 0, 3 and 13 are drawn with lighting as it stands. Style 10 is left out here because it
  // handles lighting itself, before and after the loop.
  const bool unlit = style != 0 && style != 3 && style != 13 && style != 10;
  if (unlit || style == 10) glDisable(GL_LIGHTING);
  for (int i = 0; i < spin_segment_count; ++i) {
    const SpinSegment4d& g = spin_segments[i];
    if (!g.active) continue;
    const Vec3* c = g.projected;  // A, B, B', A'
    colour_of(g.colour);
    switch (style) {
      case 0:
        glBegin(GL_POLYGON);
        glNormal3dv(g.back_normal.data());
        // The order A, A', B', B runs opposite to the stored one and so goes with the back normal.
        vertex(c[0]), vertex(c[3]), vertex(c[2]), vertex(c[1]);
        glEnd();
        break;
      case 1: case 11:
        glBegin(GL_LINE_STRIP);
        // Two sides per quad are enough for a net: the other two are left to the neighbouring
        // quads.
        vertex(c[0]), vertex(c[1]), vertex(c[2]);
        glEnd();
        break;
      case 2: case 12: case 5: case 15:
        glBegin(GL_LINES);
        // A to B is the knot's own edge at one angle, so these styles show copies of the knot
        // without the lines of the spin.
        vertex(c[0]), vertex(c[1]);
        glEnd();
        break;
      case 3: case 13:
        glBegin(GL_LINES);
        // B to B' is the way one bead goes as the angle advances, so these styles show the lines
        // of the spin without the knot's edges.
        vertex(c[1]), vertex(c[2]);
        glEnd();
        break;
      case 4: case 14:
        glBegin(GL_LINE_LOOP);
        vertex(c[0]), vertex(c[1]), vertex(c[2]), vertex(c[3]);
        glEnd();
        break;
      case 7: case 17:
        glBegin(GL_LINE_LOOP);
        vertex(c[0]), vertex(c[1]), vertex(c[2]);
        glEnd();
        break;
      case 10:
        glBegin(GL_POLYGON);
        vertex(c[0]), vertex(c[3]), vertex(c[2]), vertex(c[1]);
        glEnd();
        break;
      default: break;
    }
  }
  // Style 10 leaves lighting on whatever it was before; the other unlit styles turn it on again
  // just when it was on at entry.
  if (style == 10)
    glEnable(GL_LIGHTING);
  else if (unlit && lit)
    glEnable(GL_LIGHTING);
}

// Rebuilds the suspension when another object was shown, the bead count changed or no records
// exist, and draws nothing if there are still none. It does not test graphics_on itself and draws
// through the surface_primitives table.
void draw_suspension() {
  if (shown_object_4d != 1 || suspension_bead_count != bead_count || !suspension_segments.data())
    build_suspension_4d();
  if (!suspension_segments.data()) return;
  const PrimitiveTable& out = surface_primitives;
  const Vec3& north = poles_4d[0];
  const Vec3& south = poles_4d[1];
  auto triangle = [&out](const Vec3& n, const Vec3& a, const Vec3& b, const Vec3& c) {
    out.begin_polygon();
    out.normal(n.data());
    out.vertex(a.data());
    out.vertex(b.data());
    out.vertex(c.data());
    out.end_polygon();
  };
  for (int i = 0; i < suspension_bead_count; ++i) {
    const Segment4d& s = suspension_segments[i];
    // Each edge gives four triangles, a front and a back one to either pole. The back one swaps
    // start and end, so its winding agrees with its own normal.
    triangle(s.upper_normal, s.start, s.end, north);
    triangle(s.upper_back, s.end, s.start, north);
    triangle(s.lower_normal, s.end, s.start, south);
    triangle(s.lower_back, s.start, s.end, south);
  }
}

// Draws the 32 edges of a 4-D cube of half side p4dw: 12 for the 3-D cube at either end of w, and
// 8 joining their corners. Corners are projected one by one, so the edges stay straight under
// every mapping.
void draw_4d_cube() {
  if (!graphics_on) return;
  flush_quad_batch();
  const PrimitiveTable& out = surface_primitives;
  const Vec3 n{view_matrix[2], view_matrix[6], view_matrix[10]};
  out.normal(n.data());
  const double h = par::p4dw;
  const double xy[4][2] = {{h, h}, {h, -h}, {-h, -h}, {-h, h}};
  auto emit = [&out](double x, double y, double z, double w) {
    Vec3 p;
    project(p, x, y, z, w);
    out.vertex(p.data());
  };
  const double ws[2] = {h, -h};
  const PackedColour colours[2] = {0xFFFF0000u, 0xFF0000FFu};  // blue at +w, red at -w
  for (int k = 0; k < 2; ++k) {
    set_colour_packed(colours[k]);
    for (double z : {h, -h}) {
      out.begin_line_loop();
      for (const auto& c : xy) emit(c[0], c[1], z, ws[k]);
      out.end_line_loop();
    }
    // The loops above gave the eight edges in the planes z = h and z = -h; these four along z
    // complete the cube at this w.
    const double posts[4][2] = {{-h, -h}, {-h, h}, {h, -h}, {h, h}};
    for (const auto& c : posts) {
      out.begin_line_strip();
      emit(c[0], c[1], h, ws[k]);
      emit(c[0], c[1], -h, ws[k]);
      out.end_line_strip();
    }
  }
  set_colour_packed(0xFF00FF00u);
  for (double x : {h, -h})
    for (double y : {h, -h})
      for (double z : {h, -h}) {
        out.begin_line_strip();
        emit(x, y, z, h);
        emit(x, y, z, -h);
        out.end_line_strip();
      }
}

// The order matters: the style is settled before anything reads it, the surface or suspension is
// drawn under its own material, and the line drawings follow with lighting off. Lighting is left
// on at the end for whatever is drawn next.
void display_4d_scene() {
  update_draw_style_4d();
  // Style 102 exports the wire frame of this frame once, then draws on as style 1.
  if (draw_style_4d == 102) {
    // The style is reset even when no spun surface is shown and nothing is written. Setting both
    // p4dsm and draw_style_4d matters, because the style is worked out from the parameter again in
    // the next frame.
    if (shown_object_4d == 2) write_spun_wire_frame();
    par::p4dsm = 1;
    draw_style_4d = 1;
    respin_needed = 1;
  }
  if (graphics_on) call_material(5);
  if (drawing_mode_4d & 1) {
    if (shown_object_4d == 2)
      draw_spun_surface();
    else if (shown_object_4d == 1)
      draw_suspension();
  }
  // What comes before this line also runs without graphics, so the wire frame can be written and a
  // suspension rebuilt without a window.
  if (!graphics_on) return;
  flush_quad_batch();
  glDisable(GL_LIGHTING);
  if (drawing_mode_4d & 2) draw_4d_cube();
  if (drawing_mode_4d & 8) {
    call_material(7);
    glEnable(GL_LIGHTING);
    draw_polytope(polytope_number_4d);
    // Sends out the polytope's batched pieces while its material and lighting are still in force.
    flush_quad_batch();
  }
  if (drawing_mode_4d & 4) draw_axes_4d();
  glEnable(GL_LIGHTING);
}

namespace {
// A mode word (orthographic, perspective, hopf, test) or the mode's number.
void fourdto3d_command(CommandArgs& a) {
  // words[0] is the command itself while kinds starts at the first argument, so words[1] and
  // kinds[0] speak of the same argument.
  const std::string& w = a.words[1];
  int mode = 0;
  if (a.argc >= 1) {
    const bool named = match_option(w, "orthographic") || match_option(w, "perspective") || match_option(w, "hopf") ||
                       match_option(w, "test");
    if (!no_more_arguments(a, 1, "4dto3d [orthographic|perspective|hopf|test|MODE]")) return;
    if (!named && !is_number_kind(a.kinds[0])) {
      unknown_option(a, 0, "orthographic, perspective, hopf, test or a mode number");
      return;
    }
    if (!named && !integer_argument(a, 0, INT_MIN, INT_MAX, "a mode number", &mode)) return;
  }
  // argc serves as the parse flag, so without arguments the current mode is just printed.
  set_4d_projection(mode, w, a.argc);
}
// Checks the numbers before set_4d_options reads the same words again with atoi and atof, which
// would turn a bad word into 0 without complaint. The parsed n and v are thrown away; axis labels
// and unknown options are judged by set_4d_options.
void fourdoptions_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  int n = 0;
  double v = 0;
  if (a.argc >= 1 && match_option(w, "font")) {
    if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a font number", &n) || !no_more_arguments(a, 2, "4doptions font N"))
      return;
  } else if (a.argc >= 1 && match_option(w, "mrg")) {
    if (!integer_argument(a, 1, 0, 1000000, "a number of segments", &n) || !real_argument(a, 2, "a phase step", &v) ||
        !no_more_arguments(a, 3, "4doptions mrg SEGMENTS PHASE"))
      return;
  } else if (a.argc >= 1 && match_option(w, "display")) {
    if (!argument_given(a, 1, "drawing letters (c a s p)") ||
        (a.argc >= 3 && !integer_argument(a, 2, INT_MIN, INT_MAX, "a polytope number", &n)) ||
        !no_more_arguments(a, 3, "4doptions display LETTERS [POLYTOPE]"))
      return;
  }
  set_4d_options(a.words[1], a.words[2], a.words[3], a.words[4], a.words[5], a.argc);
}
void fourdcurve_command(CommandArgs& a) {
  double v[4] = {0, 0, 0, 0};
  const char* what[4] = {"a depth", "a depth", "a hue", "a hue"};
  // All four values have to parse before the ramp is touched; no arguments switch it off.
  if (a.argc >= 1) {
    if (!no_more_arguments(a, 4, "4dcurve [X0 X1 H0 H1]")) return;
    for (int k = 0; k < 4; ++k)
      if (!real_argument(a, k, what[k], &v[k])) return;
  }
  set_4d_curve_hue_map(a.argc, v[0], v[1], v[2], v[3]);
}
}  // namespace

void register_4d_projection_commands() {
  register_command("4dcurve", fourdcurve_command);
  register_command("4dto3d", fourdto3d_command);
  register_command("4doptions,4dop", fourdoptions_command);
}

// The sink takes no arguments and finds its data in surface_quad, quad_index and
// current_component, so these are filled before each call. Hidden segments are skipped, and a null
// sink does nothing.
void output_spun_surface_patches(void (*sink)()) {
  if (!sink) return;
  const int saved_component = current_component, saved_index = quad_index;
  current_component = 0;
  for (int i = 0; i < spin_segment_count; ++i) {
    const SpinSegment4d& g = spin_segments[i];
    if (!g.active) continue;
    // A, B, A', B': so that corners 0, 1, 3, 2 go around the quad, as on a tube.
    const Vec3* c = g.projected;
    const Vec3 corners[4] = {c[0], c[1], c[3], c[2]};
    for (int k = 0; k < 4; ++k) {
      surface_quad.corners[k] = corners[k];
      surface_quad.normals[k] = g.normal;
    }
    // The index is the segment's place in the store, so hidden segments leave gaps in the numbers
    // the sink sees.
    quad_index = i;
    sink();
  }
  // Puts back the component and the index the caller had; surface_quad keeps the last quad handed
  // out.
  current_component = saved_component;
  quad_index = saved_index;
}
