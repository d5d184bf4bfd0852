/*
 * Selector words on one command line are read from left to right and mark edges on a private copy
 * of the link, while the store keeps its beads as they were. When the words are done, a single cut
 * takes the marked edges out of the copy and the copy replaces the link, so a refused line leaves
 * the link alone. The sphere, cylinder and plane words are judged under cut_mode, which lasts from
 * one command to the next and affects the words that follow it. Opening a component at one bead
 * takes another path: it edits the component table in place and then rebuilds the links.
 */
#include "construct/cutting.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "command/reset.h"
#include "construct/bead_order.h"
#include "construct/joining.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_objects.h"
#include "physics/crossing_engine.h"

int cut_mode = 0;
// Null by default, so it is tested before the call.
void (*cut_crossing_points_hook)(const std::vector<CutCrossingPoint>& points) = nullptr;
// Refilled by each successful listing of crossings, with all of them even when the command names a
// single one to cut.
std::vector<CutCrossingPoint> last_cut_crossing_points;

const char* cut_mode_names(int mode) {
  static const char* const names[] = {"in | inside", "out | outside", "span | spanning", "spin", "spout"};
  return mode >= 0 && mode <= 4 ? names[mode] : "?";
}

// An edge with one end inside (a true, b false) counts under modes 2, 3 and 4 and not under 0 or
// 1. A mode outside 0 to 4 counts nothing.
bool edge_counts_under_mode(int mode, bool a, bool b) {
  switch (mode) {
    case 0: return a && b;
    case 1: return !a && !b;
    case 2: return a != b;
    case 3: return a || b;
    case 4: return !a || !b;
    default: return false;
  }
}

namespace {
bool reset_registered = false;

double dist2(const Vec3& p, const Vec3& q) {
  return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
}

// Marks the edges that count under the cut mode for the zone inside(p).
template <class Inside>
void mark_zone(Knot& k, int mode, Inside inside) {
  // The zone test runs on the two end beads alone, so an edge that passes through a zone with both
  // ends outside it is taken as outside.
  k.markEdgesWhere([&](Edge e) { return edge_counts_under_mode(mode, inside(e.a.position), inside(e.b.position)) ? 1 : 0; },
                   1);
}

void mark_plane(Knot& k, const Vec3& point, const Vec3& normal) {
  if (par::verbose >= 2)
    print_message(format_text("cutting at plane %0.2f,%0.2f,%0.2f with normal %0.2f,%0.2f,%0.2f\n", point.x, point.y,
                              point.z, normal.x, normal.y, normal.z));
  // The zone is the half space the normal points away from. Only the sign of the product matters,
  // so the normal need not have unit length, and a bead exactly on the plane is outside because
  // the test is strict.
  mark_zone(k, cut_mode, [&](const Vec3& p) {
    return (p.x - point.x) * normal.x + (p.y - point.y) * normal.y + (p.z - point.z) * normal.z < 0;
  });
}

// The cylinder runs along z without end: the height of a bead plays no part. The mode is a
// parameter because the crossing cut needs mode 0 whatever cut_mode says.
void mark_cylinder(Knot& k, int mode, double r, double cx, double cy) {
  if (par::verbose >= 2) print_message(format_text("cutting cylinder radius %f at %f,%f\n", r, cx, cy));
  mark_zone(k, mode, [&](const Vec3& p) { return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) < r * r; });
}

// Accepts a run of axis letters such as `x' or `xY'; the empty word is refused, or the loop would
// let it through.
bool axis_word(const std::string& w) {
  if (w.empty()) return false;
  for (char c : w)
    if (c != 'x' && c != 'y' && c != 'z' && c != 'X' && c != 'Y' && c != 'Z') return false;
  return true;
}

