#include "construct/bead_edits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "command/reset.h"
#include "construct/isotopy_steps.h"
#include "construct/edit_services.h"
#include "construct/kept_link.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"
#include "knotio/knot_memory.h"
#include "lattice/lattice_paths.h"
#include "physics/energies.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "physics/knot_placement.h"
#include "physics/rigid_turn_safety.h"

MangleLimits mangle_limits;
int addbead_new_component = 0;

namespace {
constexpr double kPi = 3.14159265358979323846;

void mark_moved() {
  par::locdirty = 1;
  par::dirty = 1;
}

void save_positions() { copy_positions_to_scratch(); }
void restore_positions() {
  for (int i = 0; i < bead_count; ++i) bead_positions[i] = bead_scratch[i];
  mark_moved();
}

bool limits_set() { return mangle_limits.inside || mangle_limits.outside; }

void report_mangle_limits() {
  if (!limits_set()) {
    print_message("mangling freely\n");
    return;
  }
  std::string s = "mangling ";
  if (mangle_limits.inside) s += format_text("inside a sphere of radius %f ", mangle_limits.inside_radius);
  if (mangle_limits.inside && mangle_limits.outside) s += "and ";
  if (mangle_limits.outside) s += format_text("outside a sphere of radius %f ", mangle_limits.outside_radius);
  print_message(s + "\n");
}

// True when the sphere limits refuse the present positions.
bool outside_limits() {
  double far = 0, near = 0;
  distance_range_from_origin(far, near);
  if (mangle_limits.inside && far > mangle_limits.inside_radius) return true;
  return mangle_limits.outside && near < mangle_limits.outside_radius && bead_count > 0;
}

}  // namespace

int mangle_passes(int passes, double degrees, int draw_every, int centre_every, int safe) {
  static std::vector<int> turned_beads;
  const double a = degrees * kPi / 180.0;
  int successes = 0;
  for (int i = 0; i < passes; ++i) {
    // One scratch copy serves both undoings: it holds the positions before this pass, and a
    // refused safe rotation only puts them back.
    const bool limited = limits_set();
    if (limited || safe) save_positions();
    // From a link found safe before, only the pairs the turn changed need testing.
    const bool known = safe && rigid_turn_safety.knows_current_link();
    turned_beads.clear();
    RigidTurn turn;
    mangle_knot_once(a, &turned_beads, &turn);
    if (safe) {
      if (rigid_turn_safety.test_turn(turn, &bead_scratch[0], turned_beads, known))
        ++successes;
      else
        restore_positions();
    }
    if (centre_every >= 1 && i % centre_every == centre_every - 1) centre_knot();
    if (limited && outside_limits()) restore_positions();
    if (draw_every >= 1 && i % draw_every == draw_every - 1) draw_view_now();
  }
  if (centre_every < 0) centre_knot();
  if (safe && par::verbose) print_message(format_text("%d of %d succeeded.\n", successes, passes));
  return successes;
}

