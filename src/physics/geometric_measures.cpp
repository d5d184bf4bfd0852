/*
 * Computes lengths, angles, extents, thickness and radii of the loaded link and offers them as
 * commands, as measures for conditions and as plain functions. A command checks its arguments and
 * that a link is loaded, calls the measuring functions, then prints the result and in many cases
 * posts it to data recording under a one-character key. Thickness searches share the record
 * `thickness`: it is reset, filled pair by pair, and read for the message before another search
 * replaces it. Most of the code only reads the bead positions, but `sunny` rewrites them, `rog`
 * with a word runs a centring command, and `thickness setcyl` sets a parameter.
 */
#include "physics/geometric_measures.h"

#include <algorithm>
#include <cmath>

#include "command/if_until.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "physics/average_crossing_number.h"
#include "physics/principal_axes.h"

namespace {
constexpr double kDegrees = 180.0 / M_PI;

inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Overwritten by every knot_bbox_centroid_radius call, including those made through knot_diameter;
// zero after a call on an empty link.
double last_knot_radius = 0.0;

// The radius of gyration of every bead about their common centre: the one number a data
// record keeps for a link of several components.
double whole_link_radius_of_gyration() {
  if (bead_count < 1) return 0.0;
  Vec3 centre{};
  for (int i = 0; i < bead_count; ++i) centre = Vec3{centre.x + bead_positions[i].x, centre.y + bead_positions[i].y,
                                                     centre.z + bead_positions[i].z};
  centre = Vec3{centre.x / bead_count, centre.y / bead_count, centre.z / bead_count};
  double sum = 0.0;
  for (int i = 0; i < bead_count; ++i) {
    const Vec3 d = sub(bead_positions[i], centre);
    sum += dot(d, d);
  }
  // Root mean square distance: two beads 2 apart lie 1 from their centre, the squares sum to 2,
  // and the result is 1.
  return std::sqrt(sum / bead_count);
}

// The thickness search: the best pair so far and its closest points.
struct ThicknessSearch {
  // This start value survives when no pair is measured, and the bead numbers then stay -1.
  double best = 1e18;
  int bead_a = -1, bead_b = -1;
  Vec3 point_a, point_b;
} thickness;

// Has to run before each search. Otherwise a smaller distance from an earlier search, perhaps of
// another shape, would keep its place.
void reset_thickness_search() { thickness = ThicknessSearch{}; }

// Edge a0a1 against edge b0b1, skipped when b lies wholly beyond one end of a.
void thickness_pair_measure(int a, int b) {
  const Vec3 &a0 = bead_positions[a], &a1 = bead_positions[bead_next[a]];
  const Vec3 &b0 = bead_positions[b], &b1 = bead_positions[bead_next[b]];
  const Vec3 along = sub(a1, a0);
  const double length = std::sqrt(dot(along, along));
  // An edge of no length has no direction to project on, and the division below would fail.
  if (length <= 0.0) return;
  const Vec3 e{along.x / length, along.y / length, along.z / length};
  // Positions of b's two ends along a, measured from a0. With length 1, the values 1.5 and 2 put b
  // wholly past the end and the pair is skipped; -1 and 0.5 overlap a and the pair is measured.
  const double s0 = dot(sub(b0, a0), e), s1 = dot(sub(b1, a0), e);
  if ((s0 > length && s1 > length) || (s0 < 0.0 && s1 < 0.0)) return;
  Vec3 pa, pb;
  const double d = compute_closest_approach(a0, a1, b0, b1, pa, pb);
  // The strict comparison keeps the first pair found when several are equally close.
  if (d < thickness.best) {
    thickness.best = d;
    thickness.bead_a = a;
    thickness.bead_b = b;
    thickness.point_a = pa;
    thickness.point_b = pb;
  }
}

// The skip test looks only along its first edge, so it is not symmetric. Trying both orders drops
// a pair only when both tests reject it; when both accept, the second call finds the same distance
// and changes nothing of note.
void thickness_pair_callback(int a, int, int b, int) {
  thickness_pair_measure(a, b);
  thickness_pair_measure(b, a);
}

// The smallest distance between two edges that share no bead (1e18 when there is none).
double min_nonadjacent_edge_distance() {
  // Unlike the thickness search, this one measures every pair it is given, with no test of where
  // one edge lies along the other.
  double best = 1e18;
  for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
    Vec3 p, q;
    best = std::min(best, compute_closest_approach(bead_positions[i], bead_positions[bead_next[i]],
                                                   bead_positions[j], bead_positions[bead_next[j]], p, q));
  });
  return best;
}

