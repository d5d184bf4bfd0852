// The diagram constructor: draws a knot from its Dowker (DT) code and hands it to Skeinora.
//
//   SK-cons-diagram-ARCH BASE PASS CHECK FLAGS REFINE CODE...
//     CHECK the caller's number (construct/diagram_check_number.h); FLAGS bit 0 relaxes the
//     knot after loading, bit 1 aligns it with its principal axes; REFINE beads per arc
//     (at least 2); CODE the even numbers paired with 1, 3, 5, ... (positive where the strand
//     passes over at the even label, as in the codes `dowker` prints), or one word @FILE
//     naming a file that holds them.
//
// The code is checked (non-zero even integers whose absolute values are a permutation of
// 2, 4, ..., 2n), then realised in the plane: every crossing has one of two cyclic orders of
// its four arc ends, found from the interlacement of the crossings and checked by Euler's
// formula (n + 2 faces for n crossings and 2n arcs). The realised diagram is laid out by a barycentric
// (Tutte) embedding of its graph with every crossing cut off into a small square, a midpoint
// on every arc and a centre in every square and every inner face, with the largest face on a
// circle; each arc gets REFINE beads along its two straight halves, and at each crossing the
// over-pass keeps a bead raised above the plane while the under-pass is cut short just below
// it. Where that layout is finer than double precision holds (its features shrink
// geometrically with the nesting of the diagram), the diagram is drawn on a grid instead
// (orthogonal_layout.h). Either way the shadow of the beads is checked to be the diagram,
// with room to spare for the crossing finder that reads it back. The beads go to BASE.txt as
// coordinate text, and the answer is the handshake line and the commands that load (and
// relax, align) the knot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/construct/diagram_check_number.h"
#include "orthogonal_layout.h"
#include "plane_layout.h"

