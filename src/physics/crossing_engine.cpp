#include "physics/crossing_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "command/if_until.h"
#include "command/reset.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "physics/average_crossing_number.h"
#include "physics/dowker_codes.h"
#include "physics/gauss_code_builder.h"
#include "physics/linking_number.h"

CrossingDiagram current_diagram;
PairSearch crossing_pair_search = PairSearch::kAutomatic;
int xing_projection = 4;
int xing_projection_index = 2;
double xing_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
bool xing_between_components = false;
bool xing_closed_required = true;
std::vector<int> linking_matrix;

namespace {
const char* const kProjectionNames[] = {"x", "y", "z", "view", "test"};
constexpr double kDegrees = 180.0 / M_PI;
// Below this many edges every pair is tested directly; the grid costs more than it saves.
constexpr int kGridMinimumEdges = 96;

int last_edge(const ComponentRecord& r) { return r.closed ? r.last : r.last - 1; }

// A projection is generic when every crossing is a proper crossing of two edges away from their
// ends. Two flat edges that meet within this distance of an end of either (a bead seen on
// another edge, two beads seen as one, edges seen overlapping) make it degenerate; the
// distance is relative to the size of the projection, far above rounding error and far below
// any real gap between edges.
constexpr double kVertexTolerance = 1e-9;
// A degenerate projection is seen again along a direction turned by kTiltAngle radians about
// an axis in the picture plane, a new axis each try, until it is generic.
constexpr double kTiltAngle = 1e-4;
constexpr int kTiltTries = 8;

// How the pair search went: a degenerate pair stops it, and the diagram is built again.
struct SearchState {
  double tolerance = 0.0;  // kVertexTolerance in projected units
  double depth_tolerance = 0.0;  // the same in depth: two edges at one depth where they cross meet
  bool accept_degenerate = false;  // the last resort: every touching pair counts as before
  bool degenerate = false;
  int degenerate_i = -1, degenerate_j = -1;  // the pair that made it so
  std::string trace;  // the Debug traces of this attempt, printed when it stands
};

void mark_degenerate(SearchState& state, int i, int j) {
  state.degenerate = true;
  state.degenerate_i = i;
  state.degenerate_j = j;
}

// One crossing found by the pair test, kept until all are sorted into the iterator's order.
struct FoundCrossing {
  int i, j;    // the edges as the iterator hands them (i first)
  int ci, cj;  // their components
  int over, under, sign;
  double over_t, under_t, x, y, over_direction;
};

bool equal_points(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Whether edge j starts where edge i ends after a run of beads all at that one point (a bead
// repeated in the link's file): the two edges meet there as neighbours do, which is no
// crossing and no fault of the projection.
bool joined_through_one_point(const DiagramSource& src, int i, int j) {
  const int ni = src.next[i];
  if (!equal_points(src.positions[ni], src.positions[j])) return false;
  for (int b = ni, steps = 0; steps < src.bead_count && equal_points(src.positions[b], src.positions[ni]);
       b = src.next[b], ++steps)
    if (b == j) return true;
  return false;
}

// The pair test on edges i and j (i handed first). False when they don't cross, and when the
// pair makes the projection degenerate (then state.degenerate is set).
bool test_pair(const CrossingDiagram& d, const DiagramSource& src, SearchState& state, int i, int j,
               FoundCrossing& f) {
  const Vec3* flat = d.projected_beads.data();
  const int ni = src.next[i], nj = src.next[j];
  // Closeness of the flat edges first: boxes widened by the margin, then the distance.
  for (int k = 0; k < 2; ++k) {
    const double pmin = std::min(flat[i][k], flat[ni][k]), pmax = std::max(flat[i][k], flat[ni][k]);
    const double qmin = std::min(flat[j][k], flat[nj][k]), qmax = std::max(flat[j][k], flat[nj][k]);
    if (pmax + src.box_margin < qmin || qmax + src.box_margin < pmin) return false;
  }
  Vec3 cp, cq;
  const double gap = compute_closest_approach(flat[i], flat[ni], flat[j], flat[nj], cp, cq);
  if (gap > 0.01) return false;
  Vec3 point;
  double s = 0.0, u = 0.0;
  const double tol = state.tolerance;
  if (joined_through_one_point(src, i, j) || joined_through_one_point(src, j, i)) return false;
  if (!intersect_segments_2d(flat[i], flat[ni], flat[j], flat[nj], &point, &s, &u)) {
    // Touching without a proper crossing: an end on the other edge, or overlapping edges.
    if (gap <= tol && !state.accept_degenerate) mark_degenerate(state, i, j);
    return false;
  }
  const double dxi = flat[ni].x - flat[i].x, dyi = flat[ni].y - flat[i].y;
  const double dxj = flat[nj].x - flat[j].x, dyj = flat[nj].y - flat[j].y;
  const double li = std::sqrt(dxi * dxi + dyi * dyi), lj = std::sqrt(dxj * dxj + dyj * dyj);
  if (!state.accept_degenerate && (s <= tol || li - s <= tol || u <= tol || lj - u <= tol)) {
    mark_degenerate(state, i, j);
    return false;
  }
  const double ti = s / li;
  const double tj = u / lj;
  const double* depth = d.bead_depths.data();
  const double di = depth[i] + ti * (depth[ni] - depth[i]);
  const double dj = depth[j] + tj * (depth[nj] - depth[j]);
  if (!state.accept_degenerate && std::fabs(di - dj) <= state.depth_tolerance) {
    mark_degenerate(state, i, j);
    return false;
  }
  const bool i_over = di > dj;  // ties make the second edge the over edge
  const double diri = std::atan2(dyi, dxi) * kDegrees, dirj = std::atan2(dyj, dxj) * kDegrees;
  const double over_dir = i_over ? diri : dirj, under_dir = i_over ? dirj : diri;
  f.i = i;
  f.j = j;
  f.over = i_over ? i : j;
  f.under = i_over ? j : i;
  f.over_t = i_over ? ti : tj;
  f.under_t = i_over ? tj : ti;
  f.sign = std::sin((under_dir - over_dir) / kDegrees) > 0.0 ? 1 : -1;
  f.x = point.x;
  f.y = point.y;
  f.over_direction = over_dir;
  if (src.trace)
    state.trace += format_text("xing %d: cyl %d %s%d   %f %f  %d\n", static_cast<int>(d.crossing_list.size()), i,
                               i_over ? "over " : "under ", j, ti, tj, f.sign);
  return true;
}

// The record goes in unlinked: the search links every chain once it has found them all.
void record_found(CrossingDiagram& d, const DiagramSource& src, const FoundCrossing& f) {
  d.crossing_writhe += f.sign;
  if (src.linking_matrix) src.linking_matrix[f.ci * src.component_count + f.cj] += f.sign;
  const int r = append_crossing_record(d, src.positions, f.over, f.under, f.sign, f.over_t, f.under_t, f.x, f.y);
  d.crossing_list[r].angle = (f.over_direction + 45.0) / kDegrees;
}

// The component boxes (object space) for the between-components iterator.
void component_boxes(const DiagramSource& src, std::vector<Vec3>& mins, std::vector<Vec3>& maxs) {
  mins.assign(src.component_count, Vec3{});
  maxs.assign(src.component_count, Vec3{});
  for (int c = 0; c < src.component_count; ++c) {
    const ComponentRecord& r = src.components[c];
    Vec3 lo = src.positions[r.first], hi = lo;
    for (int b = r.first + 1; b <= r.last; ++b) {
      min_vector(lo, lo, src.positions[b]);
      max_vector(hi, hi, src.positions[b]);
    }
    mins[c] = lo;
    maxs[c] = hi;
  }
}

// Every pair exactly as the store's iterators hand them, tested in that order.
void search_every_pair(CrossingDiagram& d, const DiagramSource& src, SearchState& state) {
  FoundCrossing f{};
  auto test = [&](int i, int ci, int j, int cj) {
    if (state.degenerate || !test_pair(d, src, state, i, j, f)) return;
    f.ci = ci;
    f.cj = cj;
    record_found(d, src, f);
  };
  if (src.between_components) {
    if (src.component_count < 2) return;
    std::vector<Vec3> mins, maxs;
    component_boxes(src, mins, maxs);
    for (int a = 0; a < src.component_count; ++a)
      for (int b = a + 1; b < src.component_count; ++b) {
        if (!do_boxes_overlap(mins[a], maxs[a], mins[b], maxs[b])) continue;
        for (int i = src.components[a].first; i <= last_edge(src.components[a]); ++i)
          for (int j = src.components[b].first; j <= last_edge(src.components[b]); ++j) test(i, a, j, b);
      }
    return;
  }
  for (int a = 0; a < src.component_count; ++a) {
    const ComponentRecord& ra = src.components[a];
    const int ea = last_edge(ra);
    const bool long_enough = ra.last - ra.first >= 3;
    for (int i = ra.first; i <= ea; ++i) {
      if (long_enough) {
        const int j0 = src.next[src.next[i]];
        if (i < j0) {
          const int jmax = (ra.closed && i == ra.first) ? ea - 1 : ea;
          for (int j = j0; j <= jmax; ++j) test(i, a, j, a);
        }
      }
      for (int b = a + 1; b < src.component_count; ++b)
        for (int j = src.components[b].first; j <= last_edge(src.components[b]); ++j) test(i, a, j, b);
    }
  }
}

// Candidates from a grid over the projection, tested, then sorted into the iterator's order
// (component pair first when only pairs between components are tested).
void search_by_grid(CrossingDiagram& d, const DiagramSource& src, SearchState& state) {
  std::vector<std::pair<int, int>> pairs;
  if (!collect_overlapping_edge_pairs(d.projected_beads.data(), src.next, src.components, src.component_count,
                                      src.between_components, pairs)) {
    search_every_pair(d, src, state);
    return;
  }
  std::vector<int> component(src.bead_count, 0);
  for (int c = 0; c < src.component_count; ++c)
    for (int b = src.components[c].first; b <= src.components[c].last; ++b) component[b] = c;
  std::vector<char> boxes_meet;
  if (src.between_components) {
    std::vector<Vec3> mins, maxs;
    component_boxes(src, mins, maxs);
    const int n = src.component_count;
    boxes_meet.assign(static_cast<std::size_t>(n) * n, 0);
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) boxes_meet[a * n + b] = do_boxes_overlap(mins[a], maxs[a], mins[b], maxs[b]);
  }
  std::vector<FoundCrossing> found;
  FoundCrossing f{};
  for (const auto& [i, j] : pairs) {
    const int ci = component[i], cj = component[j];
    if (src.between_components && !boxes_meet[ci * src.component_count + cj]) continue;
    if (!test_pair(d, src, state, i, j, f)) {
      if (state.degenerate) return;
      continue;
    }
    f.ci = ci;
    f.cj = cj;
    found.push_back(f);
  }
  if (src.between_components)
    std::sort(found.begin(), found.end(), [](const FoundCrossing& a, const FoundCrossing& b) {
      return std::tie(a.ci, a.cj, a.i, a.j) < std::tie(b.ci, b.cj, b.i, b.j);
    });
  else
    std::sort(found.begin(), found.end(),
              [](const FoundCrossing& a, const FoundCrossing& b) { return std::tie(a.i, a.j) < std::tie(b.i, b.j); });
  for (const FoundCrossing& c : found) record_found(d, src, c);
}

// The matrix of a projection other than view: the home view's rotation, or for x and y a
// pure quarter turn about y and about x (the frames of the directions -x and y).
void choose_projection_matrix() {
  Mat4 m = home_view_matrix;
  if (xing_projection == 1) m = projection_frame_for_direction(Vec3{-1.0, 0.0, 0.0});
  if (xing_projection == 2) m = projection_frame_for_direction(Vec3{0.0, 1.0, 0.0});
  std::copy(m.begin(), m.end(), xing_matrix);
}

void print_to_stdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}
}  // namespace