bool is_component(int c) { return c >= 0 && c < component_count; }

// ---- angle ----
bool turning_angles = false;
// Both switches are toggles that last from one `angle` command to the next until the reset hook
// clears them.
bool short_angle_form = false;

void print_angle_stats(int c) {
  const ComponentRecord& r = component_table[c];
  // An angle needs a neighbour on both sides, so the ends of an open component are left out: beads
  // 10 to 19 give 10..19 when closed and 11..18 when open.
  const int from = r.closed ? r.first : r.first + 1, to = r.closed ? r.last : r.last - 1;
  double minimum = 1e9, maximum = 0.0, sum = 0.0;
  int at_min = from, at_max = from, count = 0;
  for (int b = from; b <= to; ++b) {
    // The turning angle is the supplement of the internal one: a straight bead has 180 internal
    // and 0 turning, a square corner has 90 of both.
    const double a = turning_angles ? 180.0 - bead_angle(b) : bead_angle(b);
    if (a < minimum) {
      minimum = a;
      at_min = b;
    }
    if (a > maximum) {
      maximum = a;
      at_max = b;
    }
    sum += a;
    ++count;
  }
  // An open component of two beads has no inner bead, so the count can be zero.
  const double average = count ? sum / count : 0.0;
  if (short_angle_form)
    print_message(format_text("%d %f %d %f %d %f %f\n", c, minimum, at_min, maximum, at_max, maximum / minimum, average));
  else
    print_message(format_text("#%d: min %f (%d<--%d-->%d) max %f (%d<--%d-->%d)  max/min %f  aver %f\n", c, minimum,
                              bead_prev[at_min], at_min, bead_next[at_min], maximum, bead_prev[at_max], at_max,
                              bead_next[at_max], maximum / minimum, average));
}

void reset_angle_options() {
  turning_angles = false;
  short_angle_form = false;
}

void angle_command(CommandArgs& a) {
  add_reset_hook(reset_angle_options, "angle");
  bool any_text = false;
  // A component number stands alone; the option words may come several together.
  int component = -1;
  // Numbers are checked before any option is applied, so `angle turning 3` is refused without
  // flipping the switch. A number is accepted only as the sole argument.
  for (int k = 0; k < a.argc; ++k)
    if (is_number_kind(a.kinds[k]) && (a.argc > 1 || !component_argument(a, k, &component))) {
      if (a.argc > 1)
        complain(format_text("!`%s' is more than angle takes: angle [N], angle turning, angle short",
                             a.words[k + 1].c_str()));
      return;
    }
  for (int k = 0; k < a.argc; ++k) {
    if (is_number_kind(a.kinds[k])) continue;
    any_text = true;
    const std::string& w = a.words[k + 1];
    if (match_option(w, "turning")) {
      turning_angles = !turning_angles;
      print_message(turning_angles ? "computing turning angle\n" : "computing internal angle\n");
    } else if (match_option(w, "short")) {
      short_angle_form = !short_angle_form;
      print_message(short_angle_form ? "using short form\n" : "using long form\n");
    } else {
      complain_with_string("!unknown option `%s'", w.c_str());
    }
  }
  // Option words only flip switches; the statistics come from a later `angle` without them.
  if (any_text || !link_loaded_or_complain()) return;
  // With no option words left, an argument here can only be the single component number parsed
  // above.
  if (a.argc >= 1) {
    print_angle_stats(component);
    return;
  }
  for (int c = 0; c < component_count; ++c) print_angle_stats(c);
}

