// A link diagram from its PD code, and its layout in space.
//
// A PD code lists every crossing as X[a,b,c,d]: the labels of its four edges counter-clockwise
// from the incoming under-strand, the edges numbered 1 .. 2n along the orientation with each
// component's edges consecutive. A crossing is positive when the over-strand runs from d to b.
//
// The code is read into the 4-valent plane graph it describes (the order a, b, c, d is the
// rotation at each crossing, so the faces follow at once and must number n + 2), and the graph
// is laid out by a barycentric (Tutte) embedding: every crossing is cut off into a small square
// whose corners are its four edge ends, every edge gets a midpoint, every square and every face
// but the outer one a centre; the outer face's boundary goes on a circle and every other node
// sits at the mean of its neighbours. Then each face's boundary is a simple cycle and each inner
// face a fan of triangles, so the layout is an embedding for knots and links alike. Beads follow
// every component: along each edge through its midpoint, over a crossing through the square's
// centre raised above the plane, under it by a short chord below the plane.
//
// The crossing data of the code (passes of each component, signs) is what our homfly program
// reads, so the diagram's polynomial and the built link's come from the same program.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plane_layout.h"

namespace pd {

using plane::cross;
using plane::Layout;
using plane::norm;
using plane::P2;
using plane::segments_cross;

struct Bead {
  double x = 0, y = 0, z = 0;
};
using Ring = std::vector<Bead>;

// Crossing k's slot s (0 .. 3, counter-clockwise from the incoming under-strand) is dart 4k + s.
struct Diagram {
  int n = 0;                                       // crossings
  std::vector<int> label;                          // dart -> edge label 1 .. 2n
  std::vector<int> mate;                           // dart -> the dart at the edge's other end
  std::vector<int> head, tail;                     // edge -> dart where it arrives, leaves
  std::vector<int> component_of;                   // edge -> component
  std::vector<std::pair<int, int>> component_edges;  // component -> first, last label
  std::vector<int> sign;                           // crossing -> +1 or -1

