// Generator of the polytope files of the 4-D scene: the six regular 4-D polytopes from their
// closed-form coordinates, centred on the origin and scaled to a circumradius of 10 (the half
// edge of the 4-D cube at its default size). Edges join the vertex pairs at the least
// distance; each polytope must come out with its known vertex and edge counts.
//
//   make_polytopes OUTDIR     writes OUTDIR/0cell.ascii ... OUTDIR/5cell.ascii
//
// Numbers: 0 the 5-cell, 1 the tesseract, 2 the 16-cell, 3 the 24-cell, 4 the 600-cell,
// 5 the 120-cell.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using P4 = std::array<double, 4>;

const double kPhi = (1.0 + std::sqrt(5.0)) / 2.0;
const double kRadius = 10.0;

struct Polytope {
  const char* name;
  int vertices, edges;
  std::vector<P4> points;
};

// Every permutation of the base, or only the even ones, with every sign change of the
// non-zero entries; repeated points are dropped.
void add_orbit(std::vector<P4>& out, P4 base, bool even_only) {
  std::array<int, 4> order = {0, 1, 2, 3};
  std::set<std::array<long long, 4>> seen;
  for (const P4& p : out) {
    std::array<long long, 4> key;
    for (int i = 0; i < 4; ++i) key[i] = std::llround(p[i] * 1e9);
    seen.insert(key);
  }
  do {
    int inversions = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        if (order[i] > order[j]) ++inversions;
    if (even_only && inversions % 2) continue;
    for (int signs = 0; signs < 16; ++signs) {
      P4 p;
      for (int i = 0; i < 4; ++i) p[i] = (signs >> i & 1 ? -1 : 1) * base[order[i]];
      std::array<long long, 4> key;
      for (int i = 0; i < 4; ++i) key[i] = std::llround(p[i] * 1e9);
      if (seen.insert(key).second) out.push_back(p);
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

double distance(const P4& a, const P4& b) {
  double s = 0;
  for (int i = 0; i < 4; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}

std::vector<Polytope> polytopes() {
  std::vector<Polytope> all;
  {
    const double w = 1.0 / std::sqrt(5.0);
    all.push_back({"5-cell", 5, 10,
                   {{1, 1, 1, -w}, {1, -1, -1, -w}, {-1, 1, -1, -w}, {-1, -1, 1, -w}, {0, 0, 0, 4 * w}}});
  }
  {
    Polytope t{"tesseract", 16, 32, {}};
    add_orbit(t.points, {1, 1, 1, 1}, false);
    all.push_back(t);
  }
  {
    Polytope c{"16-cell", 8, 24, {}};
    add_orbit(c.points, {1, 0, 0, 0}, false);
    all.push_back(c);
  }
  {
    Polytope c{"24-cell", 24, 96, {}};
    add_orbit(c.points, {1, 1, 0, 0}, false);
    all.push_back(c);
  }
  {
    Polytope c{"600-cell", 120, 720, {}};
    add_orbit(c.points, {0.5, 0.5, 0.5, 0.5}, false);
    add_orbit(c.points, {1, 0, 0, 0}, false);
    add_orbit(c.points, {kPhi / 2, 0.5, 0.5 / kPhi, 0}, true);
    all.push_back(c);
  }
  {
    Polytope c{"120-cell", 600, 1200, {}};
    const double s5 = std::sqrt(5.0), p2 = kPhi * kPhi, m1 = 1 / kPhi, m2 = 1 / p2;
    add_orbit(c.points, {0, 0, 2, 2}, false);
    add_orbit(c.points, {1, 1, 1, s5}, false);
    add_orbit(c.points, {m2, kPhi, kPhi, kPhi}, false);
    add_orbit(c.points, {m1, m1, m1, p2}, false);
    add_orbit(c.points, {0, m2, 1, p2}, true);
    add_orbit(c.points, {0, m1, kPhi, s5}, true);
    add_orbit(c.points, {m1, 1, kPhi, 2}, true);
    all.push_back(c);
  }
  return all;
}

bool write_polytope(const std::string& path, Polytope& p) {
  if (static_cast<int>(p.points.size()) != p.vertices) {
    std::fprintf(stderr, "make_polytopes: %s has %zu vertices, not %d\n", p.name, p.points.size(), p.vertices);
    return false;
  }
  const double r = std::sqrt(p.points[0][0] * p.points[0][0] + p.points[0][1] * p.points[0][1] +
                             p.points[0][2] * p.points[0][2] + p.points[0][3] * p.points[0][3]);
  for (P4& q : p.points)
    for (double& c : q) c *= kRadius / r;
  double least = 1e300;
  for (std::size_t i = 0; i < p.points.size(); ++i)
    for (std::size_t j = i + 1; j < p.points.size(); ++j) least = std::min(least, distance(p.points[i], p.points[j]));
  std::vector<std::pair<std::size_t, std::size_t>> edges;
  for (std::size_t i = 0; i < p.points.size(); ++i)
    for (std::size_t j = i + 1; j < p.points.size(); ++j)
      if (distance(p.points[i], p.points[j]) < least * (1 + 1e-9)) edges.emplace_back(i, j);
  if (static_cast<int>(edges.size()) != p.edges) {
    std::fprintf(stderr, "make_polytopes: %s has %zu edges, not %d\n", p.name, edges.size(), p.edges);
    return false;
  }
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) {
    std::perror(temp.c_str());
    return false;
  }
  std::fprintf(f, "%zu\n", p.points.size());
  for (const P4& q : p.points) {
    // A zero written as "-0" would only look odd.
    P4 c = q;
    for (double& x : c)
      if (std::fabs(x) < 1e-12) x = 0;
    std::fprintf(f, "%.15g %.15g %.15g %.15g\n", c[0], c[1], c[2], c[3]);
  }
  std::fprintf(f, "%zu\n", edges.size());
  for (const auto& [a, b] : edges) std::fprintf(f, "%zu %zu\n", a, b);
  if (std::fclose(f) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    std::remove(temp.c_str());
    return false;
  }
  std::printf("%s: %s, %d vertices, %d edges of length %.12g\n", path.c_str(), p.name, p.vertices, p.edges, least);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_polytopes OUTDIR\n");
    return 2;
  }
  std::vector<Polytope> all = polytopes();
  for (std::size_t n = 0; n < all.size(); ++n)
    if (!write_polytope(std::string(argv[1]) + "/" + std::to_string(n) + "cell.ascii", all[n])) return 1;
  return 0;
}
