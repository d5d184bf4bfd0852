// Tracing the Celtic knot: paths run from tertiary point to tertiary point, steered by the
// breaklines and the edge of the grid; crossings at shared side midpoints get alternating
// over/under signs along each path.
#include <cmath>

#include "core/colours.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/string_utilities.h"
#include "workspace/celtic/celtic.h"

// All paths share one list of points, and each path owns a run of it given by first and count.
// start_celtic_path opens a path at an unvisited tertiary point, and step_celtic_path extends it
// until it meets its first point again. Diagonal steps register a crossing through celtic_xing,
// which makes two points partners. Once every path is closed, signs are handed out and nugatory
// crossings counted. A point's sign, partner and turn belong to the point where a step begins.
std::vector<CelticPath> celtic_paths;
std::vector<CelticPathPoint> celtic_points;
int celtic_crossings = 0, celtic_nugatory = 0, celtic_smallest_component = 1000000;
int celtic_trace_printing = 0;

namespace {

// Indexed by move number: 0 and 1 cross a side diagonally, 2 and 3 stay in the cell, 4 and 5 go
// straight across a side.
constexpr const char* kMoveNames[6] = {"NW", "SE", "N", "E", "W", "S"};
constexpr int kNoArrival = -1;
// Lies outside the real turns of -2 to 2, which are counted in eighths of a full circle.
constexpr int kNoTurn = 99;
// turn[move][arrival]
constexpr int kTurn[6][6] = {
    {kNoTurn, 0, kNoTurn, -1, kNoTurn, 1}, {0, kNoTurn, 1, kNoTurn, -1, kNoTurn}, {kNoTurn, -1, kNoTurn, -2, 2, 0},
    {1, kNoTurn, 2, kNoTurn, 0, -2},       {kNoTurn, 1, -2, 0, kNoTurn, 2},       {-1, kNoTurn, 0, 2, -2, kNoTurn}};
constexpr int kMaxPaths = 10222;

int current_cell = -1, current_tert = 0;
int previous_cell = -1, previous_tert = -1;
int turn_sum = 0;
// Tells trace_celtic_knot that a step returned 0 because of a failure and not because the path was
// complete.
bool bad_path = false;
double next_hue = 33.0;

// The remainder of a negative number is negative in C++, so m4(-1) needs the added 4 to give 3.
int m4(int v) { return ((v % 4) + 4) % 4; }

CelticPathPoint new_point(int cell, int k) {
  CelticPathPoint p;
  const CelticCell& c = celtic_cells[cell];
  p.position = c.tert[k];
  p.cell = cell;
  p.tert = k;
  p.normal = c.normal;
  // Equals the point's place in the list only if it is pushed at once, as both callers do.
  p.serial = static_cast<std::uint32_t>(celtic_points.size());
  return p;
}

// Every move and where it lands, from tertiary point k of cell x.
struct Move {
  int cell = -1, tert = 0;
};
Move destination(int x, int k, int move) {
  const CelticCell& c = celtic_cells[x];
  // Corner k lies between sides k - 1 and k, so a and b are the two cells the path can leave for.
  // For corner 0 of cell 4 in a 3 by 3 grid, a is cell 3 with iden 1: move 0 lands on its point 2
  // and move 4 on its point 1.
  const int a = c.neighbour[m4(k - 1)], b = c.neighbour[k];
  switch (move) {
    case 0: return {a, a < 0 ? 0 : m4(c.iden[m4(k - 1)] + 1)};
    case 1: return {b, b < 0 ? 0 : int(c.iden[k])};
    case 2: return {x, m4(k - 1)};
    case 3: return {x, m4(k + 1)};
    case 4: return {a, a < 0 ? 0 : int(c.iden[m4(k - 1)])};
    default: return {b, b < 0 ? 0 : m4(c.iden[k] + 1)};
  }
}

bool blocked(int cell, int side) {
  // The side is given in the neighbour's own numbering. A missing cell is caught first, before it
  // can be used as an index.
  return cell < 0 || !celtic_cells[cell].active || celtic_cells[cell].pbreak[m4(side)];
}

void over_under_pass() {
  for (const CelticPath& path : celtic_paths) {
    if (!path.closed || path.count == 0) continue;
    std::uint32_t start = 0;
    int sign = 1;
    for (std::uint32_t i = 0; i < path.count; ++i)
      if (celtic_points[path.first + i].sign != 0) {
        // A sign already present came from an earlier path that crosses this one. Starting there
        // continues its alternation; a path with no such point starts at 1.
        start = i;
        sign = celtic_points[path.first + i].sign;
        break;
      }
    for (std::uint32_t n = 0; n < path.count; ++n) {
      CelticPathPoint& p = celtic_points[path.first + (start + n) % path.count];
      if (p.partner < 0) continue;
      // Both ends of a crossing are visited and partners carry opposite signs, so only sign 1
      // raises the count. Points without a partner do not flip the sign.
      if (sign == 1) ++celtic_crossings;
      p.sign = sign;
      sign = -sign;
      celtic_points[p.partner].sign = sign;
    }
  }
}

}  // namespace