// ---- the other commands ----
void length_command(CommandArgs& a) {
  if (!link_loaded_or_complain()) return;
  int component = -1;
  if ((a.argc >= 1 && !component_argument(a, 0, &component)) || !no_more_arguments(a, 1, "length [N]")) return;
  // The short direction is the circumference of the cylinder around the curve, so a cyl-rad of 1
  // prints 6.283185.
  print_formatted_double("Length in short direction = %f\n", 2.0 * M_PI * par::cyl_rad);
  if (a.argc >= 1) {
    post_data_double('l', edge_length_stats(true, component, nullptr, nullptr, nullptr));
    return;
  }
  double sum = 0.0;
  // Each call prints its component's line and returns its length, so one pass yields both the
  // report and the recorded sum.
  for (int c = 0; c < component_count; ++c) sum += edge_length_stats(true, c, nullptr, nullptr, nullptr);
  post_data_double('l', sum);
}

// Every form of thickness measures every pair of edges: about 150 ns a pair where no pair can
// be passed over (beads scattered at random), so 4000 beads take some 1.2 s, well within the
// budget of untrusted lines, and 32,000 beads (12 s at the best) far beyond it.
constexpr long long kUntrustedThicknessBeads = 4000;

void thickness_command(CommandArgs& a) {
  if (!link_loaded_or_complain()) return;
  if (untrusted_size_refused("thickness", bead_count, kUntrustedThicknessBeads)) return;
  const std::string& w = a.words[1];
  constexpr const char* kForms = "thickness, thickness alt, thickness setcyl or thickness full";
  if (a.argc >= 1 && w != "alt" && w != "setcyl" && w != "full") {
    unknown_option(a, 0, kForms);
    return;
  }
  if (!no_more_arguments(a, 1, kForms)) return;
  if (a.argc >= 1 && w == "alt") {
    // The search must finish before the message is built, because the bead numbers come from the
    // record it leaves behind.
    const double t = compute_athickness();
    post_data_double('t', t);
    print_message(format_text("alt thickness = %f (from %d to %d)\n", t, thickness.bead_a, thickness.bead_b));
  } else if (a.argc >= 1 && w == "setcyl") {
    // Thickness is measured between centre lines, so half of it is the radius at which the
    // cylinders around the closest measured pair just touch: 1.0 gives 0.5. This form prints and
    // posts nothing itself.
    set_parameter("cyl-rad", 0, compute_thickness() / 2.0);
  } else if (a.argc >= 1 && w == "full") {
    const double t = compute_thickness();
    post_data_double('t', t);
    const Vec3 &p = thickness.point_a, &q = thickness.point_b;
    print_message(format_text("%f %d %d %f %f %f %f %f %f\n", t, thickness.bead_a, thickness.bead_b, p.x, p.y, p.z,
                              q.x, q.y, q.z));
  } else {
    const double t = compute_thickness();
    post_data_double('t', t);
    print_message(format_text("thickness = %f (from %d to %d)\n", t, thickness.bead_a, thickness.bead_b));
  }
}

void othickness_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "othickness") || !link_loaded_or_complain()) return;
  if (component_count != 1) {
    complain("!Only implemented for one component knots.");
    return;
  }
  if (!component_table[0].closed) {
    complain("!Not implemented for open knots.");
    return;
  }
  // The loop below calls the pair measure directly, without compute_thickness, so the reset has to
  // be done here.
  reset_thickness_search();
  const ComponentRecord& r = component_table[0];
  // Running over ordered pairs visits both (i, j) and (j, i), which applies the skip test along
  // each edge in turn. Edges that share a bead are excluded, since their distance is zero.
  for (int i = r.first; i <= r.last; ++i)
    for (int j = r.first; j <= r.last; ++j)
      if (i != j && j != bead_next[i] && i != bead_next[j]) thickness_pair_measure(i, j);
  const double length = total_length();
  post_data_double('t', thickness.best);
  // The ratio does not depend on scale: length 30 with thickness 2 gives 15, and doubling every
  // coordinate leaves it at 15.
  print_message(format_text("Thickness = %f from %d to %d, length = %f, ratio = %f\n", thickness.best,
                            thickness.bead_a, thickness.bead_b, length, length / thickness.best));
}