void mangle_knot_once(double angle, std::vector<int>* turned, RigidTurn* turn) {
  if (turn) turn->angle = 0.0;
  if (bead_count < 1) return;
  const int b1 = rand_integer(0, bead_count);
  const ComponentRecord& r = component_table[component_of_bead(b1)];
  const int f = r.first, l = r.last;
  if (l - f < 3) return;
  int b2 = b1;
  do {
    b2 = rand_integer(f, l + 1);
  } while (b2 == b1 || bead_next[b2] == b1 || bead_prev[b2] == b1);
  const Vec3 p = bead_positions[b1];
  const Vec3 q = bead_positions[b2];
  if (p.x == q.x && p.y == q.y && p.z == q.z) {
    complain("!beads too close to do mangling");
    return;
  }
  Vec3 axis, e1, e2;
  subtract_vector(axis, q, p);
  normalize_vector(axis, axis);
  make_perpendicular(e1, axis);
  normalize_vector(e1, e1);
  compute_cross_product(e2, e1, axis);
  int start = b1, end = b2;
  bool backward = false;
  if (r.closed) {
    backward = rand_uniform() < 0.5;
  } else {
    start = b1 < b2 ? b1 : b2;
    end = b1 < b2 ? b2 : b1;
  }
  // The beads go where the turn the safe test follows takes them.
  const RigidTurn t{p, e1, e2, axis, rand_real(-angle, angle)};
  if (turn) *turn = t;
  const double cosine = std::cos(t.angle), sine = std::sin(t.angle);
  // The walk is bounded by the component's length, so broken ring links cannot loop it.
  const int n = l - f + 1;
  int s = backward ? bead_prev[start] : bead_next[start];
  for (int steps = 0; s != end && steps < n; ++steps) {
    bead_positions[s] = t.turned(bead_positions[s], cosine, sine);
    if (turned) turned->push_back(s);
    s = backward ? bead_prev[s] : bead_next[s];
  }
  mark_moved();
}

void mangle_minimise_energy(int passes, int mode, double angle_degrees) {
  const int rounds = mode ? passes : 100;
  const double a = (mode == 1 ? 1.0 : angle_degrees) * kPi / 180.0;
  double e = md_energy();
  save_positions();
  for (int i = 0; i < rounds; ++i) {
    if ((i + 1) % 5000 == 0) print_message("*");
    mangle_knot_once(a);
    const double e2 = md_energy();
    if (e2 < e) {
      e = e2;
    } else {
      restore_positions();
    }
    save_positions();
  }
}

void jitter_beads_default(int given, double amount) { jitter_beads(given ? amount : par::close / 3.0); }

void reset_mangle() {
  mangle_limits.inside = 0;
  mangle_limits.outside = 0;
}

constexpr const char* kMangleForms =
    "mangle [PASSES [ANGLE [DRAW_EVERY [CENTRE_EVERY [SAFE]]]]], mangle minemd [N [ANGLE]], mangle inside|outside R";

// Every number is read before the snapshot and the first pass: a word used to read as 0 (no
// passes, or a limit cleared), a negative count ran nothing, and words past the forms were
// dropped.
void mangle_command(CommandArgs& a) {
  const std::string w = a.argc >= 1 ? a.words[1] : std::string();
  const bool text = a.argc >= 1 && !is_number_kind(a.kinds[0]);
  if (text && (match_option(w, "inside") || match_option(w, "outside"))) {
    // A radius of 0 or less clears the limit.
    double r = 0.0;
    if (!real_argument(a, 1, "a radius", &r) || !no_more_arguments(a, 2, kMangleForms)) return;
    int& flag = w[0] == 'i' ? mangle_limits.inside : mangle_limits.outside;
    double& radius = w[0] == 'i' ? mangle_limits.inside_radius : mangle_limits.outside_radius;
    if (r > 0) {
      flag = 1;
      radius = r;
    } else {
      flag = 0;
    }
    report_mangle_limits();
    return;
  }
  // The count of passes is the first word, or the one after minemd.
  const bool minemd = text && match_option(w, "minemd");
  if (text && !minemd) {
    unknown_option(a, 0, kMangleForms);
    return;
  }
  const int passes_at = minemd ? 1 : 0;
  int passes = 1, draw_every = 0, centre_every = 0, safe = 0;
  double degrees = minemd ? 0.0 : 180.0;
  if ((a.argc > passes_at && (!count_argument(a, passes_at, "passes", &passes) ||
                              !integer_argument(a, passes_at, 0, INT_MAX, "a number of passes", &passes))) ||
      (a.argc > passes_at + 1 && !real_argument(a, passes_at + 1, "an angle in degrees", &degrees)) ||
      !no_more_arguments(a, minemd ? 3 : 5, kMangleForms))
    return;
  if (!minemd && ((a.argc >= 3 && !integer_argument(a, 2, INT_MIN, INT_MAX, "a number of passes between drawings", &draw_every)) ||
                  (a.argc >= 4 && !integer_argument(a, 3, INT_MIN, INT_MAX, "a number of passes between centrings", &centre_every)) ||
                  (a.argc >= 5 && !integer_argument(a, 4, INT_MIN, INT_MAX, "a safe flag", &safe))))
    return;
  if (component_count == 0) {
    complain("!nothing to mangle");
    return;
  }
  make_undo_snapshot();
  if (minemd) {
    mangle_minimise_energy(a.argc >= 2 ? passes : 0, a.argc - 1, degrees);
    return;
  }
  mangle_passes(passes, degrees, draw_every, centre_every, safe);
}

