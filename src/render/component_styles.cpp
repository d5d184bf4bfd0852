/*
 * Draws each component by the letters in its styles record, and keeps the cross-section used by
 * the trough style. draw_component_by_style sets current_component and calls one drawing routine
 * per letter; draw_component_tube then feeds the bead path either to the smooth tube generator or
 * to the trough sweep. Quads may wait in a shared batch, so it is flushed before a material
 * changes and before anything is sent straight to GL. The radius passes through par::cyl_rad,
 * which is put back once a component is finished.
 */
#include "render/component_styles.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/bead_primitives.h"
#include "render/knot_scene.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"

std::vector<Vec3> trough_section;
// Copied from the first component when the section is installed. An open section gets no quad
// joining its last point to its first.
bool trough_section_open = false;

namespace {
constexpr double kTwoPi = 6.283185307179586;

// The sweep's frame, carried from one path point to the next.
struct SweepFrame {
  // Points received so far: the first gives only a position, the second gives the first frame, and
  // from the third on each point draws a band.
  int count = 0;
  Vec3 point{};
  // The axes along which the section's x (binormal) and y (normal) are laid.
  Vec3 binormal{}, normal{};
};

Vec3 normalised(const Vec3& v) {
  Vec3 out;
  return normalize_vector(out, v);
}

// Places section point s in the plane through p spanned by w and n, scaled by radius; s.z plays no
// part.
Vec3 band_vertex(const Vec3& p, const Vec3& w, const Vec3& n, const Vec3& s, double radius) {
  return {p.x + radius * (s.x * w.x + s.y * n.x), p.y + radius * (s.x * w.y + s.y * n.y),
          p.z + radius * (s.x * w.z + s.y * n.z)};
}

// One band of the trough between the previous frame and this one, straight to GL.
void draw_trough_band(const SweepFrame& previous, const Vec3& p, const Vec3& w, const Vec3& n) {
  const double radius = par::cyl_rad;
  const int count = static_cast<int>(trough_section.size());
  // A section of 4 points gives 4 quads when closed and 3 when open; the modulo below wraps the
  // last quad back to point 0.
  const int quads = trough_section_open ? count - 1 : count;
  glBegin(GL_QUADS);
  for (int k = 0; k < quads; ++k) {
    const Vec3& s0 = trough_section[static_cast<std::size_t>(k)];
    const Vec3& s1 = trough_section[static_cast<std::size_t>((k + 1) % count)];
    const Vec3 a0 = band_vertex(p, w, n, s0, radius), a1 = band_vertex(p, w, n, s1, radius);
    const Vec3 b0 = band_vertex(previous.point, previous.binormal, previous.normal, s0, radius);
    const Vec3 b1 = band_vertex(previous.point, previous.binormal, previous.normal, s1, radius);
    Vec3 e1, e2, normal;
    subtract_vector(e1, b1, b0);
    subtract_vector(e2, a0, b0);
    // One normal for the whole quad, so the trough looks faceted. It points to the side from which
    // the vertices below run counter-clockwise.
    compute_cross_product(normal, e1, e2);
    glNormal3dv(normalised(normal).data());
    // The order walks round the edge of the quad; swapping the last two corners would make it
    // cross itself.
    for (const Vec3* v : {&a0, &b0, &b1, &a1}) glVertex3dv(v->data());
  }
  glEnd();
}

// Takes the path one point at a time, so points must arrive in path order and each must differ
// from the one before, or there is no direction to normalise.
void sweep_path_point(SweepFrame& f, const Vec3& p) {
  if (f.count++ == 0) {
    f.point = p;
    return;
  }
  Vec3 t, n, w;
  subtract_vector(t, p, f.point);
  t = normalised(t);
  if (f.count == 2) {
    // The first direction has no earlier frame to follow, so any perpendicular will do as a start.
    make_perpendicular(n, t);
    n = normalised(n);
  } else {
    // On a straight stretch this returns the old normal, since t x (n x t) = n. The section
    // therefore turns with the bends instead of spinning about the path.
    compute_cross_product(n, t, f.binormal);
    n = normalised(n);
  }
  compute_cross_product(w, n, t);
  // At the second point the previous frame has a position but no axes yet, so there is no ring to
  // join to.
  if (f.count >= 3) draw_trough_band(f, p, w, n);
  f.point = p;
  f.binormal = w;
  f.normal = n;
}

void draw_trough_sweep(int from, int to) {
  // Runs of fewer than 7 beads draw nothing; from and to are both included in the count.
  if (!graphics_on || trough_section.empty() || to - from + 1 < 7) return;
  flush_quad_batch();
  SweepFrame frame;
  const double b = par::bezcpp;
  // A par::ncurve below 1 still gives one point per bead.
  const int steps = std::max(par::ncurve, 1);
  for (int bead = from; bead <= to; ++bead) {
    const Vec3& A = bead_positions[bead_prev[bead]];
    const Vec3& B = bead_positions[bead];
    const Vec3& C = bead_positions[bead_next[bead]];
    Vec3 m1, m2, c1, c2;
    for (int k = 0; k < 3; ++k) {
      // Each bead owns a cubic Bezier curve from the midpoint before it to the midpoint after it,
      // so neighbouring curves meet.
      m1[k] = (A[k] + B[k]) / 2;
      m2[k] = (B[k] + C[k]) / 2;
      // b slides the control points from the midpoint (0) to the bead (1): with m1 at 1, B at 2
      // and b = 0.5, c1 lies at 1.5.
      c1[k] = b * B[k] + (1 - b) * m1[k];
      c2[k] = b * B[k] + (1 - b) * m2[k];
    }
    for (int j = 0; j < steps; ++j) {
      // t stops short of 1 because that end is the next bead's starting point, and giving it twice
      // would leave a step of zero length.
      const double t = static_cast<double>(j) / steps, u = 1 - t;
      Vec3 p;
      for (int k = 0; k < 3; ++k)
        p[k] = u * u * u * m1[k] + 3 * t * u * u * c1[k] + 3 * t * t * u * c2[k] + t * t * t * m2[k];
      sweep_path_point(frame, p);
    }
  }
}

void trough_command(CommandArgs& a) {
  int which = 0;
  if (!option_argument(a, 0, {"xsect", "print"}, &which) || !no_more_arguments(a, 1, "trough xsect | print")) return;
  const std::string& w = a.words[1];
  if (match_option(w, "xsect")) {
    install_trough_cross_section();
  } else if (match_option(w, "print")) {
    // Capped by the table's length, so a larger par::nsegments cannot index past it.
    const int n = std::min<int>(par::nsegments, static_cast<int>(tube_circle_tables[0].size()));
    for (int k = 0; k < n; ++k)
      print_message(format_text("%d: %f %f\n", k, tube_circle_tables[0][static_cast<std::size_t>(k)],
                                tube_circle_tables[1][static_cast<std::size_t>(k)]));
  }
}
}  // namespace

