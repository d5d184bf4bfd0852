// An orthogonal drawing of a knot diagram on a grid, for diagrams too large or too deeply
// nested for the barycentric layout (whose smallest features shrink geometrically with the
// nesting, below what double precision holds).
//
// Every arc is split twice, so that the plane graph of crossings and arc points is simple;
// where a crossing separates the graph (kinks, connected sums), the two arc points on either
// side of a corner of it are joined by a hidden edge inside that corner's face, so that the
// graph has no cut vertex and the embedding is kept. Such a graph has an st-numbering with s
// and t two arc points on the outer face (found by depth-first search); directed upwards by
// it, it is a planar st-graph, and so is its dual, directed from the left face of every edge
// to its right face. Every node then goes on the row of its longest path from s and every edge
// on the column of its left face's longest path in the dual: the nodes become disjoint
// horizontal segments and the edges vertical segments that meet only their own ends (a
// visibility drawing). An arc runs up and down its edges' columns and along its arc points'
// rows; a crossing owns the box of half a unit round the columns of its four arcs on its row,
// which nothing else enters, and in it the four arc ends are led without meeting to the ends
// of a small upright cross: the two strands cross once, at right angles, with every feature
// at least an eighth of a unit across on a grid of at most (points) by (faces) units.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "plane_layout.h"

