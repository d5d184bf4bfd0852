#include "construct/isotopy_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "construct/kept_link.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"

namespace {

// A ring of the link before the deformation, with the bead each point comes from (its mass and
// velocity go with it; a point added on an edge takes those of the edge's first bead).
struct Ring {
  std::vector<Vec3> points;
  std::vector<int> source;
  int closed = 1;
};

std::vector<Ring> rings_of_store() {
  std::vector<Ring> rings(static_cast<std::size_t>(component_count));
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    rings[c].closed = r.closed;
    for (int b = r.first; b <= r.last; ++b) {
      rings[c].points.push_back(bead_positions[b]);
      rings[c].source.push_back(b);
    }
  }
  return rings;
}

std::size_t points_in(const std::vector<Ring>& rings) {
  std::size_t n = 0;
  for (const Ring& r : rings) n += r.points.size();
  return n;
}

// Puts refined rings into the store (their records keep everything but first and last).
void install_rings(const std::vector<Ring>& rings, const KeptLink& saved) {
  int b = 0;
  for (std::size_t c = 0; c < rings.size(); ++c) {
    component_table[c].first = b;
    for (std::size_t k = 0; k < rings[c].points.size(); ++k, ++b) {
      const int from = rings[c].source[k];
      const bool own = k == 0 || rings[c].source[k - 1] != from;
      bead_positions[b] = rings[c].points[k];
      bead_velocities[b] = own ? saved.velocity(from) : Vec3{};
      bead_forces[b] = Vec3{};
      bead_rmass[b] = saved.rmass(from);
    }
    component_table[c].last = b - 1;
  }
  bead_count = b;
  link_all_components();
}