// Words are counted from 1, while kinds, doubles and ints are counted from 0, so word i has its
// value at i - 1. The loop variable moves past the numbers a selector takes, and what it does not
// take is read as the next selector.
void cut_command(CommandArgs& a) {
  if (!reset_registered) {
    reset_registered = true;
    add_reset_hook([] { cut_mode = 0; }, "cut");
  }
  make_undo_snapshot();
  Knot k;
  Knot::copyFromCurrentKnot(k);
  // The marks tell edges apart by e.a.index, so the vertices are numbered before a selector runs,
  // and every edge starts unmarked.
  k.numberVertices();
  k.markAllEdges(0);
  // The bound is tested first, so asking for a word past the end gives false instead of reading
  // beyond kinds.
  auto number = [&a](int i) { return i <= a.argc && is_number_kind(a.kinds[static_cast<std::size_t>(i - 1)]); };
  auto real = [&a](int i) { return a.doubles[static_cast<std::size_t>(i - 1)]; };
  auto integer = [&a](int i) { return a.ints[static_cast<std::size_t>(i - 1)]; };
  auto incorrect = [] { complain("!incorrect use of command"); };
  // A refused line leaves the cut mode as it was, though mode words before the wrong one set it.
  struct KeptMode {
    int before = cut_mode;
    bool kept = true;
    // Runs on every return from the command, which lets the many early returns for bad input go
    // without restoring the mode themselves.
    ~KeptMode() {
      if (kept) cut_mode = before;
    }
  } mode;
  int whole = 0;
  for (int i = 1; i <= a.argc; ++i) {
    const std::string& w = a.words[static_cast<std::size_t>(i)];
    if (w == "longer") {
      if (!number(i + 1)) return incorrect();
      const double len = real(++i);
      if (par::verbose >= 2) print_message(format_text("cutting edges longer than %f \n", len));
      k.markEdgesWhere([len](Edge e) { return e.length() > len ? 1 : 0; }, 1);
    } else if (w == "pieces") {
      if (!number(i + 1)) return incorrect();
      // The index here counts from 0, so i names the word after the option, the same one integer(i
      // + 1) reads.
      if (!integer_argument(a, i, INT_MIN, INT_MAX, "a number of pieces", &whole)) return;
      const int n = integer(++i);
      if (n <= 1) return complain_with_int("!unreasonable value of %d for number of pieces", n);
      // With 120 beads and 4 pieces the step is 30 and the edges starting at beads 0, 30, 60 and
      // 90 are marked. More pieces than beads would give a step of 0, which must be refused before
      // the remainder is taken.
      const int step = bead_count / n;
      if (step < 1) return complain("!something bad happened");
      if (par::verbose >= 2) print_message(format_text("cutting into %d pieces (%d, %d)\n", n, bead_count, step));
      k.markEdgesWhere([step](Edge e) { return e.a.index % static_cast<std::uint32_t>(step) == 0 ? 1 : 0; }, 1);
    } else if (w == "zone") {
      if (!number(i + 1) || !number(i + 2)) return incorrect();
      if (!integer_argument(a, i, INT_MIN, INT_MAX, "an edge", &whole) ||
          !integer_argument(a, i + 1, INT_MIN, INT_MAX, "a number of edges", &whole))
        return;
      const int from = integer(i + 1), count = integer(i + 2);
      i += 2;
      if (count != 0) k.markEdgeRun(from, count, 1);
    } else if (w == "sphere" || w == "msphere") {
      if (!number(i + 1)) return incorrect();
      const double r = real(++i);
      Vec3 c{};
      // A centre is taken only when three numbers follow the radius. In `sphere 3 1 2' the centre
      // stays at the origin, and 1 and 2 are then read as edges to cut.
      if (number(i + 1) && number(i + 2) && number(i + 3)) {
        c = Vec3{real(i + 1), real(i + 2), real(i + 3)};
        i += 3;
      }
      const bool mids = w == "msphere";
      if (par::verbose >= 2)
        print_message(format_text("cutting sphere radius %f at %f,%f,%f using %s", r, c.x, c.y, c.z, mids ? "mids\n" : "ends\n"));
      const double r2 = r * r;
      k.markEdgesWhere(
          [&](Edge e) {
            if (mids) {
              const Vec3 m{(e.a.position.x + e.b.position.x) / 2, (e.a.position.y + e.b.position.y) / 2,
                           (e.a.position.z + e.b.position.z) / 2};
              const bool in = dist2(m, c) < r2;
              // The midpoint stands for both ends, so modes 0 and 3 agree, modes 1 and 4 agree,
              // and mode 2 marks nothing.
              return edge_counts_under_mode(cut_mode, in, in) ? 1 : 0;
            }
            return edge_counts_under_mode(cut_mode, dist2(e.a.position, c) < r2, dist2(e.b.position, c) < r2) ? 1 : 0;
          },
          1);
    } else if (w == "cylinder" || w == "edge") {
      if (!number(i + 1)) return incorrect();
      const double r = real(++i);
      double cx = 0, cy = 0;
      if (number(i + 1) && number(i + 2)) {
        cx = real(i + 1);
        cy = real(i + 2);
        i += 2;
      }
      mark_cylinder(k, cut_mode, r, cx, cy);
    } else if (w == "xings") {
      if (!number(i + 1)) return incorrect();
      const double r = real(++i);
      int only = -1;
      // An integer directly after the radius is the crossing to cut, not an edge; without one,
      // only stays -1 and every crossing is cut.
      if (i + 1 <= a.argc && a.kinds[static_cast<std::size_t>(i)] == kWordInteger) {
        if (!integer_argument(a, i, 0, INT_MAX, "a crossing", &only)) return;
        ++i;
      }
      std::vector<CrossingPoint> crossings;
      bool ok = false;
      // The crossings come from the link in the store, not from the copy. Their segment numbers
      // can be used with bead_next and bead_positions because the copy has not been installed yet.
      list_z_crossings(crossings, ok);
      if (!ok) return complain("!operation failed for reasons unknown (but time will tell)");
      if (only >= static_cast<int>(crossings.size()))
        return complain(format_text("!`%d' is not a crossing of the shadow (it has %d)", only,
                                    static_cast<int>(crossings.size())));
      last_cut_crossing_points.clear();
      for (const CrossingPoint& c : crossings) last_cut_crossing_points.push_back({c.position, c.angle, c.sign});
      if (cut_crossing_points_hook) cut_crossing_points_hook(last_cut_crossing_points);
      // Each crossing is cut out with at least the radius that takes in both of its edges: a
      // smaller one would leave that crossing whole.
      int widened = 0, cut = 0;
      for (std::size_t n = 0; n < crossings.size(); ++n) {
        if (only >= 0 && static_cast<int>(n) != only) continue;
        const CrossingPoint& c = crossings[n];
        // The reach is the largest distance in the xy plane from the crossing to the four end
        // beads of its two edges. If those lie at 0.4, 0.5, 0.6 and 0.7 and the radius is 0.5, the
        // cylinder gets a radius just above 0.7.
        double reach = 0.0;
        for (int e : {c.over_segment, c.under_segment})
          for (int b : {e, static_cast<int>(bead_next[e])})
            reach = std::max(reach, std::hypot(bead_positions[b].x - c.position.x, bead_positions[b].y - c.position.y));
        // The cylinder test is strict, so a radius equal to the reach would leave the farthest
        // bead outside and its edge uncut; the tiny factor puts that bead inside.
        reach *= 1.0 + 1e-9;
        if (reach > r) ++widened;
        ++cut;
        // Mode 0 is fixed here: the reach is chosen so that both ends of both edges are inside,
        // which is what that mode asks for.
        mark_cylinder(k, 0, std::max(r, reach), c.position.x, c.position.y);
      }
      if (widened > 0)
        print_message(format_text("radius %g is too small to cut %d of the %d crossings: cut with the radius that takes "
                                  "in their edges\n",
                                  r, widened, cut));
    } else if (w == "in" || w == "inside") {
      cut_mode = 0;
    } else if (w == "out" || w == "outside") {
      cut_mode = 1;
    } else if (w == "span" || w == "spanning") {
      cut_mode = 2;
    } else if (w == "spin") {
      cut_mode = 3;
    } else if (w == "spout") {
      cut_mode = 4;
    } else if (w == "invert") {
      // This swaps the marks made so far, so its place on the line matters: selectors after it add
      // marks to the inverted choice.
      k.swapEdgeMarks(0, 1);
    } else if (w == "2sap" || w == "2SAP") {
      cut_mode = 2;
      Vec3 box[2];
      k.boundingBox(box);
      print_message(format_text("%f %f %f   %f %f %f\n", box[1].x, box[1].y, box[1].z, box[0].x, box[0].y, box[0].z));
      // box[1] is the low corner and box[0] the high one. For x from 0 to 3 the levels tried are
      // 0.5, 1.5 and 2.5, and the search stops at the first that some edge strictly crosses.
      for (double level = box[1].x + 0.5; level < box[0].x; level += 1.0) {
        print_message(format_text("%.1f ", level));
        const int marked = k.markEdgesWhere(
            [level](Edge e) {
              return (e.a.position.x > level && e.b.position.x < level) || (e.a.position.x < level && e.b.position.x > level) ? 1 : 0;
            },
            1);
        if (marked > 0) break;
      }
      print_message("\n");
    } else if (w == "mode") {
      print_message(format_text("current cut mode is `%s'\n", cut_mode_names(cut_mode)));
    } else if (axis_word(w)) {
      if (!number(i + 1)) return complain_with_string("!expecting `%s' to be followed by a number", w.c_str());
      const double v = real(++i);
      for (char c : w) {
        // Capitals come before `a' in ASCII. `x 2' has normal +x and takes x < 2 as inside, while
        // `X 2' has normal -x and takes x > 2. With several letters the same number serves for one
        // plane after another.
        const double s = (c >= 'a') ? 1.0 : -1.0;
        const int axis = (c >= 'a' ? c - 'x' : c - 'X');
        Vec3 point{}, normal{};
        (axis == 0 ? point.x : axis == 1 ? point.y : point.z) = v;
        (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = s;
        mark_plane(k, point, normal);
      }
    } else if (a.kinds[static_cast<std::size_t>(i - 1)] == kWordInteger) {
      // An edge past the end used to cut nothing without a word.
      int n = 0;
      // The inner formatting fills in the highest edge number and turns %%s into %s, which is left
      // for the word itself.
      if (!index_argument(a, i - 1, bead_count, "an edge",
                          format_text("!`%%s' is not an edge of the link (0 to %d)", bead_count - 1).c_str(), &n))
        return;
      if (par::verbose >= 2) print_message(format_text("cutting at edge %d\n", n));
      k.markEdgesWhere([n](Edge e) { return static_cast<int>(e.a.index) == n ? 1 : 0; }, 1);
    } else if (w == "plane") {
      // Six numbers are a point and a normal; three to five use the first three as the normal of a
      // plane through the origin, and the loop then reads the rest as words of their own.
      int count = 0;
      while (count < 6 && number(i + 1 + count)) ++count;
      if (count < 3) return incorrect();
      Vec3 point{}, normal{};
      if (count == 6) {
        point = Vec3{real(i + 1), real(i + 2), real(i + 3)};
        normal = Vec3{real(i + 4), real(i + 5), real(i + 6)};
      } else {
        count = 3;
        normal = Vec3{real(i + 1), real(i + 2), real(i + 3)};
      }
      i += count;
      mark_plane(k, point, normal);
    } else if (w == "line") {
      if (!number(i + 1) || !number(i + 2) || !number(i + 3) || !number(i + 4)) return incorrect();
      const double x1 = real(i + 1), y1 = real(i + 2), x2 = real(i + 3), y2 = real(i + 4);
      i += 4;
      const double dx = x2 - x1, dy = y2 - y1, len = std::sqrt(dx * dx + dy * dy);
      // Equal end points give no direction, and the division by len below would fail. For the line
      // from (0,0) to (1,0) the normal is (0,-1,0), so the inside is y > 0, the left of the
      // direction of travel.
      if (len == 0) return incorrect();
      // (dx, dy, 0) / len crossed with (0, 0, 1).
      mark_plane(k, Vec3{x1, y1, 0}, Vec3{dy / len, -dx / len, 0});
    } else {
      return complain_with_string("!unknown option `%s'", w.c_str());
    }
  }
  // The whole line has been accepted, so a new mode stays even when no edge is cut: `cut out'
  // alone just sets it.
  mode.kept = false;
  if (k.cutAtMarkedEdges(1) <= 0) return;
  if (!Knot::installAsCurrentKnot(k)) return;
  recolour_link_components();
  par::dirty = 1;
}
}  // namespace