namespace {
using plane::cross;
using plane::Layout;
using plane::norm;
using plane::P2;
using plane::segments_cross;

int fail(const char* why) {
  std::printf("diagram: %s\n", why);
  return 2;
}

// A whole decimal integer, nothing else.
bool read_integer(const char* text, long& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end && *end == '\0' && out > -1000000000L && out < 1000000000L;
}

// The diagram: positions 1 .. 2n along the knot, edge k running from position k to k + 1.
struct Diagram {
  int n = 0;
  std::vector<int> crossing_of;  // position -> crossing
  std::vector<int> odd, even;    // crossing -> its two positions
  std::vector<bool> odd_over;    // crossing -> the odd passage is the over-pass
  std::vector<int> sign;         // crossing -> its sign when the caller gave it, else 0
  int edges() const { return 2 * n; }
  int next_pos(int p) const { return p == 2 * n ? 1 : p + 1; }
  int prev_pos(int p) const { return p == 1 ? 2 * n : p - 1; }
  // Darts: 2(k - 1) is the tail of edge k (leaving position k), 2(k - 1) + 1 its head.
  static int tail(int k) { return 2 * (k - 1); }
  static int head(int k) { return 2 * (k - 1) + 1; }
  static int edge_of(int d) { return d / 2 + 1; }
  int crossing_at(int d) const { return crossing_of[d % 2 == 0 ? edge_of(d) : next_pos(edge_of(d))]; }
};

// The cyclic order of the arc ends at every crossing for the orientation bits: the next
// dart counter-clockwise round the crossing a dart ends at.
std::vector<int> rotation(const Diagram& g, const std::vector<int>& bits) {
  std::vector<int> rot(static_cast<std::size_t>(2 * g.edges()));
  for (int c = 0; c < g.n; ++c) {
    const int o = g.odd[c], e = g.even[c];
    const int oi = Diagram::head(g.prev_pos(o)), oo = Diagram::tail(o);
    const int ei = Diagram::head(g.prev_pos(e)), eo = Diagram::tail(e);
    const int order[4] = {oi, bits[c] ? eo : ei, oo, bits[c] ? ei : eo};
    for (int k = 0; k < 4; ++k) rot[order[k]] = order[(k + 1) % 4];
  }
  return rot;
}

// The faces as cycles of darts: each dart is followed by the one after its other end.
std::vector<std::vector<int>> trace_faces(const std::vector<int>& rot) {
  const int darts = static_cast<int>(rot.size());
  std::vector<std::vector<int>> faces;
  std::vector<char> seen(static_cast<std::size_t>(darts), 0);
  for (int d0 = 0; d0 < darts; ++d0) {
    if (seen[d0]) continue;
    std::vector<int> face;
    for (int d = d0; !seen[d]; d = rot[d ^ 1]) {
      seen[d] = 1;
      face.push_back(d);
    }
    faces.push_back(face);
  }
  return faces;
}

// Whether the bits give a planar diagram: n + 2 faces for n crossings and 2n arcs.
bool planar(const Diagram& g, const std::vector<int>& bits, std::vector<int>& rot, std::vector<std::vector<int>>& faces) {
  rot = rotation(g, bits);
  faces = trace_faces(rot);
  return static_cast<int>(faces.size()) == g.n + 2;
}

// The orientations that give every crossing its sign. With the odd strand running east, a bit
// of 1 sends the even strand south; the knot is written mirrored in x, so its sign is minus
// that of the layout: bit 0 with the odd pass over, or bit 1 with the even pass over, gives a
// negative crossing.
bool realise_with_signs(const Diagram& g, std::vector<int>& rot, std::vector<std::vector<int>>& faces) {
  std::vector<int> bits(static_cast<std::size_t>(g.n));
  for (int c = 0; c < g.n; ++c) {
    const int sign_at_zero = g.odd_over[c] ? -1 : 1;
    bits[c] = g.sign[c] == sign_at_zero ? 0 : 1;
  }
  return planar(g, bits, rot, faces);
}

// The orientations of a planar realisation, found from the interlacement of the crossings
// (Rosenstiehl's characterisation of Gauss codes): two crossings are interlaced when their
// passages alternate along the knot; a planar curve crosses an interlaced pair the same way
// round exactly when the two share an odd number of interlaced crossings. That fixes the
// orientations within each connected set of interlaced crossings up to turning the set over,
// and each set may be turned over alone (a connected sum). The face count checks the answer.
bool realise(const Diagram& g, std::vector<int>& rot, std::vector<std::vector<int>>& faces) {
  const int n = g.n;
  std::vector<int> first(static_cast<std::size_t>(n)), second(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) {
    first[c] = std::min(g.odd[c], g.even[c]);
    second[c] = std::max(g.odd[c], g.even[c]);
  }
  const int words = (n + 63) / 64;
  std::vector<std::uint64_t> mask(static_cast<std::size_t>(n) * words, 0);
  auto bit = [&](int a, int b) { return (mask[static_cast<std::size_t>(a) * words + b / 64] >> (b % 64)) & 1; };
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      if (a == b) continue;
      const bool in1 = first[b] > first[a] && first[b] < second[a];
      const bool in2 = second[b] > first[a] && second[b] < second[a];
      if (in1 != in2) mask[static_cast<std::size_t>(a) * words + b / 64] |= std::uint64_t{1} << (b % 64);
    }
  auto common = [&](int a, int b) {
    int k = 0;
    for (int w = 0; w < words; ++w)
      k += __builtin_popcountll(mask[static_cast<std::size_t>(a) * words + w] & mask[static_cast<std::size_t>(b) * words + w]);
    return k;
  };
  // Orientation relative to each crossing's first passage: a planar curve of the sort above.
  std::vector<int> side(static_cast<std::size_t>(n), -1), set_of(static_cast<std::size_t>(n), -1);
  int sets = 0;
  for (int root = 0; root < n; ++root) {
    if (side[root] >= 0) continue;
    side[root] = 0;
    set_of[root] = sets;
    std::vector<int> todo{root};
    while (!todo.empty()) {
      const int a = todo.back();
      todo.pop_back();
      for (int b = 0; b < n; ++b) {
        if (!bit(a, b)) continue;
        const int want = side[a] ^ (common(a, b) % 2 == 0 ? 1 : 0);
        if (side[b] < 0) {
          side[b] = want;
          set_of[b] = sets;
          todo.push_back(b);
        } else if (side[b] != want) {
          return false;
        }
      }
    }
    ++sets;
  }
  // The bits of the constructor are taken from the odd passage; each set may be turned over.
  std::vector<int> bits(static_cast<std::size_t>(n));
  auto bits_for = [&](long flips, int convention) {
    for (int c = 0; c < n; ++c)
      bits[c] = side[c] ^ ((flips >> std::min(set_of[c], 62)) & 1) ^ (convention && g.odd[c] != first[c] ? 1 : 0);
  };
  for (int convention : {1, 0}) {
    bits_for(0, convention);
    if (planar(g, bits, rot, faces)) return true;
  }
  // A few sets: every way of turning them over.
  if (sets <= 16)
    for (long flips = 1; flips < (1L << sets); ++flips)
      for (int convention : {1, 0}) {
        bits_for(flips, convention);
        if (planar(g, bits, rot, faces)) return true;
      }
  return false;
}

