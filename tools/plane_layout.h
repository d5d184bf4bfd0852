// The plane layout that the diagram programs share: a knot or link diagram is drawn by a
// barycentric (Tutte) embedding of its graph with every crossing cut off into a small square.
//
// The laid-out graph has a corner node for every dart (an arc end at a crossing), a midpoint
// on every arc, a centre in every square (the crossing itself) and in every face but the
// outer one. Face boundaries are then simple cycles even where a face meets a crossing twice
// (kinks, composite diagrams), and with the centres every inner face is a fan of triangles:
// the barycentric layout with the outer cycle on a circle is an embedding.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace plane {

struct P2 {
  double x = 0, y = 0;
};
inline P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
inline P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
inline P2 operator*(P2 a, double s) { return {a.x * s, a.y * s}; }
inline double cross(P2 a, P2 b) { return a.x * b.y - a.y * b.x; }
inline double norm(P2 a) { return std::hypot(a.x, a.y); }

// Whether the segments ab and cd cross at a point inside both.
inline bool segments_cross(P2 a, P2 b, P2 c, P2 d) {
  const double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
  const double d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The nodes of the cut-off graph, numbered corners (one per dart), arc midpoints (arcs
// numbered from 1), crossing centres, face centres; and their places once laid out.
struct Layout {
  int corners = 0, mids = 0, centres = 0;
  int corner(int dart) const { return dart; }
  int mid(int edge) const { return corners + edge - 1; }
  int centre(int crossing) const { return corners + mids + crossing; }
  int face(int f) const { return corners + mids + centres + f; }
  std::vector<P2> pos;
};

// Lays the graph out. adj holds the links of every node but the face centres (a square's
// sides, the arcs' halves, the spokes to the crossing's centre) for L.face(faces.size())
// nodes; faces are cycles of darts, mid_of(d) the arc of dart d and mate_of(d) the dart at
// that arc's other end. The face with the most darts is the outer one, its boundary on a
// circle of the given radius; every other node sits at the weighted mean of its neighbours,
// the weights being one and, in each of reweighting_rounds further rounds, the neighbours'
// distances (any positive weights keep the layout an embedding; the distances widen the
// crowded corners of the plain layout and shorten its long reaches). False when the layout
// does not come out finite.
template <class MidOf, class MateOf>
bool lay_out_cut_off_graph(Layout& L, std::vector<std::vector<int>>& adj, const std::vector<std::vector<int>>& faces,
                           MidOf mid_of, MateOf mate_of, double radius, int reweighting_rounds) {
  const int nodes = static_cast<int>(adj.size());
  // The boundary walk of a face: each dart's corner, its arc's midpoint, the corner at the
  // arc's other end; then the square's side leads on to the next dart's corner.
  auto boundary = [&](const std::vector<int>& face) {
    std::vector<int> walk;
    for (int d : face) {
      walk.push_back(L.corner(d));
      walk.push_back(L.mid(mid_of(d)));
      walk.push_back(L.corner(mate_of(d)));
    }
    return walk;
  };
  int outer = 0;
  for (int f = 1; f < static_cast<int>(faces.size()); ++f)
    if (faces[f].size() > faces[outer].size()) outer = f;
  for (int f = 0; f < static_cast<int>(faces.size()); ++f)
    if (f != outer)
      for (int v : boundary(faces[f])) {
        adj[L.face(f)].push_back(v);
        adj[v].push_back(L.face(f));
      }
  L.pos.assign(static_cast<std::size_t>(nodes), P2{});
  std::vector<char> fixed(static_cast<std::size_t>(nodes), 0);
  const std::vector<int> rim = boundary(faces[outer]);
  for (std::size_t k = 0; k < rim.size(); ++k) {
    // A face is walked with it on the right, so the outer one counter-clockwise round the
    // diagram: the rim keeps that order and the crossings their counter-clockwise rotations.
    const double t = 2 * M_PI * static_cast<double>(k) / static_cast<double>(rim.size());
    L.pos[rim[k]] = P2{radius * std::cos(t), radius * std::sin(t)};
    fixed[rim[k]] = 1;
  }
  fixed[L.face(outer)] = 1;
  std::vector<std::vector<double>> weight(static_cast<std::size_t>(nodes));
  for (int v = 0; v < nodes; ++v) weight[v].assign(adj[v].size(), 1.0);
  for (int round = 0; round <= reweighting_rounds; ++round) {
    if (round > 0)
      for (int v = 0; v < nodes; ++v)
        for (std::size_t k = 0; k < adj[v].size(); ++k)
          weight[v][k] = std::max(norm(L.pos[adj[v][k]] - L.pos[v]), 1e-9 * radius);
    for (int sweep = 0; sweep < 200000; ++sweep) {
      double change = 0;
      for (int v = 0; v < nodes; ++v) {
        if (fixed[v] || adj[v].empty()) continue;
        P2 sum{};
        double total = 0;
        for (std::size_t k = 0; k < adj[v].size(); ++k) sum = sum + L.pos[adj[v][k]] * weight[v][k], total += weight[v][k];
        const P2 next = sum * (1.0 / total);
        const P2 moved = L.pos[v] + (next - L.pos[v]) * 1.5;  // over-relaxed; same fixed point
        change = std::max(change, norm(moved - L.pos[v]));
        L.pos[v] = moved;
      }
      if (change < 1e-12 * radius) break;
    }
  }
  for (const P2& p : L.pos)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// The under-pass at a crossing centred at x, arriving from in and leaving to out, is cut
// short near the centre: a chord between points on its two half-lines, close enough to the
// centre (as the crossing's four corners lie) to pass below the over-pass's half-lines there.
// A chord through the over-pass's own bead would meet it at a corner: it is moved aside.
inline std::pair<P2, P2> under_pass_chord(P2 x, P2 in, P2 out, const P2 (&corners)[4]) {
  double shortest = 1e300, longest = 0;
  for (const P2& c : corners) {
    const double r = norm(c - x);
    shortest = std::min(shortest, r);
    longest = std::max(longest, r);
  }
  const double t = 0.3 * shortest / std::max(longest, 1e-12);
  P2 qi = x + (in - x) * t, qo = x + (out - x) * t;
  const P2 chord = qo - qi;
  const double length = std::max(norm(chord), 1e-12);
  if (std::fabs(cross(chord, x - qi)) / length < 0.05 * length) {
    const P2 side = P2{-chord.y, chord.x} * 0.1;
    qi = qi + side;
    qo = qo + side;
  }
  return {qi, qo};
}

}  // namespace plane