// Opens a closed component into one open one, or splits an open component into two. The checks
// come before the undo snapshot, so a refusal changes nothing.
void cut_component_at_bead(int bead, int nargs) {
  if (nargs < 1) return complain("!needs an argument (cut)");
  if (bead < 0 || bead >= bead_count) return complain_with_int("!bad bead number (%d)", bead);
  const int c = component_of_bead(bead);
  ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  // The last bead of an open component has no edge after it to remove.
  if (!r.closed && bead == r.last) return complain("!component already open at that point");
  if (!make_room_for_construction(0, 1, 0)) return;
  make_undo_snapshot();
  if (r.closed) {
    // The bead after the given one becomes the first: the ring opens between the two.
    const int size = r.last - r.first + 1;
    // In a ring of beads 10 to 19, bead 13 gives a shift of -4, so bead 14 becomes the first. Bead
    // 19 gives 10 % 10 = 0: the ring already starts just after it.
    shift_component_beads(-((bead - r.first + 1) % size), c, "", 2);
    component_table[static_cast<std::size_t>(c)].closed = 0;
  } else {
    // The records above c move up by one to free the slot c + 1. Going from the top down keeps a
    // record from being overwritten before it is copied.
    for (int m = component_count; m > c + 1; --m) {
      ComponentRecord& to = component_table[static_cast<std::size_t>(m)];
      const ComponentRecord& from = component_table[static_cast<std::size_t>(m - 1)];
      to.first = from.first;
      to.last = from.last;
      to.closed = from.closed;
    }
    ComponentRecord& next = component_table[static_cast<std::size_t>(c + 1)];
    next.first = bead + 1;
    // The old end must be read before the lower half is shortened: an open component 0 to 9 cut at
    // 3 becomes 0 to 3 and 4 to 9.
    next.last = component_table[static_cast<std::size_t>(c)].last;
    next.closed = 0;
    component_table[static_cast<std::size_t>(c)].last = bead;
    ++component_count;
  }
  // The table alone was changed, so the links between beads are rebuilt from it before anything
  // walks along them.
  link_all_components();
  reap_components("", 2, 0, kWordInteger, 1);
  par::dirty = 1;
}

void register_cutting_commands() { register_command("cut", cut_command); }