// Each listed edge (ring, index of its first point) gets its midpoint.
void split_edges_of(std::vector<Ring>& rings, std::vector<std::vector<char>>& marks) {
  for (std::size_t c = 0; c < rings.size(); ++c) {
    Ring& r = rings[c];
    Ring out;
    out.closed = r.closed;
    const std::size_t m = r.points.size();
    for (std::size_t k = 0; k < m; ++k) {
      out.points.push_back(r.points[k]);
      out.source.push_back(r.source[k]);
      if (!marks[c][k]) continue;
      const Vec3 &a = r.points[k], &b = r.points[(k + 1) % m];
      out.points.push_back(Vec3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
      out.source.push_back(r.source[k]);
    }
    r = std::move(out);
  }
}

double segment_gap(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
  Vec3 cp, cq;
  return compute_closest_approach(p0, p1, q0, q1, cp, cq);
}

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Below this ratio of height to longest side a triangle is too thin for its plane to be
// known to the bit: whatever comes near enough to pass through it is taken to.
constexpr double kThinTriangle = 1e-5;

// Refinements in a row whose walks get no further before a deformation is refused.
constexpr int kStalledRefinements = 8;

// A triangle of the sweep: its corners, normal and the normal's length, and its height over
// its longest side (every point of the triangle lies within that height of that side).
struct Triangle {
  Vec3 a, b, c, n;
  double area2 = 0.0, height = 0.0;
  bool thin = true;
  Triangle(const Vec3& a_, const Vec3& b_, const Vec3& c_) : a(a_), b(b_), c(c_) {
    n = cross(sub(b, a), sub(c, a));
    area2 = std::sqrt(dot(n, n));
    const double longest = std::max({compute_point_distance(a, b), compute_point_distance(b, c), compute_point_distance(c, a)});
    height = longest > 0.0 ? area2 / longest : 0.0;
    thin = !(height > kThinTriangle * longest);
  }
  bool contains_projection(const Vec3& x) const {
    return dot(cross(sub(b, a), sub(x, a)), n) >= 0 && dot(cross(sub(c, b), sub(x, b)), n) >= 0 &&
           dot(cross(sub(a, c), sub(x, c)), n) >= 0;
  }
  double plane_distance(const Vec3& x) const { return dot(sub(x, a), n) / area2; }
  double sides_gap(const Vec3& p, const Vec3& q) const {
    return std::min({segment_gap(p, q, a, b), segment_gap(p, q, b, c), segment_gap(p, q, c, a)});
  }
  // Whether the point keeps more than eps off the triangle. Farther than the height from the
  // sides it does; nearer, a thin triangle is taken to reach it, and any other is measured.
  bool point_clear(const Vec3& x, double eps) const {
    const double d = sides_gap(x, x);
    if (d <= eps) return false;
    if (d > height + eps) return true;
    if (thin) return false;
    return !contains_projection(x) || std::fabs(plane_distance(x)) > eps;
  }
  // Whether the segment keeps more than eps off the triangle (and so does not pass through
  // it), in the same way.
  bool segment_clear(const Vec3& p, const Vec3& q, double eps) const {
    const double d = sides_gap(p, q);
    if (d <= eps) return false;
    if (d > height + eps) return true;
    if (thin) return false;
    const double dp = plane_distance(p), dq = plane_distance(q);
    if (contains_projection(p) && std::fabs(dp) <= eps) return false;
    if (contains_projection(q) && std::fabs(dq) <= eps) return false;
    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
      const double t = dp / (dp - dq);
      const Vec3 x{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
      if (contains_projection(x)) return false;
    }
    return true;
  }
};

// The edges of the link sorted into cells, each under its box widened by the largest move of
// the step, so that a query finds every edge wherever its beads are during the step.
class EdgeGrid {
 public:
  void build(double widen) {
    edges_.clear();
    for_each_edge([&](int i, int) { edges_.push_back(i); });
    Vec3 lo = bead_positions[0], hi = lo;
    double length = 0.0;
    for (int b = 1; b < bead_count; ++b) {
      min_vector(lo, lo, bead_positions[b]);
      max_vector(hi, hi, bead_positions[b]);
    }
    for (int e : edges_) length += compute_point_distance(bead_positions[e], bead_positions[bead_next[e]]);
    widen_ = widen;
    cell_ = std::max(length / std::max<std::size_t>(edges_.size(), 1) + 2 * widen, 1e-9);
    origin_ = Vec3{lo.x - widen - cell_, lo.y - widen - cell_, lo.z - widen - cell_};
    const double limit = 8.0 * static_cast<double>(edges_.size()) + 64.0;
    for (;;) {
      double total = 1.0;
      for (int k = 0; k < 3; ++k) {
        dims_[k] = static_cast<int>(std::floor((hi[k] - lo[k] + 2 * (widen + cell_)) / cell_)) + 1;
        total *= dims_[k];
      }
      if (total <= limit) break;
      cell_ *= 1.25;
    }
    start_.assign(static_cast<std::size_t>(dims_[0]) * dims_[1] * dims_[2] + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
        members_.assign(start_.back(), 0);
        fill_.assign(start_.begin(), start_.end() - 1);
      }
      for (int e : edges_) {
        int lo_c[3], hi_c[3];
        range_of(bead_positions[e], bead_positions[bead_next[e]], widen_, lo_c, hi_c);
        for (int z = lo_c[2]; z <= hi_c[2]; ++z)
          for (int y = lo_c[1]; y <= hi_c[1]; ++y)
            for (int x = lo_c[0]; x <= hi_c[0]; ++x) {
              const std::size_t cell = index(x, y, z);
              if (pass == 0)
                ++start_[cell + 1];
              else
                members_[fill_[cell]++] = e;
            }
      }
    }
    stamp_.assign(static_cast<std::size_t>(bead_count), 0);
    query_ = 0;
  }
  // Calls f(edge) once for every edge whose cells meet the box of the three points.
  template <class F>
  bool each_near(const Vec3& a, const Vec3& b, const Vec3& c, F&& f) {
    if (++query_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      query_ = 1;
    }
    Vec3 lo = a, hi = a;
    for (const Vec3* p : {&b, &c}) {
      min_vector(lo, lo, *p);
      max_vector(hi, hi, *p);
    }
    int lo_c[3], hi_c[3];
    range_of(lo, hi, 0.0, lo_c, hi_c);
    for (int z = lo_c[2]; z <= hi_c[2]; ++z)
      for (int y = lo_c[1]; y <= hi_c[1]; ++y)
        for (int x = lo_c[0]; x <= hi_c[0]; ++x) {
          const std::size_t cell = index(x, y, z);
          for (std::uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
            const int e = members_[k];
            if (stamp_[e] == query_) continue;
            stamp_[e] = query_;
            if (!f(e)) return false;
          }
        }
    return true;
  }

 private:
  void range_of(const Vec3& p, const Vec3& q, double widen, int lo[3], int hi[3]) const {
    for (int k = 0; k < 3; ++k) {
      const double mn = std::min(p[k], q[k]) - widen, mx = std::max(p[k], q[k]) + widen;
      lo[k] = std::clamp(static_cast<int>(std::floor((mn - origin_[k]) / cell_)), 0, dims_[k] - 1);
      hi[k] = std::clamp(static_cast<int>(std::floor((mx - origin_[k]) / cell_)), 0, dims_[k] - 1);
    }
  }
  std::size_t index(int x, int y, int z) const {
    return (static_cast<std::size_t>(z) * dims_[1] + y) * dims_[0] + x;
  }
  std::vector<int> edges_;
  std::vector<std::uint32_t> start_, fill_;
  std::vector<int> members_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t query_ = 0;
  Vec3 origin_;
  double cell_ = 1.0, widen_ = 0.0;
  int dims_[3] = {1, 1, 1};
};

// The neighbours of bead v along its edges: -1 where an open component ends.
void edge_neighbours(int v, int c, int& before, int& after) {
  const ComponentRecord& r = component_table[c];
  before = r.closed || v != r.first ? bead_prev[v] : -1;
  after = r.closed || v != r.last ? bead_next[v] : -1;
}

bool is_edge(int e, int c) { return e >= component_table[c].first && e <= last_edge_of_component(c); }