void forget_celtic_tracing_position() {
  // With no current cell, step_celtic_path refuses to run until a new path is started; the paths
  // already traced stay.
  current_cell = previous_cell = -1;
  previous_tert = -1;
}

void clear_celtic_paths() {
  celtic_paths.clear();
  celtic_points.clear();
  current_cell = previous_cell = -1;
  for (CelticCell& c : celtic_cells) {
    // These records belong to the paths just dropped. Old marks would make start_celtic_path skip
    // points, and old xing values would refer to points that are gone.
    c.xing = {-1, -1, -1, -1};
    c.mark = {};
    c.used = {};
  }
}

int celtic_xing(int a, int sa, int b, int sb) {
  int& xa = celtic_cells[a].xing[sa];
  int& xb = celtic_cells[b].xing[sb];
  if (xa != xb) {
    complain("celtic_xing(): inconsistent information.");
    return 0;
  }
  // The point being left, so this must run before the next point is pushed. If point 5 crosses
  // first, both cells store 5; when point 12 crosses later, 5 and 12 become partners.
  const int last = static_cast<int>(celtic_points.size()) - 1;
  if (xa < 0) {
    xa = xb = last;
  } else {
    celtic_points[xa].partner = last;
    celtic_points[last].partner = xa;
  }
  return 1;
}

int start_celtic_path(bool talk) {
  for (const CelticCell& c : celtic_cells) {
    if (!c.active) continue;
    for (int k = 3; k >= 0; --k) {
      // Marked points already lie on a path, so repeated calls go through the grid until every
      // active cell is used up.
      if (c.mark[k]) continue;
      current_cell = c.index;
      current_tert = k;
      previous_cell = -1;
      previous_tert = -1;
      turn_sum = 0;
      CelticPath path;
      path.first = static_cast<int>(celtic_points.size());
      double r = 0, g = 0, b = 0;
      convert_hsv_to_rgb(&r, &g, &b, next_hue, 0.8, 1.0);
      path.colour = {r, g, b};
      // Hues advance by 30 degrees and wrap round: 333 becomes 3.
      next_hue = std::fmod(std::fmod(next_hue + 30.0, 360.0) + 360.0, 360.0);
      celtic_points.push_back(new_point(c.index, k));
      path.count = 1;
      celtic_paths.push_back(path);
      bad_path = false;
      if (talk) print_message(format_text("New path started at (%f, %f).\n", c.tert[k].x, c.tert[k].y));
      return 1;
    }
  }
  if (talk) print_message("Can't find any new paths.\n");
  return 0;
}

