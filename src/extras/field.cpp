/*
 * Traces trajectories and field lines from a set of seed points and draws them with immediate-mode
 * GL. The settings, stored seeds and counters sit in one global, which field_command writes and
 * the drawing code reads. For a frame, draw_field_lines takes the seeds from field_seeds, passes
 * them one by one to trace_field_line, which picks the tracer for the current type, and emits the
 * vertices it gets back. No traced line is kept between frames, so a changed setting takes effect
 * at the next redraw.
 */
#include "extras/field.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "command/reset.h"
#include "construct/lorenz_orbits.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/knot_scene.h"
#include "core/utility_helpers.h"
#include "render/window_table.h"

FieldLineSettings field_lines;

namespace {

// A name's position is the value stored in field_type, so the order must follow the FieldType
// enum: "magnetic" at index 1 is kMagneticField.
constexpr const char* kTypeNames[] = {"lorenz", "magnetic", "standardmap", "3dstandardmap"};
// The same rule ties this order to TracerMethod. Both tables need exactly four names, the array
// size that choose and report_choice_error take.
constexpr const char* kMethodNames[] = {"beads", "grid", "cubic", "custom"};
// Below this distance from an edge's line the field of the edge is not defined.
constexpr double kOnLine = 1e-12;

FieldLineSettings& S = field_lines;

double lorenz_parameter(int k, double fallback) {
  const double* p = lorenz_slider_target(k);
  return p ? *p : fallback;
}

void trace_lorenz(const Vec3& seed, std::vector<Vec3>& out) {
  const double sigma = lorenz_parameter(3, 10.0), b = lorenz_parameter(4, 2.666666666), r = lorenz_parameter(5, 28.0);
  const double dt = S.deltat;
  double x = seed.x, y = seed.y, z = seed.z;
  for (int i = 0; i <= S.npoints; ++i) {
    out.push_back(Vec3{x, y, z});
    for (int k = 0; k < 20; ++k) {
      // All three increments come from the old x, y and z; updating a coordinate before the last
      // increment is computed would change the integration scheme.
      const double dx = (y - x) * sigma * dt, dy = dt * (x * (r - z) - y), dz = dt * (x * y - b * z);
      x += dx;
      y += dy;
      z += dz;
    }
  }
}

// Closed-form field at p of the straight edge from a to q. t is the signed position of a along the
// edge as seen from p, rho the distance from p to the edge's line. For a = (-1,0,0), q = (1,0,0),
// p = (0,1,0): L = 2, t = -1, rho = 1, so the strength is 1/1.414 + 1/1.414 = 1.414, along +z.
Vec3 segment_field(const Vec3& p, const Vec3& a, const Vec3& q) {
  Vec3 d, u, r, n, off;
  subtract_vector(d, q, a);
  const double L = compute_length(d);
  // An edge with coinciding ends has no direction; it adds nothing instead of dividing by zero.
  if (L <= 0) return Vec3{};
  mult_vector(u, d, 1.0 / L);
  subtract_vector(r, a, p);
  compute_cross_product(n, r, u);
  normalize_vector(n, n);
  const double t = compute_dot_product(r, u);
  Vec3 tu;
  mult_vector(tu, u, t);
  subtract_vector(off, r, tu);
  const double rho = compute_length(off);
  // This test must precede the scale: both end distances are at least rho, so past it none of the
  // three divisors is zero.
  if (rho < kOnLine) return Vec3{};
  const double scale = ((L + t) / compute_point_distance(q, p) - t / compute_length(r)) / rho;
  mult_vector(n, n, scale);
  return n;
}

// Follows the field from the seed with Euler steps, downstream for direction 1 and upstream for
// -1. The field vector is not normalised, so the distance between vertices is step times the local
// strength: wide where the field is strong, narrow where it is weak.
void trace_magnetic_strip(const Vec3& seed, double direction, std::vector<Vec3>& out, std::FILE* trace) {
  Vec3 p = seed;
  for (int i = 0; i <= S.npoints; ++i) {
    const Vec3 b = magnetic_field(p);
    out.push_back(p);
    if (trace) std::fprintf(trace, "%f %f %f\n", p.x, p.y, p.z);
    p.x += direction * S.step * b.x;
    p.y += direction * S.step * b.y;
    p.z += direction * S.step * b.z;
  }
  if (trace) std::fputs("\n", trace);
}

// Iterates the map on angles p and theta in [0, 2 pi), which correspond to x and y in [-10, 10).
// The seed is emitted as given, even outside that square; later points are wrapped into it.
void trace_standard_map(const Vec3& seed, double kick, bool stacked, std::vector<Vec3>& out) {
  const double two_pi = 2 * M_PI;
  double x = seed.x, y = seed.y;
  double p = compute_floor_mod((x + 10) * M_PI / 10 + S.poff, two_pi);
  double theta = compute_floor_mod((y + 10) * M_PI / 10 + S.toff, two_pi);
  for (int i = 0; i <= S.npoints; ++i) {
    out.push_back(Vec3{x, y, stacked ? seed.z : 0.0});
    const double p1 = p + kick * std::sin(theta);
    p = compute_floor_mod(p1, two_pi);
    theta = compute_floor_mod(theta + p1, two_pi);
    // Inverse of the conversion above the loop: with poff 0, x = 0 gives p = pi, and pi * 10 / pi
    // - 10 returns 0.
    x = compute_floor_mod(p + two_pi - S.poff, two_pi) * 10 / M_PI - 10;
    y = compute_floor_mod(theta + two_pi - S.toff, two_pi) * 10 / M_PI - 10;
  }
}

void emit_strip(GLenum primitive, const std::vector<Vec3>& points) {
  glBegin(primitive);
  for (const Vec3& p : points) glVertex3dv(p.data());
  glEnd();
}

void report_choice_error(const std::string& word, const char* const (&names)[4]) {
  std::string text = "!Unknown option `" + word + "', choose from: ";
  for (const char* n : names) text += std::string(n) + " ";
  complain(text);
}

// Returns the table index, or -1 if nothing fits. The first name that match_option accepts wins,
// so table order settles a word that fits several.
int choose(const std::string& word, const char* const (&names)[4]) {
  for (int k = 0; k < 4; ++k)
    if (match_option(word, names[k])) return k;
  return -1;
}

void install_custom_locations() {
  if (bead_count == 0) {
    complain("!nothing to install");
    return;
  }
  // A copy of the positions, so the seeds stay where they are when the link changes afterwards.
  S.custom_locations.assign(bead_positions.data(), bead_positions.data() + bead_count);
  print_message("current link installed as custom locations\n");
}

}  // namespace