bool same_place(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Whether the segment from the triangle's corner c to y meets the triangle only at c. The
// triangle is convex, so the segment meets it along a piece from c or not past c at all: it
// leaves c off the triangle's plane, or in the plane outside the angle at c. A thin triangle,
// whose plane is not known to the bit, asks instead that the segment past a short first piece
// keeps off it.
bool leaves_corner(const Triangle& t, const Vec3& y, double shortest, double eps) {
  const Vec3 d = sub(y, t.c);
  const double length = std::sqrt(dot(d, d));
  if (!(length > 0.0)) return false;
  if (!t.thin) {
    const Vec3 u = sub(t.a, t.c), v = sub(t.b, t.c);
    const double nn = t.area2 * t.area2;
    if (std::fabs(dot(d, t.n)) > 1e-9 * length * t.area2) return true;  // off the plane at once
    // In the plane: d = alpha u + beta v, inside the angle when both are positive.
    const double alpha = dot(cross(d, v), t.n) / nn, beta = dot(cross(u, d), t.n) / nn;
    const double slack = 1e-9 * length / std::min(std::sqrt(dot(u, u)), std::sqrt(dot(v, v)));
    return alpha < -slack || beta < -slack;
  }
  const double f = 1e-6 * std::min(length, shortest) / length;
  return t.segment_clear(Vec3{t.c.x + f * d.x, t.c.y + f * d.y, t.c.z + f * d.z}, y, eps);
}

// Whether bead v of component c may move straight to `to`: the triangles its two edges sweep
// meet no other edge of the link (the edges that share a corner with a triangle may touch it
// only there). The edge in the way goes to *blocking. With `onto` set, `to` is where another
// bead stands (a glue brings v there): the edges ending there, at that bead or at one glued to
// it, touch the triangles at that corner, and those are told by place, so that an edge from a
// bead glued to a neighbour of v counts as one at that neighbour.
bool move_is_clear(int v, int c, const Vec3& to, EdgeGrid& grid, double eps, int* blocking, bool onto = false) {
  const Vec3 from = bead_positions[v];
  int before = -1, after = -1;
  edge_neighbours(v, c, before, after);
  for (int x : {before, after}) {
    if (x < 0) continue;
    const int other = x == before ? after : before;
    const Triangle t(bead_positions[x], from, to);
    const double shortest =
        std::min({compute_point_distance(t.a, t.b), compute_point_distance(t.b, t.c), compute_point_distance(t.c, t.a)});
    Vec3 lo = t.a, hi = t.a;
    for (const Vec3* p : {&t.b, &t.c}) {
      min_vector(lo, lo, *p);
      max_vector(hi, hi, *p);
    }
    const bool clear = grid.each_near(t.a, t.b, t.c, [&](int e) {
      const int e0 = e, e1 = bead_next[e];
      if (e0 == v || e1 == v) return true;
      const Vec3 &p0 = bead_positions[e0], &p1 = bead_positions[e1];
      for (int k = 0; k < 3; ++k)
        if (std::min(p0[k], p1[k]) > hi[k] + eps || std::max(p0[k], p1[k]) < lo[k] - eps) return true;
      const bool at_x = onto ? same_place(p0, t.a) || same_place(p1, t.a) : e0 == x || e1 == x;
      const bool at_to = onto && (same_place(p0, to) || same_place(p1, to));
      bool apart;
      if (at_x && at_to) {
        apart = true;  // the side from x to the bead there: v's edge folds onto it at the end
      } else if (at_x && (e0 == other || e1 == other)) {
        apart = true;  // a ring of three
      } else if (at_x) {
        const bool first_at_x = onto ? same_place(p0, t.a) : e0 == x;
        apart = t.point_clear(first_at_x ? p1 : p0, eps) && segment_gap(p0, p1, from, to) > eps;
      } else if (at_to) {
        apart = leaves_corner(t, same_place(p0, to) ? p1 : p0, shortest, eps);
      } else {
        apart = t.segment_clear(p0, p1, eps);
      }
      if (!apart) *blocking = e;
      return apart;
    });
    if (!clear) return false;
  }
  return true;
}

// The box about one of a list of items (edges, triangles), for a sort and sweep.
struct ItemBox {
  int item;
  Vec3 lo, hi;
};

// Calls f(a, b) for the items of every two boxes that come within `reach` of each other (reach
// may be lowered as it goes) while f returns true; false when it stopped. Sorts the boxes.
template <class F>
bool each_box_pair_within(std::vector<ItemBox>& boxes, const double& reach, F&& f) {
  std::sort(boxes.begin(), boxes.end(), [](const ItemBox& a, const ItemBox& b) { return a.lo.x < b.lo.x; });
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size() && boxes[j].lo.x <= boxes[i].hi.x + reach; ++j) {
      const ItemBox &a = boxes[i], &b = boxes[j];
      if (a.lo.y > b.hi.y + reach || b.lo.y > a.hi.y + reach || a.lo.z > b.hi.z + reach || b.lo.z > a.hi.z + reach)
        continue;
      if (!f(a.item, b.item)) return false;
    }
  return true;
}