bool collect_overlapping_edge_pairs(const Vec3* flat, const std::int32_t* next, const ComponentRecord* components,
                                    int component_count, bool between_components,
                                    std::vector<std::pair<int, int>>& out) {
  out.clear();
  struct Edge {
    double x0, y0, x1, y1;  // its flat box
    int bead, component;
    int cx0, cy0, cx1, cy1;  // the cells its box covers
  };
  // Kept from call to call, so that a large link allocates nothing once its first diagram is made.
  static thread_local std::vector<Edge> edges;
  static thread_local std::vector<int> start, members, fill;
  std::size_t count = 0;
  for (int c = 0; c < component_count; ++c)
    count += static_cast<std::size_t>(std::max(0, last_edge(components[c]) - components[c].first + 1));
  edges.resize(count);
  std::size_t k = 0;
  for (int c = 0; c < component_count; ++c)
    for (int i = components[c].first; i <= last_edge(components[c]); ++i) {
      const Vec3 &a = flat[i], &b = flat[next[i]];
      Edge& e = edges[k++];
      e.x0 = std::min(a.x, b.x);
      e.y0 = std::min(a.y, b.y);
      e.x1 = std::max(a.x, b.x);
      e.y1 = std::max(a.y, b.y);
      e.bead = i;
      e.component = c;
    }
  if (edges.size() < 2) return true;
  double gx0 = edges[0].x0, gy0 = edges[0].y0, gx1 = edges[0].x1, gy1 = edges[0].y1, span = 0.0;
  for (const Edge& e : edges) {
    gx0 = std::min(gx0, e.x0);
    gy0 = std::min(gy0, e.y0);
    gx1 = std::max(gx1, e.x1);
    gy1 = std::max(gy1, e.y1);
    span += std::max(e.x1 - e.x0, e.y1 - e.y0);
  }
  if (!std::isfinite(gx1 - gx0) || !std::isfinite(gy1 - gy0) || !std::isfinite(span)) return false;
  // Cells about the size of an edge, at most a few per edge.
  const double n_edges = static_cast<double>(edges.size());
  double h = std::max(span / n_edges, 1e-12);
  const double limit = 4.0 * n_edges + 16.0;
  auto cells_along = [&](double extent) { return std::floor(extent / h) + 1.0; };
  while (cells_along(gx1 - gx0) * cells_along(gy1 - gy0) > limit) h *= 1.5;
  const int nx = static_cast<int>(cells_along(gx1 - gx0)), ny = static_cast<int>(cells_along(gy1 - gy0));
  // Any monotone map of coordinates to cells finds every overlapping pair once; each edge's
  // cells are worked out once.
  const double inv_h = 1.0 / h;
  auto cell_x = [&](double x) { return std::clamp(static_cast<int>((x - gx0) * inv_h), 0, nx - 1); };
  auto cell_y = [&](double y) { return std::clamp(static_cast<int>((y - gy0) * inv_h), 0, ny - 1); };
  const std::size_t cells = static_cast<std::size_t>(nx) * ny;
  start.assign(cells + 1, 0);
  for (Edge& e : edges) {
    e.cx0 = cell_x(e.x0);
    e.cx1 = cell_x(e.x1);
    e.cy0 = cell_y(e.y0);
    e.cy1 = cell_y(e.y1);
    for (int cy = e.cy0; cy <= e.cy1; ++cy)
      for (int cx = e.cx0; cx <= e.cx1; ++cx) ++start[static_cast<std::size_t>(cy) * nx + cx + 1];
  }
  for (std::size_t c = 1; c <= cells; ++c) start[c] += start[c - 1];
  members.resize(static_cast<std::size_t>(start[cells]));
  fill.assign(start.begin(), start.end() - 1);
  for (int m = 0; m < static_cast<int>(edges.size()); ++m) {
    const Edge& e = edges[m];
    for (int cy = e.cy0; cy <= e.cy1; ++cy)
      for (int cx = e.cx0; cx <= e.cx1; ++cx) members[fill[static_cast<std::size_t>(cy) * nx + cx]++] = m;
  }
  for (std::size_t cell = 0; cell < cells; ++cell) {
    const int first = start[cell], end = start[cell + 1];
    if (end - first < 2) continue;
    const int cy = static_cast<int>(cell / nx), cx = static_cast<int>(cell % nx);
    for (int p = first; p < end; ++p) {
      const Edge& a = edges[members[p]];
      for (int q = p + 1; q < end; ++q) {
        const Edge& b = edges[members[q]];
        if (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0) continue;
        // A pair sharing several cells is taken in the cell of its boxes' common lower corner.
        if (std::max(a.cx0, b.cx0) != cx || std::max(a.cy0, b.cy0) != cy) continue;
        const Edge& lo = a.bead < b.bead ? a : b;
        const Edge& hi = a.bead < b.bead ? b : a;
        if (lo.component == hi.component) {
          if (between_components) continue;
          const ComponentRecord& r = components[lo.component];
          if (hi.bead < lo.bead + 2) continue;
          if (r.closed && lo.bead == r.first && hi.bead == r.last) continue;
        }
        out.emplace_back(lo.bead, hi.bead);
      }
    }
  }
  return true;
}

