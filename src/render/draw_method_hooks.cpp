/*
 * Colours, moves or draws the quads of a tube one at a time, through hooks that the table
 * draw_method_hooks hands to the surface generator. A hook finds its quad in surface_quad and its
 * place in quad_index and current_component. Colouring hooks mostly act at the first quad of a
 * ring and let the colour stand for the rest, the broken ones pass the quad through
 * quad_transform, and the flat, half-flat and self-emission ones draw it themselves. The breakup
 * command edits the vectors and the pose that the transforms read. Registration has to come first,
 * because it fills the table and chooses the initial transform.
 */
#include "render/draw_method_hooks.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/view_state.h"
#include "render/colour_modes.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/vector_ops.h"

BreakupVectors breakup_vectors;
BreakupPose breakup_pose;
Mat4 breakup_matrix = mat_identity();
RenderParameters render_parameters;

namespace {
constexpr double kDegrees = 57.29577951308232;

using namespace vops;

// A component has ncurve rings per bead, so 8 beads with ncurve 6 give 48. The result is at least
// 1, also for an invalid component, because the hooks divide by it.
int ring_count() {
  if (current_component < 0 || current_component >= component_count) return 1;
  const ComponentRecord& r = component_table[static_cast<std::size_t>(current_component)];
  return std::max(1, par::ncurve * (r.last - r.first + 1));
}
// Quads are counted around a ring first and then along the tube: with 12 segments, quad 25 is the
// second quad of ring 2.
int ring() { return par::nsegments > 0 ? quad_index / par::nsegments : 0; }
bool ring_start() { return par::nsegments <= 0 || quad_index % par::nsegments == 0; }

// The check lets the colouring hooks run without a window, where a GL call would have no context.
void gl_colour(double r, double g, double b) {
  if (graphics_on) glColor3d(r, g, b);
}
void colour_by_hue(double hue) {
  double r = 0, g = 0, b = 0;
  colour_function(hue, par::saturation, par::value, &r, &g, &b);
  gl_colour(r, g, b);
}
void material_by_hue(double hue) { set_material_colour_hsv("knot", 4, hue, par::saturation, par::value); }

// ---- Quad transforms ----
void offset_quad() {
  const Vec3* n = surface_quad.normals;
  // The four normals are summed, not averaged, so equal unit normals and broff 0.1 shift the quad
  // by 0.4. The corners share one shift, which keeps the quad's shape.
  const Vec3 d = scaled(par::broff, add(add(n[0], n[1]), add(n[2], n[3])));
  for (Vec3& c : surface_quad.corners) c = add(c, d);
}
void squeeze_quad() {
  offset_quad();
  for (Vec3& c : surface_quad.corners) {
    // A perspective factor about the z axis: with v_dist 10, a corner at z = 5 has x and y
    // doubled, and one at z = 0 stays put. Corners must stay below z = v_dist, where the factor
    // grows without bound.
    const double w = par::v_dist / (par::v_dist - c.z);
    c = {c.x * w, c.y * w, c.z};
  }
}
void morph_quad_to_grid() {
  offset_quad();
  const int i = par::nsegments > 0 ? quad_index % par::nsegments : 0;
  const int r = ring();
  // par0 blends the surfaces: 0 leaves the offset tube, 1 gives the flat grid.
  const double t = par::par0;
  auto grid = [](double a, double b) {
    return add(add(scaled(a, breakup_vectors.x_hat), scaled(b, breakup_vectors.y_hat)), breakup_vectors.origin);
  };
  // Neighbouring quads compute the same grid points for a shared edge, so the pieces close up at t
  // = 1. With the default vectors, segment 2 of ring 10 has its first corner at (-5 + 3, -5 + 2,
  // 0) = (-2, -3, 0).
  const Vec3 g[4] = {grid(i, r), grid(i + 1, r), grid(i + 1, r + 1), grid(i, r + 1)};
  for (int k = 0; k < 4; ++k) surface_quad.corners[k] = add(scaled(t, g[k]), scaled(1 - t, surface_quad.corners[k]));
}
void matrix_quad() {
  offset_quad();
  Vec3* c = surface_quad.corners;
  // This has to be a copy, since the loop overwrites c[0] in its first pass and still needs the
  // old corner for the other three.
  const Vec3 o = c[0];
  // The matrix acts in the quad's own frame, with corner 0 as origin and its two edges as
  // directions, so each piece turns and grows about itself and not about the scene's origin.
  const Vec3 e1 = unit(sub(c[1], c[0])), e2 = unit(sub(c[3], c[0])), e3 = cross(e1, e2);
  const Mat4& m = breakup_matrix;
  for (int k = 0; k < 4; ++k) {
    const Vec3 d = sub(c[k], o);
    const double x = dot(d, e1), y = dot(d, e2), z = dot(d, e3);
    // The matrix is stored row by row with the translation in elements 3, 7 and 11. Corner 0 has
    // coordinates (0, 0, 0) and so moves by the translation alone.
    const double X = m[0] * x + m[1] * y + m[2] * z + m[3];
    const double Y = m[4] * x + m[5] * y + m[6] * z + m[7];
    const double Z = m[8] * x + m[9] * y + m[10] * z + m[11];
    c[k] = add(o, add(add(scaled(X, e1), scaled(Y, e2)), scaled(Z, e3)));
  }
  // The old normals no longer fit the turned quad; the four corners get the normal of its new
  // plane.
  const Vec3 n = unit(cross(sub(c[1], c[0]), sub(c[3], c[0])));
  for (Vec3& v : surface_quad.normals) v = n;
}

// ---- begin_quads hooks (the GL polygon follows them) ----
void spectrum_hook() {
  // With a range of 360, ring 12 of 48 has hue 90. Rings are counted within the current component.
  if (ring_start()) colour_by_hue(spectrum_range * ring() / ring_count());
}
void sbroken_hook() {
  if (ring_start()) colour_by_hue(360.0 * ring() / ring_count());
  // The transform stays outside the ring test, because the colour holds for a whole ring but each
  // quad has to be moved.
  quad_transform();
}
void newbroken_hook() {
  // A random shift of up to 20 degrees either way is drawn once per ring, so a ring keeps one hue.
  if (ring_start()) material_by_hue(360.0 * ring() / ring_count() + rand_real(-20, 20));
  quad_transform();
}
void broken_hook() { quad_transform(); }
void cnormal_hook() {
  if (ring_start()) material_by_hue(360.0 * ring() / ring_count());
}
void rnormal_hook() {
  if (!ring_start()) return;
  const Vec3& p = tube_previous_point;
  // Position becomes colour channel by channel: offset 5 and scale 0.1 map coordinates from -5 to
  // 5 onto 0 to 1.
  gl_colour((p.x + par::rnoffset) * par::rnscale, (p.y + par::rnoffset) * par::rnscale,
            (p.z + par::rnoffset) * par::rnscale);
}
void snormal_hook() {
  // Hue grows by 36 degrees per unit of distance from the origin, a full turn at 10 units.
  if (ring_start()) colour_by_hue(36.0 * std::sqrt(dot(tube_previous_point, tube_previous_point)));
}
void enormal_hook() {
  if (!ring_start()) return;
  const Vec3& p = tube_previous_point;
  material_by_hue(par::par2 + par::par0 * std::sqrt(dot(p, p)) + par::par1 * std::atan2(p.y, p.x) * kDegrees);
}
void circ_hook() {
  if (current_bead < 0 || current_bead >= bead_count) return;
  const Vec3& p = bead_positions[current_bead];
  Vec3 d = sub(bead_positions[bead_next[current_bead]], p);
  // Dropping z leaves the motion seen along the z axis. The sign of the cross product then tells
  // which way the strand runs round the origin: from (1, 0) towards (0, 1) is positive and takes
  // hstart, the other way takes the opposite hue.
  d.z = 0;
  material_by_hue(cross(p, d).z > 0 ? par::hstart : par::hstart + 180);
}
// Force magnitudes at the two beads around the current ring, kept between calls because they are
// read anew only where a bead begins.
double kept_forces[2] = {0, 0};
void forces_hook() {
  if (!ring_start() || par::ncurve <= 0 || current_component < 0 || current_component >= component_count) return;
  const ComponentRecord& r = component_table[static_cast<std::size_t>(current_component)];
  // Shifts the count by about half a bead. With ncurve 8, ring 3 gives m = 0, and ring 0 gives -3,
  // which wraps to the end of the component.
  int m = ring() - par::ncurve / 2 + 1;
  if (m < 0) m += ring_count();
  const int s = m % par::ncurve;
  if (s == 0) {
    const int b = std::min(r.last, r.first + m / par::ncurve);
    const Vec3& f0 = bead_forces[b];
    const Vec3& f1 = bead_forces[bead_next[b]];
    kept_forces[0] = std::sqrt(dot(f0, f0));
    kept_forces[1] = std::sqrt(dot(f1, f1));
  }
  // Linear blend between the two beads: with ncurve 4 and s = 1 it is three quarters of the first
  // force and one quarter of the second.
  const double w = static_cast<double>(s) / par::ncurve;
  const double f = par::fmax != 0 ? ((1 - w) * kept_forces[0] + w * kept_forces[1]) / par::fmax : 0.0;
  // No force gives black, and a force equal to fmax gives white, as saturation falls while value
  // rises.
  set_material_component_hsv("knot", "e", 5, 44 * f, 1 - f, f);
}
void skipping_hook() {
  const int c = par::i + par::j + par::k;
  // The pattern repeats after i + j + k quads and draws k of them, starting at i: with 2, 3 and 1,
  // only quad 2 of each six appears.
  const int p = c > 0 ? quad_index % c : quad_index;
  if (par::i <= p && p < par::i + par::k) {
    surface_primitives.normal = gl_primitives.normal;
    surface_primitives.vertex = gl_primitives.vertex;
    surface_primitives.end_quads = gl_primitives.end_quads;
    gl_primitives.begin_polygon();
  } else {
    // A skipped quad still has its normals and vertices sent, so they go to functions that do
    // nothing. Both branches must set the same three pointers, or a drawn quad would inherit the
    // gaps of the last skipped one.
    surface_primitives.normal = surface_primitives.vertex = [](const double*) {};
    surface_primitives.end_quads = [] {};
  }
}

// ---- end_quads hooks (they draw the quad themselves) ----
void flat_hook() {
  Vec3* c = surface_quad.corners;
  surface_quad.normals[0] = cross(sub(c[1], c[0]), sub(c[3], c[0]));
  gl_primitives.begin_quads();
  gl_primitives.normal(surface_quad.normals[0].data());
  for (int k = 0; k < 4; ++k) gl_primitives.vertex(c[k].data());
  gl_primitives.end_quads();
}
void half_flat_hook() {
  const Vec3* n = surface_quad.normals;
  // Corners 0 and 1 lie on one ring, 2 and 3 on the next. One mean normal per ring makes facets
  // around the tube while the shading stays smooth along it.
  const Vec3 a = scaled(0.5, add(n[0], n[1])), b = scaled(0.5, add(n[2], n[3]));
  gl_primitives.begin_quads();
  gl_primitives.normal(a.data());
  gl_primitives.vertex(surface_quad.corners[0].data());
  gl_primitives.vertex(surface_quad.corners[1].data());
  gl_primitives.normal(b.data());
  gl_primitives.vertex(surface_quad.corners[2].data());
  gl_primitives.vertex(surface_quad.corners[3].data());
  gl_primitives.end_quads();
}
void self_emission_hook() {
  if (!graphics_on) return;
  // The colours computed here already contain the light, so GL lighting goes off at the first quad
  // and later quads rely on that.
  if (quad_index == 0) glDisable(GL_LIGHTING);
  glBegin(GL_POLYGON);
  for (int k = 0; k < 4; ++k) {
    const Vec3 colour = self_emission_colour(surface_quad.normals[k], surface_quad.corners[k]);
    glNormal3dv(surface_quad.normals[k].data());
    glColor3dv(colour.data());
    glVertex3dv(surface_quad.corners[k].data());
  }
  glEnd();
}

void breakup_command(CommandArgs& a) {
  const int n = a.argc;
  if (n == 1) return complain("!Command needs some parameters.");
  if (n >= 2) {
    static const char* const forms = "breakup f N | o|x|y|r|s|t X Y Z";
    const char letter = a.words[1][0];
    Vec3 read;
    int whole = 0;
    if (letter == 'f') {
      if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a quad transform", &whole) || !no_more_arguments(a, 2, forms))
        return;
    } else if (std::strchr("oxyrst", letter)) {
      if (!point_argument(a, 1, "a number", &read) || !no_more_arguments(a, 4, forms)) return;
    } else {
      unknown_option(a, 0, forms);
      return;
    }
  }
  if (n >= 2) {
    // words counts from the command name but doubles and ints from the first argument, so
    // doubles[1] is the number after the letter.
    const Vec3 v{a.doubles[1], a.doubles[2], a.doubles[3]};
    switch (a.words[1][0]) {
      case 'f': return select_quad_transform(a.ints[1]);
      case 'o': breakup_vectors.origin = v; break;
      case 'x': breakup_vectors.x_hat = v; break;
      case 'y': breakup_vectors.y_hat = v; break;
      case 'r': breakup_pose.angles = v; return set_breakup_matrix();
      case 's': breakup_pose.scale = v; return set_breakup_matrix();
      case 't': breakup_pose.translation = v; return set_breakup_matrix();
      default: break;
    }
  }
  auto show = [](const char* format, const Vec3& v) { print_message_string(format_text(format, v.x, v.y, v.z)); };
  show("xHat = (%.3f, %.3f, %.3f)\n", breakup_vectors.x_hat);
  show("yHat = (%.3f, %.3f, %.3f)\n", breakup_vectors.y_hat);
  show("origin = (%.3f, %.3f, %.3f)\n", breakup_vectors.origin);
  if (n != 0) par::dirty = 1;
}
}  // namespace