void jitter_command(CommandArgs& a) {
  // An amount below 0 only turns the random direction about.
  double amount = 0.0;
  int b = -1;
  if (a.argc == 2) {
    if (!index_argument(a, 0, bead_count, "a bead", "!bad bead number %s", &b) ||
        !real_within(a, 1, 0.0, INFINITY, "an amount", &amount))
      return;
    make_undo_snapshot();
    Vec3 u;
    random_unit_vector(u);
    const double s = rand_uniform() * amount;
    Vec3& p = bead_positions[b];
    p = Vec3{p.x + u.x * s, p.y + u.y * s, p.z + u.z * s};
  } else {
    if (!no_more_arguments(a, 2, "jitter [AMOUNT], jitter BEAD AMOUNT") ||
        (a.argc >= 1 && !real_within(a, 0, 0.0, INFINITY, "an amount", &amount)))
      return;
    make_undo_snapshot();
    jitter_beads_default(a.argc >= 1, amount);
  }
  mark_moved();
}

bool add_bead_at(const Vec3& p) {
  if (!is_storable_point(p)) {
    // The first coordinate the store does not take, too large or not a number.
    double bad = p.x;
    for (double v : {p.z, p.y, p.x})
      if (!is_storable_point(Vec3{v, 0.0, 0.0})) bad = v;
    complain_with_double("!bad coordinate (%g)", bad);
    return false;
  }
  if (!make_room_for_construction(1, 1, 0)) return false;
  bead_positions[bead_count] = p;
  if (addbead_new_component || component_count == 0) {
    addbead_new_component = 0;
    // A fresh record: nothing of whatever component held this slot before survives.
    component_table[component_count] = ComponentRecord{};
    component_table[component_count].first = bead_count;
    ++component_count;
  }
  component_table[component_count - 1].last = bead_count;
  ++bead_count;
  link_component(component_count - 1);
  mark_moved();
  // The counts (`nbeads`, `ncomps`) and everyone who follows the link learn of the new bead.
  knot_changed();
  return true;
}

void addbead_command(CommandArgs& a) {
  if (a.argc > 3) {
    complain("!Expecting three numeric arguments");
    return;
  }
  if (a.argc < 3) {
    if (a.argc >= 1 && !is_number_kind(a.kinds[0]) && match_option(a.words[1], "newcomp")) {
      if (no_more_arguments(a, 1, "addbead newcomp | x y z")) addbead_new_component = 1;
    } else {
      complain("!Unknown option, try: newcomp | x y z");
    }
    return;
  }
  Vec3 p;
  if (point_argument(a, 0, "a coordinate", &p)) add_bead_at(p);
}

