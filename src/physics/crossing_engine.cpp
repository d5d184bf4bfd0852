#include "physics/crossing_engine.h"

#include <algorithm>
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
  bool accept_degenerate = false;  // the last resort: every touching pair counts as before
  bool degenerate = false;
  std::string trace;  // the Debug traces of this attempt, printed when it stands
};

// One crossing found by the pair test, kept until all are sorted into the iterator's order.
struct FoundCrossing {
  int i, j;    // the edges as the iterator hands them (i first)
  int ci, cj;  // their components
  int over, under, sign;
  double over_t, under_t, x, y, over_direction;
};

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
  if (!intersect_segments_2d(flat[i], flat[ni], flat[j], flat[nj], &point, &s, &u)) {
    // Touching without a proper crossing: an end on the other edge, or overlapping edges.
    if (gap <= tol && !state.accept_degenerate) state.degenerate = true;
    return false;
  }
  const double dxi = flat[ni].x - flat[i].x, dyi = flat[ni].y - flat[i].y;
  const double dxj = flat[nj].x - flat[j].x, dyj = flat[nj].y - flat[j].y;
  const double li = std::sqrt(dxi * dxi + dyi * dyi), lj = std::sqrt(dxj * dxj + dyj * dyj);
  if (!state.accept_degenerate && (s <= tol || li - s <= tol || u <= tol || lj - u <= tol)) {
    state.degenerate = true;
    return false;
  }
  const double ti = s / li;
  const double tj = u / lj;
  const double* depth = d.bead_depths.data();
  const double di = depth[i] + ti * (depth[ni] - depth[i]);
  const double dj = depth[j] + tj * (depth[nj] - depth[j]);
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

void record_found(CrossingDiagram& d, const DiagramSource& src, const FoundCrossing& f) {
  d.crossing_writhe += f.sign;
  if (src.linking_matrix) src.linking_matrix[f.ci * src.component_count + f.cj] += f.sign;
  const int r = new_crossing_record(d, src.positions, f.over, f.under, f.sign, f.over_t, f.under_t, f.x, f.y);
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
// pure quarter turn about y and about x.
void choose_projection_matrix() {
  Mat4 m = home_view_matrix;
  if (xing_projection == 1) m = mat_rotation(90.0, 0.0, 1.0, 0.0);
  if (xing_projection == 2) m = mat_rotation(90.0, 1.0, 0.0, 0.0);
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

int new_crossing_record(CrossingDiagram& d, const Vec3* positions, int over, int under, int sign, double over_t,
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
  for (int segment : {over, under}) {
    const double t = d.parameter_on_segment(r, segment);
    int* link = &d.segment_first_crossing[segment];
    while (*link >= 0 && d.parameter_on_segment(*link, segment) < t) {
      CrossingRecord& before = d.crossing_list[*link];
      link = before.over_segment == segment ? &before.next_on_over : &before.next_on_under;
    }
    CrossingRecord& me = d.crossing_list[r];
    (me.over_segment == segment ? me.next_on_over : me.next_on_under) = *link;
    *link = r;
    ++d.segment_crossing_counts[segment];
  }
  return r;
}

namespace {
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
  search_projection(d, src, state, grid, linking_before);
  d.view_turns = 0;
  if (state.degenerate) {
    // Seen along a slightly turned direction, the same link gives a generic diagram; its
    // crossings are then placed back on the edges as the caller's projection shows them.
    const std::vector<Vec3> flat(d.projected_beads.begin(), d.projected_beads.begin() + n);
    const std::vector<double> depth(d.bead_depths.begin(), d.bead_depths.begin() + n);
    for (int k = 0; k < kTiltTries && state.degenerate; ++k) {
      tilt_projection(d, flat, depth, n, k);
      d.view_turns = k + 1;
      state.tolerance = kVertexTolerance * projection_size(d.projected_beads, n);
      search_projection(d, src, state, grid, linking_before);
    }
    std::copy(flat.begin(), flat.end(), d.projected_beads.begin());
    std::copy(depth.begin(), depth.end(), d.bead_depths.begin());
    if (state.degenerate) {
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

int check_crossing_preconditions() {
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
  const int estimate = count_projection_crossings(kAxisZ);
  if (estimate >= 334) {
    complain_with_int("!too many crossings (%d)", estimate);
    return 0;
  }
  return 1;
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

unsigned find_crossings() {
  CrossingDiagram& d = current_diagram;
  const std::size_t n = static_cast<std::size_t>(std::max(bead_count, 0));
  // The per-bead arrays only grow, keeping 20 spare slots.
  if (d.projected_beads.size() < n) {
    d.projected_beads.assign(n + 20, Vec3{});
    d.bead_depths.assign(n + 20, 0.0);
  }
  choose_projection_matrix();
  if (xing_projection == 8) {
    refresh_view_projection();
  }
  const double started = seconds_since_start();
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 p;
    if (xing_projection == 8) {
      project_to_view_window(p.data(), bead_positions[i].data());
      p.z = -p.z;  // window depth grows away from the viewer
    } else {
      transform_point(p, xing_matrix, bead_positions[i]);
    }
    d.bead_depths[i] = p.z;
    p.z = 0.0;
    d.projected_beads[i] = p;
  }
  const bool trace = par::Debug >= 3;
  if (trace) print_to_stdout("\n");
  DiagramSource src = current_link_source();
  src.between_components = xing_between_components;
  src.linking_matrix = linking_matrix.empty() ? nullptr : linking_matrix.data();
  src.trace = trace;
  build_crossing_diagram(d, src);
  if (par::Debug) print_message(format_text("%f s\n", seconds_since_start() - started));
  if (trace) print_crossing_chains();
  if (!xing_between_components) post_data_int('w', d.crossing_writhe);
  return d.crossing_count();
}

void free_crossing_list() { current_diagram.crossing_list.clear(); }

int count_crossings() {
  const int n = static_cast<int>(find_crossings());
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
    out.push_back(CrossingPoint{Vec3{r.x, r.y, 0.0}, r.angle, r.sign});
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