  int edges() const { return 2 * n; }
  int components() const { return static_cast<int>(component_edges.size()); }
  int next(int e) const {
    const auto [lo, hi] = component_edges[static_cast<std::size_t>(component_of[e])];
    return e == hi ? lo : e + 1;
  }
  int prev(int e) const {
    const auto [lo, hi] = component_edges[static_cast<std::size_t>(component_of[e])];
    return e == lo ? hi : e - 1;
  }
  static int crossing_of(int dart) { return dart / 4; }
  static int slot_of(int dart) { return dart % 4; }
  static bool over(int dart) { return dart % 2 == 1; }
  // The next dart counter-clockwise round the same crossing.
  static int rotate(int dart) { return 4 * (dart / 4) + (dart + 1) % 4; }
};

// "[[4,1,3,2],[2,3,1,4]]" (or X[..] lists, or any text whose integers come in fours).
inline bool parse_pd_numbers(const std::string& text, std::vector<int>& numbers) {
  numbers.clear();
  std::string t;
  for (char c : text) t += (c == '-' || (c >= '0' && c <= '9')) ? c : ' ';
  std::istringstream in(t);
  long v = 0;
  while (in >> v) {
    if (v < 1 || v > 100000) return false;
    numbers.push_back(static_cast<int>(v));
  }
  return in.eof() && !numbers.empty() && numbers.size() % 4 == 0;
}

// Reads the code into the diagram: labels 1 .. 2n each exactly twice, components as runs of
// consecutive labels, every edge given a direction that agrees with the under-strands.
inline bool read_pd_code(const std::string& text, Diagram& g, std::string& why) {
  std::vector<int> v;
  if (!parse_pd_numbers(text, v)) return why = "not a PD code", false;
  g = Diagram{};
  g.n = static_cast<int>(v.size() / 4);
  const int E = g.edges();
  std::vector<std::vector<int>> darts_of(static_cast<std::size_t>(E + 1));
  for (int d = 0; d < 4 * g.n; ++d) {
    if (v[d] > E) return why = "an edge label beyond 2n", false;
    darts_of[v[d]].push_back(d);
  }
  g.label = v;
  g.mate.assign(static_cast<std::size_t>(4 * g.n), -1);
  for (int e = 1; e <= E; ++e) {
    if (darts_of[e].size() != 2) return why = "an edge label that is not used exactly twice", false;
    g.mate[darts_of[e][0]] = darts_of[e][1];
    g.mate[darts_of[e][1]] = darts_of[e][0];
  }
  // Components: the strands a-c and b-d join edges; each must be a run of labels.
  std::vector<int> parent(static_cast<std::size_t>(E + 1));
  for (int e = 0; e <= E; ++e) parent[e] = e;
  auto find = [&](int e) {
    while (parent[e] != e) e = parent[e] = parent[parent[e]];
    return e;
  };
  for (int k = 0; k < g.n; ++k)
    for (int p = 0; p < 2; ++p) parent[find(v[4 * k + p])] = find(v[4 * k + p + 2]);
  g.component_of.assign(static_cast<std::size_t>(E + 1), -1);
  for (int e = 1; e <= E; ++e) {
    if (e > 1 && find(e) == find(e - 1)) {
      g.component_of[e] = g.component_of[e - 1];
      g.component_edges.back().second = e;
    } else {
      for (const auto& [lo, hi] : g.component_edges)
        if (find(lo) == find(e)) return why = "a component whose edges are not consecutive", false;
      g.component_of[e] = g.components();
      g.component_edges.push_back({e, e});
    }
  }
  // Directions: edge e arrives where it meets its successor as one strand of a crossing. A
  // component of two edges meets its successor at both its crossings: an under-pass tells.
  g.head.assign(static_cast<std::size_t>(E + 1), -1);
  g.tail.assign(static_cast<std::size_t>(E + 1), -1);
  for (int e = 1; e <= E; ++e) {
    const int f = g.next(e);
    std::vector<int> meets;  // darts holding e on a strand whose other end holds f
    for (int d = 0; d < 4 * g.n; ++d) {
      const int other = 4 * (d / 4) + (d + 2) % 4;
      if (v[d] == e && v[other] == f && (e != f || d % 4 < 2)) meets.push_back(d);
    }
    if (meets.empty()) return why = "an edge that does not meet its successor", false;
    int chosen = meets[0];
    if (e == f) {
      chosen = meets[0] % 4 == 0 ? meets[0] : 4 * (meets[0] / 4) + 3;  // a one-edge loop
    } else if (meets.size() > 1) {
      chosen = -1;
      for (int d : meets)
        if (d % 4 == 0) chosen = d;  // arriving as the under-strand
      for (int d : meets)
        if (chosen < 0 && d % 4 == 2) chosen = meets[0] == d ? meets[1] : meets[0];
      if (chosen < 0) chosen = meets[0];
    }
    g.head[e] = chosen;
    g.tail[f] = 4 * (chosen / 4) + (chosen + 2) % 4;
  }
  for (int e = 1; e <= E; ++e) {
    if (g.head[e] < 0 || g.tail[e] < 0 || g.head[e] == g.tail[e]) return why = "edges whose directions disagree", false;
    if (g.head[e] % 4 == 2 || g.tail[e] % 4 == 0) return why = "an under-strand that runs against its labels", false;
  }
  g.sign.assign(static_cast<std::size_t>(g.n), 0);
  for (int k = 0; k < g.n; ++k) {
    const int d_in = 4 * k + 3;  // positive when the over-strand arrives at d
    g.sign[k] = g.head[v[d_in]] == d_in ? 1 : -1;
  }
  return true;
}

// ---- Crossing data (the homfly program's input) ----

struct CrossingData {
  std::vector<std::vector<std::pair<int, int>>> passes;  // per component: (crossing, 1 over / -1 under)
  std::vector<int> sign;                                 // per crossing