void mbead_command(CommandArgs& a) {
  auto usage = [] {
    print_message("Usage:\n");
    print_message("  mbead BEAD           -- to query location\n");
    print_message("  mbead BEAD to X Y Z  -- absolute move\n");
    print_message("  mbead BEAD DX DY DZ  -- relative move\n");
  };
  if (a.argc == 0) return usage();
  int b = 0;
  if (!index_argument(a, 0, bead_count, "a bead", "!bad value (%s) for bead number", &b)) return;
  Vec3& p = bead_positions[b];
  if (a.argc == 1) {
    print_message(format_text("bead %d at %f %f %f\n", b, p.x, p.y, p.z));
    return;
  }
  Vec3 to;
  if (a.argc == 5 && a.words[2] == "to") {
    if (!point_argument(a, 2, "a coordinate", &to)) return;
  } else if (a.argc == 4) {
    Vec3 d;
    if (!point_argument(a, 1, "a coordinate", &d)) return;
    to = Vec3{p.x + d.x, p.y + d.y, p.z + d.z};
  } else {
    return usage();
  }
  if (!check_storable_points(&to, 1, "mbead")) return;
  make_undo_snapshot();
  p = to;
  mark_moved();
}

void flex_command(CommandArgs& a) {
  if (a.argc == 0) {
    complain("!needs an argument (bead number or command)");
    return;
  }
  int b = 0;
  if (integer_argument(a, 0, INT_MIN, INT_MAX, "a bead", &b) && no_more_arguments(a, 1, "flex BEAD")) flex_bead(b);
}

void snap_command(CommandArgs& a) {
  double s = 1.0;
  if ((a.argc >= 1 && !real_argument(a, 0, "a spacing", &s)) || !no_more_arguments(a, 1, "snap [SPACING]")) return;
  // Every coordinate over the spacing must be a whole number the rounding can hold.
  bool fits = s > 0 && std::isfinite(s);
  for (int i = 0; fits && i < bead_count; ++i)
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(bead_positions[i][k] / s) < 2147483647.0)) fits = false;
  if (!fits) {
    complain_with_double("!bad parameter value (%f)", s);
    return;
  }
  make_undo_snapshot();
  for (int i = 0; i < bead_count; ++i)
    for (int k = 0; k < 3; ++k) bead_positions[i][k] = s * round_to_int(bead_positions[i][k] / s);
  mark_moved();
}

void bend_command(CommandArgs& a) {
  // A factor of 0 or less would fold every bead onto the axis or through it.
  double factor = 1.1;
  if ((a.argc >= 1 && !positive_real(a, 0, "a bending factor", &factor)) || !no_more_arguments(a, 1, "bend [FACTOR]"))
    return;
  Vec3& c = utility_sphere_centre;
  if (std::fabs(c.x) < 1e-5 && std::fabs(c.y) < 1e-5 && std::fabs(c.z) < 1e-5) {
    print_message("Utility sphere moved away from origin to 0,0,15\n");
    c = Vec3{0, 0, 15};
  }
  Vec3 ax{-c.x, -c.y, -c.z}, e1, e2;
  normalize_vector(ax, ax);
  make_perpendicular(e1, ax);
  normalize_vector(e1, e1);
  compute_cross_product(e2, ax, e1);
  make_undo_snapshot();
  for (int i = 0; i < bead_count; ++i) {
    Vec3 d;
    subtract_vector(d, bead_positions[i], c);
    const double x = compute_dot_product(d, e1), y = compute_dot_product(d, e2), z = compute_dot_product(d, ax);
    const double r = compute_length(d);
    double theta = r > 0 ? std::acos(std::fmax(-1.0, std::fmin(1.0, z / r))) : 0.0;
    double phi = std::atan2(y, x);
    theta *= factor;
    if (theta > kPi) {
      theta = 2 * kPi - theta;
      phi += kPi;
    }
    const double lx = r * std::sin(theta) * std::cos(phi), ly = r * std::sin(theta) * std::sin(phi), lz = r * std::cos(theta);
    bead_positions[i] = Vec3{c.x + e1.x * lx + e2.x * ly + ax.x * lz, c.y + e1.y * lx + e2.y * ly + ax.y * lz,
                             c.z + e1.z * lx + e2.z * ly + ax.z * lz};
  }
  mark_moved();
}