int append_crossing_record(CrossingDiagram& d, const Vec3* positions, int over, int under, int sign, double over_t,
                           double under_t, double x, double y) {
  const int r = static_cast<int>(d.crossing_list.size());
  CrossingRecord c;
  c.id = r;
  c.sign = sign;
  c.under_segment = under;
  c.over_segment = over;
  c.under_t = under_t;
  c.over_t = over_t;
  c.x = x;
  c.y = y;
  c.mean_z = (positions[over].z + positions[under].z) / 2.0;
  d.crossing_list.push_back(c);
  return r;
}

void link_crossing_chains(CrossingDiagram& d, std::size_t segments) {
  std::fill(d.segment_first_crossing.begin(), d.segment_first_crossing.begin() + static_cast<std::ptrdiff_t>(segments),
            -1);
  std::fill(d.segment_crossing_counts.begin(),
            d.segment_crossing_counts.begin() + static_cast<std::ptrdiff_t>(segments), 0);
  struct Place {
    double t;
    int record;
  };
  // The records of each edge together (counted, then placed), then each edge's sorted.
  std::vector<std::size_t> start(segments + 1, 0);
  for (const CrossingRecord& c : d.crossing_list) {
    ++start[static_cast<std::size_t>(c.over_segment) + 1];
    ++start[static_cast<std::size_t>(c.under_segment) + 1];
  }
  for (std::size_t b = 0; b < segments; ++b) start[b + 1] += start[b];
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  std::vector<Place> places(start[segments]);
  // A parameter that is no number goes first on its edge.
  const auto key = [](double t) { return std::isnan(t) ? -HUGE_VAL : t; };
  for (std::size_t r = 0; r < d.crossing_list.size(); ++r) {
    const CrossingRecord& c = d.crossing_list[r];
    places[fill[static_cast<std::size_t>(c.over_segment)]++] = Place{key(c.over_t), static_cast<int>(r)};
    places[fill[static_cast<std::size_t>(c.under_segment)]++] = Place{key(c.under_t), static_cast<int>(r)};
  }
  for (std::size_t b = 0; b < segments; ++b) {
    const std::size_t first = start[b], end = start[b + 1];
    if (first == end) continue;
    // By parameter; of equal parameters the later record first, as linking each record in
    // front of the first one whose parameter is at least its own leaves them.
    std::sort(places.begin() + static_cast<std::ptrdiff_t>(first), places.begin() + static_cast<std::ptrdiff_t>(end),
              [](const Place& x, const Place& y) { return x.t < y.t || (x.t == y.t && x.record > y.record); });
    const int segment = static_cast<int>(b);
    d.segment_first_crossing[b] = places[first].record;
    d.segment_crossing_counts[b] = static_cast<int>(end - first);
    for (std::size_t k = first; k < end; ++k) {
      CrossingRecord& me = d.crossing_list[static_cast<std::size_t>(places[k].record)];
      (me.over_segment == segment ? me.next_on_over : me.next_on_under) = k + 1 < end ? places[k + 1].record : -1;
    }
  }
}

