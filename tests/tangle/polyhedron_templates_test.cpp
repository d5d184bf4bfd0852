// The template files of Conway's basic polyhedra, and the generator that writes them.
//
// Every basic polyhedron is drawn as the medial graph of a small plane graph G: one vertex at
// the midpoint of every edge of G, and one edge for every corner of G (two edges met in turn
// around a vertex), so a straight drawing of G gives a straight drawing of the polyhedron for
// free. Each polyhedron edge becomes an open component; each polyhedron vertex a tangle holder
// whose four ends run counter-clockwise, seen from +z, so that the holder's normal points up and
// the tangles keep their crossings. The faces of the medial graph are the vertices and the faces
// of G; holders start where the face between their beads 0 and 1 is a face of G, which makes a
// polyhedron of tangles 1 alternating.
//
// With SKEINORA_WRITE_TEMPLATES set to a folder, the test writes the files there (that is how
// resources/basic got them); otherwise it checks that the shipped files hold exactly these links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colouring_determinant.h"
#include "tangle_test_store.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "knotio/native_knot_file.h"
#include "tangle/conway_notation.h"
#include "tangle/tangle_calculator.h"
#include "tangle/tangle_geometry.h"
#include "tangle/tangle_holders.h"
#include "tangle/tangle_templates.h"