void draw_components_by_style() {
  for (int c = 0; c < component_count; ++c) draw_component_by_style(c);
  flush_quad_batch();
  // A finished scene shows the current state, as the plain scene does.
  par::locdirty = 0;
  par::dirty = 0;
}

void draw_component_by_style(int c) {
  par::npoly = 0;
  current_component = c;
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  // The tube of a component sets cyl-rad to its radius; the user's value comes back after it.
  const double user_radius = par::cyl_rad;
  // The letters are drawn in their stored order and a zero letter ends them; unknown letters are
  // skipped.
  for (char letter : r.styles) {
    if (letter == 0) break;
    switch (letter) {
      case 'b':
        flush_quad_batch();
        call_material(1);
        for (int b = r.first; b <= r.last; ++b) draw_bead_sphere(bead_positions[b], par::bead_radius);
        break;
      case 'B': draw_component_beads(c); break;
      case 'c': draw_component_cylinders(c); break;
      case 's': draw_component_tube(1); break;
      case 'x': draw_component_tube(2); break;
      default: break;
    }
  }
  par::cyl_rad = user_radius;
}

void draw_component_cylinders(int c) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  flush_quad_batch();
  if (par::ccmode == 1) call_material(7);
  // The hues are recomputed first, and as r is a reference the next line already sees the new
  // colour.
  if (par::ccmode == 2) colour_components_by_hue(1);
  if (par::ccmode == 2 || par::ccmode == 4) set_material_colour("cyl", "", 4, r.colour[0], r.colour[1], r.colour[2]);
  if (r.first == r.last) return;
  // Each bead is joined to the next. Five closed beads give five cylinders, the last returning to
  // the first; five open beads give four.
  const int last = r.closed ? r.last : bead_prev[r.last];
  for (int b = r.first; b <= last; ++b) {
    current_bead = b;
    draw_cylinder(bead_positions[b], bead_positions[bead_next[b]], r.radius);
  }
}

void draw_component_tube(int style) {
  const int c = current_component;
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  const int beads = r.last - r.first + 1;
  const int rings = par::ncurve * beads;
  // Spreads one full turn over the rings: 36 beads with par::ncurve 10 make 360 rings and a step
  // of about 0.01745.
  par::HVC = rings > 0 ? kTwoPi / rings : 0.0;
  par::HVB = 0;
  texture_step[0] = par::nsegments > 0 ? r.texture_u / par::nsegments : 0.0;
  texture_step[1] = rings > 0 ? r.texture_v / rings : 0.0;
  if (style == 1) par::cyl_rad = r.radius;
  if (par::itw) par::twist = r.twist;
  set_tube_path_start(1);
  quad_index = 0;
  if (par::scmode == 1) {
    flush_quad_batch();
    call_material(0);
  } else if (par::scmode == 2 || par::scmode == 4) {
    flush_quad_batch();
    set_material_colour("smoothtubes", "", 4, r.colour[0], r.colour[1], r.colour[2]);
  }
  int from = r.first, to = r.last;
  // The end beads of an open component lack a neighbour on one side, so with beads 0 to 9 the path
  // runs over 1 to 8.
  if (!r.closed) {
    from = bead_next[r.first];
    to = bead_prev[r.last];
  }
  if (style == 1) {
    if (!r.closed) draw_tube_end_cap(0, c);
    for (int b = from; b <= to; ++b) {
      current_bead = b;
      emit_smoothed_bead_path(bead_positions[b], bead_positions[bead_prev[b]], bead_positions[bead_next[b]]);
    }
    if (r.closed)
      close_tube_loop();
    else
      draw_tube_end_cap(1, c);
    flush_quad_batch();
  } else if (style == 2) {
    draw_trough_sweep(from, to);
  }
}

void install_trough_cross_section() {
  const int n = bead_count;
  // A refused count returns before the old section is touched.
  if (n < 3 || n > kMaxTroughPoints) {
    complain_with_int("!bad value of `%d' for number of beads", n);
    return;
  }
  trough_section.assign(static_cast<std::size_t>(n), Vec3{});
  trough_section_open = component_count > 0 && !component_table[0].closed;
  for (int k = 0; k < n; ++k) {
    const Vec3& p = bead_positions[k];
    trough_section[static_cast<std::size_t>(k)] = {p.x * 0.1, p.y * 0.1, p.z * 0.1};
  }
  print_message(format_text("current knot with %d beads installed as trough cross section\n", n));
}

void register_trough_commands() { register_command("trough", trough_command); }
