/*
 * Searches at random for two open arcs running outside a sphere between four points t0, u0, v0 and
 * w0, and serves the `ldna` command that steers the search. A trial draws points and directions
 * into the shared dna_loop, then joins the same four points in two ways, inverse and direct, and
 * memorises the results as the knots `inv` and `dir`. Later steps recall those knots by name to
 * close the arcs, draw junction arms or measure crossings, so they refuse to run until a search
 * has set dna_loop.solution. Points are kept on the unit sphere and reach the store through
 * on_sphere.
 */
#include "construct/dna_looping.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "command/echo_record.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "command/timed_functions.h"
#include "construct/kept_link.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "knotio/knot_memory.h"
#include "physics/average_crossing_number.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "physics/safe_move.h"

// The one model shared by the command, the search and the completions. Settings, the last draw and
// the last measurements all live here, so a trial overwrites the values left by the trial before.
DnaLoopModel dna_loop;

namespace {
using namespace dna_loop_bits;
constexpr double kDegree = M_PI / 180.0;

double R() { return utility_sphere_radius; }
// Takes a point in sphere radii to store coordinates: with radius 6 and centre at the origin, (0,
// 0, 1) becomes (0, 0, 6). Applying it twice would scale twice, so callers pass unit-sphere
// points.
Vec3 on_sphere(const Vec3& p) {
  const Vec3& c = utility_sphere_centre;
  return Vec3{c.x + R() * p.x, c.y + R() * p.y, c.z + R() * p.z};
}
// The answer is in degrees. The clamp keeps rounding from handing acos a value such as
// 1.0000000002, which would give NaN; a zero vector has no direction and counts as angle 0.
double angle_between(const Vec3& a, const Vec3& b) {
  const double la = compute_length(a), lb = compute_length(b);
  if (la == 0.0 || lb == 0.0) return 0.0;
  return std::acos(std::clamp(compute_dot_product(a, b) / (la * lb), -1.0, 1.0)) / kDegree;
}
Vec3 minus(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 unit(const Vec3& a) {
  Vec3 r;
  return normalize_vector(r, a);
}

// Appends the beads as one open component; the caller has made room.
bool append_open_component(const std::vector<Vec3>& points) {
  for (std::size_t k = 0; k < points.size(); ++k) bead_positions[bead_count + static_cast<int>(k)] = points[k];
  return finish_new_component(static_cast<int>(points.size()), 0);
}

// Appends one arc of n edges from a (leaving along da) to b (arriving against db) whose length
// comes within 0.002 L of L, by bisecting the handle length of the cubic Bezier.
int build_loop_arc(const Vec3& a, const Vec3& da, const Vec3& b, const Vec3& db, int n, double L) {
  // No curve is shorter than its chord, so an L below the distance from a to b can never be met.
  // Lengths here are in sphere radii, because scaling comes after the search.
  if (n < 1 || compute_point_distance(a, b) > L) return 0;
  if (!make_room_for_construction(n + 1, 1, 0)) return 0;
  const double tolerance = 0.002 * L;
  // A handle length of 0 gives the straight chord, so the chord serves as the previous evaluation.
  // If the first real arc is already longer than L, the bracket exists at once.
  double h = L / 1.4, previous_h = 0.0, previous_length = compute_point_distance(a, b);
  bool bracket = false, done = false;
  double lo_len = 0, lo_h = 0, hi_len = 0, hi_h = 0;
  std::vector<Vec3> pts(static_cast<std::size_t>(n) + 1);
  for (int evaluation = 1; evaluation <= 22; ++evaluation) {
    const Vec3 p1{a.x + h * da.x, a.y + h * da.y, a.z + h * da.z};
    const Vec3 p2{b.x + h * db.x, b.y + h * db.y, b.z + h * db.z};
    bezier_points(pts.data(), n, a, p1, p2, b);
    double s = 0;
    for (int k = 0; k < n; ++k) s += compute_point_distance(pts[k], pts[k + 1]);
    if (!bracket) {
      // The first phase looks for two successive arcs with L strictly between their lengths. With
      // L = 7 the handle starts at 5; if that arc is too short, 7 is tried, and if that one is too
      // long the bracket is 5 to 7 and the next handle is 6.
      if ((s < L && L < previous_length) || (previous_length < L && L < s)) {
        bracket = true;
        if (s < L) {
          lo_len = s, lo_h = h, hi_len = previous_length, hi_h = previous_h;
        } else {
          lo_len = previous_length, lo_h = previous_h, hi_len = s, hi_h = h;
        }
        h = 0.5 * (lo_h + hi_h);
      } else {
        previous_h = h;
        // No bracket yet: lengthen the handle when the arc is short, shorten it otherwise. The
        // factor matches the starting value of L / 1.4, so the second try of a short arc uses a
        // handle of L.
        h = s < L ? h * 1.4 : h / 1.4;
        previous_length = s;
      }
    } else {
      if (s < L)
        lo_len = s, lo_h = h;
      else
        hi_len = s, hi_h = h;
      // Both ends enclose L, so once they differ by less than the tolerance the arc just evaluated
      // is that close to L too. For L = 10 the tolerance is 0.02.
      if (hi_len - lo_len < tolerance) {
        // The 22nd evaluation fails even when it closes the bracket.
        done = evaluation < 22;
        break;
      }
      h = 0.5 * (lo_h + hi_h);
    }
  }
  // Nothing has been appended so far, so a search that does not converge leaves the beads in the
  // store as they were.
  if (!done) return 0;
  // The last evaluated arc, scaled onto the sphere.
  for (Vec3& p : pts) p = on_sphere(p);
  return append_open_component(pts) ? 1 : 0;
}

// A straight piece of one edge in place of an arc. It takes no directions, so it meets the arcs at
// whatever angle the points give.
int build_loop_line(const Vec3& a, const Vec3& b) {
  if (!make_room_for_construction(2, 1, 0)) return 0;
  return append_open_component({on_sphere(a), on_sphere(b)}) ? 1 : 0;
}

void empty_store() {
  if (component_count > 0) delete_component(0, "all", 1);
}

// The hook is used when automatic colouring is off and a hook has been installed; in the other
// cases the hue step is derived from the number of components.
void recolour() {
  if (!par::auto_colour && recolour_components_hook)
    recolour_components_hook();
  else
    set_hue_increment_from_components();
}

// One side of the draw of method 1: the points and directions; false ends the trial.
bool draw_default_configuration() {
  DnaLoopModel& m = dna_loop;
  // t0 is fixed at the pole and u0 lies in the xz plane at angle alpha from it, so an alpha of 90
  // degrees gives u0 = (1, 0, 0). Fixing this pair loses nothing, since turning the whole figure
  // changes no length or crossing number.
  m.t0 = Vec3{0, 0, 1};
  const double alpha = rand_real(m.arc_range[0], m.arc_range[1]) * kDegree;
  m.arc_angle = alpha / kDegree;
  m.u0 = Vec3{std::sin(alpha), 0, std::cos(alpha)};
  Vec3 r, a, b;
  double cv = 0, cw = 0;
  bool accepted = false;
  for (int draw = 1; draw <= 22; ++draw) {
    random_unit_vector(r);
    m.v0 = r;
    // The larger cosine belongs to the nearer of t0 and u0, so cv and later cw hold how close v0
    // and w0 come to the first pair.
    cv = std::max(compute_dot_product(m.t0, m.v0), compute_dot_product(m.u0, m.v0));
    make_frame_from_direction(a, b, r);
    const double phi = rand_real(0, 2 * M_PI);
    const double ca = std::cos(alpha), sa = std::sin(alpha), cp = std::cos(phi), sp = std::sin(phi);
    // Tilts v0 by alpha towards a direction phi turned about it. The arc from v0 to w0 therefore
    // spans the same angle as the arc from t0 to u0, while phi leaves its heading random.
    m.w0 = Vec3{ca * r.x + sa * (cp * a.x + sp * b.x), ca * r.y + sa * (cp * a.y + sp * b.y),
                ca * r.z + sa * (cp * a.z + sp * b.z)};
    cw = std::max(compute_dot_product(m.t0, m.w0), compute_dot_product(m.u0, m.w0));
    m.interior_cosine = compute_dot_product(unit(minus(m.w0, m.v0)), unit(minus(m.t0, m.u0)));
    // The 22nd draw ends the trial before its angle is tested, so 21 draws can be accepted.
    if (draw == 22) return false;
    // The cosine falls as the angle grows, so entry 0, from the smaller angle, is the upper bound
    // and entry 1 the lower one.
    if (m.interior_cosine >= m.interior_cos[1] && m.interior_cosine <= m.interior_cos[0]) {
      accepted = true;
      break;
    }
  }
  // Closeness is tested on the accepted draw alone and a failure ends the trial instead of drawing
  // again. With a closest angle of 30 degrees the limit is 0.866, so points 20 degrees apart
  // (cosine 0.940) are refused.
  if (!accepted || std::max(cv, cw) > m.close_cosine) return false;
  const double cone = m.cone_angle * kDegree;
  // The cone is drawn about the z axis, which is t0 itself, so this direction needs no turning
  // into another frame.
  random_cone_direction(m.dir_t, cone);
  m.cone_at_t0 = angle_between(m.dir_t, m.t0);
  // Halving the draw makes fan_angle the full opening: 60 gives angles from -30 to 30 degrees.
  m.fan_at_w0 = rand_real(-m.fan_angle, m.fan_angle) / 2;
  // dir_w is built from dir_t, and dir_u further down from dir_v, so each cone direction has to be
  // drawn before the fan direction that depends on it.
  make_perpendicular_at_angle(m.dir_w, m.dir_t, m.w0, m.fan_at_w0 * kDegree);
  Vec3 c;
  random_cone_direction(c, cone);
  // a, b and r still hold the frame of the last draw, which is the accepted one, so the cone
  // direction is turned to lie about v0. Another use of a, b or r before this line would break
  // that.
  combine_frame(m.dir_v, c, a, b, r);
  m.cone_at_v0 = angle_between(m.dir_v, m.v0);
  m.fan_at_u0 = rand_real(-m.fan_angle, m.fan_angle) / 2;
  make_perpendicular_at_angle(m.dir_u, m.dir_v, m.u0, m.fan_at_u0 * kDegree);
  return true;
}

// Method 2 spreads the four points around the unit circle in the plane y = 0, in the order u0, t0,
// w0, v0. The interior angle and closeness limits of method 1 are not applied, and all four
// directions come from cones, none from a fan.
void draw_planar_configuration() {
  DnaLoopModel& m = dna_loop;
  auto point = [&](double base) {
    // The jitter runs over the full fan_angle on both sides, twice the spread that method 1 uses.
    // Without jitter a base of 90 gives (0, 0, 1), the t0 of method 1.
    const double th = (base + rand_real(-m.fan_angle, m.fan_angle)) * kDegree;
    return Vec3{std::cos(th), 0, std::sin(th)};
  };
  m.t0 = point(90);
  m.u0 = point(0);
  m.v0 = point(270);
  m.w0 = point(180);
  auto direction = [&](const Vec3& p, Vec3& out) {
    Vec3 c, u, v;
    random_cone_direction(c, m.cone_angle * kDegree);
    make_frame_from_direction(u, v, p);
    combine_frame(out, c, u, v, p);
  };
  direction(m.t0, m.dir_t);
  direction(m.u0, m.dir_u);
  direction(m.v0, m.dir_v);
  direction(m.w0, m.dir_w);
}

// The search of `ldna NUMBER` and `ldna try NUMBER`.
void run_search(double limit_value, bool limit_is_integer, bool retry) {
  DnaLoopModel& m = dna_loop;
  long long trial_limit = 1123456789;
  double time_limit = m.search_time;
  // A whole number counts trials and puts the time limit out of reach, while a fraction is a
  // number of seconds: `ldna 5000` makes 5000 trials, `ldna 2.5` searches for 2.5 seconds. Zero or
  // a negative value keeps the default limits.
  if (limit_is_integer && limit_value >= 1) {
    trial_limit = static_cast<long long>(limit_value);
    time_limit = 3225098419.2;
  } else if (limit_value > 0) {
    time_limit = limit_value;
  }
  print_message(format_text("trial limit = %lld, time limit = %.2fs (%s)\n", trial_limit, time_limit,
                            format_duration(time_limit).c_str()));
  print_message(format_text("looking for %.3f < acnI < %.3f, ", m.acni_range[0], m.acni_range[1]));
  print_message(format_text("int angle %.2f-%.2f deg", m.interior_range[0], m.interior_range[1]));
  print_message(format_text(", %.3f < acnD < %.3f, Nedges = %d, lengths = %.3f,%.3f R.\n", m.acnd_range[0],
                            m.acnd_range[1], m.nedges, m.lengths[0], m.lengths[1]));
  // One snapshot for the whole search, before its first build replaces the link; a search
  // that finds nothing puts the link back as it was.
  make_undo_snapshot();
  KeptLink before;
  before.keep();
  m.solution = 0;
  const double start = seconds_since_start(), deadline = start + time_limit;
  long long trials = 0;
  bool success = false;
  // The clock is read between trials, so a trial in progress is finished even when the deadline
  // passes during it.
  while (!success && trials < trial_limit && seconds_since_start() < deadline) {
    ++trials;
    success = generate_loop_configuration() == 1;
  }
  if (success) {
    // Must be set before dna_make_pre_post below, which refuses to work without a solution.
    m.solution = 1;
    // A successful trial leaves the direct arcs in the store, so this measures them first.
    // acn_signed_sum is overwritten by the next calculation, hence each writhe is copied straight
    // after its crossing number.
    m.acnd_tot = compute_acn_split(m.acnsplit);
    m.swd_tot = acn_signed_sum;
    dna_make_pre_post(kPost);
    m.acnd_post = compute_link_acn_split(m.acnsplit);
    m.swd_post = acn_signed_sum;
    fetch_dna_loop_knot(kInverse);
    m.acni_tot = compute_acn_split(m.acnsplit);
    m.swi_tot = acn_signed_sum;
    // The measurements above replaced the link twice, so the direct arcs are recalled again as the
    // result the user is left with.
    fetch_dna_loop_knot(kDirect);
    if (dna_record_file_open()) write_dna_record();
    par::svdate = 1;
    print_message(format_text("Success after %lld trials, acnA = %f, acnB = %f.  Interior angle = %.2f degrees\n",
                              trials, m.acni, m.acnd, std::acos(std::clamp(m.interior_cosine, -1.0, 1.0)) / kDegree));
    auto part = [&](int k, double len, double chord) {
      print_message(format_text("comp #%d, len %f R, sep %f R, len/sep %f; ", k, len, chord, chord != 0 ? len / chord : 0.0));
    };
    print_message("I: ");
    part(0, m.len0i, m.chord_uw);
    part(1, m.len1i, m.chord_vt);
    print_message("\nD: ");
    part(0, m.len0d, m.chord_uv);
    part(1, m.len1d, m.chord_wt);
    print_message("\n");
  } else {
    print_message(format_text("Search failed after %lld trials.", trials));
    before.put_back();
    if (retry) {
      if (graphics_on) {
        print_message(format_text(" Trying again in %.2f seconds...\n", 0.2));
        // The next attempt is the same command with the same limit, run from the timer so that the
        // window stays responsive between searches. The text must begin with `ldna try`, as
        // stop_dna_search_retry finds it by those words.
        const std::string line = format_text("ldna try %g", limit_value);
        // At the default priority (0 asks for it), so that `reset` and `tfunction reset` end it.
        schedule_tfunction(" ", line, 0, 0, "", 3, kWordInteger, 0.2, 0, 0);
      } else {
        print_message(" Retrying needs the timer of the window system, which this run has not.\n");
      }
    } else {
      print_message("\n");
    }
  }
  show_dna_result_label();
  const double elapsed = seconds_since_start() - start;
  if (elapsed > 0)
    print_message(format_text("Search took %.1f seconds (%.1f trials per second)\n", elapsed,
                                 static_cast<double>(trials) / elapsed));
}

// Fetches the memorised knot of the loop type for a completion; false (after the complaint)
// when the type is neither direct nor inverse.
bool fetch_for_completion(const std::string& complaint) {
  // The mask drops the pre, post and junction flags, so a link that has already been completed
  // still counts as direct or inverse.
  const int type = dna_loop.loop_type & kTypeMask;
  if (type != kInverse && type != kDirect) {
    complain(complaint);
    return false;
  }
  if (par::verbose) print_message(type == kInverse ? "\n\nFetching `inv' knot...\n" : "\n\nFetching `dir' knot...\n");
  // Fetching also sets loop_type back to the bare type, so flags from an earlier completion do not
  // pile up on the new one.
  fetch_dna_loop_knot(type);
  return true;
}

// An arm is the straight chord between two points of the unit sphere, with a bead at its middle.
// Linking follows at once, so the store is consistent after each arm.
void add_junction_arm(const Vec3& p, const Vec3& q) {
  if (!make_room_for_construction(3, 1, 0)) return;
  const Vec3 a = on_sphere(p), b = on_sphere(q);
  append_open_component({a, Vec3{0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z)}, b});
  link_all_components();
}

// Takes store coordinates, unlike build_loop_line. Room is made before the beads are written, and
// a refusal skips the append.
bool add_segment(const Vec3& from, const Vec3& to) {
  return make_room_for_construction(2, 1, 0) && append_open_component({from, to});
}

// Draws sample directions as line segments: nc in the cones, alternating v0 and t0, and nf in the
// fans, alternating u0 and w0. Heights are in sphere radii, and one that is not positive falls
// back to the model's own.
void make_dna_figure(int nc, int nf, double ch, double fh) {
  DnaLoopModel& m = dna_loop;
  // A segment the store cannot take (heights beyond its coordinates) leaves the link as it was.
  KeptLink before;
  before.keep();
  bool built = true;
  empty_store();
  const double r = R();
  const double cone = m.cone_angle * kDegree;
  for (int i = 0; i < nc; ++i) {
    const Vec3& p = i % 2 ? m.t0 : m.v0;
    Vec3 c, u, v, d;
    random_cone_direction(c, cone);
    make_frame_from_direction(u, v, p);
    combine_frame(d, c, u, v, p);
    // Dividing by the cosine of half the cone angle lets a segment on the rim of the cone reach
    // the full height along the axis. With radius 6, height 1 and a cone of 60 degrees, H is 6 /
    // 0.866, about 6.93.
    const double H = (ch > 0 ? ch : m.cone_height) * r / std::cos(cone / 2);
    const Vec3 e = on_sphere(p);
    // After the first refusal the short circuit skips the remaining segments, so the partial
    // figure grows no further before it is undone below.
    built = built && add_segment(Vec3{e.x + d.x * H, e.y + d.y * H, e.z + d.z * H}, e);
  }
  for (int j = 0; j < nf; ++j) {
    const Vec3& p = j % 2 ? m.w0 : m.u0;
    // The same pairing as in the search: the fan at w0 depends on dir_t and the fan at u0 on
    // dir_v.
    const Vec3& dir = j % 2 ? m.dir_t : m.dir_v;
    Vec3 d;
    make_perpendicular_at_angle(d, dir, p, rand_real(-m.fan_angle, m.fan_angle) / 2 * kDegree);
    const double F = (fh > 0 ? fh : m.fan_height) * r;
    const Vec3 e = on_sphere(p);
    built = built && add_segment(Vec3{e.x + d.x * F, e.y + d.y * F, e.z + d.z * F}, e);
  }
  if (!built) {
    before.put_back();
    return;
  }
  link_all_components();
  knot_changed();
}

void set_dna_end_masses(const CommandArgs& a) {
  for (int b = 0; b < bead_count; ++b) bead_rmass[b] = 1.0;
  // The list starts with 0, so the end beads get 0 whatever is given. `ldna mass 0.2 0.5` sets the
  // ends to 0, their neighbours to 0.2 and the next ones in to 0.5; the other beads keep the 1 set
  // above.
  std::vector<double> list{0.0};
  for (int k = 1; k < a.argc; ++k) list.push_back(a.doubles[k]);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    // Works inwards from both ends until they meet. For beads 10 to 14, k stops at 2, where both
    // writes fall on bead 12, so a long list cannot spill into the next component.
    for (int k = 0; k < static_cast<int>(list.size()) && r.first + k <= r.last - k; ++k) {
      bead_rmass[r.first + k] = list[static_cast<std::size_t>(k)];
      bead_rmass[r.last - k] = list[static_cast<std::size_t>(k)];
      print_message(format_text("Setting masses of beads #%d and #%d to %f\n", r.first + k, r.last - k,
                                list[static_cast<std::size_t>(k)]));
    }
  }
  par::locdirty = 1;
  par::dirty = 1;
  execute_command_line("mass on");
}