  std::string text() const {
    std::string s = std::to_string(passes.size()) + "\n\n";
    for (const auto& comp : passes) {
      s += std::to_string(comp.size()) + "\n\n";
      for (const auto& [id, over] : comp) s += std::to_string(id) + " " + std::to_string(over) + "  ";
      s += "\n\n";
    }
    for (std::size_t k = 0; k < sign.size(); ++k) s += std::to_string(k) + " " + std::to_string(sign[k]) + "\n";
    return s;
  }
  // The same link with component c's orientation reversed: its passes backwards, and every
  // crossing between it and another component changes sign.
  CrossingData reversed(int c) const {
    CrossingData r = *this;
    std::reverse(r.passes[static_cast<std::size_t>(c)].begin(), r.passes[static_cast<std::size_t>(c)].end());
    std::vector<int> passes_of_c(sign.size(), 0);
    for (const auto& p : passes[static_cast<std::size_t>(c)]) ++passes_of_c[static_cast<std::size_t>(p.first)];
    for (std::size_t k = 0; k < sign.size(); ++k)
      if (passes_of_c[k] == 1) r.sign[k] = -r.sign[k];
    return r;
  }
  // Pairwise linking numbers: half the signed count of crossings between two components.
  std::vector<std::vector<int>> linking_numbers() const {
    const std::size_t c = passes.size();
    std::vector<std::vector<int>> twice(c, std::vector<int>(c, 0));
    std::vector<std::vector<int>> owners(sign.size());
    for (std::size_t i = 0; i < c; ++i)
      for (const auto& p : passes[i]) owners[static_cast<std::size_t>(p.first)].push_back(static_cast<int>(i));
    for (std::size_t k = 0; k < sign.size(); ++k)
      if (owners[k].size() == 2 && owners[k][0] != owners[k][1]) {
        twice[owners[k][0]][owners[k][1]] += sign[k];
        twice[owners[k][1]][owners[k][0]] += sign[k];
      }
    for (auto& row : twice)
      for (int& x : row) x /= 2;
    return twice;
  }
};

inline CrossingData crossing_data(const Diagram& g) {
  CrossingData data;
  for (const auto& [lo, hi] : g.component_edges) {
    std::vector<std::pair<int, int>> comp;
    for (int e = lo; e <= hi; ++e) {
      const int d = g.head[e];
      comp.push_back({Diagram::crossing_of(d), Diagram::over(d) ? 1 : -1});
    }
    data.passes.push_back(comp);
  }
  data.sign = g.sign;
  return data;
}

// The determinant: |det| of the colouring matrix with one row and one column struck out.
// Arcs run from under-pass to under-pass; at every crossing twice the over-arc minus the two
// under-arcs.
inline long long determinant(const Diagram& g) {
  const int E = g.edges();
  std::vector<int> arc(static_cast<std::size_t>(E + 1), -1);
  int arcs = 0;
  for (int e = 1; e <= E; ++e) {
    if (arc[e] >= 0) continue;
    // Walk back to the edge that starts an arc (it leaves an under-pass), then forward.
    int start = e;
    for (int guard = 0; guard <= E && g.tail[start] % 4 != 2; ++guard) start = g.prev(start);
    for (int f = start, guard = 0; guard <= E; ++guard) {
      arc[f] = arcs;
      if (g.head[f] % 4 == 0) break;
      f = g.next(f);
      if (f == start) break;
    }
    ++arcs;
  }
  for (int e = 1; e <= E; ++e)
    if (arc[e] < 0) arc[e] = arcs++;
  const int m = std::min(g.n, arcs) - 1;
  if (m <= 0) return 1;
  std::vector<std::vector<long double>> a(static_cast<std::size_t>(m), std::vector<long double>(static_cast<std::size_t>(m), 0));
  for (int k = 0; k < m; ++k) {
    auto add = [&](int edge, long double w) {
      const int j = arc[edge];
      if (j < m) a[k][j] += w;
    };
    add(g.label[4 * k + 1], 2);
    add(g.label[4 * k + 0], -1);
    add(g.label[4 * k + 2], -1);
  }
  long double det = 1;
  for (int c = 0; c < m; ++c) {
    int p = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(static_cast<double>(a[r][c])) > std::fabs(static_cast<double>(a[p][c]))) p = r;
    if (std::fabs(static_cast<double>(a[p][c])) < 1e-12) return 0;
    if (p != c) std::swap(a[p], a[c]), det = -det;
    det *= a[c][c];
    for (int r = c + 1; r < m; ++r) {
      const long double f = a[r][c] / a[c][c];
      for (int j = c; j < m; ++j) a[r][j] -= f * a[c][j];
    }
  }
  return std::llabs(static_cast<long long>(std::llround(static_cast<double>(det))));
}

// ---- Faces and the plane layout ----

// The faces as cycles of darts: a dart is followed by the next dart counter-clockwise at the
// other end of its edge.
inline std::vector<std::vector<int>> trace_faces(const Diagram& g) {
  const int darts = 4 * g.n;
  std::vector<std::vector<int>> faces;
  std::vector<char> seen(static_cast<std::size_t>(darts), 0);
  for (int d0 = 0; d0 < darts; ++d0) {
    if (seen[d0]) continue;
    std::vector<int> face;
    for (int d = d0; !seen[d]; d = Diagram::rotate(g.mate[d])) {
      seen[d] = 1;
      face.push_back(d);
    }
    faces.push_back(face);
  }
  return faces;
}

