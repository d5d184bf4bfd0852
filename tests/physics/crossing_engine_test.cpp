#include "physics/crossing_engine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../lattice/knot_determinant.h"
#include "../link_builders.h"
#include "construct/lissajous_knots.h"
#include "construct/torus_knots.h"
#include "core/entangling_password.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "physics/average_crossing_number.h"
#include "physics/dowker_codes.h"
#include "physics/gauss_code_builder.h"

namespace {
using namespace link_builders;

class Crossings : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    allocate_beads(25000, 1);
    allocate_components(40, 1);
    clear_store();
    crossing_pair_search = PairSearch::kAutomatic;
    xing_between_components = false;
    linking_matrix.clear();
    reset_xing_projection();
  }
  // The matrix and the between-components mode would reach the next test's crossings.
  void TearDown() override {
    crossing_pair_search = PairSearch::kAutomatic;
    xing_between_components = false;
    linking_matrix.clear();
  }
};

// One pass of the walk along the link: the crossing and whether this strand passes over.
struct Pass {
  int crossing;
  bool over;
};

std::vector<Pass> walk_passes(const CrossingDiagram& d) {
  std::vector<Pass> passes;
  for (int c = 0; c < component_count; ++c)
    for (int b = component_table[c].first; b <= last_edge_of_component(c); ++b)
      for (int r = d.segment_first_crossing[b]; r >= 0; r = d.next_on_segment(r, b))
        passes.push_back({r, d.crossing_list[r].over_segment == b});
  return passes;
}