void rog_command(CommandArgs& a) {
  // Any one word asks for the overall radius too.
  if (!no_more_arguments(a, 1, "rog [ANY WORD]") || !link_loaded_or_complain()) return;
  std::string line;
  for (int c = 0; c < component_count; ++c) line += format_text("%f ", component_radius_of_gyration(c));
  print_message_string(line);
  // The printed values are taken about each component's own centre, while the recorded one is
  // about the common centre and so also grows with the distance between components.
  post_data_double('g', whole_link_radius_of_gyration());
  if (a.argc >= 1) {
    execute_command_line("centre mass");
    // The radius about the centre of mass: what the origin distance is once centred.
    Vec3 max, min, centroid;
    // Only the centroid is used, computed after the centring command has run. The call also
    // replaces the stored knot radius.
    knot_bbox_centroid_radius(max, min, centroid, nullptr);
    double sum = 0.0;
    for (int i = 0; i < bead_count; ++i) {
      const Vec3 d = sub(bead_positions[i], centroid);
      sum += dot(d, d);
    }
    print_message(format_text("  overall: %f", bead_count ? std::sqrt(sum / bead_count) : 0.0));
  }
  print_message("\n");
}

void cofm_command(CommandArgs& a) {
  constexpr const char* kForms = "cofm, or cofm LETTERS of c (the centre), u, v and w (the axes)";
  if (!no_more_arguments(a, 1, kForms) || !link_loaded_or_complain()) return;
  if (a.argc == 1 && a.words[1].find_first_not_of("cuvw") != std::string::npos) {
    complain(format_text("!`%s' is not made of the letters c, u, v and w: %s", a.words[1].c_str(), kForms));
    return;
  }
  Vec3 max, min, centroid;
  knot_bbox_centroid_radius(max, min, centroid, nullptr);
  Vec3 w, u, v;
  find_principal_axes(w, u, 0, bead_count - 1, centroid);
  // v is built from the two axes just found, perpendicular to both, so this has to follow
  // find_principal_axes.
  compute_cross_product(v, w, u);
  if (a.argc != 1) {
    print_message(format_text("%f %f %f\n", centroid.x, centroid.y, centroid.z));
    return;
  }
  std::string line;
  const std::string& letters = a.words[1];
  // Vectors are printed in the order of the letters, and letters after the fourth are ignored:
  // `cofm wc` prints the axis w and then the centre, while `cofm cuvwc` stops after w.
  for (std::size_t k = 0; k < letters.size() && k < 4; ++k) {
    const Vec3* p = letters[k] == 'c' ? &centroid : letters[k] == 'u' ? &u : letters[k] == 'v' ? &v
                                                  : letters[k] == 'w' ? &w : nullptr;
    if (!p) continue;  // no vector for other letters
    if (!line.empty()) line += " ";
    line += format_text("%f %f %f", p->x, p->y, p->z);
  }
  print_message_string(line + "\n");
}

void ted_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "ted") || !link_loaded_or_complain()) return;
  // Adds up closest distances instead of keeping the smallest, and has no skip test, so edges far
  // apart weigh most in the sum.
  double sum = 0.0;
  for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
    Vec3 p, q;
    sum += compute_closest_approach(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                                    bead_positions[bead_next[j]], p, q);
  });
  post_data_double('=', sum);
  print_formatted_double("%f\n", sum);
}