namespace {
Vec3 add(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 mul(const Vec3& a, double s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
double dist(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
Vec3 unit(const Vec3& a) { return mul(a, 1.0 / std::hypot(a.x, a.y, a.z)); }

struct PlaneGraph {
  const char* file;
  char letter;
  std::vector<Vec3> vertices;
  std::vector<std::pair<int, int>> edges;
  // Holder k sits on edge order[k] of G (the calculator fills holder 0 from the top of its
  // stack, so the notation's first vertex goes to the last holder). The numbering and the
  // reflected holders were chosen by trying them all against the knots of the tables below.
  std::vector<int> order;
  // 0: the face between beads 0 and 1 is a face of G; 1: the face of a vertex of G. Either
  // makes tangles 1 alternating; the other tangles tell them apart (.2.2 against .2.20).
  int colour = 0;
  // Holders whose frame is the mirror picture of the others (beads clockwise, left hand).
  std::vector<int> reflected{};
};

Vec3 at_angle(double r, double degrees) {
  const double a = degrees * M_PI / 180.0;
  return Vec3{r * std::cos(a), r * std::sin(a), 0.0};
}

std::vector<Vec3> ring(double r, int n, double start) {
  std::vector<Vec3> v;
  for (int k = 0; k < n; ++k) v.push_back(at_angle(r, start + 360.0 * k / n));
  return v;
}

// A centre joined to a rim of n vertices (the wheel), or a triangle, or prisms.
PlaneGraph wheel(const char* file, char letter, int n) {
  PlaneGraph g{file, letter, {Vec3{}}, {}, {}};
  for (const Vec3& p : ring(6.0, n, 90.0)) g.vertices.push_back(p);
  for (int k = 1; k <= n; ++k) g.edges.push_back({0, k});
  for (int k = 1; k <= n; ++k) g.edges.push_back({k, k % n + 1});
  return g;
}

PlaneGraph prism(const char* file, char letter, std::vector<std::pair<int, int>> diagonals) {
  PlaneGraph g{file, letter, ring(2.5, 3, 90.0), {}, {}};
  for (const Vec3& p : ring(7.0, 3, 90.0)) g.vertices.push_back(p);
  for (int k = 0; k < 3; ++k) {
    g.edges.push_back({k, (k + 1) % 3});
    g.edges.push_back({3 + k, 3 + (k + 1) % 3});
    g.edges.push_back({k, 3 + k});
  }
  for (auto d : diagonals) g.edges.push_back(d);
  return g;
}

std::vector<PlaneGraph> polyhedra() {
  std::vector<PlaneGraph> all;
  all.push_back(PlaneGraph{"3stpoly.k", 'S', ring(4.0, 3, 90.0), {{0, 1}, {1, 2}, {2, 0}}, {}});
  // The octahedron twice: 6* and 6** are one polyhedron with two ways of numbering and turning
  // its vertices (6** turns two of them over), and only the right one gives .2.2 and .2.20
  // apart. Holder k sits on edge order[k]; the reflected holders are the mirror frames.
  // (The letter c is the cube operator, so 6*** never loads its file; it is there for `load`
  // and `tholder install`, numbered as 6*.)
  for (const auto& [f, letter] : {std::pair{"6stpoly.k", 'a'}, std::pair{"6sstpoly.k", 'b'}, std::pair{"6ssstpoly.k", 'c'}}) {
    all.push_back(wheel(f, letter, 3));
    all.back().colour = 1;
    if (letter == 'b') {
      all.back().order = {2, 3, 1, 0, 5, 4};
    } else {
      all.back().order = {2, 5, 4, 3, 1, 0};
    }
    all.back().reflected = {2, 4};
  }
  all.push_back(wheel("8stpoly.k", 'f', 4));
  all.back().order = {3, 4, 5, 2, 6, 1, 7, 0};
  all.back().reflected = {3, 5, 7};
  all.push_back(prism("9stpoly.k", 'g', {}));
  all.back().order = {1, 2, 3, 4, 5, 6, 7, 8, 0};
  all.back().reflected = {7};
  all.push_back(wheel("10stpoly.k", 'h', 5));
  // The other 3-connected G with ten edges: a square with two inner vertices, one of them
  // (0) on four edges, the other (3) on three; its faces are two squares and four
  // triangles, like its vertices.
  all.push_back(PlaneGraph{"10sstpoly.k", 'j',
                           {Vec3{-2, 0, 0}, Vec3{0, 8, 0}, Vec3{-8, 0, 0}, Vec3{2.5, 2.5, 0}, Vec3{0, -8, 0}, Vec3{8, 0, 0}},
                           {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 5}, {2, 4}, {3, 5}, {4, 5}},
                           {}});
  // Eleven edges: a square whose inner vertex 0 meets all four corners and the vertex 3 of
  // the corner triangle beside it. Of the three polyhedra with eleven vertices this is the
  // one whose tangles 1 close into a knot.
  all.push_back(PlaneGraph{"11stpoly.k", 'm',
                           {Vec3{2, -2, 0}, Vec3{0, 8, 0}, Vec3{-8, 0, 0}, Vec3{-2, 2, 0}, Vec3{8, 0, 0}, Vec3{0, -8, 0}},
                           {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 5}, {4, 5}},
                           {}});
  // Two wheels of three spokes glued at two rim vertices: the one polyhedron here whose G is
  // only 2-connected.
  all.push_back(PlaneGraph{"10ssstpoly.k", 'k',
                           {Vec3{0, 7, 0}, Vec3{0, -7, 0}, Vec3{-5, 0, 0}, Vec3{-2, 0, 0}, Vec3{2, 0, 0}, Vec3{5, 0, 0}},
                           {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {0, 4}, {0, 5}, {1, 4}, {1, 5}, {4, 5}},
                           {}});
  for (PlaneGraph& g : all)
    if (g.order.empty())
      for (int k = 0; k < static_cast<int>(g.edges.size()); ++k) g.order.push_back(k);
  return all;
}

struct Corner {
  int vertex;     // of G
  int from, to;   // edges of G, counter-clockwise around the vertex
  bool waypoint;  // the corner is wider than a half turn (a vertex of degree 2 of G)
  Vec3 via;
};

// Puts the polyhedron of g into the store with its holders, installed.
void build_polyhedron(const PlaneGraph& g) {
  const int nv = static_cast<int>(g.vertices.size());
  const int ne = static_cast<int>(g.edges.size());
  std::vector<Vec3> mid(static_cast<std::size_t>(ne));
  for (int e = 0; e < ne; ++e)
    mid[e] = mul(add(g.vertices[g.edges[e].first], g.vertices[g.edges[e].second]), 0.5);
  std::vector<Corner> corners;
  for (int p = 0; p < nv; ++p) {
    std::vector<std::pair<double, int>> around;
    for (int e = 0; e < ne; ++e) {
      if (g.edges[e].first != p && g.edges[e].second != p) continue;
      const Vec3 d = sub(mid[e], g.vertices[p]);
      around.push_back({std::atan2(d.y, d.x), e});
    }
    std::sort(around.begin(), around.end());
    for (std::size_t k = 0; k < around.size(); ++k) {
      const auto& a = around[k];
      const auto& b = around[(k + 1) % around.size()];
      double sweep = b.first - a.first;
      if (sweep <= 0) sweep += 2 * M_PI;
      Corner c{p, a.second, b.second, sweep > M_PI, {}};
      if (c.waypoint) {
        const double half = a.first + sweep / 2;
        c.via = add(g.vertices[p], Vec3{2.5 * std::cos(half), 2.5 * std::sin(half), 0.0});
      }
      corners.push_back(c);
    }
  }
  // One component per corner: holder bead, a bead on the way out along the corner's edge,
  // the waypoint of a wide corner, the bead on the way in, holder bead. The holder beads are
  // set once the holder's four are known: on a square turned to follow the four edges, so that
  // the tangle's corners meet them without crossing its own strands.
  const double r = 0.6;
  delete_component(0, "all", 1);
  bead_count = 0;
  component_count = 0;
  struct End {
    int bead;
    int corner;
    double angle;
  };
  std::vector<std::vector<End>> ends(static_cast<std::size_t>(ne));
  auto add_bead = [](const Vec3& p) {
    bead_positions[bead_count] = p;
    bead_velocities[bead_count] = bead_forces[bead_count] = Vec3{};
    bead_rmass[bead_count] = 1.0;
    return bead_count++;
  };
  for (int k = 0; k < static_cast<int>(corners.size()); ++k) {
    const Corner& c = corners[k];
    const Vec3 a = mid[c.from], b = mid[c.to];
    const Vec3 first_toward = c.waypoint ? c.via : b, last_toward = c.waypoint ? c.via : a;
    const Vec3 da = unit(sub(first_toward, a)), db = unit(sub(last_toward, b));
    ComponentRecord& rec = component_table[static_cast<std::size_t>(component_count++)];
    rec = ComponentRecord{};
    rec.closed = 0;
    rec.first = add_bead(Vec3{});
    ends[c.from].push_back({rec.first, k, std::atan2(da.y, da.x)});
    add_bead(add(a, mul(da, std::min(2 * r, 0.4 * dist(first_toward, a)))));
    if (c.waypoint) add_bead(c.via);
    add_bead(add(b, mul(db, std::min(2 * r, 0.4 * dist(last_toward, b)))));
    rec.last = add_bead(Vec3{});
    ends[c.to].push_back({rec.last, k, std::atan2(db.y, db.x)});
  }
  link_all_components();
  tangle_holders.clear();
  for (int e : g.order) {
    std::vector<End>& four = ends[e];
    std::sort(four.begin(), four.end(), [](const End& x, const End& y) { return x.angle < y.angle; });
    // Between two ends whose corners sit at the same vertex of G lies that vertex's face.
    auto vertex_face_after = [&](int i) { return corners[four[i].corner].vertex == corners[four[(i + 1) % 4].corner].vertex; };
    int start = 0;
    while (start < 4 && (vertex_face_after(start) != (g.colour == 1) ||
                         corners[four[start].corner].vertex != g.edges[e].first))
      ++start;
    double cs = 0, sn = 0;
    for (int k = 0; k < 4; ++k) {
      cs += std::cos(four[k].angle - k * M_PI / 2);
      sn += std::sin(four[k].angle - k * M_PI / 2);
    }
    const double turn = std::atan2(sn, cs);
    for (int k = 0; k < 4; ++k)
      bead_positions[four[k].bead] = add(mid[e], mul(Vec3{std::cos(turn + k * M_PI / 2), std::sin(turn + k * M_PI / 2), 0.0}, r));
    TangleHolder h;
    const bool mirror = std::find(g.reflected.begin(), g.reflected.end(), static_cast<int>(tangle_holders.size())) != g.reflected.end();
    for (int k = 0; k < 4; ++k) h.bead[k] = four[(mirror ? start + 4 - k : start + k) % 4].bead;
    h.hand = mirror ? 1 : 0;
    tangle_holders.push_back(h);
  }
  install_tangle_holders(1);
}

void fresh_store() { fresh_tangle_store(); }

// The link in the store with its holders: written to out_dir, or compared with the shipped file.
void write_or_compare(const char* out_dir, const char* file) {
  if (out_dir) {
    const std::string path = std::string(out_dir) + "/" + file;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_TRUE(write_native_knot_file(f, 0));
    std::fclose(f);
    return;
  }
  const std::vector<Vec3> positions(bead_positions.begin(), bead_positions.begin() + bead_count);
  const std::vector<TangleHolder> holders = tangle_holders;
  const int components = component_count;
  ASSERT_TRUE(load_shipped_knot(file)) << file;
  ASSERT_EQ(component_count, components) << file;
  ASSERT_EQ(bead_count, static_cast<int>(positions.size())) << file;
  for (int b = 0; b < bead_count; ++b) EXPECT_LT(dist(bead_positions[b], positions[b]), 1e-5) << file << " bead " << b;
  ASSERT_EQ(tangle_holder_count(), static_cast<int>(holders.size())) << file;
  for (std::size_t i = 0; i < holders.size(); ++i) {
    EXPECT_TRUE(std::equal(holders[i].bead, holders[i].bead + 4, tangle_holders[i].bead)) << file << " holder " << i;
    EXPECT_EQ(holders[i].hand, tangle_holders[i].hand) << file << " holder " << i;
  }
}

// The solver's template: two holders side by side, O on the left and the move on the right
// (holder 0, which the top of the stack fills), joined as the numerator closure of the sum.
void build_sum_template() {
  // Holders large beside the strands, so that the move's ball (and its ring in the
  // equation box) is as large as the sum's other half.
  const double r = 1.5, c = r * std::sqrt(0.5);
  const Vec3 left{-3, 0, 0}, right{3, 0, 0};
  auto corner = [&](const Vec3& m, double sx, double sy) { return add(m, Vec3{sx * c, sy * c, 0}); };
  const std::vector<std::vector<Vec3>> strands = {
      {corner(left, 1, 1), Vec3{0, 1.4, 0}, corner(right, -1, 1)},
      {corner(left, 1, -1), Vec3{0, -1.4, 0}, corner(right, -1, -1)},
      {corner(left, -1, 1), Vec3{-5.5, 2.6, 0}, Vec3{0, 4.2, 0}, Vec3{5.5, 2.6, 0}, corner(right, 1, 1)},
      {corner(left, -1, -1), Vec3{-5.5, -2.6, 0}, Vec3{0, -4.2, 0}, Vec3{5.5, -2.6, 0}, corner(right, 1, -1)}};
  delete_component(0, "all", 1);
  bead_count = 0;
  component_count = 0;
  for (const auto& strand : strands) {
    ComponentRecord& rec = component_table[static_cast<std::size_t>(component_count++)];
    rec = ComponentRecord{};
    rec.first = bead_count;
    for (const Vec3& p : strand) {
      bead_positions[bead_count] = p;
      bead_velocities[bead_count] = bead_forces[bead_count] = Vec3{};
      bead_rmass[bead_count] = 1.0;
      ++bead_count;
    }
    rec.last = bead_count - 1;
  }
  link_all_components();
  tangle_holders.clear();
  // Beads counter-clockwise from the north-east end: NE, NW, SW, SE.
  TangleHolder move, o;
  auto first = [&](int k) { return component_table[static_cast<std::size_t>(k)].first; };
  auto last = [&](int k) { return component_table[static_cast<std::size_t>(k)].last; };
  move.bead[0] = last(2), move.bead[1] = last(0), move.bead[2] = last(1), move.bead[3] = last(3);
  o.bead[0] = first(0), o.bead[1] = first(2), o.bead[2] = first(3), o.bead[3] = first(1);
  tangle_holders.push_back(move);
  tangle_holders.push_back(o);
  install_tangle_holders(1);
}
}  // namespace

TEST(PolyhedronTemplates, ShippedFilesHoldTheGeneratedLinks) {
  const char* out_dir = std::getenv("SKEINORA_WRITE_TEMPLATES");
  for (const PlaneGraph& g : polyhedra()) {
    fresh_store();
    build_polyhedron(g);
    ASSERT_EQ(tangle_holder_count(), static_cast<int>(g.edges.size())) << g.file;
    write_or_compare(out_dir, g.file);
  }
  fresh_store();
  build_sum_template();
  write_or_compare(out_dir, "Ravelix-sum.k");
}

// The sum template closes O + f/g: 2 + 1 is the trefoil, 2 + (-1) the unknot (three crossings
// that undo), 3 + 1/2 the two-bridge knot 7/2 (5_2).
TEST(PolyhedronTemplates, SumTemplateClosesTheSum) {
  fresh_store();
  build_sum_template();
  install_tangle_template("s");
  const struct {
    const char* program;
    long long det;
    int crossings;
  } cases[] = {{"21s", 3, 3}, {"21zs", 1, 3}, {"311*0*s", 7, 5}};
  for (const auto& c : cases) {
    fresh_store();
    eval_tangle_string(c.program);
    EXPECT_EQ(component_count, 1) << c.program;
    EXPECT_EQ(colouring_determinant(), c.det) << c.program;
    EXPECT_EQ(static_cast<int>(current_diagram.crossing_list.size()), c.crossings) << c.program;
  }
}

// The polyhedra of tangles 1 are alternating and reduced: the knots and links of the tables.
// The other notations are the tables' names of knots up to ten crossings; they fix the
// numbering and the turn of the vertices the notation fills. (The tables write 9*.20 for
// the second vertex; our grammar wants the empty first vertex spelled 1.)
// The tables stop at ten crossings for knots and nine for links, so 10**, 10*** and 11* are
// checked against their plane graph G alone: the determinant of an alternating diagram is
// the number of spanning trees of its checkerboard graph, here G.
TEST(PolyhedronTemplates, ConwayNotationsBuildTheirKnots) {
  const struct {
    const char* notation;
    int components;
    int crossings;
    long long det;
  } cases[] = {
               {"3*", 1, 3, 3},         {"6*", 3, 6, 16},          {"8*", 1, 8, 45},        {"9*", 1, 9, 75},
               {"10*", 1, 10, 121},     {"6**", 3, 6, 16},         {"2:2:20", 1, 9, 55},    {"20:20:20", 1, 9, 49},
               {"2.2.2.2", 1, 10, 85},  {"2.2.2.20", 1, 10, 83},   {"2.2.20.2", 1, 10, 77}, {"3:2:2", 1, 10, 65},
               {"21:2:2", 1, 10, 85},   {"3:2:20", 1, 10, 73},     {"30:2:2", 1, 10, 75},   {"3:20:20", 1, 10, 77},
               {"30:2:20", 1, 10, 75},  {"30:20:20", 1, 10, 63},   {".2.2", 1, 8, 37},      {".2.20", 1, 8, 35},
               {".2.20.2", 1, 9, 51},   {".2.2.2", 1, 9, 57},      {".21.20", 1, 9, 59},    {".21.2", 1, 9, 61},
               {".4.2", 1, 10, 63},     {".4.20", 1, 10, 57},      {".31.2", 1, 10, 85},    {".31.20", 1, 10, 83},
               {".22.2", 1, 10, 87},    {".22.20", 1, 10, 81},     {".3.2.2", 1, 10, 77},   {".3.2.20", 1, 10, 73},
               {".3.20.2", 1, 10, 67},  {".30.2.2", 1, 10, 71},    {".21.2.20", 1, 10, 89}, {".210.2.2", 1, 10, 91},
               {".2.2.2.20", 1, 10, 81}, {".2.2.20.20", 1, 10, 81}, {"8*20", 1, 9, 69},      {"8*3", 1, 10, 87},
               {"8*30", 1, 10, 93},     {"8*21", 1, 10, 111},      {"8*2:2", 1, 10, 95},    {"8*2:20", 1, 10, 103},
               {"8*20::20", 1, 10, 105}, {"9*20", 1, 10, 115},     {"9*1.20", 1, 10, 105},
               // 6*** is the cube operator: six tangles on the faces of a cube.
               {"6***", 3, 12, 16},
               {"10**", 2, 10, 130},    {"10***", 4, 10, 128},     {"11*", 1, 11, 209}};
  for (const PlaneGraph& g : polyhedra()) {
    fresh_store();
    build_polyhedron(g);
    install_tangle_template(std::string(1, g.letter));
  }
  for (const auto& c : cases) {
    fresh_store();
    const auto ops = conway_to_tcalc_string(c.notation);
    ASSERT_TRUE(ops.has_value()) << c.notation;
    eval_tangle_string(*ops);
    EXPECT_EQ(component_count, c.components) << c.notation;
    EXPECT_EQ(colouring_determinant(), c.det) << c.notation;
    EXPECT_EQ(static_cast<int>(current_diagram.crossing_list.size()), c.crossings) << c.notation;
  }
}