struct Bead {
  double x, y, z;
};

// The cut-off graph of the diagram (plane_layout.h), its largest face on a circle.
bool lay_out(const Diagram& g, const std::vector<int>& rot, const std::vector<std::vector<int>>& faces, Layout& L) {
  L.corners = 2 * g.edges();
  L.mids = g.edges();
  L.centres = g.n;
  const int nodes = L.face(static_cast<int>(faces.size()));
  std::vector<std::vector<int>> adj(static_cast<std::size_t>(nodes));
  auto link = [&](int a, int b) {
    adj[a].push_back(b);
    adj[b].push_back(a);
  };
  for (int d = 0; d < L.corners; ++d) {
    link(L.corner(d), L.corner(rot[d]));  // the square's side
    link(L.corner(d), L.mid(Diagram::edge_of(d)));
    link(L.corner(d), L.centre(g.crossing_at(d)));
  }
  return plane::lay_out_cut_off_graph(
      L, adj, faces, [](int d) { return Diagram::edge_of(d); }, [](int d) { return d ^ 1; }, 3.0 * g.n + 6.0, 0);
}

// The beads of the knot in order.
void build_beads(const Diagram& g, const Layout& L, int refine, std::vector<Bead>& beads) {
  const double lift = 1.0;
  beads.clear();
  auto add = [&](P2 p, double z) { beads.push_back({p.x, p.y, z}); };
  for (int p = 1; p <= g.edges(); ++p) {
    const int c = g.crossing_of[p];
    const bool over = (p % 2 == 1) == g.odd_over[c];
    const P2 x = L.pos[L.centre(c)];
    const P2 in = L.pos[L.corner(Diagram::head(g.prev_pos(p)))], out = L.pos[L.corner(Diagram::tail(p))];
    add(in, 0.0);
    if (over) {
      add(x, lift);
    } else {
      P2 corners[4];
      for (int k = 0; k < 4; ++k)
        corners[k] = L.pos[L.corner(k < 2 ? Diagram::head(g.prev_pos(k % 2 ? g.even[c] : g.odd[c]))
                                          : Diagram::tail(k % 2 ? g.even[c] : g.odd[c]))];
      const auto [qi, qo] = plane::under_pass_chord(x, in, out, corners);
      add(qi, -lift);
      add(qo, -lift);
    }
    add(out, 0.0);
    // The arc to the next crossing: its two straight halves, the midpoint among the beads.
    const P2 a = out, m = L.pos[L.mid(p)], b = L.pos[L.corner(Diagram::head(p))];
    const int left = (refine - 1) / 2, right = refine - 1 - left;
    for (int j = 1; j <= left; ++j) add(a + (m - a) * (static_cast<double>(j) / (left + 1)), 0.0);
    add(m, 0.0);
    for (int j = 1; j <= right; ++j) add(m + (b - m) * (static_cast<double>(j) / (right + 1)), 0.0);
  }
}

