/*
 * Runs small geometric experiments on the loaded knot and the current view: blending stored knots
 * or orientations, turning the view, moving or adding beads, and printing or writing out what the
 * shared bead and component tables give. Steps the shell can already do, such as fitting or
 * duplicating, are handed to it as command lines. Between calls only the three tween knots and the
 * raw counter carry meaning, so a blend needs both ends stored first. The icosahedron streams and
 * vertex count are shared with a callback and matter only during one subdivision.
 */
#include "extras/test_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "core/angle_units.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"
#include "core/vectors.h"
#include "knotio/knot_objects.h"
#include "physics/crossing_engine.h"
#include "physics/geometric_measures.h"
#include "render/camera.h"
#include "render/icosahedron_subdivision.h"
#include "render/view_rotation.h"
#include "render/window_table.h"

namespace {

// The two stored knots and their blend; they live for the whole run.
Knot tween_start, tween_end, tween_result;
// Counts finished beads, not coordinates, and is never reduced when beads wrap round; the modulo
// is taken where it is used.
int raw_counter = 0;
// "raw" feeds at most this many beads before it starts again at bead 0.
constexpr int kRawBeads = 22;
// Each level multiplies the triangles by four; level 8 already gives 1,310,720.
constexpr int kIcosahedronMaxLevel = 8;
// Vertices written so far, which is also the index of the next triangle's first corner.
int icos_vertex_count = 0;
// Borrowed from the AtomicOutput objects in icosahedron_test and null outside it, so nothing here
// may close them.
std::FILE* icos_vertices = nullptr;
std::FILE* icos_faces = nullptr;

constexpr double kDegree = M_PI / 180.0;

Vec3 difference(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Returns 0 when either vector has no length, which avoids a division by zero. The clamp is needed
// because rounding can push the cosine of parallel vectors just past 1, where acos gives NaN.
double angle_between_degrees(const Vec3& a, const Vec3& b) {
  const double la = compute_length(a), lb = compute_length(b);
  if (la == 0 || lb == 0) return 0;
  const double c = std::clamp(compute_dot_product(a, b) / (la * lb), -1.0, 1.0);
  return std::acos(c) / kDegree;
}

// Does not check k against the word count; tween_test tests argc first.
bool is_integer_word(const CommandArgs& a, int k) { return a.kinds[static_cast<std::size_t>(k)] == kWordInteger; }

// Each triangle writes its own three corners, so corners shared between triangles are repeated and
// no lookup is needed. Indices start at 0 and stand twice each: the second triangle's line is "F 3
// 3 4 4 5 5".
void write_icos_triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  std::fprintf(icos_vertices, "%f %f %f\n%f %f %f\n%f %f %f\n", a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
  const int k = icos_vertex_count;
  std::fprintf(icos_faces, "F %d %d %d %d %d %d\n", k, k, k + 1, k + 1, k + 2, k + 2);
  icos_vertex_count += 3;
}

// Reads one planet's right ascension, declination and distance and prints them; false when
// the seven numbers are not there.
bool read_planet(std::FILE* in, Vec3& position) {
  double h = 0, m = 0, s = 0, d = 0, dm = 0, ds = 0, distance = 0;
  if (std::fscanf(in, "%lf %lf %lf %lf %lf %lf %lf", &h, &m, &s, &d, &dm, &ds, &distance) != 7) return false;
  // The sign of the leading number applies to the whole angle: -5 30 0 becomes -5.5, not -4.5.
  // Using copysign rather than a comparison with 0 also keeps the sign of "-0 30 0", which gives
  // -0.5.
  const double ra = std::copysign(std::fabs(h) + m / 60 + s / 3600, h);
  const double dec = std::copysign(std::fabs(d) + dm / 60 + ds / 3600, d);
  std::printf("RA: %.0fh%.0fm%.1fs (%f)   DEC: %.0fd%.0fm%.1fs (%f)   DIST: %.8f\n", h, m, s, ra, d, dm, ds, dec,
              distance);
  // Twelve hours make half a turn, so 6h gives phi = pi / 2. Theta is measured from the pole:
  // declination 90 gives 0 and puts the point on the z axis.
  const double phi = ra * M_PI / 12, theta = (90 - dec) * kDegree;
  std::printf("phi = %f, theta = %f\n\n", phi, theta);
  position = {distance * std::sin(theta) * std::cos(phi), distance * std::sin(theta) * std::sin(phi),
              distance * std::cos(theta)};
  return true;
}

// Every component holds as many beads as component 0 and follows the one before it in the
// store, as a stack of equal rings does.
bool is_equal_stack() {
  // Reads component 0 without looking at the count, so the caller must have ruled out an empty
  // store. With rings of 10 beads, component 2 must run from bead 20 to bead 29.
  const int length = component_table[0].last - component_table[0].first + 1;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.first != c * length || r.last - r.first + 1 != length) return false;
  }
  return true;
}

}  // namespace