namespace ortho {

using plane::P2;

// A diagram of n crossings and 2n arcs: dart 2a is the end where arc a leaves its crossing,
// dart 2a + 1 the end where it arrives; crossing_of[d] is the crossing of dart d and rot[d] the
// next dart counter-clockwise round it.
struct Diagram {
  int crossings = 0;
  std::vector<int> crossing_of, rot;
};

// The drawing: for every arc the corners strictly between its two ends, and for every dart the
// way from its arc's end at the crossing's box (first) to its arm of the crossing's cross
// (last); a strand passes a crossing along its incoming dart's way, across the cross's centre
// and back along its outgoing dart's way. In grid units, counter-clockwise as rot.
struct Drawing {
  std::vector<std::vector<P2>> arc, way;
  std::vector<P2> centre;
};

namespace detail {

struct Graph {
  std::vector<int> from, to;               // half-edges; h ^ 1 is h's twin
  std::vector<std::vector<int>> around;    // node -> its half-edges, counter-clockwise
  int add(int u, int v) {
    from.push_back(u);
    to.push_back(v);
    from.push_back(v);
    to.push_back(u);
    return static_cast<int>(from.size()) - 2;
  }
  int half_edges() const { return static_cast<int>(from.size()); }
  int nodes() const { return static_cast<int>(around.size()); }
  // The next half-edge counter-clockwise round the node each half-edge leaves.
  std::vector<int> next_round() const {
    std::vector<int> next(from.size());
    for (const std::vector<int>& list : around)
      for (std::size_t k = 0; k < list.size(); ++k) next[list[k]] = list[(k + 1) % list.size()];
    return next;
  }
  // The faces, each on the right of its half-edges: h is followed by the half-edge after its
  // twin round the node it reaches. Returns the face count.
  int faces(std::vector<int>& face_of) const {
    const std::vector<int> next = next_round();
    face_of.assign(from.size(), -1);
    int faces = 0;
    for (int h0 = 0; h0 < half_edges(); ++h0) {
      if (face_of[h0] >= 0) continue;
      for (int h = h0; face_of[h] < 0; h = next[h ^ 1]) face_of[h] = faces;
      ++faces;
    }
    return faces;
  }
};

// The biconnected component (block) of every edge (half-edge pair h / 2), by depth-first search.
std::vector<int> blocks(const Graph& g) {
  const int n = g.nodes();
  std::vector<int> pre(static_cast<std::size_t>(n), -1), low(static_cast<std::size_t>(n), 0);
  std::vector<int> block(static_cast<std::size_t>(g.half_edges() / 2), -1), edges;
  struct Frame {
    int v, parent_edge;
    std::size_t next;
  };
  std::vector<Frame> stack;
  int counter = 0, count = 0;
  for (int root = 0; root < n; ++root) {
    if (pre[root] >= 0) continue;
    pre[root] = low[root] = counter++;
    stack.push_back({root, -1, 0});
    while (!stack.empty()) {
      const int v = stack.back().v, parent_edge = stack.back().parent_edge;
      if (stack.back().next < g.around[v].size()) {
        const int h = g.around[v][stack.back().next++], e = h / 2, w = g.to[h];
        if (e == parent_edge) continue;
        if (pre[w] < 0) {
          edges.push_back(e);
          pre[w] = low[w] = counter++;
          stack.push_back({w, e, 0});
        } else if (pre[w] < pre[v]) {
          edges.push_back(e);
          low[v] = std::min(low[v], pre[w]);
        }
        continue;
      }
      stack.pop_back();
      if (stack.empty()) break;
      const int u = stack.back().v;
      low[u] = std::min(low[u], low[v]);
      if (low[v] >= pre[u]) {
        for (int e = -1; e != parent_edge;) {
          e = edges.back();
          edges.pop_back();
          block[e] = count;
        }
        ++count;
      }
    }
  }
  return block;
}

// An st-numbering of a biconnected graph with the edge s -> t (half-edge st): every node but s
// and t has a neighbour numbered lower and one numbered higher. Empty when none is found.
std::vector<int> st_numbering(const Graph& g, int st) {
  const int n = g.nodes(), s = g.from[st], t = g.to[st];
  std::vector<int> pre(static_cast<std::size_t>(n), -1), parent(static_cast<std::size_t>(n), -1);
  std::vector<int> low(static_cast<std::size_t>(n)), order;
  struct Frame {
    int v, parent_edge;
    std::size_t done, start;
  };
  std::vector<Frame> stack;
  std::size_t first = 0;  // s leaves by st first, so that t is its first child
  while (g.around[s][first] != st) ++first;
  pre[s] = 0;
  low[s] = s;
  order.push_back(s);
  stack.push_back({s, -1, 0, first});
  while (!stack.empty()) {
    Frame& f = stack.back();
    const int v = f.v;
    const std::vector<int>& list = g.around[v];
    if (f.done < list.size()) {
      const int h = list[(f.start + f.done++) % list.size()], w = g.to[h];
      if (h / 2 == f.parent_edge) continue;
      if (pre[w] < 0) {
        pre[w] = static_cast<int>(order.size());
        parent[w] = v;
        low[w] = w;
        order.push_back(w);
        stack.push_back({w, h / 2, 0, 0});
      } else if (pre[w] < pre[low[v]]) {
        low[v] = w;
      }
      continue;
    }
    stack.pop_back();
    if (!stack.empty() && pre[low[v]] < pre[low[stack.back().v]]) low[stack.back().v] = low[v];
  }
  if (static_cast<int>(order.size()) != n || order[1] != t) return {};
  // Each node goes next to its parent in a list that starts s, t: on the side away from the
  // lowest node its subtree reaches, as that node's sign says, and the parent's sign turns.
  std::vector<int> next(static_cast<std::size_t>(n), -1), prev(static_cast<std::size_t>(n), -1);
  std::vector<signed char> sign(static_cast<std::size_t>(n), 0);
  next[s] = t;
  prev[t] = s;
  sign[s] = -1;
  for (std::size_t k = 2; k < order.size(); ++k) {
    const int v = order[k], p = parent[v];
    if (sign[low[v]] == 0) return {};
    if (sign[low[v]] < 0) {  // before p
      next[v] = p;
      prev[v] = prev[p];
      if (prev[p] >= 0) next[prev[p]] = v;
      prev[p] = v;
      sign[p] = 1;
    } else {  // after p
      prev[v] = p;
      next[v] = next[p];
      if (next[p] >= 0) prev[next[p]] = v;
      next[p] = v;
      sign[p] = -1;
    }
  }
  std::vector<int> number(static_cast<std::size_t>(n), -1);
  int k = 0;
  for (int v = s; v >= 0; v = next[v]) number[v] = k++;
  if (k != n || number[t] != n - 1) return {};
  for (int v = 0; v < n; ++v) {
    if (v == s || v == t) continue;
    bool lower = false, higher = false;
    for (int h : g.around[v]) (number[g.to[h]] < number[v] ? lower : higher) = true;
    if (!lower || !higher) return {};
  }
  return number;
}

// Longest paths from the sources of a graph on `nodes` nodes with the given arcs; empty when
// it has a cycle.
std::vector<int> longest_paths(int nodes, const std::vector<std::pair<int, int>>& arcs) {
  std::vector<std::vector<int>> out(static_cast<std::size_t>(nodes));
  std::vector<int> in(static_cast<std::size_t>(nodes), 0), level(static_cast<std::size_t>(nodes), 0), ready;
  for (const auto& [a, b] : arcs) {
    out[a].push_back(b);
    ++in[b];
  }
  for (int v = 0; v < nodes; ++v)
    if (in[v] == 0) ready.push_back(v);
  int done = 0;
  while (!ready.empty()) {
    const int v = ready.back();
    ready.pop_back();
    ++done;
    for (int w : out[v]) {
      level[w] = std::max(level[w], level[v] + 1);
      if (--in[w] == 0) ready.push_back(w);
    }
  }
  if (done != nodes) return {};
  return level;
}

}  // namespace detail

// Draws the diagram; false when some step finds the graph other than a connected knot
// diagram's (its checks are there to be safe, not expected to fail).
inline bool draw(const Diagram& dg, Drawing& out) {
  using detail::Graph;
  const int n = dg.crossings, arcs = 2 * n;
  if (n < 1 || static_cast<int>(dg.crossing_of.size()) != 2 * arcs || dg.rot.size() != dg.crossing_of.size())
    return false;
  // Crossings 0 .. n - 1, then the two points of every arc: n + 2a next to its start, n + 2a + 1
  // next to its end.
  Graph g;
  g.around.resize(static_cast<std::size_t>(n + 2 * arcs));
  std::vector<int> leaving(static_cast<std::size_t>(2 * arcs));  // dart -> half-edge out of its crossing
  std::vector<int> middle(static_cast<std::size_t>(arcs));        // arc -> half-edge between its points
  std::vector<int> first_dart(static_cast<std::size_t>(n), -1);
  for (int a = 0; a < arcs; ++a) {
    const int p = n + 2 * a, q = p + 1;
    const int h0 = g.add(dg.crossing_of[2 * a], p), h1 = g.add(p, q), h2 = g.add(q, dg.crossing_of[2 * a + 1]);
    leaving[2 * a] = h0;
    leaving[2 * a + 1] = h2 ^ 1;
    middle[a] = h1;
    g.around[p] = {h0 ^ 1, h1};
    g.around[q] = {h1 ^ 1, h2};
  }
  for (int d = 0; d < 2 * arcs; ++d)
    if (first_dart[dg.crossing_of[d]] < 0) first_dart[dg.crossing_of[d]] = d;
  std::vector<int> dart_of(static_cast<std::size_t>(g.half_edges()), -1);  // the inverse of leaving
  for (int d = 0; d < 2 * arcs; ++d) dart_of[leaving[d]] = d;
  for (int c = 0; c < n; ++c) {
    if (first_dart[c] < 0) return false;
    int d = first_dart[c];
    for (int k = 0; k < 4; ++k, d = dg.rot[d]) {
      if (dg.crossing_of[d] != c) return false;
      g.around[c].push_back(leaving[d]);
    }
    if (d != first_dart[c]) return false;
  }
  // No cut vertex: the corners of a crossing between two blocks are cut off by hidden edges.
  const std::vector<int> block = detail::blocks(g);
  for (int c = 0; c < n; ++c)
    for (int k = 0; k < 4; ++k) {
      const int h = g.around[c][k], h_next = g.around[c][(k + 1) % 4];
      if (block[h / 2] == block[h_next / 2]) continue;
      const int u = g.to[h], w = g.to[h_next], chord = g.add(u, w);
      std::vector<int>& at_u = g.around[u];
      at_u.insert(std::find(at_u.begin(), at_u.end(), h ^ 1), chord);  // just before u -> c
      std::vector<int>& at_w = g.around[w];
      at_w.insert(std::find(at_w.begin(), at_w.end(), h_next ^ 1) + 1, chord ^ 1);  // just after w -> c
    }
  // The outer face is the largest; s -> t an edge of it between two arc points.
  std::vector<int> face_of;
  const int faces = g.faces(face_of);
  std::vector<int> face_size(static_cast<std::size_t>(faces), 0);
  for (int f : face_of) ++face_size[f];
  const int outer = static_cast<int>(std::max_element(face_size.begin(), face_size.end()) - face_size.begin());
  int st = -1;
  for (int h = 0; h < g.half_edges() && st < 0; ++h)
    if (face_of[h] == outer && g.from[h] >= n && g.to[h] >= n) st = h;
  if (st < 0) return false;
  const std::vector<int> number = detail::st_numbering(g, st);
  if (number.empty()) return false;
  // Rows: the longest upward path from s. Columns: the longest path in the dual from the outer
  // face's left part (the outer face is on the right of s -> t, so its part on the right of the
  // drawing is a face of its own, numbered `faces`).
  const int edges = g.half_edges() / 2;
  std::vector<int> up(static_cast<std::size_t>(edges));
  std::vector<std::pair<int, int>> upward, dual;
  for (int e = 0; e < edges; ++e) {
    up[e] = number[g.from[2 * e]] < number[g.to[2 * e]] ? 2 * e : 2 * e + 1;
    upward.emplace_back(g.from[up[e]], g.to[up[e]]);
    const int right = face_of[up[e]] == outer ? faces : face_of[up[e]], left = face_of[up[e] ^ 1];
    if (left == right) return false;
    dual.emplace_back(left, right);
  }
  const std::vector<int> row = detail::longest_paths(g.nodes(), upward);
  const std::vector<int> column = detail::longest_paths(faces + 1, dual);
  if (row.empty() || column.empty()) return false;
  auto x_of = [&](int h) { return static_cast<double>(column[face_of[up[h / 2] ^ 1]]); };
  auto y_of = [&](int v) { return static_cast<double>(row[v]); };
  // The end of dart d's arc at its crossing's box: above the crossing when the arc leaves upwards.
  auto port = [&](int d) {
    const int h = leaving[d];
    return P2{x_of(h), y_of(g.from[h]) + (up[h / 2] == h ? 0.5 : -0.5)};
  };
  out.arc.assign(static_cast<std::size_t>(arcs), {});
  for (int a = 0; a < arcs; ++a) {
    const int p = n + 2 * a, q = p + 1;
    const int h0 = leaving[2 * a], h1 = middle[a], h2 = leaving[2 * a + 1] ^ 1;
    std::vector<P2>& line = out.arc[a];
    for (const P2 corner : {P2{x_of(h0), y_of(p)}, P2{x_of(h1), y_of(p)}, P2{x_of(h1), y_of(q)}, P2{x_of(h2), y_of(q)}})
      if (line.empty() || line.back().x != corner.x || line.back().y != corner.y) line.push_back(corner);
  }
  // Each crossing's four ends counter-clockwise round its box: those below from left to right,
  // then those above from right to left. The lower and the upper leftmost share a column (both
  // are bounded by the crossing's left face), and the others lie to its right.
  out.way.assign(static_cast<std::size_t>(2 * arcs), {});
  out.centre.assign(static_cast<std::size_t>(n), P2{});
  int turn = 0;  // +1 when the drawing turns as rot, -1 when mirrored
  for (int c = 0; c < n; ++c) {
    std::vector<int> below, above;
    for (int h : g.around[c]) {
      (up[h / 2] == h ? above : below).push_back(dart_of[h]);
    }
    auto by_x = [&](int a, int b) { return port(a).x < port(b).x; };
    std::sort(below.begin(), below.end(), by_x);
    std::sort(above.begin(), above.end(), [&](int a, int b) { return by_x(b, a); });
    if (below.empty() || above.empty()) return false;
    std::vector<int> ends = below;
    ends.insert(ends.end(), above.begin(), above.end());
    const P2 q0 = port(ends[0]), q1 = port(ends[1]), q2 = port(ends[2]), q3 = port(ends[3]);
    if (q0.x != q3.x || q1.x < q0.x + 1 || q2.x < q0.x + 1) return false;
    if (dg.rot[dg.rot[ends[0]]] != ends[2] || dg.rot[dg.rot[ends[1]]] != ends[3]) return false;
    const int this_turn = dg.rot[ends[0]] == ends[1] ? 1 : -1;
    if (turn != 0 && this_turn != turn) return false;
    turn = this_turn;
    const double x = q0.x, y = y_of(c);
    out.centre[c] = P2{x + 0.5, y};
    // The cross: its foot and head at x + 1/2, its arms at y; the ways keep to their own levels.
    out.way[ends[0]] = {q0, {x, y - 0.375}, {x + 0.5, y - 0.375}, {x + 0.5, y - 0.25}};
    out.way[ends[1]] = {q1, {q1.x, y}, {x + 0.75, y}};
    out.way[ends[2]] = {q2, {q2.x, y + 0.375}, {x + 0.5, y + 0.375}, {x + 0.5, y + 0.25}};
    out.way[ends[3]] = {q3, {x, y}, {x + 0.25, y}};
  }
  if (turn < 0) {
    for (std::vector<P2>& line : out.arc)
      for (P2& p : line) p.x = -p.x;
    for (std::vector<P2>& line : out.way)
      for (P2& p : line) p.x = -p.x;
    for (P2& p : out.centre) p.x = -p.x;
  }
  return true;
}

}  // namespace ortho