// The beads of the orthogonal drawing (orthogonal_layout.h), four units to a grid step: each
// strand crosses the centre of its crossing's cross between two beads raised (over) or lowered
// (under) at the cross's arm ends, and every arc has at least REFINE beads between the boxes
// of its crossings, the further ones on its longest pieces.
bool build_orthogonal_beads(const Diagram& g, const std::vector<int>& rot, int refine, std::vector<Bead>& beads) {
  ortho::Diagram od;
  od.crossings = g.n;
  for (int d = 0; d < 2 * g.edges(); ++d) od.crossing_of.push_back(g.crossing_at(d));
  od.rot = rot;
  ortho::Drawing drawing;
  if (!ortho::draw(od, drawing)) return false;
  // A drawing much taller than wide (the rows follow the longest upward path) is widened to
  // twice as tall as wide at most.
  double width = 0, height = 0;
  for (const std::vector<P2>& way : drawing.way)
    for (const P2& p : way) width = std::max(width, std::fabs(p.x)), height = std::max(height, p.y);
  const double lift = 1.0, y_scale = 4.0, x_scale = y_scale * std::max(1.0, height / (2 * std::max(width, 1.0)));
  beads.clear();
  auto add = [&](P2 p, double z) { beads.push_back({x_scale * p.x, y_scale * p.y, z}); };
  for (int p = 1; p <= g.edges(); ++p) {
    const int c = g.crossing_of[p];
    const double z = (p % 2 == 1) == g.odd_over[c] ? lift : -lift;
    const std::vector<P2>& in = drawing.way[Diagram::head(g.prev_pos(p))];
    const std::vector<P2>& out = drawing.way[Diagram::tail(p)];
    for (std::size_t k = 0; k < in.size(); ++k) add(in[k], k + 1 == in.size() ? z : 0.0);
    for (std::size_t k = out.size(); k-- > 0;) add(out[k], k + 1 == out.size() ? z : 0.0);
    // The arc's pieces from this box to the next, each cut into equal parts, the longest part
    // halved again while the arc has fewer than REFINE beads.
    std::vector<P2> line{out.front()};
    const std::vector<P2>& corners = drawing.arc[static_cast<std::size_t>(p - 1)];
    line.insert(line.end(), corners.begin(), corners.end());
    line.push_back(drawing.way[Diagram::head(p)].front());
    const std::size_t pieces = line.size() - 1;
    std::vector<int> parts(pieces, 1);
    auto part_length = [&](std::size_t k) { return norm(line[k + 1] - line[k]) / parts[k]; };
    for (int beads_on_arc = static_cast<int>(pieces) - 1; beads_on_arc < refine; ++beads_on_arc) {
      std::size_t longest = 0;
      for (std::size_t k = 1; k < pieces; ++k)
        if (part_length(k) > part_length(longest)) longest = k;
      ++parts[longest];
    }
    for (std::size_t k = 0; k < pieces; ++k)
      for (int j = k == 0 ? 1 : 0; j < parts[k]; ++j)
        add(line[k] + (line[k + 1] - line[k]) * (static_cast<double>(j) / parts[k]), 0.0);
  }
  return true;
}