void select_quad_transform(int mode) {
  switch (mode) {
    case 2: quad_transform = morph_quad_to_grid; break;
    // The matrix has to be composed before matrix_quad uses it, so this case goes through the
    // function that does both.
    case 3: set_breakup_matrix(); break;
    case 4: quad_transform = squeeze_quad; break;
    default: quad_transform = offset_quad; break;
  }
}

void set_breakup_matrix() {
  quad_transform = matrix_quad;
  const BreakupPose& p = breakup_pose;
  // A corner meets the factors from the right: scaling, the turns about z, y and x, the
  // translation, then the home view. The product is stored, so a change of the pose or of the home
  // view shows only after this runs again.
  Mat4 m = mat_multiply(home_view_matrix, mat_translation(p.translation.x, p.translation.y, p.translation.z));
  m = mat_multiply(m, mat_rotation(p.angles.x, 1, 0, 0));
  m = mat_multiply(m, mat_rotation(p.angles.y, 0, 1, 0));
  m = mat_multiply(m, mat_rotation(p.angles.z, 0, 0, 1));
  breakup_matrix = mat_multiply(m, mat_scaling(p.scale.x, p.scale.y, p.scale.z));
  par::dirty = 1;
}

void set_render_parameters(int clamp, int count, double linear, double quadratic, double ambient, double distance) {
  RenderParameters& r = render_parameters;
  // count tells how many values were given, so 2 sets linear and quadratic and leaves the rest. A
  // negative linear, quadratic or ambient value keeps the old one, and a count of 0 just prints
  // the settings.
  if (count >= 1 && linear >= 0) r.linear = linear;
  if (count >= 2 && quadratic >= 0) r.quadratic = quadratic;
  if (count >= 3 && ambient >= 0) r.ambient = ambient;
  if (count >= 4) r.clamp = clamp;
  if (count >= 5) r.max_distance_squared = distance * distance;
  print_message_string(format_text(
      "Rendering parameters set to:\nlinear = %f, quadratic = %f, ambient = %f,\nclamp = %d, maxdist = %.2f (not used)\n",
      r.linear, r.quadratic, r.ambient, r.clamp, std::sqrt(r.max_distance_squared)));
}