// The words array counts from the command name and the numeric arrays from the keyword, so
// words[2] and doubles[1] are the same argument. Storing the start also resets tween_result to
// that knot; storing the end leaves it alone.
void tween_test(const CommandArgs& a) {
  const std::string& option = a.words[2];
  if (option == "a") {
    Knot::copyFromCurrentKnot(tween_start);
    Knot::copyFromCurrentKnot(tween_result);
    return;
  }
  if (option == "b") {
    Knot::copyFromCurrentKnot(tween_end);
    return;
  }
  // Two integers 1 4 give t = 0.25. A zero second integer is not divided by, and the first number
  // is then used as it stands. t is not limited to 0 to 1 here.
  double t = a.doubles[1];
  if (a.argc == 3 && is_integer_word(a, 1) && is_integer_word(a, 2) && a.ints[2] != 0)
    t = static_cast<double>(a.ints[1]) / a.ints[2];
  print_message(format_text("interpolating by %.3f\n", t));
  // Installing a knot never stored would empty the store.
  if (tween_start.filaments.empty() || tween_end.filaments.empty()) {
    complain("!store a start and an end first (`test tween a', `test tween b')");
    return;
  }
  // The blend is made from copies, so the stored ends stay as they were for the next t.
  const Knot start = tween_start, end = tween_end;
  Knot::tween(tween_result, start, end, t);
  Knot::installAsCurrentKnot(tween_result);
  par::dirty = 1;
}

void view_blend_test(const CommandArgs& a) {
  double d[14];
  // d[0] to d[5] are the two rows of the first frame, d[6] to d[11] those of the second, d[12] the
  // weight and d[13] its divisor. A weight of 1 with divisor 4 gives t = 0.25.
  for (int k = 0; k < 14; ++k) d[k] = a.doubles[static_cast<std::size_t>(k + 1)];
  double first[16], second[16], blend[16];
  make_frame_matrix(first, d, d + 3);
  make_frame_matrix(second, d + 6, d + 9);
  const double t = d[13] != 0 ? d[12] / d[13] : d[12];
  interpolate_frame(blend, first, second, t);
  // The matrix is a flat array of four entries to a row, so index 3 is skipped to take the first
  // three entries of the first two rows.
  const double rows[6] = {blend[0], blend[1], blend[2], blend[4], blend[5], blend[6]};
  viewmatrix_body("", 6, rows);
  par::dirty = 1;
  if (par::verbose >= 2) print_message(format_text("Interpolating orientation matrix by %f\n", t));
}

// The dead zone is taken off the radius in cylindrical form, which keeps the direction and lets
// the turn grow from zero at the zone's edge instead of jumping. With x = 1, y = 0.5, s = 2 and d
// = 0.25 the offset is (1, 0), its radius shrinks to 0.75, and the view turns by 0.75 radians'
// worth of angle units about j only.
void rotate_input_test(double x, double y, double s, double d) {
  Vec3 v{(x - 0.5) * s, (y - 0.5) * s, 0};
  double rho = 0, phi = 0, z = 0;
  cartesian_to_cylindrical(v, rho, phi, z);
  rho -= d;
  if (rho <= 0) return;
  cylindrical_to_cartesian(v, rho, phi, z);
  rotate_view("j", 2, v.x / angle_unit);
  rotate_view("i", 2, v.y / angle_unit);
}

void raw_coordinate_test(int k, double v) {
  if (bead_count == 0 || k < 0 || k > 2) return;
  // With fewer than 22 beads the wrap comes at the bead count, so the index stays inside the
  // store.
  Vec3& bead = bead_positions[raw_counter % std::min(kRawBeads, bead_count)];
  // Maps 0 to -10, 0.5 to 0 and 1 to 10.
  const double value = (v - 0.5) * 20;
  if (k == 0) bead.x = value;
  if (k == 1) bead.y = value;
  // Only z moves on to the next bead, so a sender must deliver z last; x and y may come in either
  // order or be left out.
  if (k == 2) {
    bead.z = value;
    ++raw_counter;
  }
}

void reset_raw_counter() { raw_counter = 0; }

