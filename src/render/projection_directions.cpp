/*
 * Turns the knot so that a chosen direction becomes the z axis, by replacing bead positions with
 * their coordinates in an orthonormal frame. project_command gets the direction from numbers, an
 * axis letter, two beads or chance, builds the frame and hands it to project_components. The
 * search for few or many crossings tries random directions with crossings_along, which leaves the
 * beads alone, and then runs the best one as an ordinary command. Checks come before the undo
 * snapshot and the snapshot before the first bead is moved, so a refused command leaves knot and
 * undo as they were.
 */
#include "render/projection_directions.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cmath>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "knotio/knot_memory.h"
#include "physics/crossing_engine.h"

namespace {
constexpr int kMaxSearchDirections = 100000;

// Each coordinate is compared by itself, so a very short vector such as (0.000005, 0, 0) counts as
// zero too.
bool is_zero(const Vec3& a) { return std::fabs(a.x) < 1e-5 && std::fabs(a.y) < 1e-5 && std::fabs(a.z) < 1e-5; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The caller must have ruled out a zero vector; the division would give NaN.
Vec3 unit(const Vec3& a) {
  const double n = std::sqrt(dot(a, a));
  return Vec3{a.x / n, a.y / n, a.z / n};
}

void usage() { complain("!usage: project X Y Z   project x   project y   project r"); }

// The components named by the words from `first` on: all, "last", one number or a range. A
// word that is no component of the link is named.
bool component_range(const CommandArgs& a, int first, int* lo, int* hi) {
  // Words are counted from 1: for `project x 2 5` argc is 3 and first is 2, which leaves 2 words.
  // A first of argc + 1 leaves none and so means all components.
  const int n = a.argc - first + 1;
  if (n <= 0) {
    *lo = 0;
    *hi = component_count - 1;
    return component_count > 0;
  }
  if (n > 2) {
    usage();
    return false;
  }
  // The argument helpers count from 0 and words from 1, so word `first` is argument first - 1.
  if (!component_argument(a, first - 1, lo)) return false;
  *hi = *lo;
  if (n == 2 && !component_argument(a, first, hi)) return false;
  // A range may be given backwards: 5 2 is the same as 2 5.
  if (*lo > *hi) std::swap(*lo, *hi);
  return true;
}

int random_other_bead(int other) {
  // With a single bead the loop below could never find another one. The 0 returned may equal
  // `other`, so the caller still has to compare.
  if (bead_count < 2) return 0;
  int b;
  do b = rand_integer(0, bead_count - 1);
  while (b == other);
  return b;
}

void project_triad(const CommandArgs& a) {
  if (a.argc != 7) {
    print_message("I\n");
    return;
  }
  if (!number_arguments(a, 1, "project triad U1 U2 U3 V1 V2 V3")) return;
  Vec3 u{a.doubles[1], a.doubles[2], a.doubles[3]}, v{a.doubles[4], a.doubles[5], a.doubles[6]};
  if (is_zero(u) || is_zero(v)) {
    complain("!one of the vectors is a zero vector");
    return;
  }
  u = unit(u);
  v = unit(v);
  // For unit vectors the length of the cross product is the sine of the angle between them, so
  // opposite vectors are refused as well.
  if (std::sqrt(dot(cross(u, v), cross(u, v))) < 1e-5) {
    complain("!vectors u and v are parallel");
    return;
  }
  // u is kept, w is set square to both, and v is then bent to be square to u. For u (1,0,0) and v
  // (1,1,0) this gives w (0,0,1) and v (0,1,0).
  const Vec3 w = unit(cross(u, v));
  v = unit(cross(w, u));
  make_undo_snapshot();
  for (int i = 0; i < bead_count; ++i) {
    const Vec3 p = bead_positions[i];
    // The old x, y and z axes are carried onto u, v and w. This is the reverse of
    // project_components, which measures the beads along the axes.
    bead_positions[i] = Vec3{p.x * u.x + p.y * v.x + p.z * w.x, p.x * u.y + p.y * v.y + p.z * w.y,
                             p.x * u.z + p.y * v.z + p.z * w.z};
  }
  par::dirty = 1;
  knot_changed();
}

void search_directions(int count, int sign) {
  if (count > kMaxSearchDirections) {
    complain_with_int("!at most %d directions can be searched", kMaxSearchDirections);
    return;
  }
  if (!check_crossing_preconditions()) return;
  // At least 10 directions are tried, also when the count is missing or 0.
  const int tries = std::max(count, 10);
  if (par::verbose) {
    print_message(format_text("projecting in %d random directions\n", tries));
    execute_command_line("echo -f");
  }
  int best = 1000000;
  Vec3 best_w{0, 0, 1};
  for (int k = 0; k < tries; ++k) {
    Vec3 w;
    random_unit_vector(w);
    const int n = crossings_along(w);
    // The sign lets one comparison serve both searches. For the maximum, counts of 5, 9 and 7
    // become -5, -9 and -7; -9 wins and is turned back into 9 below. Among equal counts the first
    // direction found is kept.
    if (sign * n < best) {
      best = sign * n;
      best_w = w;
    }
  }
  const int found = sign * best;
  if (par::verbose)
    print_message(format_text("found %s of %d xing%s\n", sign > 0 ? "min" : "max", found, found == 1 ? "" : "s"));
  // Going through the command gives the projection its checks and its undo snapshot. The direction
  // is rounded to six decimals here and brought back to unit length there.
  execute_command_line(format_text("project %f %f %f", best_w.x, best_w.y, best_w.z));
}

void project_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  if (a.argc >= 1 && w1 == "triad") {
    project_triad(a);
    return;
  }
  // These words must be handled before the switch on the first letter, where m and t would end in
  // the usage message.
  if (a.argc >= 1 && (match_option(w1, "minxings") || match_option(w1, "maxxings"))) {
    int count = 0;
    if (a.argc >= 2 && !integer_argument(a, 1, 0, INT_MAX, "a number of directions", &count)) return;
    if (!no_more_arguments(a, 2, "project minxings N, project maxxings N")) return;
    search_directions(count, match_option(w1, "minxings") ? 1 : -1);
    return;
  }
  Vec3 w;
  bool random_turn = false;
  int first_word = 2;
  if (a.argc >= 1 && std::isalpha(static_cast<unsigned char>(w1[0]))) {
    switch (w1[0]) {
      case 'b': {
        if (a.argc != 3) {
          complain("!invalid or missing parameters");
          return;
        }
        int i = 0, j = 0;
        if (!integer_argument(a, 1, -1, bead_count - 1, "a bead (or -1, a random one)", &i) ||
            !integer_argument(a, 2, -1, bead_count - 1, "a bead (or -1, a random one)", &j))
          return;
        // When both are -1, i is drawn while j is still -1, so no bead is excluded; j is then
        // drawn to differ from i.
        if (i == -1) {
          i = random_other_bead(j);
          if (par::verbose) print_message(format_text("selecting bead #%d as first bead\n", i));
        }
        if (j == -1) {
          j = random_other_bead(i);
          if (par::verbose) print_message(format_text("selecting bead #%d as second bead\n", j));
        }
        // Also catches a knot with fewer than two beads, for which random_other_bead returns 0
        // both times, before any position is read.
        if (i == j) {
          complain("!must be different beads");
          return;
        }
        const Vec3 &p = bead_positions[i], &q = bead_positions[j];
        // Looking along the line through the two beads puts them on the same projected point.
        // Beads at the same place give a zero direction, refused below.
        w = Vec3{p.x - q.x, p.y - q.y, p.z - q.z};
        // All the words are used up, so component_range sees none left and takes all components.
        first_word = a.argc + 1;
        break;
      }
      case 'x': w = Vec3{1, 0, 0}; break;
      case 'y': w = Vec3{0, 1, 0}; break;
      case 'r':
        random_unit_vector(w);
        random_turn = true;
        break;
      default:
        usage();
        return;
    }
  } else {
    if (a.argc < 3) {
      usage();
      return;
    }
    if (!point_argument(a, 0, "a coordinate of the direction", &w)) return;
    first_word = 4;
  }
  // A zero direction would make every bead NaN.
  if (is_zero(w)) {
    complain("!one of the vectors is a zero vector");
    return;
  }
  w = unit(w);
  int lo, hi;
  if (!component_range(a, first_word, &lo, &hi)) return;
  Frame3 f;
  f.w = w;
  make_frame_from_direction(f.u, f.v, f.w);
  if (random_turn) {
    rotate_frame(f, rand_real(0, 2 * M_PI));
    // Tested before the snapshot, because a frame that is not orthonormal would distort the knot
    // instead of turning it.
    if (!is_orthonormal_triad(f.u, f.v, f.w)) {
      complain("!not an orthonormal triad!");
      return;
    }
  }
  make_undo_snapshot();
  if (par::verbose) {
    print_message(format_text("projecting components #%d to #%d in direction (%f, %f, %f)\n", lo, hi, w.x, w.y, w.z));
    print_message(format_text("axes: (%.3f, %.3f, %.3f), (%.3f, %.3f, %.3f), (%.3f, %.3f, %.3f)\n", f.u.x, f.u.y,
                              f.u.z, f.v.x, f.v.y, f.v.z, f.w.x, f.w.y, f.w.z));
  }
  project_components(lo, hi, f.u, f.v, f.w);
}
}  // namespace