void moebius_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "moebius (no arguments: the inversion in the utility sphere)") || component_count == 0) return;
  const Vec3& c = utility_sphere_centre;
  const double r2 = utility_sphere_radius * utility_sphere_radius;
  // A bead at the centre has no image in the finite space: refuse before anything moves.
  for (int i = 0; i < bead_count; ++i) {
    Vec3 d;
    subtract_vector(d, bead_positions[i], c);
    const double l2 = compute_dot_product(d, d);
    if (!(l2 > 0) || !is_storable_point(Vec3{d.x * r2 / l2, d.y * r2 / l2, d.z * r2 / l2})) {
      complain("!a bead lies at the centre of the utility sphere");
      return;
    }
  }
  make_undo_snapshot();
  for (int i = 0; i < bead_count; ++i) {
    Vec3 d;
    subtract_vector(d, bead_positions[i], c);
    const double s = r2 / compute_dot_product(d, d);
    bead_positions[i] = Vec3{c.x + d.x * s, c.y + d.y * s, c.z + d.z * s};
  }
  knot_changed();
}

// ---- embed clk ----

// The most the link is scaled by, looking for a lattice walk that follows it.
constexpr double kLargestLatticeScale = 64.0;

LatticeIVec3 lattice_site(const Vec3& p) { return LatticeIVec3{round_to_int(p.x), round_to_int(p.y), round_to_int(p.z)}; }
Vec3 site_point(const LatticeIVec3& s) { return Vec3{double(s.x), double(s.y), double(s.z)}; }
Vec3 scaled(const Vec3& p, double f) { return Vec3{p.x * f, p.y * f, p.z * f}; }
Vec3 between_points(const Vec3& p, const Vec3& q, double t) {
  return Vec3{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
}

bool same_site(const LatticeIVec3& a, const LatticeIVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The link scaled by f and cut into pieces of at most a lattice unit along every axis, with the
// lattice walk through the pieces' rounded ends: `start` holds the points (the extra points of
// the walk between two rounded ends evenly spaced on their piece) and `sites` the site of each.
// False when it would take more than `limit` points.
bool lattice_walk_at_scale(double f, std::size_t limit, std::vector<std::vector<Vec3>>& start,
                           std::vector<std::vector<LatticeIVec3>>& sites) {
  start.assign(static_cast<std::size_t>(component_count), {});
  sites.assign(static_cast<std::size_t>(component_count), {});
  std::size_t total = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    const int m = r.last - r.first + 1;
    std::vector<Vec3> points;
    for (int k = 0; k < m; ++k) {
      const Vec3 p = scaled(bead_positions[r.first + k], f);
      const bool last = k == m - 1;
      points.push_back(p);
      if (last && !r.closed) break;
      const Vec3 q = scaled(bead_positions[last ? r.first : r.first + k + 1], f);
      const double extent = std::max({std::fabs(q.x - p.x), std::fabs(q.y - p.y), std::fabs(q.z - p.z)});
      const double pieces = std::ceil(extent);
      if (static_cast<double>(total + points.size()) + pieces > static_cast<double>(limit)) return false;
      for (int j = 1; j < static_cast<int>(pieces); ++j) points.push_back(between_points(p, q, j / pieces));
    }
    const std::size_t n = points.size();
    for (std::size_t k = 0; k < n; ++k) {
      const LatticeIVec3 a = lattice_site(points[k]);
      start[c].push_back(points[k]);
      sites[c].push_back(a);
      if (k + 1 == n && !r.closed) break;
      const Vec3& q = points[(k + 1) % n];
      std::vector<LatticeIVec3> path;
      append_axis_path(path, a, lattice_site(q));
      // The path's first point is a itself; the rest lie between the two ends.
      for (std::size_t j = 1; j < path.size(); ++j) {
        start[c].push_back(between_points(points[k], q, static_cast<double>(j) / static_cast<double>(path.size())));
        sites[c].push_back(path[j]);
      }
      if (total + start[c].size() > limit) return false;
    }
    total += start[c].size();
  }
  return true;
}

// The points of a walk to drop so that it visits each site once: where the walk comes back to
// a site it holds, the loop since then goes (a point on the site of the one before it, the tip
// of a spike and its return, the overlapping legs of a sharp corner, which spikes alone would
// not undo); whether the link may lose them without passing through itself is for the caller
// to check. On a ring a loop can also run past its end, whichever way round is shorter; the
// last point of an open string stays, its loop taking the earlier visit instead.
std::vector<char> repeated_sites(const std::vector<LatticeIVec3>& sites, bool closed) {
  const int n = static_cast<int>(sites.size());
  std::vector<char> drop(static_cast<std::size_t>(n), 0);
  std::vector<int> kept;  // indices, a stack
  std::map<std::tuple<int, int, int>, std::size_t> place;  // a kept site's place in the stack
  auto key = [&](int i) { return std::tuple(sites[i].x, sites[i].y, sites[i].z); };
  for (int i = 0; i < n; ++i) {
    const auto found = place.find(key(i));
    const bool end = !closed && i == n - 1;
    if (found == place.end() || (end && found->second == 0)) {
      place[key(i)] = kept.size();
      kept.push_back(i);
      continue;
    }
    const int first = kept[found->second];
    if (closed && n - i + first < i - first) {
      // Round the ring the other way the loop is the shorter: from here past the ring's end
      // to the earlier visit. The ring now starts there.
      for (std::size_t k = 0; k < found->second; ++k) drop[kept[k]] = 1;
      for (int k = i; k < n; ++k) drop[k] = 1;
      break;
    }
    const std::size_t keep = end ? found->second : found->second + 1;
    while (kept.size() > keep) {
      drop[kept.back()] = 1;
      place.erase(key(kept.back()));
      kept.pop_back();
    }
    if (end) {
      place[key(i)] = kept.size();
      kept.push_back(i);
    } else {
      drop[i] = 1;
    }
  }
  return drop;
}

enum class LatticeTry { kEmbedded, kTooLong, kFailed };

// One try at putting the link, scaled by f, on the lattice: the link cut into pieces of a
// lattice unit, the points whose sites repeat dropped (each only when its two edges can become
// one without passing anything), a walk that visits no site twice, and the beads reaching
// their sites without any edge sweeping through another. kFailed leaves the link as it was;
// kTooLong, when the walk would not fit in the store, names its length in *steps.
LatticeTry lattice_try_at_scale(double f, std::size_t limit, long long* steps) {
  // The walk's length first: a knot whose walk does not fit is left as it was.
  *steps = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    for (int b = r.first; b <= (r.closed ? r.last : r.last - 1); ++b) {
      const LatticeIVec3 p = lattice_site(scaled(bead_positions[b], f));
      const LatticeIVec3 q = lattice_site(scaled(bead_positions[b == r.last ? r.first : b + 1], f));
      *steps += std::llabs(static_cast<long long>(q.x) - p.x) + std::llabs(static_cast<long long>(q.y) - p.y) +
                std::llabs(static_cast<long long>(q.z) - p.z);
    }
    if (!r.closed) ++*steps;
  }
  std::vector<std::vector<Vec3>> start;
  std::vector<std::vector<LatticeIVec3>> sites;
  if (*steps > static_cast<long long>(limit) || !lattice_walk_at_scale(f, limit, start, sites)) return LatticeTry::kTooLong;
  std::vector<char> drop;
  std::vector<Vec3> targets;
  std::vector<LatticeIVec3> visited;
  for (int c = 0; c < component_count; ++c) {
    const std::vector<char> d = repeated_sites(sites[c], component_table[c].closed);
    drop.insert(drop.end(), d.begin(), d.end());
    std::size_t left = 0;
    for (std::size_t k = 0; k < d.size(); ++k)
      if (!d[k]) {
        targets.push_back(site_point(sites[c][k]));
        visited.push_back(sites[c][k]);
        ++left;
      }
    if (component_table[c].closed && left < 4) return LatticeTry::kFailed;
  }
  auto key = [](const LatticeIVec3& a) { return std::tuple(a.x, a.y, a.z); };
  std::sort(visited.begin(), visited.end(), [&](const LatticeIVec3& a, const LatticeIVec3& b) { return key(a) < key(b); });
  if (std::adjacent_find(visited.begin(), visited.end(), same_site) != visited.end()) return LatticeTry::kFailed;
  KeptLink kept;
  kept.keep();
  if (replace_rings(start) && remove_beads_keeping_knot_type(drop) && move_beads_keeping_knot_type(targets))
    return LatticeTry::kEmbedded;
  kept.put_back();
  return LatticeTry::kFailed;
}