// 1 for the first keyword, 2 for the second; another word is complained about and changes
// nothing.
void choose_one_of(const std::string& word, const char* first, const char* second, const char* complaint, int* value) {
  // The value is written after a match alone, so a mistyped word keeps the earlier choice.
  if (match_option(word, first))
    *value = 1;
  else if (match_option(word, second))
    *value = 2;
  else
    complain(complaint);
}

void print_interior_range() {
  print_if_verbose(format_text("Requiring I to have interior angle from %.2f to %.2f degrees\n",
                               dna_loop.interior_range[0], dna_loop.interior_range[1]));
}

}  // namespace

void stop_dna_search_retry() { ignore_tfunctions_matching("ldna try"); }

namespace {
// The options of ldna in the order they are matched (by prefix, without regard to case), with
// what each takes after it: one letter an argument, i a whole number, r a number, w a word; a
// trailing * takes any number of numbers more.
struct LdnaOption {
  const char* name;
  const char* takes;
};
// The order must follow the chain of tests in ldna_command. The first match wins in both places,
// so a short word that fits both cone and close means cone; with another order the arguments would
// be checked against the wrong option.
constexpr LdnaOption kLdnaOptions[] = {
    {"Nedges", "i"},  {"acnI", "rr"},   {"minmaxA", "rr"}, {"acnA", "rr"},    {"acnD", "rr"},    {"minmaxB", "rr"},
    {"acnB", "rr"},   {"length", "rr"}, {"parallel", "i"}, {"arc", "rr"},     {"cone", "rrii"},  {"fangle", "rri"},
    {"intangle", "rr"}, {"close", "r"}, {"write", "w"},    {"browse", ""},    {"svlevel", "i"},  {"mass", "*"},
    {"acnsplit", "i"}, {"pre", ""},     {"post", ""},      {"read", "w"},     {"load", "w"},     {"draw", "i"},
    {"remake", ""},   {"join", "w"},    {"figure", "iirr"}, {"fopen", "wi"},  {"fclose", ""},    {"exclude", "i"},
    {"method", "w"}};

// A search that would run longer than this many seconds is no search a session can wait for.
constexpr double kLongestDnaSearch = 1e6;

// The words after an option are read before anything is set: a word used to read as 0, and words
// past what an option takes were dropped.
bool ldna_arguments_valid(const CommandArgs& a) {
  const char* const usage = "ldna NUMBER, ldna try NUMBER, or ldna OPTION [VALUES] (see help ldna)";
  int whole = 0;
  double real = 0.0;
  if (a.argc == 0) return true;
  const bool retry = a.argc == 2 && a.words[1] == "try";
  if ((a.argc == 1 && is_number_kind(a.kinds[0])) || retry) {
    // k is the place of the number: 0 for `ldna NUMBER`, 1 for `ldna try NUMBER`. Words are
    // numbered one higher than kinds and values, which is why the complaint below reads words[k +
    // 1].
    const int k = a.argc - 1;
    if (!real_argument(a, k, "a limit", &real)) return false;
    // A whole number is a count of trials, so it has to fit an int, and the limit on seconds does
    // not apply to it.
    if (a.kinds[static_cast<std::size_t>(k)] == kWordInteger) return count_within_int(a, k, "trials");
    if (real > kLongestDnaSearch) {
      complain(format_text("!`%s' is not a time limit of %g seconds or less",
                           a.words[static_cast<std::size_t>(k) + 1].c_str(), kLongestDnaSearch));
      return false;
    }
    return true;
  }
  for (const LdnaOption& o : kLdnaOptions) {
    if (!match_option_nocase(a.words[1], o.name)) continue;
    const std::string takes = o.takes;
    const bool rest = takes == "*";
    // The option word itself counts as one argument: cone takes four values, so up to five are
    // allowed. This check also keeps the index into takes below from running past its end.
    if (!rest && !no_more_arguments(a, 1 + static_cast<int>(takes.size()), usage)) return false;
    for (int k = 1; k < a.argc; ++k) {
      const char kind = rest ? 'r' : takes[static_cast<std::size_t>(k - 1)];
      // whole and real are scratch: the values are checked here and thrown away, and ldna_command
      // reads them again from the argument arrays.
      if (kind == 'i' && !integer_argument(a, k, INT_MIN, INT_MAX, "a whole number", &whole)) return false;
      if (kind == 'r' && !real_argument(a, k, "a number", &real)) return false;
    }
    return true;
  }
  return true;  // the unknown option is answered below
}

// Most options given without values change nothing and report the present setting. Arguments are
// checked before the first assignment, so a malformed command leaves the model untouched.
void ldna_command(CommandArgs& a) {
  if (!ldna_arguments_valid(a)) return;
  DnaLoopModel& m = dna_loop;
  const int argc = a.argc;
  const std::string w = argc >= 1 ? a.words[1] : std::string();
  auto opt = [&](const char* k) { return argc >= 1 && match_option_nocase(w, k); };
  // Read before it is known that they were given, so the branches below look at has1 or has2
  // before using them.
  const double d1 = a.doubles[1], d2 = a.doubles[2];
  const bool has1 = argc >= 2, has2 = argc >= 3;
  if (argc == 1 && is_number_kind(a.kinds[0])) {
    run_search(a.doubles[0], a.kinds[0] == kWordInteger, false);
  } else if (argc == 2 && w == "try") {
    run_search(d1, a.kinds[1] == kWordInteger, true);
  } else if (opt("Nedges")) {
    // Far more edges than any arc needs, yet no count the arcs' arrays could not hold.
    if (has1) m.nedges = std::clamp(a.ints[1], 1, 100000);
    print_if_verbose(format_text("Number of edges in shorter loop set to %d.\n", m.nedges));
  } else if (opt("acnI") || opt("minmaxA") || opt("acnA")) {
    if (!opt("acnI")) complain("!this option is deprecated, use `acnI'");
    // The limits may come in either order: `ldna acnI 5 3` stores 3 and 5. A single value is not
    // enough and leaves the range as it was.
    if (has2) m.acni_range[0] = std::min(d1, d2), m.acni_range[1] = std::max(d1, d2);
    print_if_verbose(format_text("Requiring %f < acnI < %f\n", m.acni_range[0], m.acni_range[1]));
  } else if (opt("acnD") || opt("minmaxB") || opt("acnB")) {
    if (!opt("acnD")) complain("!this option is deprecated, use `acnD'");
    if (has2) m.acnd_range[0] = std::min(d1, d2), m.acnd_range[1] = std::max(d1, d2);
    print_if_verbose(format_text("Requiring %f < acnD < %f\n", m.acnd_range[0], m.acnd_range[1]));
  } else if (opt("length")) {
    // One value sets the first arc and makes the second twice as long: `ldna length 4` gives 4 and
    // 8.
    if (has1) m.lengths[0] = d1, m.lengths[1] = has2 ? d2 : 2 * d1;
    print_if_verbose(format_text("Length of arcs %f / %f sphere radii.\n", m.lengths[0], m.lengths[1]));
  } else if (opt("parallel")) {
    // Works on the cosine limits directly: a nonzero argument allows 1 down to 0, which is 0 to 90
    // degrees, and zero allows the whole range down to -1.
    if (has1) m.interior_cos[0] = 1.0, m.interior_cos[1] = a.ints[1] != 0 ? 0.0 : -1.0;
    print_interior_range();
  } else if (opt("arc")) {
    Vec3 ignored;
    // The vector is thrown away, but drawing it moves the random sequence on, so removing this
    // line would change the searches that follow from a given seed.
    random_unit_vector(ignored);
    if (has1) m.arc_range[0] = d1, m.arc_range[1] = has2 ? d2 : d1;
    print_if_verbose(format_text("Arc length between t0 and u0 (v0 and w0) set from %.2f to %.2f degrees.\n",
                                 m.arc_range[0], m.arc_range[1]));
  } else if (opt("cone")) {
    if (has1) m.cone_angle = d1;
    print_if_verbose(format_text("Cone angle at t0 and v0 set to %.2f degrees.\n", m.cone_angle));
    if (has2) {
      m.cone_height = d2;
      // Slices and stacks are read only along with a height, and a value too small to form a cone
      // keeps the earlier one.
      if (argc >= 4 && a.ints[3] >= 3) m.cone_slices = a.ints[3];
      if (argc >= 5 && a.ints[4] > 0) m.cone_stacks = a.ints[4];
      print_if_verbose(format_text("Cone height = %.2f R, slices = %d, stacks = %d\n", m.cone_height, m.cone_slices,
                                   m.cone_stacks));
    }
  } else if (opt("fangle")) {
    if (has1) m.fan_angle = d1;
    print_if_verbose(format_text("Fan angle at u0 and w0 set to %.2f degrees.\n", m.fan_angle));
    if (has2) {
      m.fan_height = d2;
      if (argc >= 4 && a.ints[3] >= 2) m.fan_slices = a.ints[3];
      print_if_verbose(format_text("Fan height = %.2f\n", m.fan_height));
    }
  } else if (opt("intangle")) {
    if (has2) {
      m.interior_range[0] = std::min(d1, d2), m.interior_range[1] = std::max(d1, d2);
      // The cosines are worked out once here because the search compares cosines: 30 and 60
      // degrees become 0.866 and 0.5.
      m.interior_cos[0] = std::cos(m.interior_range[0] * kDegree);
      m.interior_cos[1] = std::cos(m.interior_range[1] * kDegree);
    }
    print_interior_range();
  } else if (opt("close")) {
    if (has1) {
      m.close_angle = d1;
      m.close_cosine = std::cos(d1 * kDegree);
    }
    print_if_verbose(format_text("Closest arc distance t0-v0, u0-v0, t0-w0, u0-w0 is %.2f degrees.\n", m.close_angle));
  } else if (opt("write")) {
    write_dna_loops(has1 ? a.words[2] : std::string("loop"));
  } else if (opt("browse")) {
  } else if (opt("svlevel")) {
    if (has1) m.save_level = a.ints[1];
    print_if_verbose(format_text("DNA save level set to %d.\nSaving: ", m.save_level));
    if (m.save_level == 1 || m.save_level == 2) print_if_verbose("ACN, space writhe, loop lengths, sphere radius, ");
    print_if_verbose("loop type, points, directions\n");
  } else if (opt("mass")) {
    set_dna_end_masses(a);
  } else if (opt("acnsplit")) {
    // A split below 1 is raised to 1, so the crossing number routines receive at least one piece.
    if (has1) m.acnsplit = std::max(1, a.ints[1]);
    print_if_verbose(format_text("ACN sgauss split value is %d\n", m.acnsplit));
  } else if (opt("pre")) {
    dna_make_pre_post(kPre);
  } else if (opt("post")) {
    dna_make_pre_post(kPost);
  } else if (opt("read") || opt("load")) {
    read_dna_loops(has1 ? a.words[2] : std::string("loop"));
  } else if (opt("draw")) {
    if (has1 && a.kinds[1] == kWordInteger) {
      m.draw_mode = a.ints[1];
      // The lowest bit goes to the knot drawing and the other bits stay in draw_mode, where
      // show_dna_result_label tests kText.
      knot_drawing_mode = m.draw_mode & 1;
      request_window_redisplay(0);
    } else {
      print_if_verbose(format_text("Draw mode set to %d.\n", m.draw_mode));
    }
  } else if (opt("remake")) {
    remake_dna_loops();
  } else if (opt("join")) {
    if (has1) choose_one_of(a.words[2], "bezier", "line", "!Unrecognized option.", &m.join_type);
    print_if_verbose("Join type set to `");
    print_if_verbose(m.join_type == 1 ? "bezier'.\n" : "line'.\n");
  } else if (opt("figure")) {
    if (argc < 3) {
      complain("!usage: ldna figure NCONES NFANS [CONE_HEIGHT [FAN_HEIGHT]]");
      return;
    }
    // Held as long long so that the sum in the next test cannot overflow: two counts of 2000000000
    // add up correctly and are refused.
    const long long nc = a.ints[1], nf = a.ints[2];
    if (nc < 0 || nf < 0 || nc + nf > 1000000) {
      complain("!absurd numbers of cone and fan segments");
      return;
    }
    // Taken after the checks, so a refused command adds no undo step.
    make_undo_snapshot();
    make_dna_figure(static_cast<int>(nc), static_cast<int>(nf), argc >= 4 ? a.doubles[3] : 0,
                    argc >= 5 ? a.doubles[4] : 0);
  } else if (opt("fopen")) {
    open_dna_record_file(has1 ? a.words[2] : std::string("loop"), has2 ? a.ints[2] : 0, argc);
  } else if (opt("fclose")) {
    close_dna_record_file();
  } else if (opt("exclude")) {
    if (has1) m.exclude = a.ints[1];
    print_if_verbose(std::string("Calculation of ACN set to ") + (m.exclude ? "exclude" : "include") +
                     " intradomainal crossings.\n");
  } else if (opt("method")) {
    if (has1) choose_one_of(a.words[2], "default", "planar", "!Unrecognized method.\n", &m.method);
    print_if_verbose(std::string("Method set to ") + (m.method == 2 ? "`planar'.\n" : "`default'.\n"));
  } else if (argc == 1 || (argc == 2 && w != "try")) {
    // One or two words that match nothing end here; no words at all, or three or more, get the
    // usage text instead. Both ways return before the link is marked as changed.
    complain("!Unrecognized option.");
    return;
  } else {
    print_usage("usage: ldna NUMBER (a search of that many trials, or seconds when not whole)\n"
                "       ldna try NUMBER (a search repeated until it succeeds)\n");
    return;
  }
  par::locdirty = 1;
  par::dirty = 1;
}
}  // namespace