int step_celtic_path() {
  if (current_cell < 0) {
    complain("!no current_cell");
    return 0;
  }
  if (celtic_paths.empty()) {
    print_message("No current path.\n");
    return 0;
  }
  CelticPath& path = celtic_paths.back();
  // The step that closes a path still returns 1; it is the next call that returns 0 here and ends
  // the caller's loop.
  if (path.closed) {
    if (celtic_trace_printing) print_message("Current path is complete.\n");
    return 0;
  }
  const int x = current_cell, k = current_tert;
  const CelticCell& X = celtic_cells[x];
  const int ka = m4(k - 1);
  const int a = X.neighbour[ka], b = X.neighbour[k];
  int arrival = kNoArrival;
  if (previous_cell < 0) {
    arrival = kNoArrival;
  } else if (previous_cell == a) {
    // arrival is the number of the move that would undo the last one, found by comparing the
    // previous point with where each move would land.
    if (previous_tert == m4(X.iden[ka] + 1)) arrival = 0;
    else if (previous_tert == X.iden[ka]) arrival = 4;
    else {
      complain("!Impossible situation A.");
      return 0;
    }
  } else if (previous_cell == b) {
    if (previous_tert == X.iden[k]) arrival = 1;
    else if (previous_tert == m4(X.iden[k] + 1)) arrival = 5;
    else {
      complain("!Impossible situation B.");
      return 0;
    }
  } else if (previous_cell == x) {
    if (previous_tert == ka) arrival = 2;
    else if (previous_tert == m4(k + 1)) arrival = 3;
    else {
      complain("!Impossible situation C.");
      return 0;
    }
  }
  // A previous cell that is no neighbour (possible only in meshes whose links are not
  // mutual) counts as no arrival: every move is judged by the blocks alone.
  bool ok[6] = {true, true, true, true, true, true};
  auto drop = [&](int m1, int m2) { ok[m1] = ok[m2] = false; };
  if (previous_cell >= 0 && a == previous_cell) drop(0, 4);
  if (previous_cell >= 0 && b == previous_cell) drop(1, 5);
  // A side is closed to passage if the cell beyond is missing or cut out, or if either cell has a
  // primary break on it; the near copy is tested below.
  if (blocked(a, a < 0 ? 0 : X.iden[ka])) drop(0, 4);
  if (blocked(b, b < 0 ? 0 : X.iden[k])) drop(1, 5);
  // Doubling back at 135 degrees after a diagonal arrival has no turn: the path bounces
  // off a blocked side the other way instead.
  if (arrival == 0) ok[2] = false;
  if (arrival == 1) ok[3] = false;
  if (X.pbreak[ka]) drop(0, 4);
  if (X.pbreak[k]) drop(1, 5);
  // A secondary break forbids crossing the side and running along it, which leaves the straight
  // passage. A primary break forbids both passages and leaves the run along the side.
  if (X.sbreak[ka]) drop(0, 2);
  if (X.sbreak[k]) drop(1, 3);
  // Directions taken up by an earlier visit to this point are closed, so a path cannot repeat the
  // same stretch.
  for (int m = 0; m < 6; ++m)
    if (X.used[k][m]) ok[m] = false;
  // Besides going straight back, this drops the diagonal on the same side, for which kTurn has no
  // turn.
  if (previous_cell == x && previous_tert == ka) drop(0, 2);
  if (previous_cell == x && previous_tert == m4(k + 1)) drop(1, 3);
  int move = -1;
  // The lowest open number wins, so crossing diagonally comes before staying in the cell, and
  // going straight across comes last.
  for (int m = 0; m < 6 && move < 0; ++m)
    if (ok[m]) move = m;
  if (move < 0) {
    print_message("\n\n");
    complain("!Couldn't find a valid move.  Probably due to bad breakline placement.");
    bad_path = true;
    path.closed = 1;
    return 0;
  }
  const Move to = destination(x, k, move);
  if (to.cell < 0) {
    complain(format_text("!current_cell is void!  previous_tert is %d/%d, tried to move %s/%d/%d.  %d %d %d %d", x, k,
                         "SE", 1, move, ok[0], ok[1], ok[2], ok[3]));
    bad_path = true;
    return 0;
  }
  previous_cell = x;
  previous_tert = k;
  current_cell = to.cell;
  current_tert = to.tert;
  // Only the diagonal moves pass through a side's midpoint. a, b and ka still describe the cell
  // being left, although the current position has already moved on.
  if (move == 0 && !celtic_xing(x, ka, a, X.iden[ka])) return 0;
  if (move == 1 && !celtic_xing(x, k, b, X.iden[k])) return 0;
  // The first step has no arrival, so its turn is left at 0 and filled in when the path closes.
  const int turn = arrival == kNoArrival ? 0 : kTurn[move][arrival];
  if (turn == kNoTurn) {
    complain("!Impossible turning angle.");
    return 0;
  }
  CelticCell& P = celtic_cells[previous_cell];
  auto consume = [&](std::initializer_list<int> moves) {
    for (int m : moves) P.used[previous_tert][m] = 1;
  };
  // A diagonal uses up the whole point. Moves 2 and 5 lie on one straight line through it and 3
  // and 4 on the other, so taking one line leaves the other open for a second visit.
  if (move <= 1) consume({0, 1, 2, 3, 4, 5});
  else if (move == 2 || move == 5) consume({0, 1, 2, 5});
  else consume({0, 1, 3, 4});
  // Can happen when a mesh cell is linked to itself; going on would never leave the point.
  if (current_cell == previous_cell && current_tert == previous_tert) {
    print_message(format_text(
        "!Position not updated!  current = %d/%d, previous = %d/%d, up/current/previous tert = up = %d/%d/%d.\n",
        current_cell, current_tert, previous_cell, previous_tert, ka, current_tert, previous_tert));
    print_message(format_text("B: up is %d\n", ka));
    path.closed = 1;
    print_message(format_text("Attempted move %s.\n", kMoveNames[move]));
    bad_path = true;
    return 0;
  }
  const CelticCell& N = celtic_cells[current_cell];
  if (celtic_trace_printing) {
    std::string line = format_text("new point (%f, %f) in cell %d/%d, just moved %s from %d/%d (turned %d/%d), possible moves: ",
                                   N.tert[current_tert].x, N.tert[current_tert].y, current_cell, current_tert,
                                   kMoveNames[move], previous_cell, previous_tert, turn, turn_sum + turn);
    for (int m = 0; m < 6; ++m)
      if (ok[m]) line += format_text("%s ", kMoveNames[m]);
    print_message_string(line + "\n");
  }
  celtic_points.back().turn = turn;
  turn_sum += turn;
  ++celtic_cells[current_cell].mark[current_tert];
  ++P.mark[previous_tert];
  const CelticPathPoint& first = celtic_points[path.first];
  if (first.cell == current_cell && first.tert == current_tert) {
    if (celtic_trace_printing) print_message("Path completed!\n");
    path.closed = 1;
    // The closing turn brings the total to a multiple of 8, a whole number of full circles. A sum
    // of 6 gives t = -2, so the first point gets 2 and the total is 8.
    int t = turn_sum & 7;
    if (t >= 3) t -= 8;
    celtic_points[path.first].turn = -t;
    return 1;
  }
  celtic_points.push_back(new_point(current_cell, current_tert));
  ++path.count;
  return 1;
}