// Treats each bead as a window position and replaces it with the object point found there. The
// beads really move, so a second call starts from the moved ones.
void unproject_test() {
  make_view_current();
  int width = 0, height = 0;
  view_window_size(&width, &height);
  // Half the shorter side is the scale, so the square from -1 to 1 fits the window. At 800 by 600,
  // x = 1 lands at 300 + 400 = 700; z is used directly as window depth.
  const double s = std::min(width, height) / 2.0;
  refresh_pick_matrices();
  for (int b = 0; b < bead_count; ++b) {
    Vec3& p = bead_positions[b];
    const double window[3] = {p.x * s + width / 2.0, p.y * s + height / 2.0, p.z};
    double object[3];
    unproject_from_window(object, window);
    p = {object[0], object[1], object[2]};
  }
  par::dirty = 1;
}

// Replaces component 0 with a curve of object z against window depth, sampled down the middle of
// the window.
void depth_test() {
  if (!graphics_on) {
    complain("!option only available in graphics mode");
    return;
  }
  make_view_current();
  // Marked stale so that the refresh works from the view just made current.
  pick_matrices_stale = 1;
  refresh_pick_matrices();
  int width = 0, height = 0;
  view_window_size(&width, &height);
  constexpr int kSamples = 201;
  std::vector<Vec3> points(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    // Depth runs from 0 to 1 in 200 steps while the plotted x runs from -10 to 10: sample 100 has
    // depth 0.5 and x = 0.
    const double window[3] = {width / 2.0, height / 2.0, i / 200.0};
    double object[3];
    unproject_from_window(object, window);
    points[static_cast<std::size_t>(i)] = {(i - 100) / 10.0, object[2], 0};
  }
  // Read before the deletion, because the new curve takes over the closed flag of the component it
  // replaces. An empty store gives an open curve.
  const int closed = component_count > 0 ? component_table[0].closed : 0;
  // Room is secured before component 0 is deleted, so a refusal here leaves the link untouched.
  if (!make_room_for_construction(kSamples, 1, 1)) return;
  if (component_count > 0) delete_component(0, "all", 1);
  if (!append_new_component(points.data(), kSamples, closed)) return;
  link_all_components();
  execute_command_line("fitto npy 10.0");
}

// Goes the other way from unproject_test, and only prints: the beads stay where they are.
void project_test() {
  refresh_pick_matrices();
  for (int b = 0; b < bead_count; ++b) {
    const Vec3& p = bead_positions[b];
    const double object[3] = {p.x, p.y, p.z};
    double window[3];
    project_to_window(window, object);
    print_vector_tuple({window[0], window[1], window[2]});
    print_message("  ");
  }
  print_message("\n");
}

// A bead's tangent is the edge to its successor. Each unordered pair is printed once, so n beads
// give n(n - 1) / 2 lines, 6 for 4 beads; an edge of no length is reported as angle 0.
void tangent_angles_test() {
  for (int i = 0; i < bead_count; ++i) {
    const Vec3 ti = difference(bead_positions[bead_next[i]], bead_positions[i]);
    for (int j = i + 1; j < bead_count; ++j) {
      const Vec3 tj = difference(bead_positions[bead_next[j]], bead_positions[j]);
      print_message(format_text("%d %d %.15f\n", i, j, angle_between_degrees(ti, tj)));
    }
  }
}

void circumsphere_test() {
  if (bead_count < 4) {
    complain("!needs at least 4 beads");
    return;
  }
  const Vec3 p[4] = {bead_positions[0], bead_positions[1], bead_positions[2], bead_positions[3]};
  Vec3 centre;
  double radius = 0;
  if (!compute_circumsphere(centre, radius, p)) {
    complain("!the first four beads lie in one plane");
    return;
  }
  print_message(format_text("Sphere of radius %.3f at (%.3f, %.3f, %.3f)\n", radius, centre.x, centre.y, centre.z));
  // The sphere passes through all four beads, so each distance should match the radius above up to
  // rounding.
  print_message(format_text("Checking: %f %f %f %f\n", compute_point_distance(p[0], centre),
                            compute_point_distance(p[1], centre), compute_point_distance(p[2], centre),
                            compute_point_distance(p[3], centre)));
}

void circumcentre_chain_test() {
  if (bead_count < 5) return;
  // Must run upwards: each centre is computed from the four beads before it, including those
  // already replaced. Bead 4 comes from beads 0 to 3, bead 5 from 1 to 3 and the new bead 4.
  for (int i = 4; i < bead_count; ++i) {
    const Vec3 p[4] = {bead_positions[i - 4], bead_positions[i - 3], bead_positions[i - 2], bead_positions[i - 1]};
    Vec3 centre;
    double radius = 0;
    // Four beads in one plane have no sphere through them: the chain stops there.
    if (!compute_circumsphere(centre, radius, p)) {
      complain_with_two("!beads %d to %d lie in one plane", i - 4, i - 1);
      break;
    }
    bead_positions[i] = centre;
  }
  // Reached after an early stop too, since the beads replaced before it keep their new places.
  par::locdirty = 1;
  par::dirty = 1;
}