namespace {
// Two crossings at one point of an edge (three edges through one point of the picture) leave
// their order along the edges undecided: that projection is degenerate too.
void check_crossings_apart(const CrossingDiagram& d, const DiagramSource& src, SearchState& state) {
  const Vec3* flat = d.projected_beads.data();
  for (int b = 0; b < src.bead_count; ++b) {
    if (d.segment_crossing_counts[b] < 2) continue;
    const Vec3 &p = flat[b], &q = flat[src.next[b]];
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    int r = d.segment_first_crossing[b];
    for (int s = d.next_on_segment(r, b); s >= 0; r = s, s = d.next_on_segment(s, b))
      if ((d.parameter_on_segment(s, b) - d.parameter_on_segment(r, b)) * length <= state.tolerance) {
        const CrossingRecord& c = d.crossing_list[s];
        mark_degenerate(state, b, c.over_segment == b ? c.under_segment : c.over_segment);
        return;
      }
  }
}

// One search of the projection in d.projected_beads and d.bead_depths.
void search_projection(CrossingDiagram& d, const DiagramSource& src, SearchState& state, bool grid,
                       const std::vector<int>& linking_before) {
  const std::size_t n = static_cast<std::size_t>(std::max(src.bead_count, 0));
  d.crossing_list.clear();
  d.crossing_writhe = 0;
  std::fill(d.segment_first_crossing.begin(), d.segment_first_crossing.begin() + n, -1);
  std::fill(d.segment_crossing_counts.begin(), d.segment_crossing_counts.begin() + n, 0);
  if (src.linking_matrix) std::copy(linking_before.begin(), linking_before.end(), src.linking_matrix);
  state.degenerate = false;
  state.trace.clear();
  if (grid)
    search_by_grid(d, src, state);
  else
    search_every_pair(d, src, state);
  // A degenerate search is made again along a turned direction: its chains are never read.
  if (state.degenerate && !state.accept_degenerate) return;
  link_crossing_chains(d, n);
  if (!state.accept_degenerate) check_crossings_apart(d, src, state);
}

// The picture's size: the largest extent of the flat beads (at least 1).
// The box of the first n (n >= 1) flat beads.
void flat_box(const std::vector<Vec3>& flat, std::size_t n, Vec3& lo, Vec3& hi) {
  lo = hi = flat[0];
  for (std::size_t i = 1; i < n; ++i) {
    min_vector(lo, lo, flat[i]);
    max_vector(hi, hi, flat[i]);
  }
}

double projection_size(const std::vector<Vec3>& flat, std::size_t n) {
  if (n == 0) return 1.0;
  Vec3 lo, hi;
  flat_box(flat, n, lo, hi);
  return std::max({1.0, hi.x - lo.x, hi.y - lo.y});
}

// The extent of the first n depths (at least 1).
double depth_size(const std::vector<double>& depth, std::size_t n) {
  if (n == 0) return 1.0;
  const auto [lo, hi] = std::minmax_element(depth.begin(), depth.begin() + static_cast<std::ptrdiff_t>(n));
  return std::max(1.0, *hi - *lo);
}

// The projection seen along a direction turned by kTiltAngle about axis k of the picture plane
// (angles a golden turn apart, none along x or y, where lattice knots line up). Depths are
// scaled to the picture's size first, so the turn moves beads alike in every projection.
void tilt_projection(CrossingDiagram& d, const std::vector<Vec3>& flat, const std::vector<double>& depth,
                     std::size_t n, int k) {
  if (n == 0) return;
  Vec3 lo, hi;
  flat_box(flat, n, lo, hi);
  const auto [dmin, dmax] = std::minmax_element(depth.begin(), depth.begin() + static_cast<std::ptrdiff_t>(n));
  const double dlo = *dmin, dhi = *dmax;
  const double size = std::max(hi.x - lo.x, hi.y - lo.y);
  const double depth_scale = dhi > dlo && size > 0.0 ? size / (dhi - dlo) : 1.0;
  const double cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2, cz = (dlo + dhi) / 2 * depth_scale;
  const double phi = 0.5 + 2.399963229728653 * k;
  const double ax = std::cos(phi), ay = std::sin(phi);
  const double c = std::cos(kTiltAngle), sn = std::sin(kTiltAngle);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = flat[i].x - cx, y = flat[i].y - cy, z = depth[i] * depth_scale - cz;
    // Rodrigues' turn about (ax, ay, 0).
    const double along = ax * x + ay * y;
    const double rx = x * c + (ay * z) * sn + ax * along * (1 - c);
    const double ry = y * c + (-ax * z) * sn + ay * along * (1 - c);
    const double rz = z * c + (ax * y - ay * x) * sn;
    d.projected_beads[i] = Vec3{rx + cx, ry + cy, 0.0};
    d.bead_depths[i] = rz;
  }
}
}  // namespace