// Calls f(a, b, gap, cp, cq) for every two edges a, b of the link that share no bead and whose
// boxes come within `reach` of each other (f may lower reach as it goes), with their least
// distance and its points.
template <class F>
void sweep_edge_pairs(double& reach, F&& f) {
  std::vector<ItemBox> boxes;
  for_each_edge([&](int i, int) {
    ItemBox b{i, bead_positions[i], bead_positions[i]};
    min_vector(b.lo, b.lo, bead_positions[bead_next[i]]);
    max_vector(b.hi, b.hi, bead_positions[bead_next[i]]);
    boxes.push_back(b);
  });
  each_box_pair_within(boxes, reach, [&](int a0, int b0) {
    const int a1 = bead_next[a0], b1 = bead_next[b0];
    if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) return true;
    Vec3 cp, cq;
    const double gap = compute_closest_approach(bead_positions[a0], bead_positions[a1], bead_positions[b0],
                                                bead_positions[b1], cp, cq);
    f(a0, b0, gap, cp, cq);
    return true;
  });
}

// The smallest distance between two edges of the link that share no bead.
double smallest_gap() {
  double best = 1e300;
  sweep_edge_pairs(best, [&](int, int, double gap, const Vec3&, const Vec3&) { best = std::min(best, gap); });
  return best;
}

double link_size() {
  Vec3 lo = bead_positions[0], hi = lo;
  for (int b = 1; b < bead_count; ++b) {
    min_vector(lo, lo, bead_positions[b]);
    max_vector(hi, hi, bead_positions[b]);
  }
  return std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-300});
}

// Whether the link, its smallest gap given, meets itself (within a billionth of its size): it
// then has no knot type to keep.
bool link_meets_itself(double gap) { return !(gap > 1e-9 * link_size()); }

enum class Walk { kDone, kRefine, kGiveUp };

// Where bead b is at s of the walk.
using BeadPath = std::function<Vec3(int bead, double s)>;

// One walk from s = 0 to 1 over the store's beads: kRefine with marks on the edges at the bead
// that could not follow, and the s it got to in *reached.
Walk walk_the_maps(const BeadPath& path, std::vector<std::vector<char>>& marks, long long& budget,
                   double* reached = nullptr) {
  const int n = bead_count;
  std::vector<int> component(static_cast<std::size_t>(n), 0);
  for (int c = 0; c < component_count; ++c)
    for (int b = component_table[c].first; b <= component_table[c].last; ++b) component[b] = c;
  double length = 0.0;
  int edges = 0;
  for_each_edge([&](int i, int) {
    length += compute_point_distance(bead_positions[i], bead_positions[bead_next[i]]);
    ++edges;
  });
  const double stride = 1.5 * (edges > 0 ? length / edges : 1.0);
  const double eps = 1e-10 * link_size();
  EdgeGrid grid;
  std::vector<Vec3> target(static_cast<std::size_t>(n)), start(static_cast<std::size_t>(n));
  double s = 0.0, ds = 1.0 / 64;
  while (s < 1.0) {
    const double s1 = std::min(1.0, s + ds);
    double largest = 0.0;
    for (int b = 0; b < n; ++b) {
      target[b] = path(b, s1);
      start[b] = bead_positions[b];
      largest = std::max(largest, compute_point_distance(target[b], start[b]));
    }
    if (!std::isfinite(largest)) return Walk::kGiveUp;
    if (largest > stride && ds > 1e-9) {
      ds *= std::max(0.1, 0.9 * stride / largest);
      continue;
    }
    budget -= n;
    if (budget < 0) return Walk::kGiveUp;
    grid.build(largest);
    int stuck = -1, blocking = -1;
    for (int b = 0; b < n && stuck < 0; ++b) {
      if (target[b].x == start[b].x && target[b].y == start[b].y && target[b].z == start[b].z) continue;
      if (move_is_clear(b, component[b], target[b], grid, eps, &blocking))
        bead_positions[b] = target[b];
      else
        stuck = b;
    }
    if (stuck < 0) {
      s = s1;
      ds = std::min(ds * 1.5, 0.125);
      continue;
    }
    for (int b = 0; b < n; ++b) bead_positions[b] = start[b];
    if (ds > 1e-7) {
      ds *= 0.25;
      continue;
    }
    // The polygon cannot follow the maps here: the edges at the bead and the edge in their way
    // get midpoints.
    const int c = component[stuck];
    int before_bead = -1, after_bead = -1;
    edge_neighbours(stuck, c, before_bead, after_bead);
    auto mark = [&](int e) {
      if (e < 0) return;
      const int ce = component[e];
      if (is_edge(e, ce)) marks[ce][e - component_table[ce].first] = 1;
    };
    mark(before_bead);
    mark(stuck);
    mark(blocking);
    if (reached) *reached = s;
    return Walk::kRefine;
  }
  return Walk::kDone;
}

// Edges whose middle the maps take far from the middle of their ends' images, by more than
// `allowed`: the polygon would not follow the curve the map makes of them.
bool mark_bent_edges(const DeformationMap& map, const std::vector<Ring>& rings, double allowed,
                     std::vector<std::vector<char>>& marks) {
  bool any = false;
  marks.resize(rings.size());
  for (std::size_t c = 0; c < rings.size(); ++c) {
    const Ring& r = rings[c];
    const std::size_t m = r.points.size();
    marks[c].assign(m, 0);
    const std::size_t edges = r.closed ? m : m - 1;
    for (std::size_t k = 0; k < edges && m > 1; ++k) {
      const Vec3 &a = r.points[k], &b = r.points[(k + 1) % m];
      const Vec3 mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
      for (double s : {0.25, 0.5, 0.75, 1.0}) {
        const Vec3 fa = map(a, s), fb = map(b, s), fm = map(mid, s);
        const Vec3 chord{(fa.x + fb.x) / 2, (fa.y + fb.y) / 2, (fa.z + fb.z) / 2};
        if (compute_point_distance(fm, chord) > allowed) {
          marks[c][k] = 1;
          any = true;
          break;
        }
      }
    }
  }
  return any;
}