void sphere_sampling_test(int count) {
  if (count < 0) {
    for (int b = 0; b < bead_count; ++b) {
      // Equal slices of z cover equal areas of a sphere, so a uniform z with a uniform phi spreads
      // the beads evenly; drawing the polar angle uniformly would crowd them at the poles.
      const double z = -1 + 2 * rand_uniform();
      const double phi = 2 * M_PI * rand_uniform();
      const double r = std::sqrt(1 - z * z);
      bead_positions[b] = {r * std::cos(phi), r * std::sin(phi), z};
    }
    par::dirty = 1;
    return;
  }
  Vec3 reference[9];
  int counts[9] = {};
  // The nine directions differ only in the first angle, 0 to 80 degrees in steps of 10.
  for (int k = 0; k < 9; ++k) convert_spherical_to_cartesian(reference[k], 1, k * 10 * kDegree, 0);
  for (int n = 0; n < count; ++n) {
    const double u1 = rand_uniform(), u2 = rand_uniform();
    Vec3 p;
    // Here the first angle itself is drawn evenly over a quarter turn, so the counts show how that
    // way of sampling favours some directions.
    convert_spherical_to_cartesian(p, 1, M_PI / 2 * u1, 2 * M_PI * u2);
    // Neighbouring references are 10 degrees apart and their cones overlap, so one sample can
    // count for several and the counts need not add up to the number of samples.
    for (int k = 0; k < 9; ++k)
      if (angle_between_degrees(p, reference[k]) < 10) ++counts[k];
  }
  for (int k = 0; k < 9; ++k) std::printf("%d %d\n", 10 * k, counts[k]);
  std::fflush(stdout);
}

void pitch_test(double degrees) {
  execute_command_line("keep 0");
  if (component_count != 1) {
    complain("!can't do it");
    return;
  }
  // Taken before the copy, because the check below and the offset from a bead to its twin both
  // rest on the single component's size.
  const int n = bead_count;
  execute_command_line("dupl 0");
  // A full store takes no copy.
  if (component_count != 2 || bead_count != 2 * n) return;
  const double slope = std::tan(degrees * kDegree);
  for (int i = 0; i < n; ++i) {
    // The twin drops below its original by the edge length times the slope: an edge of 0.5 at 45
    // degrees lowers it by 0.5.
    const double step = compute_point_distance(bead_positions[i], bead_positions[bead_next[i]]);
    bead_positions[i + n].z = bead_positions[i].z - step * slope;
  }
  execute_command_line("shift -1 1");
}

// Expects seven numbers for each planet in the order of the names; the names are only printed, not
// looked for in the file.
void planet_volume_test() {
  std::FILE* in = open_regular_file("loc");
  if (!in) return;
  Vec3 planets[3];
  bool ok = true;
  const char* names[3] = {"Mercury:", "Venus:", "Mars:"};
  for (int k = 0; k < 3 && ok; ++k) {
    std::printf("%s\n", names[k]);
    ok = read_planet(in, planets[k]);
  }
  // Closed before the result is tested, so both outcomes release the file.
  std::fclose(in);
  if (!ok) {
    std::fflush(stdout);
    complain("!bad planet position in `loc'");
    return;
  }
  Vec3 cross;
  compute_cross_product(cross, planets[1], planets[2]);
  // A sixth of the triple product is the volume of the tetrahedron with the origin as fourth
  // corner; unit vectors along the axes would give 1/6. The absolute value removes the dependence
  // on their order.
  std::printf("%f cubic AU\n", std::fabs(compute_dot_product(planets[0], cross)) / 6);
  std::fflush(stdout);
}