void build_crossing_diagram(CrossingDiagram& d, const DiagramSource& src) {
  const std::size_t n = static_cast<std::size_t>(std::max(src.bead_count, 0));
  d.segment_first_crossing.assign(std::max(d.segment_first_crossing.size(), n), -1);
  d.segment_crossing_counts.assign(std::max(d.segment_crossing_counts.size(), n), 0);
  int edges = 0;
  for (int c = 0; c < src.component_count; ++c) edges += last_edge(src.components[c]) - src.components[c].first + 1;
  const bool grid = crossing_pair_search == PairSearch::kGrid ||
                    (crossing_pair_search == PairSearch::kAutomatic && !src.trace && edges >= kGridMinimumEdges);
  std::vector<int> linking_before;
  if (src.linking_matrix)
    linking_before.assign(src.linking_matrix,
                          src.linking_matrix + static_cast<std::size_t>(src.component_count) * src.component_count);
  SearchState state;
  state.tolerance = kVertexTolerance * projection_size(d.projected_beads, n);
  state.depth_tolerance = kVertexTolerance * depth_size(d.bead_depths, n);
  search_projection(d, src, state, grid, linking_before);
  d.view_turns = 0;
  d.singular_edges[0] = d.singular_edges[1] = -1;
  if (state.degenerate) {
    // Seen along a slightly turned direction, the same link gives a generic diagram; its
    // crossings are then placed back on the edges as the caller's projection shows them.
    const std::vector<Vec3> flat(d.projected_beads.begin(), d.projected_beads.begin() + n);
    const std::vector<double> depth(d.bead_depths.begin(), d.bead_depths.begin() + n);
    for (int k = 0; k < kTiltTries && state.degenerate; ++k) {
      tilt_projection(d, flat, depth, n, k);
      d.view_turns = k + 1;
      state.tolerance = kVertexTolerance * projection_size(d.projected_beads, n);
      state.depth_tolerance = kVertexTolerance * depth_size(d.bead_depths, n);
      search_projection(d, src, state, grid, linking_before);
    }
    std::copy(flat.begin(), flat.end(), d.projected_beads.begin());
    std::copy(depth.begin(), depth.end(), d.bead_depths.begin());
    if (state.degenerate) {
      d.singular_edges[0] = state.degenerate_i;
      d.singular_edges[1] = state.degenerate_j;
      state.accept_degenerate = true;
      search_projection(d, src, state, grid, linking_before);
      d.view_turns = -1;
    } else {
      for (CrossingRecord& r : d.crossing_list) {
        const Vec3& a = flat[r.over_segment];
        const Vec3& b = flat[src.next[r.over_segment]];
        r.x = a.x + r.over_t * (b.x - a.x);
        r.y = a.y + r.over_t * (b.y - a.y);
        r.angle = (std::atan2(b.y - a.y, b.x - a.x) * kDegrees + 45.0) / kDegrees;
      }
    }
  }
  if (src.trace) print_to_stdout(state.trace);
}