std::vector<Vec3> field_seeds() {
  std::vector<Vec3> seeds;
  const int n = S.ncells;
  // The grids run from -gsize to gsize with n + 1 points per side. The defaults give h = 20 / 8 =
  // 2.5, hence 9 * 9 = 81 plane seeds or 729 cubic ones. n must not be zero, which field_command
  // ensures by refusing values below 1.
  const double h = 2 * S.gsize / n, g = -S.gsize;
  switch (S.tracer_method) {
    case kBeadSeeds:
      seeds.assign(bead_positions.data(), bead_positions.data() + bead_count);
      break;
    case kGridSeeds:
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) seeds.push_back(Vec3{g + i * h, g + j * h, 0.0});
      break;
    case kCubicSeeds:
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
          for (int k = 0; k <= n; ++k) seeds.push_back(Vec3{g + i * h, g + j * h, g + k * h});
      break;
    default:
      seeds = S.custom_locations;
  }
  return seeds;
}

// Visits the edges anew for each vertex traced, so the cost of a magnetic frame grows with seeds
// times npoints times edges.
Vec3 magnetic_field(const Vec3& p) {
  Vec3 sum;
  for_each_edge([&](int i, int) {
    const Vec3 b = segment_field(p, bead_positions[i], bead_positions[bead_next[i]]);
    add_vector(sum, sum, b);
  });
  return sum;
}