// Writes all beads, then three families of strands: along each ring, across the rings of a slice,
// and through the slices. With 6 rings of 10 beads, 3 to a slice, bead 0 lies on "0 1 ... 9", "0
// 10 20" and "0 30".
void cell_lattice_test(const std::string& name, int per_slice) {
  if (component_count == 0) {
    complain("!no knot loaded");
    return;
  }
  if (per_slice < 1) {
    complain_with_int("!bad number %d of components per slice", per_slice);
    return;
  }
  // The strands across components index beads by the stack's layout: the link must be a stack
  // of equal rings in whole slices, or they would reach past the store. Refused before the
  // file is begun, so no part of one is left.
  const int slices = component_count / per_slice;
  if (slices * per_slice != component_count) {
    complain(format_text("!%d component%s make no whole number of slices of %d: `test cell' strands a stack of "
                         "equal rings, that many to a slice",
                         component_count, component_count == 1 ? "" : "s", per_slice));
    return;
  }
  if (!is_equal_stack()) {
    complain("!the components are not a stack of equal rings");
    return;
  }
  const std::string file_name = name.size() >= 5 && name.ends_with(".eobj") ? name : name + ".eobj";
  AtomicOutput out;
  if (!out.open(file_name)) return;
  std::FILE* f = out.file();
  print_message(format_text("components per slice is %d\n", per_slice));
  std::fprintf(f, "# cell\n%d\n", bead_count);
  for (int b = 0; b < bead_count; ++b)
    std::fprintf(f, "%f %f %f\n", bead_positions[b].x, bead_positions[b].y, bead_positions[b].z);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    std::fprintf(f, "s");
    for (int b = r.first; b <= r.last; ++b) std::fprintf(f, " %d", b);
    std::fprintf(f, "\n");
  }
  print_message(format_text("number of slices is %d\n", slices));
  const int length = component_table[0].last - component_table[0].first + 1;
  const int slice_beads = length * per_slice;
  for (int k = 0; k < slices; ++k) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(k * per_slice)];
    for (int b = r.first; b <= r.last; ++b) {
      std::fprintf(f, "s ");
      for (int m = 0; m < per_slice; ++m) std::fprintf(f, " %d", b + m * length);
      std::fprintf(f, "\n");
    }
  }
  for (int j = 0; j < slice_beads; ++j) {
    std::fprintf(f, "s ");
    for (int k = 0; k < slices; ++k) std::fprintf(f, " %d", j + k * slice_beads);
    std::fprintf(f, "\n");
  }
  out.commit();
}

// Level 2 gives 20 * 16 = 320 triangles and, since corners are not shared, 960 vertex lines.
void icosahedron_test(int level) {
  if (!developer_mode) return;
  if (level < 0 || level > kIcosahedronMaxLevel) {
    complain_with_two("!icosahedron level %d is outside 0 to %d", level, kIcosahedronMaxLevel);
    return;
  }
  AtomicOutput vertices, faces;
  if (!vertices.open("vert.tmp") || !faces.open("face.tmp")) return;
  // The callback receives only the three corners, so the streams and the count must be set before
  // the subdivision starts.
  icos_vertices = vertices.file();
  icos_faces = faces.file();
  icos_vertex_count = 0;
  subdivide_icosahedron({level, IcosLimitPolicy::kStopQuietly}, write_icos_triangle);
  icos_vertices = icos_faces = nullptr;
  // The face lines index into the vertex file, so they are committed only if the vertices were.
  if (vertices.commit()) faces.commit();
}

void centroid_steps_test() {
  for (int c = 0; c < component_count; ++c) {
    Vec3 here, next;
    component_centroid(here, c);
    // The remainder closes the round: with three components the steps are 0 to 1, 1 to 2 and 2 to
    // 0. A single component gives a zero step.
    component_centroid(next, (c + 1) % component_count);
    print_message(format_text("%d %f %f %f\n", c, next.x - here.x, next.y - here.y, next.z - here.z));
  }
}

// Prints, for every segment that has crossings, the crossings along it. The diagram is built for
// this call and released at the end, so nothing may read the list after that.
void crossing_list_test() {
  if (!check_crossing_preconditions()) return;
  find_crossings();
  const CrossingDiagram& d = current_diagram;
  for (int b = 0; b < bead_count && b < static_cast<int>(d.segment_first_crossing.size()); ++b) {
    int r = d.segment_first_crossing[static_cast<std::size_t>(b)];
    if (r < 0) continue;
    std::printf("\ncyl %d: ", b);
    // A crossing belongs to two segments, one over and one under, and so appears in two chains;
    // passing b tells next_on_segment which of them to follow.
    for (; r >= 0; r = d.next_on_segment(r, b)) {
      const CrossingRecord& c = d.crossing_list[static_cast<std::size_t>(r)];
      if (c.over_segment == b)
        std::printf("over %d (%f) ", c.id, c.over_t);
      else
        std::printf("under %d (%f) ", c.id, c.under_t);
    }
  }
  std::printf("\n");
  std::fflush(stdout);
  free_crossing_list();
}