// Returns the number of points in the path; the nugatory count goes into the global, which the
// caller must reset first.
int count_nugatory_crossings(const CelticPath& path, std::vector<Vec3>* markers) {
  for (std::uint32_t i = 0; i < path.count; ++i) {
    const CelticPathPoint& p = celtic_points[path.first + i];
    if (p.sign == 0) continue;
    auto midpoint = [&](std::uint32_t j) {
      Vec3 m;
      average_vectors(m, celtic_points[path.first + j].position,
                      celtic_points[path.first + (j + 1) % path.count].position);
      return m;
    };
    const Vec3 here = midpoint(i);
    // Looks ahead for the next crossing on the path and compares only that one. If it lies at the
    // same place, the path has made a loop without crossing anything in between.
    for (std::uint32_t n = 1; n <= path.count; ++n) {
      const std::uint32_t j = (i + n) % path.count;
      if (celtic_points[path.first + j].sign == 0) continue;
      const Vec3 there = midpoint(j);
      if (here.x == there.x && here.y == there.y && here.z == there.z) {
        ++celtic_nugatory;
        if (markers) markers->push_back(here);
      }
      break;
    }
  }
  if (static_cast<int>(path.count) < celtic_smallest_component) celtic_smallest_component = static_cast<int>(path.count);
  return static_cast<int>(path.count);
}

int trace_celtic_knot(int* segments, int* components) {
  if (celtic_cells.empty()) {
    complain("!No cells.");
    return 0;
  }
  // Restarting the hue gives an unchanged grid the same colours on each trace.
  next_hue = 33.0;
  celtic_trace_printing = 0;
  clear_celtic_paths();
  // Counts the steps of all paths together: 144 cells allow 720.
  const int kount_limit = 5 * static_cast<int>(celtic_cells.size());
  int kount = 0;
  while (start_celtic_path(false)) {
    if (static_cast<int>(celtic_paths.size()) > kMaxPaths) {
      complain("!String limit exceeded, aborting!  Probably due to bad breakline pattern.");
      return 0;
    }
    while (step_celtic_path()) {
      if (++kount == kount_limit + 1) {
        print_message(format_text("!Infinite loop detected!!  Aborting!!  (kount = %d, kount_limit = %d", kount_limit + 1,
                                  kount_limit));
        return 0;
      }
    }
    if (bad_path) {
      complain("!Bad path found.");
      return 0;
    }
  }
  // Reset here because the passes below only add to these counters or lower the minimum.
  celtic_crossings = celtic_nugatory = 0;
  celtic_smallest_component = 1000000;
  over_under_pass();
  for (const CelticPath& p : celtic_paths) count_nugatory_crossings(p, nullptr);
  if (par::verbose)
    print_message_string(format_text("%d knot path segments in ", kount) +
                         format_count_noun(static_cast<int>(celtic_paths.size()), "component") + ", " +
                         format_count_noun(celtic_crossings, "crossing") + ", " +
                         format_count_noun(celtic_nugatory, "nugatory crossing") + ", smallest component " +
                         format_count_noun(celtic_smallest_component, "point") + "\n");
  if (segments) *segments = kount;
  if (components) *components = static_cast<int>(celtic_paths.size());
  return 1;
}

void list_celtic_path(const CelticPath& path) {
  for (std::uint32_t i = 0; i < path.count; ++i) {
    const CelticPathPoint& p = celtic_points[path.first + i];
    std::string line = format_text("%d: (%f, %f), turning angle = %d ", i, p.position.x, p.position.y, p.turn);
    // The partner is numbered within the whole point list, while i counts from the start of this
    // path.
    line += p.partner >= 0 ? format_text("crosses edge %d.\n", p.partner) : std::string("\n");
    print_message_string(line);
  }
}