// u, v and w must be orthonormal for the shape to be kept, and the caller takes the undo snapshot.
// The turn is about the origin, so components outside the range stay put while the chosen ones
// move relative to them.
void project_components(int first, int last, const Vec3& u, const Vec3& v, const Vec3& w) {
  for (int c = first; c <= last; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    for (int i = r.first; i <= r.last; ++i) {
      const Vec3 p = bead_positions[i];
      // The part along w becomes the new z: with w (1,0,0) a bead at (3,4,5) gets z 3.
      bead_positions[i] = Vec3{dot(p, u), dot(p, v), dot(p, w)};
    }
  }
  par::dirty = 1;
  knot_changed();
}

// Works on a projected copy, so it can be called for many directions in a row without changing the
// knot.
int crossings_along(const Vec3& w) {
  Vec3 u, v;
  make_frame_from_direction(u, v, w);
  CrossingDiagram d;
  const std::size_t n = static_cast<std::size_t>(std::max(bead_count, 0));
  d.projected_beads.assign(n + 20, Vec3{});
  d.bead_depths.assign(n + 20, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& p = bead_positions[static_cast<int>(i)];
    // The flat position and the depth along w are kept apart: the first has z 0 and the second
    // goes into bead_depths.
    d.projected_beads[i] = Vec3{dot(p, u), dot(p, v), 0};
    d.bead_depths[i] = dot(p, w);
  }
  build_crossing_diagram(d, current_link_source());
  return static_cast<int>(d.crossing_count());
}

void register_project_commands() { register_command("project,proj", project_command); }