// The mean edge length and the whole length of the link.
std::pair<double, double> edge_lengths() {
  double length = 0.0;
  int edges = 0;
  for_each_edge([&](int i, int) {
    length += compute_point_distance(bead_positions[i], bead_positions[bead_next[i]]);
    ++edges;
  });
  return {edges > 0 ? length / edges : 0.0, length};
}

// Puts the link on the cubic lattice without letting it pass through itself: at its own size,
// or scaled up (by 1.5 at a time). Strands nearer than a lattice unit would share sites, and
// scaling alone would need the link as many times as large as they are near: when the link
// as it is will not do, its strands nearer than half an edge (or a 150th of the link's length)
// are first moved apart, without passing through each other, and the scales are tried again
// on the spread link. Refused, with the link as it was, when no scale up to 64 will do.
void embed_on_lattice() {
  KeptLink original;
  original.keep();
  make_undo_snapshot();
  const std::size_t limit = static_cast<std::size_t>(std::min<long long>(kMaxSnappedBeads, 2000000));
  bool spread = false;
  for (double f = 1.0; f <= kLargestLatticeScale;) {
    long long steps = 0;
    const LatticeTry t = lattice_try_at_scale(f, limit, &steps);
    if (t == LatticeTry::kEmbedded) {
      if (spread) print_message("strands moved apart to lie on the lattice\n");
      if (f > 1.0) print_message(format_text("scaled by %g to lie on the lattice\n", f));
      translate_knot_to_lattice();
      return;
    }
    if (t == LatticeTry::kTooLong) {
      original.put_back();
      complain(format_text("!the lattice knot would take %lld beads, more than the bead store holds", steps));
      return;
    }
    if (!spread) {
      // Nearer strands than the spread reaches are left to the scales.
      spread = true;
      const auto [mean, length] = edge_lengths();
      spread_strands_keeping_knot_type(std::min(0.5 * mean, length / 150.0), 64);
      continue;
    }
    f *= 1.5;
  }
  original.put_back();
  complain_with_double("!the link cannot be put on the lattice without passing through itself, even %g times as large",
                       kLargestLatticeScale);
}

void embed_command(CommandArgs& a) {
  if (bead_count == 0) return;
  const std::string w = a.argc >= 1 ? a.words[1] : std::string();
  if (w == "circle") {
    double r = 10.0;
    if ((a.argc >= 2 && !positive_real(a, 1, "a radius", &r)) || !no_more_arguments(a, 2, "embed circle [RADIUS]"))
      return;
    for (int i = 0; i < bead_count; ++i) {
      const double t = 2 * kPi * i / bead_count;
      bead_positions[i] = Vec3{r * std::cos(t), r * std::sin(t), 0.0};
    }
  } else if (w == "clk") {
    if (no_more_arguments(a, 1, "embed clk")) embed_on_lattice();
    return;
  } else {
    complain("!unknown option, choose from: circle [radius]    clk");
    return;
  }
  mark_moved();
}