Vec3 self_emission_colour(const Vec3& n, const Vec3& c) {
  const RenderParameters& rp = render_parameters;
  Vec3 colour{};
  if (current_component >= 0 && current_component < component_count) {
    const auto& own = component_table[static_cast<std::size_t>(current_component)].colour;
    colour = {rp.ambient * own[0], rp.ambient * own[1], rp.ambient * own[2]};
  }
  for (int k = 0; k < component_count; ++k) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(k)];
    const Vec3 glow{par::value * r.colour[0], par::value * r.colour[1], par::value * r.colour[2]};
    for (int b = r.first; b <= r.last; ++b) {
      const Vec3 v = sub(bead_positions[b], c);
      const double t = dot(v, n);
      // Beads behind the surface give no light. A positive t also means l is above zero, so the
      // divisions below are defined.
      if (t <= 0) continue;
      const double l = std::sqrt(dot(v, v));
      // The cosine to the normal times a 1/l and a 1/l² term: a bead 2 units straight above the
      // surface, with linear 0 and quadratic 1, adds a quarter of its glow.
      colour = add(colour, scaled((t / l) * (rp.linear * 0.5 / l + rp.quadratic / (l * l)), glow));
    }
  }
  if (rp.clamp) colour = {std::min(colour.x, 1.0), std::min(colour.y, 1.0), std::min(colour.z, 1.0)};
  return colour;
}

void register_draw_method_hook_commands() {
  DrawMethodHooks& h = draw_method_hooks;
  h.spectrum = spectrum_hook;
  h.forces = forces_hook;
  h.broken = broken_hook;
  h.sbroken = sbroken_hook;
  h.newbroken = newbroken_hook;
  h.tbroken = broken_hook;
  h.rnormal = rnormal_hook;
  h.snormal = snormal_hook;
  h.cnormal = cnormal_hook;
  h.circ = circ_hook;
  h.flat = flat_hook;
  h.self_emission = self_emission_hook;
  h.half_flat = half_flat_hook;
  h.enormal = enormal_hook;
  h.skipping = skipping_hook;
  // The broken hooks call quad_transform without a null check, so one is chosen here before they
  // can run; a reset returns to the same one.
  select_quad_transform(1);
  add_reset_hook([] { select_quad_transform(1); }, "quad transform");
  register_command("breakup", breakup_command);
}