// Compares how unequal the edges are with a tolerance derived from the knot's clearance. Returns
// tolerance over deviation, or -1 when the link is not a single closed component.
double compute_equilateral_measure() {
  if (component_count != 1 || !component_table[0].closed) {
    complain("!must be a proper knot");
    return -1.0;
  }
  double average = 0.0;
  edge_length_stats(false, 0, nullptr, &average, nullptr);
  const double m = min_nonadjacent_edge_distance();
  const double r = m / average;
  // r is the clearance in units of the average edge. With 100 beads, r = 1 gives min(0.01, 0.25) =
  // 0.01, and r = 0.02 gives min(0.0002, 0.0001) = 0.0001; the square term takes over once r falls
  // below 4 / bead_count.
  const double tolerance = std::min(r / bead_count, r * r / 4.0);
  double deviation = 0.0;
  for_each_edge([&](int i, int) {
    const double l = compute_point_distance(bead_positions[i], bead_positions[bead_next[i]]);
    // The largest relative error counts, in either direction: edges from 0.9 to 1.05 with average
    // 1 give 0.1.
    deviation = std::max(deviation, std::fabs(l / average - 1.0));
  });
  // Above 1 the edges deviate less than the tolerance allows, but "OK" asks for more than 1.1. A
  // deviation of 0.005 against 0.01 gives 2.
  const double ratio = tolerance / deviation;
  post_data_double('q', ratio);
  print_message(format_text("%g %g  ratio is %f log(ratio) is %.2f %s\n", deviation, tolerance, ratio,
                            std::log10(ratio), ratio > 1.1 ? "OK " : "bad "));
  return ratio;
}

void eqmeasure_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "eqmeasure") && link_loaded_or_complain()) compute_equilateral_measure();
}

void sunny_command(CommandArgs& a) {
  if (!link_loaded_or_complain()) return;
  double step = 0.2;
  if ((a.argc >= 1 && !real_argument(a, 0, "a height step", &step)) || !no_more_arguments(a, 1, "sunny [STEP]")) return;
  // Heights follow the bead number across the whole link, not per component, and x and y are kept.
  // With the default step, bead 10 goes to z = 2.
  for (int k = 0; k < bead_count; ++k) bead_positions[k].z = k * step;
  // Positions were written directly, so the change is announced once all beads are in place.
  knot_changed();
}

void clacn_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "clacn")) print_message("clacn is being implemented...\n");
}
}  // namespace

void knot_bounding_box(Vec3& max, Vec3& min) {
  if (bead_count < 1) {
    max = min = Vec3{};
    return;
  }
  // Starting from a real bead avoids sentinel values, which is why the empty link is handled
  // first.
  max = min = bead_positions[0];
  for (int i = 1; i < bead_count; ++i) {
    max_vector(max, max, bead_positions[i]);
    min_vector(min, min, bead_positions[i]);
  }
}

void component_bounding_box(Vec3& max, Vec3& min, int c) {
  if (!is_component(c)) return;
  const ComponentRecord& r = component_table[c];
  // Reads the first bead unconditionally, so the component must have at least one.
  max = min = bead_positions[r.first];
  for (int i = r.first + 1; i <= r.last; ++i) {
    max_vector(max, max, bead_positions[i]);
    min_vector(min, min, bead_positions[i]);
  }
}

void knot_bbox_centroid_radius(Vec3& max, Vec3& min, Vec3& centroid, double* radius) {
  knot_bounding_box(max, min);
  centroid = Vec3{};
  last_knot_radius = 0.0;
  if (bead_count >= 1) {
    for (int i = 0; i < bead_count; ++i) add_vector(centroid, centroid, bead_positions[i]);
    mult_vector(centroid, centroid, 1.0 / bead_count);
    for (int i = 0; i < bead_count; ++i)
      last_knot_radius = std::max(last_knot_radius, compute_point_distance(bead_positions[i], centroid));
  }
  // The value is stored for knot_radius_about_centroid even when the caller passes null.
  if (radius) *radius = last_knot_radius;
}

// Computes nothing: after beads move, the old value stays until the box and centroid are computed
// again.
double knot_radius_about_centroid() { return last_knot_radius; }