void clear_marks(const std::vector<Ring>& rings, std::vector<std::vector<char>>& marks) {
  marks.resize(rings.size());
  for (std::size_t c = 0; c < rings.size(); ++c) marks[c].assign(rings[c].points.size(), 0);
}
}  // namespace

bool bead_may_move_onto(int v, int w) {
  if (v == w || v < 0 || w < 0 || v >= bead_count || w >= bead_count) return false;
  const int c = component_of_bead(v);
  int before = -1, after = -1;
  edge_neighbours(v, c, before, after);
  if (w == before || w == after) return false;
  if (same_place(bead_positions[v], bead_positions[w])) return true;  // already there: nothing moves
  EdgeGrid grid;
  grid.build(0.0);
  int blocking = -1;
  return move_is_clear(v, c, bead_positions[w], grid, 1e-10 * link_size(), &blocking, true);
}

bool move_beads_keeping_knot_type(const std::vector<Vec3>& targets) {
  if (static_cast<int>(targets.size()) != bead_count) return false;
  const std::vector<Vec3> before(&bead_positions[0], &bead_positions[0] + bead_count);
  std::vector<Ring> rings = rings_of_store();
  std::vector<std::vector<char>> marks;
  clear_marks(rings, marks);
  long long budget = 20000000;
  const Walk w = walk_the_maps(
      [&](int b, double s) {
        const Vec3 &p = before[b], &q = targets[b];
        return Vec3{p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), p.z + s * (q.z - p.z)};
      },
      marks, budget);
  if (w == Walk::kDone) {
    // The last step lands on the targets to the bit.
    for (int b = 0; b < bead_count; ++b) bead_positions[b] = targets[b];
    return true;
  }
  for (int b = 0; b < bead_count; ++b) bead_positions[b] = before[b];
  return false;
}

namespace {
// Two edges of the link nearer than a gap asked for, with their least distance and its points.
struct Meeting {
  int a = 0, b = 0;
  double gap = 0.0;
  Vec3 cp, cq;
};

// The meetings of strands: edges nearer than `gap` that lie more than `arc` apart along their
// ring (nearer along it they are a bend of the ring, not two strands), or on two components.
std::vector<Meeting> meetings_closer_than(double gap, double arc) {
  std::vector<double> along(static_cast<std::size_t>(bead_count), 0.0), total(static_cast<std::size_t>(component_count));
  std::vector<int> component(static_cast<std::size_t>(bead_count));
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    for (int b = r.first; b <= r.last; ++b) {
      component[b] = c;
      if (b > r.first) along[b] = along[b - 1] + compute_point_distance(bead_positions[b - 1], bead_positions[b]);
    }
    total[c] = along[r.last] + (r.closed ? compute_point_distance(bead_positions[r.last], bead_positions[r.first]) : 0.0);
  }
  std::vector<Meeting> out;
  double reach = gap;
  sweep_edge_pairs(reach, [&](int a, int b, double g, const Vec3& cp, const Vec3& cq) {
    if (g >= gap) return;
    Meeting m{a, b, g, cp, cq};
    if (component[a] == component[b]) {
      if (a > b) {
        std::swap(m.a, m.b);
        std::swap(m.cp, m.cq);
      }
      const ComponentRecord& r = component_table[component[a]];
      const double forward = along[m.b] - along[m.a + 1];
      const double back = m.b == r.last ? along[m.a] : total[component[a]] - along[m.b + 1] + along[m.a];
      if ((r.closed ? std::min(forward, back) : forward) <= arc) return;
    }
    out.push_back(m);
  });
  return out;
}

// Where the edges of the meetings are longer than `longest`, their midpoints become beads.
bool split_meeting_edges(const std::vector<Meeting>& meetings, double longest) {
  std::vector<char> split(static_cast<std::size_t>(bead_count), 0);
  bool any = false;
  for (const Meeting& m : meetings)
    for (int e : {m.a, m.b})
      if (compute_point_distance(bead_positions[e], bead_positions[bead_next[e]]) > longest) {
        split[e] = 1;
        any = true;
      }
  if (!any) return false;
  std::vector<std::vector<Vec3>> rings(static_cast<std::size_t>(component_count));
  for (int c = 0; c < component_count; ++c)
    for (int b = component_table[c].first; b <= component_table[c].last; ++b) {
      rings[c].push_back(bead_positions[b]);
      if (split[b]) {
        const Vec3 &p = bead_positions[b], &q = bead_positions[bead_next[b]];
        rings[c].push_back(Vec3{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2});
      }
    }
  return replace_rings(rings);
}
}  // namespace