// Measures whatever link is in the store. With exclude set the link variant is used instead of the
// full one, and the writhe comes from the global that the calculation leaves behind, so it must be
// read before the next calculation.
double dna_loop_acn(int pieces, double* writhe) {
  const double acn = dna_loop.exclude ? compute_link_acn_split(pieces) : compute_acn_split(pieces);
  if (writhe) *writhe = acn_signed_sum;
  return acn;
}

// Makes one trial and returns 1 on success, with the direct arcs left in the store. A failed trial
// can leave a partial link behind, which is why run_search keeps the old one and puts it back.
int generate_loop_configuration() {
  DnaLoopModel& m = dna_loop;
  m.solution = 0;
  m.loop_type = 0;
  if (m.method == 1) {
    if (!draw_default_configuration()) return 0;
  } else if (m.method == 2) {
    draw_planar_configuration();
  }
  const double r2 = R() * R();
  // The inverse arcs are memorised before the direct ones are built, because make_loop empties the
  // store first.
  if (!make_loop(kInverse, true, r2)) return 0;
  store_knot("inv");
  if (!make_loop(kDirect, true, r2)) return 0;
  store_knot("dir");
  if (m.method == 1) {
    // The limit is half the opening plus 2 percent for rounding: a cone of 60 degrees allows 30.6
    // degrees from the axis.
    if (angle_between(m.dir_t, m.t0) > 1.02 * m.cone_angle / 2) {
      complain("!dir_t chosen outside its cone!!  panicking!");
      return 0;
    }
    if (angle_between(m.dir_v, m.v0) > 1.02 * m.cone_angle / 2) {
      complain("!dir_v chosen outside its cone!!  panicking!");
      return 0;
    }
  }
  return 1;
}