// ---- The engine of the current link ----

const char* xing_projection_name() { return kProjectionNames[std::clamp(xing_projection_index, 0, 4)]; }

int check_crossing_preconditions(int crossing_limit) {
  if (!link_loaded_or_complain()) return 0;
  if (bead_count > par::mxbx) {
    complain(format_text("!number of beads (%d) exceeds maximum number allowed (%d) for this operation, try setting "
                         "mxbx = %d\n",
                         bead_count, par::mxbx, bead_count));
    return 0;
  }
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    if (xing_closed_required && !r.closed) {
      complain_with_int("!component #%d is not closed", c);
      return 0;
    }
    if (r.last - r.first + 1 < 3) {
      complain_with_int("!component #%d has too few vertices", c);
      return 0;
    }
  }
  const CrossingDiagram& along_z = projection_diagram(projection_frame_for_direction(kAxisZ));
  const int estimate = static_cast<int>(along_z.crossing_count());
  if (estimate >= crossing_limit) {
    complain_with_int("!too many crossings (%d)", estimate);
    return 0;
  }
  return projection_is_a_diagram(along_z) ? 1 : 0;
}

DiagramSource current_link_source() {
  DiagramSource src;
  src.positions = bead_positions;
  src.next = bead_next;
  src.bead_count = bead_count;
  src.components = component_table.data();
  src.component_count = component_count;
  src.box_margin = par::close;
  return src;
}

namespace {
// The diagrams of the last few projections, with everything they were built from: a request
// with the same flat beads, depths, rings and settings gets the diagram again.
struct CachedDiagram {
  bool valid = false;
  std::vector<Vec3> flat;
  std::vector<double> depth;
  std::vector<std::int32_t> next;
  std::vector<std::array<int, 3>> components;
  double margin = 0.0;
  PairSearch search = PairSearch::kAutomatic;
  unsigned long long used = 0;
  CrossingDiagram diagram;
};
constexpr int kCachedDiagrams = 2;
CachedDiagram diagram_cache[kCachedDiagrams];
unsigned long long diagram_cache_clock = 0;

bool cached_for(const CachedDiagram& c, const CrossingDiagram& d, const DiagramSource& src) {
  const std::size_t n = static_cast<std::size_t>(std::max(src.bead_count, 0));
  if (!c.valid || c.flat.size() != n || c.components.size() != static_cast<std::size_t>(src.component_count) ||
      c.margin != src.box_margin || c.search != crossing_pair_search)
    return false;
  if (!std::equal(c.flat.begin(), c.flat.end(), d.projected_beads.begin(),
                  [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y; }) ||
      !std::equal(c.depth.begin(), c.depth.end(), d.bead_depths.begin()) ||
      !std::equal(c.next.begin(), c.next.end(), src.next))
    return false;
  for (int k = 0; k < src.component_count; ++k) {
    const ComponentRecord& r = src.components[k];
    if (c.components[k] != std::array<int, 3>{r.first, r.last, r.closed}) return false;
  }
  return true;
}

// The diagram of d's flat beads and depths for the whole link of src (every pair, no matrix),
// from the cache when it was built before.
const CrossingDiagram& cached_diagram(CrossingDiagram& d, const DiagramSource& src) {
  ++diagram_cache_clock;
  for (CachedDiagram& c : diagram_cache)
    if (cached_for(c, d, src)) {
      c.used = diagram_cache_clock;
      return c.diagram;
    }
  CachedDiagram* slot = &diagram_cache[0];
  for (CachedDiagram& c : diagram_cache)
    if (!c.valid || c.used < slot->used) slot = &c;
  const std::size_t n = static_cast<std::size_t>(std::max(src.bead_count, 0));
  slot->valid = false;
  slot->diagram.projected_beads.assign(d.projected_beads.begin(), d.projected_beads.begin() + n);
  slot->diagram.bead_depths.assign(d.bead_depths.begin(), d.bead_depths.begin() + n);
  build_crossing_diagram(slot->diagram, src);
  // A traced build prints as it goes: it is never kept, so that the next one prints again.
  if (src.trace) return slot->diagram;
  slot->flat = slot->diagram.projected_beads;
  slot->depth = slot->diagram.bead_depths;
  slot->next.assign(src.next, src.next + n);
  slot->components.clear();
  for (int k = 0; k < src.component_count; ++k) {
    const ComponentRecord& r = src.components[k];
    slot->components.push_back({r.first, r.last, r.closed});
  }
  slot->margin = src.box_margin;
  slot->search = crossing_pair_search;
  slot->used = diagram_cache_clock;
  slot->valid = true;
  return slot->diagram;
}

// The current link projected through a frame into d's per-bead arrays (grown as needed).
void project_link(CrossingDiagram& d, const double* frame) {
  const std::size_t n = static_cast<std::size_t>(std::max(bead_count, 0));
  if (d.projected_beads.size() < n) {
    d.projected_beads.assign(n + 20, Vec3{});
    d.bead_depths.assign(n + 20, 0.0);
  }
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 p;
    if (!frame) {
      project_to_view_window(p.data(), bead_positions[i].data());
      p.z = -p.z;  // window depth grows away from the viewer
    } else {
      transform_point(p, frame, bead_positions[i]);
    }
    d.bead_depths[i] = p.z;
    p.z = 0.0;
    d.projected_beads[i] = p;
  }
}