bool spread_strands_keeping_knot_type(double gap, int rounds) {
  if (bead_count == 0 || !(gap > 0.0)) return true;
  const double eps = 1e-9 * link_size();
  for (int round = 0; round < rounds; ++round) {
    std::vector<Meeting> meetings = meetings_closer_than(gap, 2.0 * gap);
    if (meetings.empty()) return true;
    // A push bends an edge only at its ends: long edges at a meeting get more beads first.
    if (split_meeting_edges(meetings, 4.0 * gap)) meetings = meetings_closer_than(gap, 2.0 * gap);
    // Each meeting pushes its two edges apart along the line of their least distance, each by
    // half of what is missing, shared by the edge's ends (and half as much by the beads beyond)
    // so that the nearest points move by that much; where the whole push would sweep an edge
    // through another, half of it is tried, and so on.
    std::vector<Vec3> push(static_cast<std::size_t>(bead_count), Vec3{});
    auto add = [&](int b, const Vec3& d, double w) {
      push[b].x += w * d.x;
      push[b].y += w * d.y;
      push[b].z += w * d.z;
    };
    std::vector<char> end_of_string(static_cast<std::size_t>(bead_count), 0);
    for (int c = 0; c < component_count; ++c)
      if (!component_table[c].closed) end_of_string[component_table[c].first] = end_of_string[component_table[c].last] = 1;
    // The bead beyond b along its component, before or after it (-1 past the end of a string).
    auto outer = [&](int b, bool before) {
      if (end_of_string[b] && (before ? bead_prev[b] > b : bead_next[b] < b)) return -1;
      return before ? bead_prev[b] : bead_next[b];
    };
    for (const Meeting& m : meetings) {
      if (!(m.gap > eps)) return false;  // the link meets itself: no side to push it to
      const Vec3 u{(m.cq.x - m.cp.x) / m.gap, (m.cq.y - m.cp.y) / m.gap, (m.cq.z - m.cp.z) / m.gap};
      const double need = 0.5 * (1.1 * gap - m.gap);  // a little beyond, so as to get there
      for (int side = 0; side < 2; ++side) {
        const int e0 = side ? m.b : m.a, e1 = bead_next[e0];
        const Vec3& at = side ? m.cq : m.cp;
        const double length = compute_point_distance(bead_positions[e0], bead_positions[e1]);
        const double t = length > 0.0 ? std::clamp(compute_point_distance(bead_positions[e0], at) / length, 0.0, 1.0) : 0.5;
        const double k = need / ((1 - t) * (1 - t) + t * t) * (side ? 1.0 : -1.0);
        add(e0, u, k * (1 - t));
        add(e1, u, k * t);
        if (const int p = outer(e0, true); p >= 0 && p != e1) add(p, u, 0.5 * k * (1 - t));
        if (const int n = outer(e1, false); n >= 0 && n != e0) add(n, u, 0.5 * k * t);
      }
    }
    for (Vec3& d : push) {
      const double size = std::sqrt(dot(d, d));
      if (size > 0.5 * gap) d = Vec3{d.x * 0.5 * gap / size, d.y * 0.5 * gap / size, d.z * 0.5 * gap / size};
    }
    bool moved = false;
    for (double f = 1.0; f > 0.05 && !moved; f *= 0.5) {
      std::vector<Vec3> targets(static_cast<std::size_t>(bead_count));
      for (int b = 0; b < bead_count; ++b)
        targets[b] = Vec3{bead_positions[b].x + f * push[b].x, bead_positions[b].y + f * push[b].y,
                          bead_positions[b].z + f * push[b].z};
      moved = move_beads_keeping_knot_type(targets);
    }
    // Long edges cannot bend where they are pushed: they get more beads.
    if (!moved && !split_meeting_edges(meetings, gap)) return false;
  }
  return meetings_closer_than(gap, 2.0 * gap).empty();
}