// The knot determinant |Alexander(-1)| of a one-component diagram, from its colouring matrix:
// arcs run from under pass to under pass, and each crossing says 2 over = in + out.
long long diagram_determinant(const std::vector<Pass>& passes, int crossings) {
  if (crossings == 0) return 1;
  const int n = static_cast<int>(passes.size());
  int start = 0;
  while (passes[start].over) ++start;
  std::vector<int> over_arc(crossings, -1), in_arc(crossings, -1), out_arc(crossings, -1);
  int arc = 0;
  for (int k = 1; k <= n; ++k) {
    const Pass& p = passes[(start + k) % n];
    if (p.over) {
      over_arc[p.crossing] = arc;
    } else {
      in_arc[p.crossing] = arc;
      arc = (arc + 1) % crossings;
      out_arc[p.crossing] = arc;
    }
  }
  std::vector<std::vector<double>> m(crossings, std::vector<double>(crossings, 0.0));
  for (int c = 0; c < crossings; ++c) {
    m[c][over_arc[c]] += 2.0;
    m[c][in_arc[c]] -= 1.0;
    m[c][out_arc[c]] -= 1.0;
  }
  // Any first minor; Gaussian elimination with pivoting in doubles is exact enough here.
  const int size = crossings - 1;
  double det = 1.0;
  for (int col = 0; col < size; ++col) {
    int pivot = col;
    for (int r = col + 1; r < size; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    if (m[pivot][col] == 0.0) return 0;
    if (pivot != col) {
      std::swap(m[pivot], m[col]);
      det = -det;
    }
    det *= m[col][col];
    for (int r = col + 1; r < size; ++r) {
      const double f = m[r][col] / m[col][col];
      for (int k = col; k < size; ++k) m[r][k] -= f * m[col][k];
    }
  }
  return std::llround(std::fabs(det));
}

// The smallest DT code of a knot diagram over every start and both directions, with the first
// entry made positive (so chirality does not show): the form of the knot table.
std::vector<int> canonical_dt_code(const std::vector<Pass>& passes) {
  const int n = static_cast<int>(passes.size());
  std::vector<int> best;
  for (int dir : {1, -1})
    for (int s = 0; s < n; ++s) {
      std::vector<int> label(n / 2 + n, 0), over_at(2 * n + 1, 0), partner(2 * n + 1, 0);
      std::vector<int> first_label(n, 0);
      for (int k = 0; k < n; ++k) {
        const Pass& p = passes[((s + dir * k) % n + n) % n];
        const int l = k + 1;
        over_at[l] = p.over;
        if (first_label[p.crossing] == 0) {
          first_label[p.crossing] = l;
        } else {
          partner[l] = first_label[p.crossing];
          partner[first_label[p.crossing]] = l;
        }
      }
      std::vector<int> code;
      bool ok = true;
      for (int odd = 1; odd <= n; odd += 2) {
        const int even = partner[odd];
        if (even % 2 != 0) ok = false;
        code.push_back(over_at[odd] ? -even : even);
      }
      if (!ok || code.empty()) continue;
      if (code[0] < 0)
        for (int& v : code) v = -v;
      if (best.empty() || code < best) best = code;
    }
  return best;
}

// Every field and chain of two diagrams.
void expect_same_diagram(const CrossingDiagram& a, const CrossingDiagram& b) {
  ASSERT_EQ(a.crossing_list.size(), b.crossing_list.size());
  EXPECT_EQ(a.crossing_writhe, b.crossing_writhe);
  for (std::size_t k = 0; k < a.crossing_list.size(); ++k) {
    const CrossingRecord &x = a.crossing_list[k], &y = b.crossing_list[k];
    EXPECT_EQ(x.id, y.id);
    EXPECT_EQ(x.over_segment, y.over_segment) << k;
    EXPECT_EQ(x.under_segment, y.under_segment) << k;
    EXPECT_EQ(x.sign, y.sign);
    EXPECT_EQ(x.over_t, y.over_t);
    EXPECT_EQ(x.under_t, y.under_t);
    EXPECT_EQ(x.x, y.x);
    EXPECT_EQ(x.angle, y.angle);
    EXPECT_EQ(x.next_on_over, y.next_on_over);
    EXPECT_EQ(x.next_on_under, y.next_on_under);
  }
  for (int i = 0; i < bead_count; ++i) {
    EXPECT_EQ(a.segment_first_crossing[i], b.segment_first_crossing[i]);
    EXPECT_EQ(a.segment_crossing_counts[i], b.segment_crossing_counts[i]);
  }
}

// Random polygons in a small box, so that many edges cross, some open.
void add_random_link(int components, int beads, bool some_open) {
  for (int c = 0; c < components; ++c) {
    std::vector<Vec3> points;
    for (int k = 0; k < beads; ++k) points.push_back(Vec3{rand_real(-3, 3), rand_real(-3, 3), rand_real(-3, 3)});
    construct_component(points, !(some_open && c % 2 == 1));
  }
}

TEST_F(Crossings, GridSearchGivesTheIteratorsDiagramBitForBit) {
  seed_rand(7);
  add_random_link(3, 120, true);
  for (bool between : {false, true}) {
    xing_between_components = between;
    const int n = component_count;
    crossing_pair_search = PairSearch::kEveryPair;
    linking_matrix.assign(n * n, 0);
    find_crossings();
    const CrossingDiagram reference = current_diagram;
    const std::vector<int> reference_matrix = linking_matrix;
    crossing_pair_search = PairSearch::kGrid;
    linking_matrix.assign(n * n, 0);
    find_crossings();
    ASSERT_GT(reference.crossing_count(), 100u);
    expect_same_diagram(reference, current_diagram);
    EXPECT_EQ(reference_matrix, linking_matrix);
  }
}

// The broad phase hands every pair of edges whose flat boxes meet (closed boxes: touching
// counts), once, and no other: the same set as the plain test of every pair, on dense random
// links with long edges across many cells, a zero-length edge and a repeated bead position.
TEST_F(Crossings, BroadPhaseFindsExactlyThePairsWhoseBoxesMeet) {
  seed_rand(80);
  add_random_link(3, 150, true);
  construct_component({{-3, -3, 0}, {3, 3, 0}, {3, 3, 0}, {-3, 3, 1}, {3, -3, 1}});
  std::vector<Vec3> flat(&bead_positions[0], &bead_positions[0] + bead_count);
  for (Vec3& v : flat) v.z = 0;
  for (bool between : {false, true}) {
    std::vector<std::pair<int, int>> found;
    ASSERT_TRUE(collect_overlapping_edge_pairs(flat.data(), &bead_next[0], component_table.data(), component_count,
                                               between, found));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
    std::vector<std::pair<int, int>> want;
    for (int a = 0; a < component_count; ++a)
      for (int b = a; b < component_count; ++b) {
        if (between && a == b) continue;
        const ComponentRecord &ra = component_table[a], &rb = component_table[b];
        for (int i = ra.first; i <= last_edge_of_component(a); ++i)
          for (int j = rb.first; j <= last_edge_of_component(b); ++j) {
            if (a == b && (j < i + 2 || (ra.closed && i == ra.first && j == ra.last))) continue;
            const Vec3 &p = flat[i], &q = flat[bead_next[i]], &u = flat[j], &w = flat[bead_next[j]];
            if (std::max(p.x, q.x) < std::min(u.x, w.x) || std::max(u.x, w.x) < std::min(p.x, q.x) ||
                std::max(p.y, q.y) < std::min(u.y, w.y) || std::max(u.y, w.y) < std::min(p.y, q.y))
              continue;
            want.emplace_back(std::min(i, j), std::max(i, j));
          }
      }
    std::sort(want.begin(), want.end());
    ASSERT_GT(want.size(), 1000u);
    EXPECT_EQ(found, want) << (between ? "between components" : "all pairs");
  }
}

TEST_F(Crossings, ChainsRunInAscendingParameterAndCountTheirRecords) {
  seed_rand(3);
  add_random_link(1, 80, false);
  find_crossings();
  const CrossingDiagram& d = current_diagram;
  unsigned seen = 0;
  for (int b = 0; b < bead_count; ++b) {
    int n = 0;
    double last = -1.0;
    for (int r = d.segment_first_crossing[b]; r >= 0; r = d.next_on_segment(r, b), ++n) {
      const double t = d.parameter_on_segment(r, b);
      EXPECT_GE(t, last);
      last = t;
    }
    EXPECT_EQ(n, d.segment_crossing_counts[b]);
    seen += n;
  }
  EXPECT_EQ(seen, 2 * d.crossing_count());
}

// Projections through a bead: each crossing is counted once, as a slightly turned view sees
// it, and reported where the caller's projection shows it.
TEST_F(Crossings, AnEdgeThroughABeadIsSeenAsTheGenericDiagramNearIt) {
  // A ring whose edge touches the corner at bead 1 from outside, above it: no crossing or two.
  construct_component({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  construct_component({{1, -1, 1}, {3, 1, 1}, {4, -2, 1}});
  const unsigned touching = find_crossings();
  EXPECT_EQ(touching % 2, 0u);
  EXPECT_EQ(current_diagram.crossing_writhe, 0);
  for (const CrossingRecord& r : current_diagram.crossing_list) EXPECT_EQ(r.over_segment, 4);
  // A ring that enters the square through that corner and leaves across the top and right
  // sides: four crossings, the one at the corner counted once.
  clear_store();
  construct_component({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  construct_component({{3, -1, 1}, {1, 1, 1}, {1, 3, 1}});
  ASSERT_EQ(find_crossings(), 4u);
  EXPECT_GT(current_diagram.view_turns, 0);
  int at_corner = 0;
  for (const CrossingRecord& r : current_diagram.crossing_list) {
    EXPECT_GE(r.over_segment, 4);
    if (std::hypot(r.x - 2.0, r.y) < 1e-3) ++at_corner;
  }
  EXPECT_EQ(at_corner, 1);
  // The diagram's projection is the caller's again afterwards.
  EXPECT_EQ(current_diagram.projected_beads[1].x, 2.0);
  EXPECT_EQ(current_diagram.projected_beads[1].y, 0.0);
}

// The numbers of a DT code as the dowker command writes them.
std::vector<int> current_dt_code() {
  std::string text;
  get_dowker_code_string(&text, nullptr);
  std::vector<int> code;
  std::istringstream in(text);
  for (int v; in >> v;) code.push_back(v);
  return code;
}

// What every diagram must satisfy: |writhe| <= crossings of the same parity, and a DT code
// with one entry per crossing whose determinant is the knot's.
void expect_sound_diagram(long long determinant, const std::string& what) {
  const int n = static_cast<int>(find_crossings());
  const int writhe = current_diagram.crossing_writhe;
  EXPECT_LE(std::abs(writhe), n) << what;
  EXPECT_EQ((n - writhe) % 2, 0) << what;
  const std::vector<int> code = current_dt_code();
  EXPECT_EQ(static_cast<int>(code.size()), n) << what;
  EXPECT_EQ(lattice_test::dt_code_determinant(code), determinant) << what;
}

TEST_F(Crossings, TorusKnotsOfEveryBeadCountGiveSoundDiagrams) {
  const auto table = read_knot_table();
  struct Type {
    int p, q;
    const char* name;
  };
  const Type types[] = {{2, 3, "3_1"}, {2, 5, "5_1"}, {2, 7, "7_1"}, {3, 4, "8_19"}, {3, 5, "10_124"}};
  par::verbose = 0;
  for (const Type& t : types) {
    long long determinant = 0;
    for (const auto& row : table)
      if (row.at("name") == t.name) determinant = std::stoll(row.at("determinant"));
    ASSERT_GT(determinant, 0) << t.name;
    for (int beads = 20; beads <= 200; ++beads) {
      clear_store();
      construct_torus(std::to_string(t.p), t.p, t.q, beads, 3, 0, 0, 0, 0);
      ASSERT_EQ(component_count, 1);
      const std::string what = format_text("torus %d %d %d", t.p, t.q, beads);
      expect_sound_diagram(determinant, what);
      // The axis projection of the torus knot is its closed braid: q (p - 1) crossings of one sign.
      EXPECT_EQ(std::abs(current_diagram.crossing_writhe), t.q * (t.p - 1)) << what;
    }
  }
}

TEST_F(Crossings, LissajousKnotsGiveSoundDiagrams) {
  par::verbose = 0;
  for (int beads : {60, 100, 150, 200, 301}) {
    clear_store();
    construct_lissajous(3, 2, 5, beads, 6, 0.7, 0.2);
    ASSERT_EQ(component_count, 1);
    std::vector<Vec3> points(bead_positions + component_table[0].first, bead_positions + component_table[0].last + 1);
    // The determinant of a generic view, computed apart from the engine.
    expect_sound_diagram(lattice_test::knot_determinant(points), format_text("lissa 3 2 5 0.7 0.2 %d", beads));
  }
}

TEST_F(Crossings, EqualDepthsMakeTheSecondEdgeTheOverEdge) {
  construct_component({{-1, 0, 0}, {1, 0, 0}, {1, 5, 0}, {-1, 5, 0}});
  construct_component({{0, -1, 0}, {0, 1, 0}, {3, 1, 0}, {3, -1, 0}});
  ASSERT_EQ(find_crossings(), 2u);  // edges 0 and 4, edges 1 and 5, all at depth 0
  for (const CrossingRecord& r : current_diagram.crossing_list) EXPECT_EQ(r.over_segment, r.under_segment + 4);
}

TEST_F(Crossings, TorusKnotsOfTheStandardProjection) {
  struct Case {
    int p, q, beads;
    unsigned crossings;
    int writhe;
    long long determinant;
  };
  // T(2, q) winds twice about the axis: q crossings; T(3, 4): 8 crossings (the knot 8_19).
  const Case cases[] = {{2, 3, 90, 3, -3, 3}, {2, -3, 90, 3, 3, 3}, {2, 5, 150, 5, -5, 5},
                        {2, 7, 700, 7, -7, 7}, {3, 4, 240, 8, -8, 3}, {3, 2, 120, 4, -4, 3}};
  for (const Case& c : cases) {
    clear_store();
    construct_torus_link(c.p, c.q, c.beads);
    ASSERT_EQ(check_crossing_preconditions(), 1);
    EXPECT_EQ(find_crossings(), c.crossings) << c.p << "," << c.q;
    EXPECT_EQ(current_diagram.crossing_writhe, c.writhe) << c.p << "," << c.q;
    EXPECT_EQ(diagram_determinant(walk_passes(current_diagram), c.crossings), c.determinant);
    EXPECT_EQ(count_projection_crossings(kAxisZ), static_cast<int>(c.crossings));
  }
}

TEST_F(Crossings, MinimalDiagramsGiveTheTablesDtCodes) {
  const auto table = read_knot_table();
  auto table_dt = [&](const std::string& name) {
    for (const auto& row : table)
      if (row.at("name") == name) return parse_int_list(row.at("dt_code"));
    return std::vector<int>{};
  };
  construct_torus_link(2, 3, 90);
  find_crossings();
  EXPECT_EQ(canonical_dt_code(walk_passes(current_diagram)), table_dt("3_1"));
  clear_store();
  construct_torus_link(2, 5, 150);
  find_crossings();
  EXPECT_EQ(canonical_dt_code(walk_passes(current_diagram)), table_dt("5_1"));
  clear_store();
  construct_component(figure_eight(300, kQuarterStep));
  ASSERT_EQ(find_crossings(), 4u);
  EXPECT_EQ(current_diagram.crossing_writhe, 0);
  EXPECT_EQ(canonical_dt_code(walk_passes(current_diagram)), table_dt("4_1"));
  // T(3, 4) as a closed 3-braid is another minimal diagram of 8_19 than the table's, so only
  // its crossing count and determinant are compared (above).
}

// The projection of a stick polygon need not be minimal, but its determinant is the knot's.
TEST_F(Crossings, EveryMinimalStickPolygonGivesItsKnotsDeterminant) {
  const auto table = read_knot_table();
  int checked = 0;
  for (const auto& row : table) {
    const std::string& name = row.at("name");
    if (name == "0_1") continue;
    const std::vector<Vec3> points = read_stick_polygon(name);
    ASSERT_GE(points.size(), 6u) << name;
    clear_store();
    construct_component(points);
    ASSERT_EQ(check_crossing_preconditions(), 1) << name;
    const unsigned n = find_crossings();
    EXPECT_EQ(current_diagram.view_turns, 0) << name;  // a generic projection is used as it is
    EXPECT_GE(n, static_cast<unsigned>(std::stoi(row.at("crossing_number")))) << name;
    EXPECT_EQ(diagram_determinant(walk_passes(current_diagram), static_cast<int>(n)), std::stoll(row.at("determinant")))
        << name;
    ++checked;
  }
  EXPECT_EQ(checked, 249);
}

TEST_F(Crossings, ProjectionsAlongXAndYTurnTheLinkAQuarter) {
  // A square in the x-z plane seen along y, and a bar crossing it.
  construct_component({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
  EXPECT_EQ(find_crossings(), 0u);
  clear_store();
  construct_torus_link(2, 3, 90);
  xing_projection = 16;  // the test projection behaves like z
  EXPECT_EQ(find_crossings(), 3u);
  xing_projection = 1;
  EXPECT_GT(find_crossings(), 0u);
  xing_projection = 2;
  EXPECT_GT(find_crossings(), 0u);
}

TEST_F(Crossings, PreconditionsRefuseWhatTheEngineCannotRead) {
  EXPECT_EQ(check_crossing_preconditions(), 0);  // nothing loaded
  construct_component({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
  EXPECT_EQ(check_crossing_preconditions(), 0);  // open
  xing_closed_required = false;
  EXPECT_EQ(check_crossing_preconditions(), 1);
  xing_closed_required = true;
  clear_store();
  construct_component({{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(check_crossing_preconditions(), 0);  // too few vertices
  clear_store();
  construct_component(circle(20001, 5.0));
  EXPECT_EQ(check_crossing_preconditions(), 0);  // beyond mxbx
}

TEST_F(Crossings, OpenComponentsContributeNoClosingEdge) {
  xing_closed_required = false;
  // The closing link of this open string would cross the bar; its edges don't.
  construct_component({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, false);
  construct_component({{0, -2, 1}, {0, 0, 1}, {0.2, 0.2, 1}}, true);
  EXPECT_EQ(find_crossings(), 0u);
  xing_closed_required = true;
}

TEST_F(Crossings, ListZCrossingsRestoresTheProjection) {
  construct_torus_link(2, 3, 90);
  xing_projection = 1;
  std::vector<CrossingPoint> points;
  bool ok = false;
  list_z_crossings(points, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(points.size(), 3u);
  EXPECT_EQ(xing_projection, 1);
  EXPECT_EQ(current_diagram.crossing_count(), 0u);
}

TEST_F(Crossings, GaussCodeBuilderWorksOnItsOwnStore) {
  std::string code;
  compute_gauss_code(code, {});
  EXPECT_EQ(code, "");
  std::vector<Vec3> circle, other;
  for (int k = 0; k < 16; ++k) {
    const double t = 2 * M_PI * k / 16;
    circle.push_back(Vec3{std::cos(t), std::sin(t), 0});
    other.push_back(Vec3{3 + std::cos(t), std::sin(t), 0});
  }
  compute_gauss_code(code, {circle});
  EXPECT_EQ(code, "");
  compute_gauss_code(code, {circle, other});
  EXPECT_EQ(code, "|");
  // A Hopf link: each section one over and one under pass, numbered 1 and 2.
  std::vector<Vec3> ring;
  for (int k = 0; k < 16; ++k) {
    const double t = 2 * M_PI * (k + 0.5) / 16;
    ring.push_back(Vec3{1 + std::cos(t), 0.1, std::sin(t)});
  }
  construct_torus_link(2, 3, 90);  // the store stays as it is
  compute_gauss_code(code, {circle, ring});
  const std::size_t bar = code.find('|');
  ASSERT_NE(bar, std::string::npos) << code;
  for (const std::string& part : {code.substr(0, bar), code.substr(bar + 1)}) {
    ASSERT_EQ(part.size(), 6u) << code;
    EXPECT_NE(part[0], part[3]) << code;  // one pass over, one under
    EXPECT_EQ(part[2], part[5]) << code;  // one sign for the whole link
    EXPECT_EQ(std::string() + part[1] + part[4] == "12" || std::string() + part[1] + part[4] == "21", true) << code;
  }
  EXPECT_EQ(component_count, 1);
  clear_gauss_polylines();
  for (const Vec3& p : circle) add_gauss_polyline_point(p.x, p.y, p.z);
  finish_gauss_polyline();
  for (const Vec3& p : ring) add_gauss_polyline_point(p.x, p.y, p.z);
  finish_gauss_polyline();
  std::string again;
  get_gauss_code(again);
  EXPECT_EQ(again, code);
  get_gauss_code(again);
  EXPECT_EQ(again, code);
  clear_gauss_polylines();
  get_gauss_code(again);
  EXPECT_EQ(again, "");
}

// The info file that hands the password on is private, and never written through a link.
TEST_F(Crossings, PasswordInfoFileIsPrivateAndNeverFollowsALink) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/pinfo-test-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const std::string saved = entangling_password;
  entangling_password = "Wolfsbane";
  const SearchPathList saved_list = write_path_list;
  write_path_list = {{"."}};
  construct_torus_link(2, 3, 90);
  const fs::path file = dir / "pinfo";
  std::ofstream(file) << "old text\n";
  ::chmod(file.c_str(), 0644);
  compute_dowker_code("-pinfo", file.string(), "", "", 2);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(file);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "90 1");
  EXPECT_EQ(second, "Wolfsbane");

  const fs::path target = dir / "target", link = dir / "link";
  std::ofstream(target) << "keep\n";
  ::chmod(target.c_str(), 0644);
  fs::create_symlink(target, link);
  compute_dowker_code("-pinfo", link.string(), "", "", 2);
  std::stringstream kept;
  kept << std::ifstream(target).rdbuf();
  EXPECT_EQ(kept.str(), "keep\n");
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  entangling_password = saved;
  write_path_list = saved_list;
  fs::remove_all(dir);
}

}  // namespace
