// Cutting, merging, resampling, refining and stellating chains of edges, and the knot-wide
// marks that choose what a cut removes.
#include <gtest/gtest.h>

#include <cmath>

#include "command/line_executor.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "knot_file_test_support.h"

namespace {
using FilamentSurgery = KnotFileTest;

Filament polygon(int n, double radius, bool closed = true) {
  std::vector<Vec3> pts;
  for (int k = 0; k < n; ++k)
    pts.push_back(Vec3{radius * std::cos(2 * M_PI * k / n), radius * std::sin(2 * M_PI * k / n), 0});
  return Filament(pts, closed ? 1 : 0);
}

Filament straight(int n, double step) {
  std::vector<Vec3> pts;
  for (int k = 0; k <= n; ++k) pts.push_back(Vec3{k * step, 0, 0});
  return Filament(pts, 0);
}

std::string captured(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

TEST_F(FilamentSurgery, CuttingAClosedHexagonOnceSplicesTheTwoRuns) {
  Filament hex = polygon(6, 1.0);
  for (Edge& e : hex.edges) e.mark = 0;
  hex.edges[2].mark = 7;
  std::vector<std::uint32_t> serials;
  for (const Edge& e : hex.edges) serials.push_back(e.serial);
  int count = -1;
  const std::vector<Filament> pieces = hex.cutAtMarkedEdges(7, count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(pieces.size(), 1u);
  const Filament& p = pieces[0];
  ASSERT_EQ(p.numEdges(), 5);
  const std::vector<std::uint32_t> order{serials[3], serials[4], serials[5], serials[0], serials[1]};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(p.edges[static_cast<std::size_t>(k)].serial, order[static_cast<std::size_t>(k)]);
  EXPECT_FALSE(p.closed);
  EXPECT_EQ(p.numVertices(), 6);
  EXPECT_EQ(p.sanityCheck(), 0);
  EXPECT_EQ(hex.numEdges(), 6);  // the cut filament is untouched

  // Two cuts of an open chain leave three pieces; a mark nobody bears leaves none.
  Filament line = straight(6, 1.0);
  for (Edge& e : line.edges) e.mark = 0;
  line.edges[1].mark = line.edges[4].mark = 3;
  EXPECT_EQ(line.cutAtMarkedEdges(3, count).size(), 3u);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(line.cutAtMarkedEdges(9, count).empty());
  EXPECT_EQ(count, 0);
}

TEST_F(FilamentSurgery, KnotCutsKeepColoursAndDropFilamentsCutAway) {
  Knot k;
  k.filaments.push_back(polygon(6, 1.0));
  k.filaments.push_back(straight(3, 1.0));
  k.filaments.push_back(polygon(4, 2.0));
  k.filaments[0].colour[0] = 0.25;
  k.markAllEdges(0);
  k.markEdgeRun(2, 1, 1);  // one edge of every filament from edge 2 on
  k.filaments[1].edges[0].mark = k.filaments[1].edges[1].mark = 1;  // the whole open chain
  EXPECT_EQ(k.cutAtMarkedEdges(5), 0);  // nobody bears 5: nothing changes
  EXPECT_EQ(k.numFilaments(), 3);
  EXPECT_EQ(k.cutAtMarkedEdges(1), 5);
  ASSERT_EQ(k.numFilaments(), 2);
  EXPECT_EQ(k.filaments[0].numEdges(), 5);
  EXPECT_EQ(k.filaments[0].colour[0], 0.25);
  EXPECT_EQ(k.filaments[1].numEdges(), 3);
  EXPECT_EQ(k.filaments[1].edges.front().a.index, 6u);  // renumbered through the knot

  // Marks: run of 0 does nothing, swaps leave other marks alone, filaments go by mark.
  Knot m;
  m.filaments.push_back(straight(3, 1.0));
  m.filaments[0].edges[0].mark = 0;
  m.filaments[0].edges[1].mark = 1;
  m.markEdgeRun(0, 0, 9);
  m.swapEdgeMarks(0, 1);
  EXPECT_EQ(m.filaments[0].edges[0].mark, 1u);
  EXPECT_EQ(m.filaments[0].edges[1].mark, 0u);
  EXPECT_EQ(m.filaments[0].edges[2].mark, 1022u);
  m.filaments.push_back(straight(2, 1.0));
  m.markFilaments(4);
  m.filaments[1].mark = 2;
  EXPECT_EQ(m.removeMarkedFilaments(3), 0);
  EXPECT_EQ(m.numFilaments(), 2);
  EXPECT_EQ(m.removeMarkedFilaments(4), 1);
  ASSERT_EQ(m.numFilaments(), 1);
  EXPECT_EQ(m.filaments[0].numEdges(), 2);
  EXPECT_EQ(Knot().removeMarkedFilaments(0), 0);
}

TEST_F(FilamentSurgery, MergingRefusesWhatWouldLeaveTooLittle) {
  Filament line = straight(10, 1.0);
  const long long before = complaint_count;
  std::string out = captured([&] { EXPECT_EQ(line.mergeEdgesBelowAngle(5.0), 0); });
  EXPECT_EQ(complaint_count, before + 1);
  EXPECT_NE(out.find("too much merging went on"), std::string::npos);
  EXPECT_EQ(line.numEdges(), 10);

  Filament square = polygon(4, 1.0);
  out = captured([&] { EXPECT_EQ(square.mergeEdgesBelowAngle(10.0), 0); });
  EXPECT_NE(out.find("nothing merged\n"), std::string::npos);

  // An open L of two straight runs may end as two edges; a zig-zag square keeps its corners.
  std::vector<Vec3> bend;
  for (int k = 0; k <= 4; ++k) bend.push_back(Vec3{double(k), 0, 0});
  for (int k = 1; k <= 3; ++k) bend.push_back(Vec3{4, double(k), 0});
  Filament ell(bend, 0);
  out = captured([&] { EXPECT_EQ(ell.mergeEdgesBelowAngle(10.0), 1); });
  EXPECT_NE(out.find("merged from 7 to 2 edges"), std::string::npos);
  ASSERT_EQ(ell.numEdges(), 2);
  EXPECT_EQ(ell.edges[0].b.position.x, 4.0);
  EXPECT_EQ(ell.edges[1].b.position.y, 3.0);
  EXPECT_EQ(ell.sanityCheck(), 0);

  Filament fine = polygon(4, 1.0);
  fine.refineEdges(3);
  captured([&] { EXPECT_EQ(fine.mergeEdgesBelowAngle(1.0), 1); });
  EXPECT_EQ(fine.numEdges(), 4);
  EXPECT_EQ(fine.sanityCheck(), 0);
}

TEST_F(FilamentSurgery, ResamplingSpacesPointsEvenly) {
  Filament line = straight(4, 2.5);  // length 10
  line.resample(3.0);
  ASSERT_EQ(line.numEdges(), 3);
  ASSERT_EQ(line.numVertices(), 4);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(line.vertices[static_cast<std::size_t>(k)].position.x, k * (10.0 / 3 - 1e-5), 1e-9);

  Filament again = straight(4, 2.5);
  const long long before = complaint_count;
  captured([&] { again.resample(100.0); });
  EXPECT_EQ(complaint_count, before + 1);
  EXPECT_EQ(again.numEdges(), 4);
  again.resample(0.0);
  again.resample(-1.0);
  EXPECT_EQ(again.numEdges(), 4);
  captured([&] { again.resample(1e-300); });  // a count beyond any store: refused
  EXPECT_EQ(again.numEdges(), 4);

  // A closed square of side 4 at unit length: 16 edges, still a ring.
  Knot k;
  k.filaments.push_back(Filament({Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{4, 4, 0}, Vec3{0, 4, 0}}, 1));
  k.resample(1.0);
  const Filament& sq = k.filaments[0];
  EXPECT_EQ(sq.numEdges(), 16);
  EXPECT_EQ(sq.numVertices(), 16);
  EXPECT_TRUE(sq.closed);
  EXPECT_EQ(sq.sanityCheck(), 0);
  EXPECT_NEAR(sq.length(), 16.0, 1e-3);
  EXPECT_EQ(sq.edges.back().a.index, 15u);
}

TEST_F(FilamentSurgery, RefiningSplitsEveryEdge) {
  Filament sq = polygon(4, 1.0);
  sq.refineEdges(1);
  sq.refineEdges(-3);
  EXPECT_EQ(sq.numEdges(), 4);
  const Vec3 a = sq.edges[0].a.position, b = sq.edges[0].b.position;
  sq.refineEdges(2);
  ASSERT_EQ(sq.numEdges(), 8);
  EXPECT_NEAR(sq.edges[0].b.position.x, (a.x + b.x) / 2, 1e-12);
  EXPECT_NEAR(sq.edges[0].b.position.y, (a.y + b.y) / 2, 1e-12);
  EXPECT_EQ(sq.sanityCheck(), 0);
  EXPECT_EQ(Filament::subdivideEdge(sq.edges[0], 5).size(), 5u);
}

// The store's refine equilateral, refine merge and split redux and the knot's resample, merge
// and refine rebuild the same chains, point for point.
TEST_F(FilamentSurgery, TheStoreCommandsAndTheKnotRebuildTheSameChains) {
  register_component_commands();
  const struct {
    const char* line;
    std::function<void(Knot&)> knot_side;
  } cases[] = {
      {"refine equilateral 0.7", [](Knot& k) { k.resample(0.7); }},
      {"refine merge 40", [](Knot& k) { k.mergeEdgesBelowAngle(40); }},
      {"split redux 3", [](Knot& k) { k.refineEdges(3); }},
  };
  for (const auto& c : cases) {
    delete_component(0, "all", 1);
    // A bent ring and a string with a kink and a straight run, on awkward reals.
    std::vector<Vec3> ring, string;
    for (int j = 0; j < 9; ++j) ring.push_back(Vec3{std::cos(j * 0.7) * 3.1 + 0.123456789, std::sin(j * 0.7) * 2.9, j * 0.31});
    for (int j = 0; j < 7; ++j) string.push_back(Vec3{j < 4 ? j * 1.1 : 3.3, j < 4 ? 0.0 : (j - 3) * 0.9, 0.2});
    add_component(ring, true);
    add_component(string, false);
    Knot k;
    Knot::copyFromCurrentKnot(k);
    captured([&] { c.knot_side(k); });
    captured([&] { execute_command_line(c.line); });
    ASSERT_EQ(component_count, k.numFilaments()) << c.line;
    for (int f = 0; f < component_count; ++f) {
      const ComponentRecord& r = component_table[static_cast<std::size_t>(f)];
      const Filament& g = k.filaments[static_cast<std::size_t>(f)];
      ASSERT_EQ(r.last - r.first + 1, g.numVertices()) << c.line << ", component " << f;
      for (int v = 0; v < g.numVertices(); ++v) {
        const Vec3& p = bead_positions[r.first + v];
        const Vec3& q = g.vertices[static_cast<std::size_t>(v)].position;
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << c.line << ", component " << f << ", point " << v;
      }
    }
  }
}

TEST_F(FilamentSurgery, APentagonStellatesIntoAStar) {
  Filament pent = polygon(5, 1.0);
  EXPECT_EQ(pent.stellate(0.0), 1);
  ASSERT_EQ(pent.numEdges(), 10);
  // The star's points lie at the circumradius times cos(36) / cos(72).
  const double tip = std::cos(M_PI / 5) / std::cos(2 * M_PI / 5);
  for (int k = 0; k < 5; ++k) {
    const Vec3& p = pent.edges[static_cast<std::size_t>(2 * k)].b.position;
    EXPECT_NEAR(std::hypot(p.x, p.y), tip, 1e-9);
    EXPECT_EQ(p.z, 0.0);
    const double angle = std::atan2(p.y, p.x), expected = 2 * M_PI * (k + 0.5) / 5;
    EXPECT_NEAR(std::remainder(angle - expected, 2 * M_PI), 0.0, 1e-9);
  }
  EXPECT_EQ(pent.sanityCheck(), 0);

  Filament open = polygon(5, 1.0, false);
  EXPECT_EQ(open.stellate(0.0), 0);
  EXPECT_EQ(open.numEdges(), 4);
}

TEST_F(FilamentSurgery, GridTraceWithoutSceneryOnlyCounts) {
  Filament sq({Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{4, 4, 0}, Vec3{0, 4, 0}}, 1);
  const int inside = sq.traceGrid();
  // The widened box is 5 x 5 and the square 4 x 4: about 64 % of the grid is inside.
  EXPECT_GT(inside, 104 * 104 / 2);
  EXPECT_LT(inside, 104 * 104 * 3 / 4);
}
}  // namespace