// current_diagram for the current projection: the cached diagram of the whole link, narrowed
// to the pairs of components whose boxes meet while only those are wanted, with the linking
// matrix (when present) summed from its records.
void build_current_diagram() {
  CrossingDiagram& d = current_diagram;
  choose_projection_matrix();
  if (xing_projection == 8) refresh_view_projection();
  const double started = seconds_since_start();
  project_link(d, xing_projection == 8 ? nullptr : xing_matrix);
  const bool trace = par::Debug >= 3;
  if (trace) print_to_stdout("\n");
  DiagramSource src = current_link_source();
  src.trace = trace;
  const CrossingDiagram& whole = cached_diagram(d, src);
  const std::size_t n = static_cast<std::size_t>(std::max(bead_count, 0));
  d.view_turns = whole.view_turns;
  d.singular_edges[0] = whole.singular_edges[0];
  d.singular_edges[1] = whole.singular_edges[1];
  d.segment_first_crossing.assign(std::max(d.segment_first_crossing.size(), n), -1);
  d.segment_crossing_counts.assign(std::max(d.segment_crossing_counts.size(), n), 0);
  std::vector<int> component(n, 0);
  for (int c = 0; c < component_count; ++c)
    for (int b = component_table[c].first; b <= component_table[c].last; ++b) component[b] = c;
  if (!xing_between_components) {
    d.crossing_list = whole.crossing_list;
    std::copy(whole.segment_first_crossing.begin(), whole.segment_first_crossing.begin() + n,
              d.segment_first_crossing.begin());
    std::copy(whole.segment_crossing_counts.begin(), whole.segment_crossing_counts.begin() + n,
              d.segment_crossing_counts.begin());
    d.crossing_writhe = whole.crossing_writhe;
  } else {
    // The crossings between components whose boxes overlap, component pair by component pair.
    std::vector<Vec3> mins, maxs;
    component_boxes(src, mins, maxs);
    std::vector<const CrossingRecord*> kept;
    for (const CrossingRecord& r : whole.crossing_list) {
      const int a = component[std::min(r.over_segment, r.under_segment)];
      const int b = component[std::max(r.over_segment, r.under_segment)];
      if (a != b && do_boxes_overlap(mins[a], maxs[a], mins[b], maxs[b])) kept.push_back(&r);
    }
    auto key = [&](const CrossingRecord* r) {
      const int i = std::min(r->over_segment, r->under_segment), j = std::max(r->over_segment, r->under_segment);
      return std::tuple(component[i], component[j], i, j);
    };
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const CrossingRecord* a, const CrossingRecord* b) { return key(a) < key(b); });
    d.crossing_list.clear();
    d.crossing_writhe = 0;
    for (const CrossingRecord* r : kept) {
      const int k = append_crossing_record(d, bead_positions, r->over_segment, r->under_segment, r->sign, r->over_t,
                                           r->under_t, r->x, r->y);
      d.crossing_list[k].angle = r->angle;
      d.crossing_writhe += r->sign;
    }
    link_crossing_chains(d, n);
  }
  if (!linking_matrix.empty())
    for (const CrossingRecord& r : d.crossing_list) {
      const int a = component[std::min(r.over_segment, r.under_segment)];
      const int b = component[std::max(r.over_segment, r.under_segment)];
      linking_matrix[static_cast<std::size_t>(a) * component_count + b] += r.sign;
    }
  if (par::Debug) print_message(format_text("%f s\n", seconds_since_start() - started));
  if (trace) print_crossing_chains();
}
}  // namespace

