/*
 * Grows a cluster of segments from random walkers. run_dla_steps moves each walker by a random
 * step; one that comes nearer than the threshold to a segment leaves a new segment from the
 * contact point to itself and starts again on a sphere around the origin. The state lives in the
 * global dla, and the contact index is derived from dla.segments and catches up with it before
 * each indexed search. Seeds and walkers can be taken from the link, which is then deleted.
 */
#include "extras/dla.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/view_display.h"
#include "core/random_numbers.h"
#include "render/bead_primitives.h"

DlaState dla;

namespace {

// The contact index: segment numbers by the cell of their midpoint, each cell's list in
// ascending order. Rebuilt whenever the cell size no longer matches the threshold.
struct CellKey {
  std::int64_t x, y, z;
  bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellHash {
  std::size_t operator()(const CellKey& k) const {
    // Unsigned arithmetic, so overflow wraps as the language defines. Cells with the same hash
    // only cost time, since operator== tells them apart.
    std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};
struct ContactIndex {
  double cell = 0.0;
  std::size_t indexed = 0;  // segments entered so far
  std::unordered_map<CellKey, std::vector<int>, CellHash> cells;
};
ContactIndex contact_index;

// Far coordinates share the outermost cells: clamping keeps neighbouring points in
// neighbouring cells, so no contact is lost. A coordinate that is not a number sticks nowhere.
std::int64_t cell_of(double v, double cell) {
  constexpr double kLimit = 1e15;
  const double c = std::floor(v / cell);
  if (std::isnan(c)) return 0;
  return static_cast<std::int64_t>(std::clamp(c, -kLimit, kLimit));
}
CellKey key_of(const Vec3& p, double cell) { return {cell_of(p.x, cell), cell_of(p.y, cell), cell_of(p.z, cell)}; }

void update_index() {
  // 1.5 is the square root of the 9 / 4 in set_dla_threshold, so a midpoint that passes the quick
  // test is at most one cell away; the two factors must change together. A threshold of 0.1 gives
  // cells of 0.15, and x = 0.4 falls in cell 2.
  const double cell = 1.5 * dla.threshold;
  if (cell != contact_index.cell || contact_index.indexed > dla.segments.size()) {
    contact_index.cells.clear();
    contact_index.cell = cell;
    contact_index.indexed = 0;
  }
  // Enters only what was appended since the last call, so a segment altered in place after that
  // would go unseen.
  for (; contact_index.indexed < dla.segments.size(); ++contact_index.indexed) {
    const int i = static_cast<int>(contact_index.indexed);
    contact_index.cells[key_of(dla.segments[contact_index.indexed].midpoint, cell)].push_back(i);
  }
}

// The test for one segment: inside the quick sphere, nearer than the threshold and than the best so far.
bool closer(const Vec3& p, const DlaSegment& s, double& best, Vec3& q) {
  if (compute_squared_distance(p, s.midpoint) >= dla.quick2) return false;
  Vec3 c;
  const double d = find_closest_point_on_segment(c, p, s.start, s.end);
  // Negated so that a NaN distance is refused. The strict < keeps the earlier segment on a tie,
  // and q is written only for a hit.
  if (!(d < dla.threshold && d < best)) return false;
  best = d;
  q = c;
  return true;
}

// In 2d mode the vector is not stretched back to length 1: (0.6, 0, 0.8) becomes (0.6, 0, 0), so
// steps and launch distances come out shorter.
void scaled_random_direction(Vec3& d) {
  random_unit_vector(d);
  if (dla.dla_2d) d.z = 0.0;
}

// Also sets the radius to 0, which clear_dla_segments leaves alone. The shown, luxo and plain_scan
// settings are kept.
void free_dla_state() {
  clear_dla_segments();
  dla.walkers.clear();
  dla.walkers.shrink_to_fit();
  dla.radius = 0.0;
  set_dla_threshold(0.1);
  set_dla_stepsize(0.05);
  dla.dla_2d = 0;
}

void seed_from_knot() {
  if (bead_count == 0) {
    complain("!nothing to use for seed");
    return;
  }
  // Adds to the segments already there, whereas walkers_from_knot replaces the old walkers. Both
  // copy the positions before `delete all` takes the beads away.
  for_each_edge([](int i, int) { add_dla_segment(bead_positions[i], bead_positions[bead_next[i]]); });
  dla.shown = 1;
  execute_command_line("delete all");
}

void walkers_from_knot() {
  if (bead_count == 0) {
    complain("!nothing to use for points");
    return;
  }
  dla.shown = 1;
  dla.walkers.assign(bead_positions.data(), bead_positions.data() + bead_count);
  execute_command_line("delete all");
}

}  // namespace

void set_dla_threshold(double threshold) {
  dla.threshold = threshold;
  dla.threshold2 = threshold * threshold;
  dla.quick2 = dla.threshold2 * 9.0 / 4.0;
}

void set_dla_stepsize(double stepsize) {
  dla.stepsize = stepsize;
  dla.stepsize2 = stepsize * stepsize;
}

// The radius is the greatest distance of a midpoint, not of an end, from the origin: a segment
// from (2,0,0) to (4,0,0) gives 3. Start and end may coincide, which makes a seed of one point.
void add_dla_segment(const Vec3& start, const Vec3& end) {
  DlaSegment s{start, end, {}};
  average_vectors(s.midpoint, start, end);
  dla.segments.push_back(s);
  dla.radius = std::max(dla.radius, compute_length(s.midpoint));
  par::dirty = 1;
}

// The index must be emptied here as well: update_index compares counts and would not notice a
// clear followed by at least as many new segments.
void clear_dla_segments() {
  dla.segments.clear();
  dla.segments.shrink_to_fit();
  contact_index.cells.clear();
  contact_index.indexed = 0;
  par::dirty = 1;
}

// 1e19 stands for nothing found yet. The result is the number of the nearest segment within reach,
// with the closest point in q, or -1 with q unchanged.
int find_dla_contact_plain(const Vec3& p, Vec3& q) {
  double best = 1e19;
  int found = -1;
  for (std::size_t i = 0; i < dla.segments.size(); ++i)
    if (closer(p, dla.segments[i], best, q)) found = static_cast<int>(i);
  return best > dla.threshold ? -1 : found;
}

int find_dla_contact(const Vec3& p, Vec3& q) {
  if (dla.plain_scan) return find_dla_contact_plain(p, q);
  update_index();
  // Every midpoint within 1.5 x threshold of p lies in p's cell or a neighbour; the
  // candidates are tried in list order so that ties go as in the plain scan.
  thread_local std::vector<int> candidates;
  candidates.clear();
  const CellKey k = key_of(p, contact_index.cell);
  for (std::int64_t dx = -1; dx <= 1; ++dx)
    for (std::int64_t dy = -1; dy <= 1; ++dy)
      for (std::int64_t dz = -1; dz <= 1; ++dz) {
        auto it = contact_index.cells.find(CellKey{k.x + dx, k.y + dy, k.z + dz});
        if (it != contact_index.cells.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
      }
  std::sort(candidates.begin(), candidates.end());
  double best = 1e19;
  int found = -1;
  for (int i : candidates)
    if (closer(p, dla.segments[static_cast<std::size_t>(i)], best, q)) found = i;
  return best > dla.threshold ? -1 : found;
}

// Puts the walker 8 percent farther from the origin than the farthest midpoint: radius 5 gives
// 5.4, or less in 2d mode. With radius 0 it lands on the origin.
void launch_dla_walker(int i) {
  Vec3& w = dla.walkers[static_cast<std::size_t>(i)];
  scaled_random_direction(w);
  mult_vector(w, w, 1.08 * dla.radius);
}

void run_dla_steps(int sweeps) {
  if (sweeps < 1 || dla.walkers.empty()) return;
  const int n = static_cast<int>(dla.walkers.size());
  for (int s = 0; s < sweeps; ++s) {
    // A segment added early in a sweep can already catch the walkers that follow. The number of
    // walkers stays the same, because a caught one is launched again and not removed.
    for (int i = 0; i < n; ++i) {
      Vec3 d;
      scaled_random_direction(d);
      mult_vector(d, d, dla.stepsize * rand_uniform());
      Vec3& w = dla.walkers[static_cast<std::size_t>(i)];
      add_vector(w, w, d);
      Vec3 q;
      if (find_dla_contact(w, q) < 0) continue;
      // Must come before the launch, which overwrites the position w refers to; it also updates
      // the radius that the launch uses.
      add_dla_segment(q, w);
      launch_dla_walker(i);
    }
  }
}

void compact_dla_walkers() {
  // Without an aggregate there is no launch sphere to go back to.
  if (dla.segments.empty()) return;
  // The same distance as in launch_dla_walker. With radius 10 it is 10.8, so a walker at 12 starts
  // again on the sphere; none is deleted.
  const double cut = 1.08 * dla.radius;
  for (int i = 0; i < static_cast<int>(dla.walkers.size()); ++i)
    if (compute_length(dla.walkers[static_cast<std::size_t>(i)]) > cut) launch_dla_walker(i);
}

void reset_dla(int verbose) {
  free_dla_state();
  if (verbose) {
    print_message(format_text("DLA threshold is %f\n", dla.threshold));
    print_message(format_text("DLA stepsize is %f\n", dla.stepsize));
  }
}

void draw_dla() {
  if (!graphics_on || !dla.shown) return;
  if (!dla.luxo) {
    glDisable(GL_LIGHTING);
    glColor3d(0, 1, 0);
    glBegin(GL_LINES);
    for (const DlaSegment& s : dla.segments) {
      glVertex3dv(s.start.data());
      glVertex3dv(s.end.data());
    }
    glEnd();
  } else {
    for (const DlaSegment& s : dla.segments) draw_cylinder(s.start, s.end, par::cyl_rad);
  }
  // Only now is lighting turned off for the luxo cylinders' sake: they are drawn with the lighting
  // found on entry. The function ends with lighting on, whatever it was before.
  glDisable(GL_LIGHTING);
  glColor3d(1, 1, 1);
  glBegin(GL_POINTS);
  for (const Vec3& w : dla.walkers) glVertex3dv(w.data());
  glEnd();
  glEnable(GL_LIGHTING);
}

namespace {
constexpr int kMaxDlaSweeps = 1000000;  // a run of that many sweeps is already hours

// Sweeps need walkers: without them a run would do nothing and say nothing.
bool dla_has_walkers() {
  if (!dla.walkers.empty()) return true;
  complain("!dla has no points to walk: `dla points knot' makes them from the link");
  return false;
}

// The numbers of the option, read before the aggregate changes.
bool dla_numbers_read(const CommandArgs& a) {
  // Reads the numbers only to see that they are good; dla_command reads them again for their
  // values. So `dla seed 1 2 3 4 5 x` complains and adds nothing. Forms not handled here pass as
  // true and are left to dla_command.
  const std::string& w = a.words[1];
  Vec3 p;
  double v = 0;
  int n = 0;
  if (match_option(w, "seed") && (a.argc == 4 || a.argc == 7))
    return point_argument(a, 1, "a coordinate", &p) && (a.argc == 4 || point_argument(a, 4, "a coordinate", &p));
  if (match_option(w, "2d"))
    return (a.argc < 2 || integer_argument(a, 1, INT_MIN, INT_MAX, "an on or off switch (1 or 0)", &n)) &&
           no_more_arguments(a, 2, "dla 2d [0|1]");
  if (match_option(w, "threshold") || match_option(w, "stepsize"))
    return (a.argc < 2 || real_argument(a, 1, "a distance", &v)) && no_more_arguments(a, 2, ("dla " + w + " [D]").c_str());
  if (match_option(w, "luxo")) {
    if (!no_more_arguments(a, 2, "dla luxo on|off|toggle")) return false;
    if (a.argc < 2 || a.words[2] == "on" || a.words[2] == "off" || a.words[2] == "toggle") return true;
    return unknown_option(a, 1, "on, off, toggle");
  }
  if (match_option(w, "init") || match_option(w, "info") || match_option(w, "compact"))
    return no_more_arguments(a, 1, ("dla " + w).c_str());
  return true;
}
}  // namespace

void dla_command(CommandArgs& a) {
  const int n = a.argc;
  if (n == 0) {
    if (dla_has_walkers()) run_dla_steps(1000);
    return;
  }
  const std::string& w = a.words[1];
  const std::string& w2 = a.words[2];
  auto invalid = [] { complain("!invalid usage of command"); };
  if (!dla_numbers_read(a)) return;
  // A count comes first: "2" is a number of sweeps, not the start of "2d".
  if (a.kinds[0] == kWordInteger && n == 1) {
    int sweeps = 0;
    if (!integer_argument(a, 0, 1, kMaxDlaSweeps, "a number of sweeps", &sweeps) || !dla_has_walkers()) return;
    run_dla_steps(sweeps);
  } else if (match_option(w, "init")) {
    free_dla_state();
  } else if (match_option(w, "info")) {
    print_message(format_text("%d segment, %d point, %f radius\n", static_cast<int>(dla.segments.size()),
                              static_cast<int>(dla.walkers.size()), dla.radius));
  } else if (match_option(w, "seed")) {
    if (n == 2 && w2 == "knot") {
      seed_from_knot();
    } else if (n == 2 && w2 == "clear") {
      clear_dla_segments();
    } else if (n == 4) {
      Vec3 p;
      // The result needs no test, as dla_numbers_read has already tried the same words.
      point_argument(a, 1, "a coordinate", &p);
      add_dla_segment(p, p);
    } else if (n == 7) {
      Vec3 p, q;
      point_argument(a, 1, "a coordinate", &p);
      point_argument(a, 4, "a coordinate", &q);
      add_dla_segment(p, q);
    } else {
      invalid();
    }
  } else if (match_option(w, "points")) {
    if (n == 2 && w2 == "knot") {
      walkers_from_knot();
    } else if (n == 2 && w2 == "clear") {
      dla.walkers.clear();
      par::dirty = 1;
    } else {
      invalid();
    }
  } else if (match_option(w, "luxo")) {
    if (w2 == "on")
      dla.luxo = 1;
    else if (w2 == "off")
      dla.luxo = 0;
    else if (w2 == "toggle")
      dla.luxo = !dla.luxo;
    par::dirty = 1;
  } else if (match_option(w, "compact")) {
    compact_dla_walkers();
  } else if (match_option(w, "2d")) {
    // ints and doubles count from the first word after `dla`, words from `dla` itself, so ints[1]
    // belongs to words[2]: the 1 of `dla 2d 1`.
    if (n >= 2) dla.dla_2d = a.ints[1] != 0;
    print_message(dla.dla_2d ? "2d mode is on\n" : "2d mode is off\n");
  } else if (match_option(w, "threshold")) {
    if (n >= 2) set_dla_threshold(a.doubles[1]);
    print_message(format_text("DLA threshold is %f\n", dla.threshold));
  } else if (match_option(w, "stepsize")) {
    if (n >= 2) set_dla_stepsize(a.doubles[1]);
    print_message(format_text("DLA stepsize is %f\n", dla.stepsize));
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
  }
}

void register_dla_commands() {
  // Passes 0 so that a reset brings back the defaults without printing them.
  add_reset_step(ResetPlace::kWindowCallbacks, [] { reset_dla(0); });
  add_view_scene_drawer(draw_dla);
  register_command("dla", dla_command);
}