// Replaces the link with the two arcs of the given type and measures them. The result is 0 when an
// arc cannot be built, enters the sphere, misses the crossing range while check is set, or fails
// the position test. r2 is the squared sphere radius in store units.
int make_loop(int type, bool check, double r2) {
  DnaLoopModel& m = dna_loop;
  const int shorter = m.lengths[0] <= m.lengths[1] ? 0 : 1;
  const double ratio = m.lengths[1 - shorter] / m.lengths[shorter];
  m.edges[shorter] = m.nedges;
  // nedges belongs to the shorter arc, and the longer one gets edges in proportion so that edge
  // lengths stay alike: lengths 4 and 8 with 20 edges give 20 and 40.
  m.edges[1 - shorter] = m.lengths[0] == m.lengths[1] ? m.nedges : round_to_int(m.nedges * ratio);
  empty_store();
  // Cleared until all tests have passed, so a failure on the way leaves no type claimed for a
  // partial link.
  m.loop_type = 0;
  const bool inverse = type == kInverse;
  // Each arc leaves its first point along the point's direction and arrives at the second
  // coming in against that point's direction.
  const Vec3& e0 = inverse ? m.w0 : m.v0;
  const Vec3& de0 = inverse ? m.dir_w : m.dir_v;
  // Component 0 runs from u0 to w0 for inverse and to v0 for direct. Component 1 starts at the
  // point left over and ends at t0, so the four points are each used once.
  if (!build_loop_arc(m.u0, m.dir_u, e0, de0, m.edges[0], m.lengths[0])) return 0;
  const Vec3& s1 = inverse ? m.v0 : m.w0;
  const Vec3& ds1 = inverse ? m.dir_v : m.dir_w;
  if (!build_loop_arc(s1, ds1, m.t0, m.dir_t, m.edges[1], m.lengths[1])) return 0;
  link_all_components();
  const Vec3& c = utility_sphere_centre;
  for (int k = 0; k < component_count; ++k) {
    const ComponentRecord& rec = component_table[static_cast<std::size_t>(k)];
    // The end beads lie on the sphere itself, where rounding could put them just inside, so the
    // test covers the beads between them.
    for (int b = rec.first + 1; b < rec.last; ++b)
      if (compute_squared_distance(bead_positions[b], c) < r2) return 0;
  }
  double sw = 0;
  const double acn = dna_loop_acn(m.acnsplit, &sw);
  double len0 = 0, len1 = 0;
  edge_length_stats(false, 0, nullptr, nullptr, &len0);
  edge_length_stats(false, 1, nullptr, nullptr, &len1);
  if (inverse) {
    // Arc lengths come from the store and are divided by the radius, while the chords are taken
    // between unit-sphere points and are already in radii. Both end up in the same unit, so their
    // ratio can be printed.
    m.acni = acn, m.swi = sw, m.len0i = len0 / R(), m.len1i = len1 / R();
    m.chord_uw = compute_point_distance(m.u0, m.w0), m.chord_vt = compute_point_distance(m.v0, m.t0);
  } else {
    m.acnd = acn, m.swd = sw, m.len0d = len0 / R(), m.len1d = len1 / R();
    m.chord_uv = compute_point_distance(m.u0, m.v0), m.chord_wt = compute_point_distance(m.w0, m.t0);
  }
  // remake_dna_loops passes false, so loops remade with new parameters may fall outside the ranges
  // that the search required.
  if (check) {
    const double* range = inverse ? m.acni_range : m.acnd_range;
    if (acn < range[0] || acn > range[1]) return 0;
  }
  if (!is_position_safe()) return 0;
  m.loop_type = type;
  recolour();
  knot_changed();
  return 1;
}