void trace_field_line(const Vec3& seed, std::vector<Vec3>& forward, std::vector<Vec3>& backward, std::FILE* trace) {
  // Both buffers are emptied here so that the caller can reuse them. backward stays empty for the
  // other types, and draw_field_lines relies on that to skip the second strip.
  forward.clear();
  backward.clear();
  switch (S.field_type) {
    case kLorenzField:
      trace_lorenz(seed, forward);
      break;
    case kMagneticField:
      S.lines_drawn += 1;
      // Counts the segments of both strips, 864 for 432 points, while each strip holds 433
      // vertices.
      S.points_drawn += 2 * S.npoints;
      trace_magnetic_strip(seed, 1.0, forward, trace);
      trace_magnetic_strip(seed, -1.0, backward, trace);
      break;
    case kStandardMap:
      trace_standard_map(seed, S.K, false, forward);
      break;
    default:
      // The kick comes from the seed's height and not from K: z from -10 to 10 gives 0.6 to 2.0,
      // so each layer of seeds shows a different map.
      trace_standard_map(seed, 1.3 + 0.07 * seed.z, true, forward);
  }
}

void reset_field_lines() {
  // K is saved across the assignment, which puts every other field back to its default and drops
  // the installed custom locations.
  const double K = S.K;
  S = FieldLineSettings{};
  S.K = K;
}

void draw_field_lines() {
  if (!graphics_on) return;
  // Cleared per frame, so the counts that a bare field command prints are those of the last frame
  // drawn.
  S.points_drawn = 0;
  S.lines_drawn = 0;
  glDisable(GL_LIGHTING);
  glColor4d(0, 1, 1, 1);
  AtomicOutput file;
  bool writing = false;
  // A one-shot dump: Debug goes back to 0 after the loop, so one frame is written. If the file
  // does not open, writing stays false and the tracers get a null stream. Just the magnetic type
  // writes vertices to it.
  const bool tracing = par::Debug == 8888;
  if (tracing) {
    print_message("opening file for saving!\n");
    writing = file.open("f");
  }
  const std::vector<Vec3> seeds = field_seeds();
  std::vector<Vec3> forward, backward;
  // Successive iterates of the standard maps jump about the square, so they are drawn as separate
  // points; this relies on both map types coming last in the enum.
  const GLenum primitive = S.field_type >= kStandardMap ? GL_POINTS : GL_LINE_STRIP;
  for (const Vec3& seed : seeds) {
    trace_field_line(seed, forward, backward, writing ? file.file() : nullptr);
    emit_strip(primitive, forward);
    if (!backward.empty()) emit_strip(primitive, backward);
  }
  if (tracing) {
    print_message("closing file!\n");
    if (writing) file.commit();
    par::Debug = 0;
  }
  if (S.start > 0.5) {
    glColor3d(1, 0, 0);
    glPointSize(static_cast<float>(S.start));
    emit_strip(GL_POINTS, seeds);
  }
  glEnable(GL_LIGHTING);
}