// The barycentric layout of the cut-off graph (see the file comment), the outer face being
// the one with the most edges, on a circle of radius `radius`; then `reweighting_rounds`
// rounds of the layout with distance weights.
inline bool lay_out(const Diagram& g, Layout& L, double radius, int reweighting_rounds, std::string& why) {
  const std::vector<std::vector<int>> faces = trace_faces(g);
  if (static_cast<int>(faces.size()) != g.n + 2) return why = "the diagram is not planar and connected", false;
  L.corners = 4 * g.n;
  L.mids = g.edges();
  L.centres = g.n;
  const int nodes = L.face(static_cast<int>(faces.size()));
  std::vector<std::vector<int>> adj(static_cast<std::size_t>(nodes));
  auto link = [&](int a, int b) {
    adj[a].push_back(b);
    adj[b].push_back(a);
  };
  for (int d = 0; d < L.corners; ++d) {
    link(L.corner(d), L.corner(Diagram::rotate(d)));
    if (d < g.mate[d]) {
      link(L.corner(d), L.mid(g.label[d]));
      link(L.corner(g.mate[d]), L.mid(g.label[d]));
    }
    link(L.corner(d), L.centre(Diagram::crossing_of(d)));
  }
  if (!plane::lay_out_cut_off_graph(
          L, adj, faces, [&](int d) { return g.label[d]; }, [&](int d) { return g.mate[d]; }, radius,
          reweighting_rounds))
    return why = "the layout did not converge", false;
  return true;
}

// Crossings of the shadows of closed polygons (adjacent edges of one polygon never count).
inline int shadow_crossings(const std::vector<Ring>& rings) {
  struct Seg {
    P2 a, b;
    int ring, index, size;
  };
  std::vector<Seg> segs;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const int s = static_cast<int>(rings[r].size());
    for (int i = 0; i < s; ++i) {
      const Bead& p = rings[r][static_cast<std::size_t>(i)];
      const Bead& q = rings[r][static_cast<std::size_t>((i + 1) % s)];
      segs.push_back({{p.x, p.y}, {q.x, q.y}, static_cast<int>(r), i, s});
    }
  }
  int crossings = 0;
  for (std::size_t i = 0; i < segs.size(); ++i)
    for (std::size_t j = i + 1; j < segs.size(); ++j) {
      const Seg &u = segs[i], &w = segs[j];
      if (u.ring == w.ring) {
        const int gap = std::abs(u.index - w.index);
        if (gap <= 1 || gap == u.size - 1) continue;
      }
      if (segments_cross(u.a, u.b, w.a, w.b)) ++crossings;
    }
  return crossings;
}

// The beads of every component, scaled by `scale` in the plane: along each edge through its
// midpoint with about one bead per `spacing`, over a crossing through its centre at +lift,
// under it by a chord at -lift. False when the shadow does not cross itself exactly at the n
// crossings.
inline bool build_rings(const Diagram& g, const Layout& L, double scale, double spacing, double lift,
                        std::vector<Ring>& rings) {
  rings.assign(g.component_edges.size(), Ring{});
  auto at = [&](int node) { return L.pos[static_cast<std::size_t>(node)] * scale; };
  for (std::size_t c = 0; c < g.component_edges.size(); ++c) {
    Ring& ring = rings[c];
    auto add = [&](P2 p, double z) { ring.push_back({p.x, p.y, z}); };
    // Beads from a to b, a excluded, b included, about `spacing` apart.
    auto run = [&](P2 a, P2 b) {
      const int steps = std::max(1, static_cast<int>(std::lround(norm(b - a) / spacing)));
      for (int j = 1; j <= steps; ++j) add(a + (b - a) * (static_cast<double>(j) / steps), 0.0);
    };
    const auto [lo, hi] = g.component_edges[c];
    for (int e = lo; e <= hi; ++e) {
      // The crossing where edge e starts: arriving by the previous edge, leaving by e.
      const int in_dart = g.head[g.prev(e)], out_dart = g.tail[e];
      const int k = Diagram::crossing_of(out_dart);
      const P2 x = at(L.centre(k));
      const P2 in = at(L.corner(in_dart)), out = at(L.corner(out_dart));
      add(in, 0.0);
      if (Diagram::over(out_dart)) {
        add(x, lift);
      } else {
        const P2 corners[4] = {at(L.corner(4 * k)), at(L.corner(4 * k + 1)), at(L.corner(4 * k + 2)),
                               at(L.corner(4 * k + 3))};
        const auto [qi, qo] = plane::under_pass_chord(x, in, out, corners);
        add(qi, -lift);
        add(qo, -lift);
      }
      add(out, 0.0);
      run(out, at(L.mid(e)));
      run(at(L.mid(e)), at(L.corner(g.head[e])));
      ring.pop_back();  // the next crossing's arriving corner comes with that crossing
    }
  }
  return shadow_crossings(rings) == g.n;
}

}  // namespace pd