// A bad component number gives the origin. A valid one must have beads, because the sum is divided
// by their count.
void component_centroid(Vec3& out, int c) {
  out = Vec3{};
  if (!is_component(c)) return;
  const ComponentRecord& r = component_table[c];
  for (int i = r.first; i <= r.last; ++i) add_vector(out, out, bead_positions[i]);
  mult_vector(out, out, 1.0 / (r.last - r.first + 1));
}

void component_bbox_and_radius(Vec3& max, Vec3& min, double& radius, int c) {
  if (!is_component(c)) return;
  component_bounding_box(max, min, c);
  // The radius is taken about this component's own centroid, not the link's, and the stored knot
  // radius is left alone.
  Vec3 centre;
  component_centroid(centre, c);
  radius = 0.0;
  for (int i = component_table[c].first; i <= component_table[c].last; ++i)
    radius = std::max(radius, compute_point_distance(bead_positions[i], centre));
}

// Testing beads is enough for the edges too, since the farthest point of a segment from a given
// point is always one of its ends.
double max_bead_distance_from_origin() {
  double best = 0.0;
  for (int i = 0; i < bead_count; ++i) best = std::max(best, compute_length(bead_positions[i]));
  return best;
}

// Only beads are measured. An edge from (1, 0) to (-1, 0) crosses the axis, yet both results are
// 1.
void cylindrical_radius_range(double& max, double& min) {
  max = min = bead_count ? std::hypot(bead_positions[0].x, bead_positions[0].y) : 0.0;
  for (int i = 1; i < bead_count; ++i) {
    const double r = std::hypot(bead_positions[i].x, bead_positions[i].y);
    max = std::max(max, r);
    min = std::min(min, r);
  }
}

void distance_range_from_origin(double& max, double& min) {
  double lo = 1e19, hi = -108.0;
  for_each_edge([&](int i, int) {
    const Vec3 &a = bead_positions[i], &b = bead_positions[bead_next[i]];
    hi = std::max({hi, dot(a, a), dot(b, b)});
    Vec3 closest;
    // An edge can pass nearer the origin than either end. From (1, -1, 0) to (1, 1, 0) the ends
    // lie at 1.414 but the closest point at 1, so the minimum needs this search while the maximum
    // needs only the ends.
    const double d = find_closest_point_on_segment(closest, Vec3{}, a, b);
    lo = std::min({lo, dot(a, a), dot(b, b), d * d});
  });
  // `hi` still has its negative start value when there was no edge, and its square root would not
  // be a number.
  max = hi > 0.0 ? std::sqrt(hi) : 0.0;
  min = std::sqrt(lo);
}

double knot_diameter() {
  if (bead_count < 1) return 0.0;
  Vec3 max, min, centroid;
  double radius = 0.0;
  knot_bbox_centroid_radius(max, min, centroid, &radius);
  // Twice the radius about the centroid, which can exceed the largest distance between two beads:
  // beads at 0, 0 and 3 on a line have centroid 1 and radius 2, so the result is 4.
  return 2.0 * radius;
}

double edge_length_stats(bool print, int c, double* ratio, double* average, double* total) {
  if (!is_component(c)) return 0.0;
  const ComponentRecord& r = component_table[c];
  double sum = 0.0, longest = 0.0, shortest = 1e13;
  int at_long = r.first, at_short = r.first;
  // The last bead of an open component starts no edge.
  const int last = r.closed ? r.last : r.last - 1;
  for (int i = r.first; i <= last; ++i) {
    const double l = compute_point_distance(bead_positions[i], bead_positions[bead_next[i]]);
    sum += l;
    if (l > longest) {
      longest = l;
      at_long = i;
    }
    if (l < shortest) {
      shortest = l;
      at_short = i;
    }
  }
  // Five beads make five edges when closed and four when open.
  const int edges = r.last - r.first + (r.closed ? 1 : 0);
  const double mean = edges > 0 ? sum / edges : 0.0;
  if (print)
    print_message(format_text("#%d: Nb %d tot %f aspect %.2f min %f (%d) max %f (%d) max/min %f aver %f\n", c,
                              r.last - r.first + 1, sum, sum / (2.0 * M_PI * par::cyl_rad), shortest, at_short, longest,
                              at_long, longest / shortest, mean));
  if (ratio) *ratio = longest / shortest;
  if (average) *average = mean;
  if (total) *total = sum;
  return sum;
}