// Reads options in a row. The value after words[k] is words[k + 1], with its numeric forms at
// ints[k] and doubles[k]; a branch that uses it advances k past it. An option that ends the line
// has no value and leaves its setting as it is. A return on error keeps what earlier options have
// set.
void field_command(CommandArgs& a) {
  if (a.argc == 0) {
    print_message(format_text("Current field type is `%s', traced using the `%s' method.\n", kTypeNames[S.field_type],
                              kMethodNames[S.tracer_method]));
    print_message(format_text("%d points drawn in %d field lines\n", S.points_drawn, S.lines_drawn));
    return;
  }
  bool changed = false;
  for (int k = 1; k <= a.argc; ++k) {
    const std::string& w = a.words[static_cast<std::size_t>(k)];
    const bool has_value = k < a.argc;
    const std::string value = has_value ? a.words[static_cast<std::size_t>(k + 1)] : std::string();
    const int iv = has_value ? a.ints[static_cast<std::size_t>(k)] : 0;
    const double dv = has_value ? a.doubles[static_cast<std::size_t>(k)] : 0.0;
    const bool type = match_option(w, "type");
    // A value of a number option is a number: a word there is refused before anything changes.
    const bool number_option = match_option(w, "npoints") || match_option(w, "ncells") || match_option(w, "step") ||
                               match_option(w, "deltat") || w == "K" || match_option(w, "poff") ||
                               match_option(w, "toff") || match_option(w, "gsize") || match_option(w, "start");
    double checked = 0;
    if (number_option && has_value && !real_argument(a, k, "a number", &checked)) return;
    if (type || match_option(w, "tracer")) {
      const auto& names = type ? kTypeNames : kMethodNames;
      int& target = type ? S.field_type : S.tracer_method;
      if (has_value) {
        ++k;
        const int t = choose(value, names);
        if (t < 0) {
          report_choice_error(value, names);
          continue;
        }
        target = t;
      }
      print_message(format_text(type ? "field type set to `%s'\n" : "tracer method set to `%s'\n", names[target]));
      if (!type && S.tracer_method == kCustomSeeds && S.custom_locations.empty())
        print_message("no custom locations installed\n");
    } else if (match_option(w, "npoints") || match_option(w, "ncells")) {
      const bool points = match_option(w, "npoints");
      int& target = points ? S.npoints : S.ncells;
      if (has_value) {
        ++k;
        if (iv < 1) {
          complain(format_text("!absurd value of %d for %s (should be positive)", iv, points ? "npoints" : "ncells"));
          return;
        }
        target = iv;
        changed = true;
      }
      print_message(format_text(points ? "npoints set to %d\n" : "ncells set to %d\n", target));
    } else if (match_option(w, "step") || match_option(w, "deltat") || w == "K" || match_option(w, "poff") ||
               match_option(w, "toff") || match_option(w, "gsize") || match_option(w, "start")) {
      struct RealOption {
        const char* name;
        double* target;
        const char* message;
        bool verbose_only;
      };
      const RealOption options[] = {{"step", &S.step, "step set to %f\n", false},
                                    {"deltat", &S.deltat, "deltat to %f\n", false},
                                    {"K", &S.K, "K to %f\n", true},
                                    {"poff", &S.poff, "poff to %f\n", true},
                                    {"toff", &S.toff, "toff to %f\n", true},
                                    {"gsize", &S.gsize, "gsize set to %f\n", false},
                                    {"start", &S.start, "start set to %f\n", false}};
      for (const RealOption& o : options) {
        // K is matched exactly, as in the branch condition, so the row found here is the option
        // that led into this branch.
        const bool hit = o.name[0] == 'K' ? w == "K" : match_option(w, o.name);
        if (!hit) continue;
        if (has_value) {
          ++k;
          *o.target = dv;
          changed = true;
        }
        if (!o.verbose_only || par::verbose) print_message(format_text(o.message, *o.target));
        break;
      }
    } else if (match_option(w, "install")) {
      install_custom_locations();
    } else if (match_option(w, "save")) {
      // accepted for older scripts; nothing to do
    } else {
      complain_with_string("!unknown option `%s', choose from: type tracer npoints ncells step gsize start install",
                           w.c_str());
      return;
    }
  }
  if (changed) redisplay_view();
}

// Ties the code to the program: the reset step, the scene's drawing hook and the command itself.
void register_field_commands() {
  add_reset_step(ResetPlace::kWindowCallbacks, reset_field_lines);
  scene_hooks.draw_field_lines = draw_field_lines;
  register_command("field", field_command);
}