Mat4 projection_frame_for_direction(const Vec3& direction) {
  Vec3 d = direction;
  const double length = compute_length(d);
  if (!(length > 0.0) || !std::isfinite(length)) return mat_identity();
  if (length != 1.0) d = Vec3{d.x / length, d.y / length, d.z / length};
  // The turn about k = d x z by the angle between them (Rodrigues): R = I + s[k] + (1 - c)[k]^2
  // with s[k] = [d x z] unnormalised, so an axis direction gives exact zeros and ones.
  const double c = d.z;
  const double kx = d.y, ky = -d.x;  // d x z, of length sin
  double r[3][3];
  if (c <= -1.0 + 1e-15 && kx * kx + ky * ky < 1e-30) {
    // Away from the viewer: a half turn about x.
    const double h[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    std::copy(&h[0][0], &h[0][0] + 9, &r[0][0]);
  } else {
    const double f = 1.0 / (1.0 + c);  // (1 - c) / sin^2
    r[0][0] = 1.0 - f * ky * ky;
    r[0][1] = f * kx * ky;
    r[0][2] = ky;
    r[1][0] = f * kx * ky;
    r[1][1] = 1.0 - f * kx * kx;
    r[1][2] = -kx;
    r[2][0] = -ky;
    r[2][1] = kx;
    r[2][2] = 1.0 - f * (kx * kx + ky * ky);
  }
  Mat4 m = mat_identity();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[4 * col + row] = r[row][col];
  return m;
}

const CrossingDiagram& projection_diagram(const Mat4& frame) {
  static CrossingDiagram scratch;
  project_link(scratch, frame.data());
  return cached_diagram(scratch, current_link_source());
}

namespace {
bool same_point(const Vec3& a, const Vec3& b) {
  const double size = std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
  return compute_point_distance(a, b) <= kVertexTolerance * size;
}
}  // namespace

bool projection_is_a_diagram(const CrossingDiagram& d) {
  if (d.view_turns >= 0) return true;
  const int i = d.singular_edges[0], j = d.singular_edges[1];
  if (i >= 0 && j >= 0 && i < bead_count && j < bead_count) {
    for (int a : {i, static_cast<int>(bead_next[i])})
      for (int b : {j, static_cast<int>(bead_next[j])})
        if (a != b && same_point(bead_positions[a], bead_positions[b])) {
          complain(format_text("!beads %d and %d lie on one point: the link has no diagram", std::min(a, b),
                               std::max(a, b)));
          return false;
        }
    complain(format_text("!edges %d and %d meet: the link passes through itself and has no diagram", std::min(i, j),
                         std::max(i, j)));
    return false;
  }
  complain("!the link passes through itself and has no diagram");
  return false;
}

unsigned find_crossings() {
  build_current_diagram();
  if (!xing_between_components) post_data_int('w', current_diagram.crossing_writhe);
  return current_diagram.crossing_count();
}

void free_crossing_list() { current_diagram.crossing_list.clear(); }

int count_crossings() {
  build_current_diagram();
  const int n = static_cast<int>(current_diagram.crossing_count());
  free_crossing_list();
  return n;
}

void list_z_crossings(std::vector<CrossingPoint>& out, bool& ok) {
  out.clear();
  if (!check_crossing_preconditions()) {
    ok = false;
    return;
  }
  const int saved = xing_projection;
  xing_projection = 4;
  find_crossings();
  xing_projection = saved;
  for (const CrossingRecord& r : current_diagram.crossing_list)
    out.push_back(CrossingPoint{Vec3{r.x, r.y, 0.0}, r.angle, r.sign, r.over_segment, r.under_segment});
  free_crossing_list();
  ok = true;
}

void set_xing_projection(const std::string& word, int count) {
  if (!graphics_on) {
    complain("only settable in graphics mode");
  } else if (count == 1) {
    int found = -1;
    for (int k = 0; k < 5; ++k)
      if (word == kProjectionNames[k]) found = k;
    if (found < 0) {
      complain("!unknown option, choose from:  x  y  z  view ");
    } else {
      xing_projection = 1 << found;
      xing_projection_index = found;
    }
  }
  print_formatted_string("current xing projection is: %s\n", xing_projection_name());
}

void choose_xing_projection(int projection) {
  for (int k = 0; k < 5; ++k)
    if (projection == 1 << k) {
      xing_projection = projection;
      xing_projection_index = k;
    }
}

CrossingLabelHooks crossing_label_hooks;

void label_crossings_in_view() {
  const CrossingLabelHooks& h = crossing_label_hooks;
  if (!h.labels_on || !h.bracket || !h.label || !h.labels_on()) return;
  if (!check_crossing_preconditions()) return;
  find_crossings();
  h.bracket(1);
  for (const CrossingRecord& r : current_diagram.crossing_list) {
    const Vec3& a = bead_positions[r.over_segment];
    const Vec3& b = bead_positions[bead_next[r.over_segment]];
    const double t = r.over_t;
    const double object[3] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    double window[3] = {0, 0, 0};
    project_to_view_window(window, object);
    h.label(r.sign, r.id + 1, window[0], window[1], r.angle);
  }
  h.bracket(0);
  free_crossing_list();
}

void reset_xing_projection() {
  xing_projection = 4;
  xing_projection_index = 2;
}

void print_crossing_chains() {
  const CrossingDiagram& d = current_diagram;
  std::string out = "\n";
  for (int b = 0; b < bead_count && b < static_cast<int>(d.segment_first_crossing.size()); ++b) {
    int r = d.segment_first_crossing[b];
    if (r < 0) continue;
    out += format_text("\ncyl %d: ", b);
    int last = r;
    for (; r >= 0; r = d.next_on_segment(r, b)) {
      const CrossingRecord& c = d.crossing_list[r];
      if (c.over_segment == b)
        out += format_text("over %d (%f) ", c.under_segment, c.over_t);
      else
        out += format_text("under %d (%f) ", c.over_segment, c.under_t);
      last = r;
    }
    out += format_text("x %f  y %f\n", d.crossing_list[last].x, d.crossing_list[last].y);
  }
  print_to_stdout(out);
}

void register_crossing_commands() {
  provide_if_measure("xings", [] { return static_cast<double>(count_crossings()); });
  provide_if_measure("nxings", [] { return static_cast<double>(count_crossings()); });
  provide_until_condition("Nxings", [](double n) { return count_crossings() != static_cast<int>(n); });
  provide_until_condition("NxingsLE", [](double n) { return count_crossings() > static_cast<int>(n); });
  // Reset gives the last diagram and its per-bead arrays back; the next build makes them anew.
  add_reset_step(ResetPlace::kViewBasics, [] { current_diagram = CrossingDiagram{}; });
  register_linking_commands();
  register_dowker_commands();
  install_gauss_code_builder();
}