bool fetch_dna_loop_knot(int type) {
  const char* name = type == kInverse ? "inv" : "dir";
  if (!recall_knot(name, 0, 1, 0)) return false;
  // Set after a successful recall, so a missing knot does not change the recorded type.
  dna_loop.loop_type = type;
  return true;
}

void dna_make_pre_post(int code) {
  DnaLoopModel& m = dna_loop;
  if (!m.solution) {
    complain("!dna_make_pre_post(): No solution found.");
    return;
  }
  // Two open components are taken to be the arcs themselves and completed in place. Anything else,
  // such as an already closed link, is replaced by the memorised knot of the current type.
  const bool plain = component_count < 3 && component_count >= 2 && !component_table[0].closed &&
                     !component_table[1].closed;
  if (!plain && !fetch_for_completion(format_text("!Found value of %d. Don't know what to do, panicking...", m.loop_type)))
    return;
  if (component_count != 2) {
    complain("!Wrong number of components, try loading `inv' or `dir' knot.");
    return;
  }
  if ((m.loop_type & kTypeMask) == 0) {
    complain("!Can't tell if this is a DIRECT or INVERSE case, panicking...");
    return;
  }
  // The new pieces stop slightly behind the arc ends, 1.02 times par::close in store units. With a
  // radius of 6 and a close of 0.5, back is 0.085 radii, or 0.51 in the store.
  const double back = 1.02 * par::close / R();
  auto end = [&](const Vec3& p, const Vec3& d) { return Vec3{p.x - back * d.x, p.y - back * d.y, p.z - back * d.z}; };
  const Vec3 et = end(m.t0, m.dir_t), eu = end(m.u0, m.dir_u), ev = end(m.v0, m.dir_v), ew = end(m.w0, m.dir_w);
  // The arcs leave the points along the directions, so the pieces inside the sphere have to set
  // off the opposite way to carry the strand on smoothly.
  const Vec3 nt{-m.dir_t.x, -m.dir_t.y, -m.dir_t.z}, nu{-m.dir_u.x, -m.dir_u.y, -m.dir_u.z},
      nv{-m.dir_v.x, -m.dir_v.y, -m.dir_v.z}, nw{-m.dir_w.x, -m.dir_w.y, -m.dir_w.z};
  auto piece = [&](const Vec3& a, const Vec3& da, const Vec3& b, const Vec3& db) {
    if (m.join_type == 1)
      build_loop_arc(a, da, b, db, 5, 1.3 * compute_point_distance(a, b));
    else
      build_loop_line(a, b);
  };
  if (code == kPre) {
    piece(et, nt, eu, nu);
    piece(ev, nv, ew, nw);
    m.loop_type += kPre;
  } else {
    // The post pairing links t0 with w0 and u0 with v0, the same pairs the direct arcs connect, so
    // joining closes each direct arc on itself into two rings. Inverse arcs joined this way form a
    // single ring.
    piece(et, nt, ew, nw);
    piece(eu, nu, ev, nv);
    m.loop_type += kPost;
  }
  link_all_components();
  execute_command_line("join all");
  knot_changed();
}