// Whether the shadow of the beads is the diagram of n crossings as the crossing finder that
// reads the knot back will see it: exactly n crossings, each between two pieces that no bead
// comes near, and every two other pieces that are not neighbours (and the far ends of
// neighbours) clear of each other by a part in 10^7 of the drawing's size. The pieces are
// binned in a grid, and each pair is looked at in the first cell the two share.
bool shadow_is_diagram(const std::vector<Bead>& beads, int n) {
  const std::size_t s = beads.size();
  if (s < 3) return false;
  std::vector<P2> at(s);
  P2 lo{beads[0].x, beads[0].y}, hi = lo;
  for (std::size_t i = 0; i < s; ++i) {
    at[i] = P2{beads[i].x, beads[i].y};
    lo = P2{std::min(lo.x, at[i].x), std::min(lo.y, at[i].y)};
    hi = P2{std::max(hi.x, at[i].x), std::max(hi.y, at[i].y)};
  }
  const double size = norm(hi - lo), clearance = 1e-7 * size;
  if (!(size > 0)) return false;
  const double cell = size / std::sqrt(static_cast<double>(s));
  const long columns = static_cast<long>((hi.x - lo.x) / cell) + 3, rows = static_cast<long>((hi.y - lo.y) / cell) + 3;
  auto cell_of = [&](P2 p) {
    return std::pair<long, long>{std::clamp(static_cast<long>(std::floor((p.x - lo.x) / cell)) + 1, 0L, columns - 1),
                                 std::clamp(static_cast<long>(std::floor((p.y - lo.y) / cell)) + 1, 0L, rows - 1)};
  };
  std::vector<P2> low(s), high(s);
  std::vector<std::vector<std::size_t>> bins(static_cast<std::size_t>(columns * rows));
  for (std::size_t i = 0; i < s; ++i) {
    const P2 a = at[i], b = at[(i + 1) % s];
    low[i] = P2{std::min(a.x, b.x) - clearance, std::min(a.y, b.y) - clearance};
    high[i] = P2{std::max(a.x, b.x) + clearance, std::max(a.y, b.y) + clearance};
    const auto [x0, y0] = cell_of(low[i]);
    const auto [x1, y1] = cell_of(high[i]);
    for (long x = x0; x <= x1; ++x)
      for (long y = y0; y <= y1; ++y) bins[static_cast<std::size_t>(x * rows + y)].push_back(i);
  }
  auto distance_to = [](P2 p, P2 a, P2 b) {
    const P2 ab = b - a;
    const double t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / std::max(ab.x * ab.x + ab.y * ab.y, 1e-300), 0.0, 1.0);
    return norm(p - (a + ab * t));
  };
  long crossings = 0;
  for (std::size_t bin = 0; bin < bins.size(); ++bin) {
    const std::vector<std::size_t>& list = bins[bin];
    for (std::size_t u = 0; u < list.size(); ++u)
      for (std::size_t v = u + 1; v < list.size(); ++v) {
        const std::size_t i = std::min(list[u], list[v]), j = std::max(list[u], list[v]);
        const auto [cx, cy] = cell_of(P2{std::max(low[i].x, low[j].x), std::max(low[i].y, low[j].y)});
        if (static_cast<std::size_t>(cx * rows + cy) != bin) continue;
        const P2 a = at[i], b = at[(i + 1) % s], c = at[j], d = at[(j + 1) % s];
        if (j == i + 1) {
          if (distance_to(a, c, d) < clearance || distance_to(d, a, b) < clearance) return false;
        } else if (i == 0 && j == s - 1) {
          if (distance_to(b, c, d) < clearance || distance_to(c, a, b) < clearance) return false;
        } else {
          if (std::min({distance_to(a, c, d), distance_to(b, c, d), distance_to(c, a, b), distance_to(d, a, b)}) < clearance)
            return false;
          if (segments_cross(a, b, c, d)) ++crossings;
        }
      }
  }
  return crossings == n;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) return fail("too few arguments");
  const std::string base = argv[1];
  long check = 0, flags = 0, refine = 0;
  if (!read_integer(argv[3], check) || check != kDiagramCheckNumber) return fail("not started by Skeinora");
  if (!read_integer(argv[4], flags) || flags < 0 || flags > 3) return fail("bad flags");
  if (!read_integer(argv[5], refine) || refine < 2 || refine > kDiagramMaxRefine) return fail("bad refinement level");
  // The code: the words themselves, or one word "@FILE" naming a file of them (a long code
  // does not fit a command line).
  std::vector<std::string> code;
  if (argc == 7 && argv[6][0] == '@') {
    FILE* in = std::fopen(argv[6] + 1, "r");
    if (!in) return fail("can't read the DT code's file");
    char word[32];
    while (code.size() <= static_cast<std::size_t>(kDiagramMaxCrossings) && std::fscanf(in, "%31s", word) == 1)
      code.emplace_back(word);
    std::fclose(in);
  } else {
    for (int k = 6; k < argc; ++k) code.emplace_back(argv[k]);
  }
  Diagram g;
  g.n = static_cast<int>(code.size());
  if (g.n > kDiagramMaxCrossings) return fail("too many crossings for this program");
  g.crossing_of.assign(static_cast<std::size_t>(2 * g.n + 1), -1);
  int signed_entries = 0;
  for (int i = 0; i < g.n; ++i) {
    // An entry may carry its crossing's sign as ":+" or ":-" (the crossings of a knot drawn
    // again, so that it comes back as the same diagram).
    std::string entry = code[i];
    int sign = 0;
    if (entry.size() > 2 && entry[entry.size() - 2] == ':' && (entry.back() == '+' || entry.back() == '-')) {
      sign = entry.back() == '+' ? 1 : -1;
      entry.resize(entry.size() - 2);
      ++signed_entries;
    }
    g.sign.push_back(sign);
    long v = 0;
    if (!read_integer(entry.c_str(), v) || v == 0 || v % 2 != 0)
      return fail("DT code entries must be non-zero even integers");
    const int e = static_cast<int>(std::labs(v));
    if (e > 2 * g.n || g.crossing_of[e] >= 0) return fail("DT code is not a permutation of 2, 4, ..., 2n");
    g.odd.push_back(2 * i + 1);
    g.even.push_back(e);
    // A positive entry: the strand passes over at its even label, as the DT codes of `dowker`.
    g.odd_over.push_back(v < 0);
    g.crossing_of[2 * i + 1] = i;
    g.crossing_of[e] = i;
  }
  if (signed_entries != 0 && signed_entries != g.n) return fail("either every DT code entry has its sign or none");
  std::vector<int> rot;
  std::vector<std::vector<int>> faces;
  if (!(signed_entries && realise_with_signs(g, rot, faces)) && !realise(g, rot, faces))
    return fail("DT code is not realisable by a planar diagram");
  // The barycentric layout draws a diagram best, but its smallest features shrink geometrically
  // with the depth of its nesting: past what double precision holds, the grid drawing takes over.
  Layout layout;
  std::vector<Bead> beads;
  bool drawn = lay_out(g, rot, faces, layout);
  if (drawn) build_beads(g, layout, static_cast<int>(refine), beads);
  drawn = drawn && shadow_is_diagram(beads, g.n);
  if (!drawn) drawn = build_orthogonal_beads(g, rot, static_cast<int>(refine), beads) && shadow_is_diagram(beads, g.n);
  if (!drawn) return fail("can't lay this diagram out in the plane");
  const std::string file = base + ".txt";
  if (file.find('"') != std::string::npos) return fail("unusable file name");
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return fail("can't write the knot's file");
  // The layout is written mirrored in x: a code then gives the knot the knot table gives it
  // (its DT codes carry no handedness, so one of the two had to be chosen), with every bead
  // exactly as laid out.
  for (const Bead& b : beads) std::fprintf(f, "%.17g %.17g %.17g\n", -b.x, b.y, b.z);
  if (std::fclose(f) != 0) return fail("can't write the knot's file");
  std::printf("%% Skeinora diagram\n");
  std::printf("load \"%s\"\n", file.c_str());
  if (flags & 1) std::printf("go 200\n");
  if (flags & 2) std::printf("align axes\n");
  return 0;
}