bool remove_beads_keeping_knot_type(const std::vector<char>& remove) {
  if (static_cast<int>(remove.size()) != bead_count) return false;
  const int n = bead_count;
  std::vector<int> next(static_cast<std::size_t>(n)), prev(static_cast<std::size_t>(n)), component(static_cast<std::size_t>(n));
  std::vector<char> alive(static_cast<std::size_t>(n), 1);
  std::vector<int> open_last(static_cast<std::size_t>(component_count), -1);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    for (int b = r.first; b <= r.last; ++b) {
      next[b] = b == r.last ? r.first : b + 1;
      prev[b] = b == r.first ? r.last : b - 1;
      component[b] = c;
    }
    if (!r.closed) open_last[c] = r.last;
  }
  const double eps = 1e-10 * link_size();
  std::vector<int> left(static_cast<std::size_t>(component_count));
  for (int c = 0; c < component_count; ++c) left[c] = component_table[c].last - component_table[c].first + 1;
  auto is_edge_start = [&](int b) { return alive[b] && b != open_last[component[b]]; };
  for (int v = 0; v < n; ++v) {
    if (!remove[v]) continue;
    const int c = component[v];
    const ComponentRecord& r = component_table[c];
    // The ends of an open string and the beads of a ring of three stay.
    if ((!r.closed && (v == r.first || v == open_last[c])) || left[c] <= 3) return false;
    const int a = prev[v], b = next[v];
    const Triangle t(bead_positions[a], bead_positions[v], bead_positions[b]);
    Vec3 lo = t.a, hi = t.a;
    for (const Vec3* p : {&t.b, &t.c}) {
      min_vector(lo, lo, *p);
      max_vector(hi, hi, *p);
    }
    for (int e = 0; e < n; ++e) {
      if (!is_edge_start(e)) continue;
      const int e1 = next[e];
      if (e == v || e1 == v) continue;
      const Vec3 &p0 = bead_positions[e], &p1 = bead_positions[e1];
      bool apart = false;
      for (int k = 0; k < 3 && !apart; ++k)
        apart = std::min(p0[k], p1[k]) > hi[k] + eps || std::max(p0[k], p1[k]) < lo[k] - eps;
      if (apart) continue;
      const bool at_a = e == a || e1 == a, at_b = e == b || e1 == b;
      if (at_a && at_b) continue;  // the chord of a ring's last three beads
      bool clear;
      if (at_a || at_b) {
        // An edge from a corner may touch the triangle only there: its far end keeps off, and
        // it does not cross the side opposite that corner.
        const Vec3& far = bead_positions[(at_a ? (e == a ? e1 : e) : (e == b ? e1 : e))];
        clear = t.point_clear(far, eps) &&
                (at_a ? segment_gap(p0, p1, bead_positions[v], bead_positions[b])
                      : segment_gap(p0, p1, bead_positions[a], bead_positions[v])) > eps;
      } else {
        clear = t.segment_clear(p0, p1, eps);
      }
      if (!clear) return false;
    }
    alive[v] = 0;
    next[a] = b;
    prev[b] = a;
    --left[c];
  }
  std::vector<std::vector<Vec3>> rings(static_cast<std::size_t>(component_count));
  for (int c = 0; c < component_count; ++c)
    for (int b = component_table[c].first; b <= component_table[c].last; ++b)
      if (alive[b]) rings[c].push_back(bead_positions[b]);
  return replace_rings(rings);
}

bool polygon_move_keeps_knot_type(const std::vector<std::vector<Vec3>>& from, const std::vector<std::vector<Vec3>>& to) {
  if (bead_count == 0 || component_count == 0) return true;
  if (static_cast<int>(from.size()) != component_count || to.size() != from.size()) return false;
  std::vector<Vec3> targets;
  for (std::size_t c = 0; c < from.size(); ++c) {
    if (from[c].size() != to[c].size()) return false;
    targets.insert(targets.end(), to[c].begin(), to[c].end());
  }
  if (link_meets_itself(smallest_gap())) return true;
  // The rings put in and taken out again are no change of the link's.
  KeptLink kept;
  kept.keep();
  const bool moved = replace_rings(from) && move_beads_keeping_knot_type(targets);
  kept.put_back();
  return moved;
}

namespace {
// Two triangles with the side v w in common, their third corners p and q: they meet only along
// it unless they lie folded onto each other, in one half-plane of the side.
bool apart_but_for_side(const Vec3& v, const Vec3& w, const Vec3& p, const Vec3& q) {
  const Vec3 e = sub(w, v);
  const double ee = dot(e, e);
  if (!(ee > 0.0)) return false;
  auto across = [&](const Vec3& x) {
    const Vec3 d = sub(x, v);
    const double t = dot(d, e) / ee;
    return Vec3{d.x - t * e.x, d.y - t * e.y, d.z - t * e.z};
  };
  const Vec3 a = across(p), b = across(q);
  const double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b));
  if (!(la > 0.0) || !(lb > 0.0)) return false;
  return dot(a, b) / (la * lb) < 1.0 - 1e-12;
}

// Two triangles with the corner v in common, (v, p, q) and (v, x, y): they meet only there when
// neither far side reaches the other triangle and no side from v crosses the other's far side.
bool apart_but_for_corner(const Vec3& v, const Vec3& p, const Vec3& q, const Vec3& x, const Vec3& y, double eps) {
  const Triangle s(v, p, q), t(v, x, y);
  return t.segment_clear(p, q, eps) && s.segment_clear(x, y, eps) && segment_gap(v, p, x, y) > eps &&
         segment_gap(v, q, x, y) > eps && segment_gap(v, x, p, q) > eps && segment_gap(v, y, p, q) > eps;
}
}  // namespace