void dna_make_holliday_junction() {
  DnaLoopModel& m = dna_loop;
  par::hincr = 0;
  if (!m.solution) {
    complain("!dna_make_holliday_junction(): No solution found.");
    return;
  }
  if (!fetch_for_completion("!Don't know what to do, panicking...")) return;
  const int was_silent = par::silent;
  // Silences the commands run below; the caller's setting is saved first and restored once the
  // arms are in place.
  par::silent = 1;
  m.loop_type += kJunction;
  execute_command_line("colour on");
  execute_command_line(format_text("mcyl all %f\n", par::cradius));
  // The two loops are components 0 and 1, so the arms become 2 to 5 in the order added. The
  // cylinder and colour commands below address them by number, so reordering these calls would
  // colour the wrong arms.
  add_junction_arm(m.t0, m.u0);
  add_junction_arm(m.v0, m.w0);
  add_junction_arm(m.u0, m.v0);
  add_junction_arm(m.t0, m.w0);
  execute_command_line(format_text("mcyl 2 5 %f\n", 0.5 * par::cradius));
  execute_command_line("colour 2 3 red");
  execute_command_line("colour 4 5 green");
  par::silent = was_silent;
  knot_changed();
}

void remake_dna_loops() {
  if (!dna_loop.solution) {
    complain("!No solution found.");
    return;
  }
  print_message("Remaking loops with new parameters, may change ACN.\n");
  make_undo_snapshot();
  // Loops that cannot be made leave the link, the model and the kept loops as they were:
  // both loops are made before either is kept.
  KeptLink before;
  before.keep();
  // A copy of the whole model, because make_loop overwrites edges, lengths, chords and crossing
  // numbers even when it fails later on.
  const DnaLoopModel model = dna_loop;
  auto fail = [&](const char* why) {
    complain(why);
    dna_loop = model;
    before.put_back();
  };
  const double r2 = R() * R();
  if (!make_loop(kInverse, false, r2)) return fail("!make_loop(INVERSE) failed for some reason.");
  // The direct build empties the store, so the inverse arcs are held aside here until both are
  // known to exist.
  KeptLink inverse;
  inverse.keep();
  if (!make_loop(kDirect, false, r2)) return fail("!make_loop(DIRECT) failed for some reason.");
  KeptLink direct;
  direct.keep();
  // store_knot memorises what is in the store, so each link is put back before it is stored.
  // Direct comes last, which leaves the store in line with the loop_type set by the second
  // make_loop.
  inverse.put_back();
  store_knot("inv");
  direct.put_back();
  store_knot("dir");
}