double total_length() {
  double sum = 0.0;
  for (int c = 0; c < component_count; ++c) sum += edge_length_stats(false, c, nullptr, nullptr, nullptr);
  return sum;
}

double bead_angle(int bead) {
  // Both vectors point away from the bead, so a straight passage makes them opposite and gives 180
  // degrees.
  Vec3 to_next = sub(bead_positions[bead_next[bead]], bead_positions[bead]);
  Vec3 to_prev = sub(bead_positions[bead_prev[bead]], bead_positions[bead]);
  normalize_vector(to_next, to_next);
  normalize_vector(to_prev, to_prev);
  const double c = dot(to_next, to_prev);
  // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos
  // returns NaN; the limits are therefore answered directly.
  const double radians = c <= -1.0 ? M_PI : c >= 1.0 ? 0.0 : std::acos(c);
  const double degrees = radians * kDegrees;
  if (par::Debug >= 1) print_message(format_text("angle at %d %f %f is %f\n", bead, c, radians, degrees));
  return degrees;
}

double compute_thickness() {
  reset_thickness_search();
  for_each_nonadjacent_edge_pair(thickness_pair_callback);
  return thickness.best;
}

double compute_athickness() {
  // A single component has no other to be compared with, so the full search answers instead.
  if (component_count < 2) return compute_thickness();
  reset_thickness_search();
  for_each_edge_pair_with_last_component(thickness_pair_callback);
  return thickness.best;
}

double compute_inverse_thickness() { return 1.0 / compute_thickness(); }

// Uses the component's own centroid, so moving a component as a whole does not change its value.
double component_radius_of_gyration(int c) {
  if (!is_component(c)) return 0.0;
  Vec3 centre;
  component_centroid(centre, c);
  const ComponentRecord& r = component_table[c];
  double sum = 0.0;
  for (int i = r.first; i <= r.last; ++i) sum += compute_squared_distance(bead_positions[i], centre);
  return std::sqrt(sum / (r.last - r.first + 1));
}

double first_component_radius_of_gyration() { return component_count ? component_radius_of_gyration(0) : 0.0; }

void register_geometry_commands() {
  provide_if_measure("thickness", compute_thickness);
  provide_if_measure("athickness", compute_athickness);
  // Both names supply the same number; a measure carries no comparison of its own.
  provide_if_measure("ltdiameter", knot_diameter);
  provide_if_measure("gtdiameter", knot_diameter);
  provide_bounding_box(knot_bounding_box);
  // Each condition returns true when the relation in its name no longer holds: with limit 5,
  // `ltdiameter` is false at 4.9 and true from 5 on, and `gtdiameter` is true at 5 and below. The
  // two thickness conditions are still false when the value equals the limit.
  provide_until_condition("insphere", [](double r) { return max_bead_distance_from_origin() >= r; });
  provide_until_condition("thickerthan", [](double t) { return compute_thickness() < t; });
  provide_until_condition("athickerthan", [](double t) { return compute_athickness() < t; });
  provide_until_condition("ltdiameter", [](double d) { return knot_diameter() >= d; });
  provide_until_condition("gtdiameter", [](double d) { return knot_diameter() <= d; });
  register_acn_commands();  // abn, acn, xing
  register_command("angle", angle_command);
  register_command("clacn", clacn_command);
  register_command("rog", rog_command);
  register_command("sunny", sunny_command);
  register_command("length,leng", length_command);
  register_command("thickness,thick", thickness_command);
  register_command("ted", ted_command);
  register_command("othickness", othickness_command);
  register_command("eqmeasure", eqmeasure_command);
  register_command("cofm", cofm_command);
}