bool triangles_meet_only_at_shared_corners(const std::vector<Vec3>& points,
                                          const std::vector<std::array<int, 3>>& triangles) {
  if (points.empty()) return true;
  std::vector<ItemBox> boxes;
  Vec3 lo = points[0], hi = lo;
  for (const Vec3& p : points) {
    min_vector(lo, lo, p);
    max_vector(hi, hi, p);
  }
  const double eps = 1e-10 * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-300});
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    ItemBox b{static_cast<int>(t), points[triangles[t][0]], points[triangles[t][0]]};
    for (int k : {1, 2}) {
      min_vector(b.lo, b.lo, points[triangles[t][k]]);
      max_vector(b.hi, b.hi, points[triangles[t][k]]);
    }
    boxes.push_back(b);
  }
  return each_box_pair_within(boxes, eps, [&](int i, int j) {
    const std::array<int, 3> &s = triangles[i], &t = triangles[j];
    // The corners of each in common with the other, and those it has alone.
    std::vector<int> common, s_own, t_own;
    for (int k : s) (std::find(t.begin(), t.end(), k) != t.end() ? common : s_own).push_back(k);
    for (int k : t)
      if (std::find(s.begin(), s.end(), k) == s.end()) t_own.push_back(k);
    bool apart = false;
    if (common.size() == 2) {
      apart = apart_but_for_side(points[common[0]], points[common[1]], points[s_own[0]], points[t_own[0]]);
    } else if (common.size() == 1) {
      apart = apart_but_for_corner(points[common[0]], points[s_own[0]], points[s_own[1]], points[t_own[0]],
                                   points[t_own[1]], eps);
    } else if (common.empty()) {
      const Triangle ts(points[s[0]], points[s[1]], points[s[2]]), tt(points[t[0]], points[t[1]], points[t[2]]);
      apart = true;
      for (int k = 0; k < 3 && apart; ++k)
        apart = tt.segment_clear(points[s[k]], points[s[(k + 1) % 3]], eps) &&
                ts.segment_clear(points[t[k]], points[t[(k + 1) % 3]], eps);
    }
    return apart;
  });
}

bool replace_rings(const std::vector<std::vector<Vec3>>& rings) {
  if (static_cast<int>(rings.size()) != component_count) return false;
  std::size_t total = 0;
  for (const auto& r : rings) total += r.size();
  const long long extra = static_cast<long long>(total) - bead_count;
  if (extra > 0 && !make_room_for_construction(static_cast<int>(extra), 0, 0)) return false;
  int b = 0;
  for (std::size_t c = 0; c < rings.size(); ++c) {
    component_table[c].first = b;
    for (const Vec3& p : rings[c]) set_fresh_bead(b++, p);
    component_table[c].last = b - 1;
  }
  bead_count = b;
  link_all_components();
  knot_changed();
  return true;
}

bool deform_keeping_knot_type(const DeformationMap& map, const char* what) {
  if (bead_count == 0 || component_count == 0) return true;
  // A link that meets itself already has no knot type to keep: the map is applied as it is.
  const double gap = smallest_gap();
  if (link_meets_itself(gap)) {
    for (int b = 0; b < bead_count; ++b) bead_positions[b] = map(bead_positions[b], 1.0);
    return true;
  }
  KeptLink saved;
  saved.keep();
  const bool glued = cluster_count >= 1 && !bead_clusters.empty();
  const std::size_t limit = std::min<std::size_t>(400000, std::max<std::size_t>(50 * saved.beads(), 5000));
  std::vector<Ring> rings = rings_of_store();
  std::vector<std::vector<char>> marks;
  auto refuse = [&](const char* why) {
    saved.put_back();
    complain(format_text("!%s would pass the link through itself (%s): the link is left as it was", what, why));
    return false;
  };
  auto refine = [&]() {
    split_edges_of(rings, marks);
    if (glued) return false;
    if (points_in(rings) > limit) return false;
    const int extra = static_cast<int>(points_in(rings)) - bead_count;
    if (extra > 0 && !make_room_for_construction(extra, 0, 0)) return false;
    install_rings(rings, saved);
    return true;
  };
  // A link the maps can take as it is keeps its beads. When the first walk fails, the edges
  // that the maps bend far are cut first, so that the polygon keeps close to the curves the
  // maps make of them; after that only the edges where a walk gets stuck are.
  // A family that passes the link through itself stops every walk at the same place however
  // fine the polygon there: after a few refinements that get no further it is refused.
  bool bends_cut = false;
  long long budget = 20000000;
  double furthest = -1.0;
  int stalled = 0;
  for (int rounds = 0;; ++rounds) {
    if (rounds > 64 || stalled > kStalledRefinements) return refuse("no refinement lets it follow the map");
    const std::vector<Vec3> before(&bead_positions[0], &bead_positions[0] + bead_count);
    clear_marks(rings, marks);
    double reached = 0.0;
    const Walk w = walk_the_maps([&](int b, double s) { return map(before[b], s); }, marks, budget, &reached);
    if (w == Walk::kDone) break;
    if (reached > furthest + 1e-6) {
      furthest = reached;
      stalled = 0;
    } else {
      ++stalled;
    }
    for (int b = 0; b < bead_count; ++b) bead_positions[b] = before[b];
    if (w == Walk::kGiveUp) return refuse("no refinement lets it follow the map");
    if (!bends_cut) {
      bends_cut = true;
      double length = 0.0;
      int edges = 0;
      for_each_edge([&](int i, int) {
        length += compute_point_distance(bead_positions[i], bead_positions[bead_next[i]]);
        ++edges;
      });
      const double allowed = 0.2 * std::max(gap, 0.25 * length / std::max(edges, 1));
      const std::vector<std::vector<char>> stuck = marks;
      bool cut = false;
      for (int round = 0; round < 24 && mark_bent_edges(map, rings, allowed, marks); ++round, cut = true)
        if (!refine()) return refuse("it would take more beads than allowed");
      if (cut) continue;
      marks = stuck;
    }
    if (!refine()) return refuse("no refinement lets it follow the map");
  }
  if (bead_count != saved.beads()) knot_changed();
  return true;
}