void show_dna_result_label() {
  DnaLoopModel& m = dna_loop;
  // Without the text bit the label display is switched off instead. The spec and nstring commands
  // are tried only if registered, so a run without them passes quietly.
  if (!(m.draw_mode & kText)) {
    if (command_is_registered("spec")) execute_command_line("spec -vwt");
    return;
  }
  if (command_is_registered("spec")) execute_command_line("spec +vwt");
  execute_command_line("font 4");
  std::string label = (m.loop_type & kTypeMask) == kDirect    ? "Direct "
                      : (m.loop_type & kTypeMask) == kInverse ? "Inverse "
                                                              : "No solution";
  // The type and the completion are separate bits of loop_type and are read separately: direct
  // with post gives `Direct (Post)`, and an unknown type reads `No solution`.
  const int extra = m.loop_type & (kPre | kPost | kJunction);
  if (extra == kJunction)
    label += "(Holliday Junction)";
  else if (extra == kPost)
    label += "(Post)";
  else if (extra == kPre)
    label += "(Pre)";
  if (command_is_registered("nstring")) execute_command_line("nstring 30 30 \"" + label + "\"");
}

void register_dna_commands() {
  register_dna_looping_file_sections();
  // Reset forgets the solution and restores the sphere to radius 6 at the origin, so completions
  // refuse until a new search succeeds. Search settings such as lengths and ranges are not touched
  // here.
  add_reset_step(ResetPlace::kShapes, [] {
    dna_loop.solution = 0;
    dna_loop.loop_type = 0;
    utility_sphere_radius = 6.0;
    utility_sphere_centre = Vec3{};
    if (graphics_on) dna_loop.draw_mode = 1;
  });
  register_command("ldna", ldna_command);
}
