// The polytope files of the distribution read back, damaged polytope files, and loading along
// the read path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/complain.h"
#include "core/home_paths.h"
#include "core/parameters.h"
#include "scratch_folder.h"
#include "workspace/polytopes.h"
#include "../file_text.h"

namespace {

// Checks the six polytope files against known geometry, the generator that writes them, the
// parser's refusals and the loader's memory of the last good polytope. Text goes through
// parse_polytope_text into a Polytope4d, which must stay unchanged when the text is refused.
// Refusals are counted through the global complaint_count, so tests compare it before and after a
// call. The loader adds the read path and the globals polytope_4d and loaded_polytope_number.
double length(const Vec4& a, const Vec4& b) {
  double s = 0;
  for (int k = 0; k < 4; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(s);
}

// One row of expected values. Edge lengths scale with the radius, so they hold only for vertices
// at distance 10 from the origin, which the test checks as well.
struct Shipped {
  int number;
  std::size_t vertices, edges;
  double edge_length;  // at circumradius 10
};

TEST(PolytopeFiles, ShippedFilesHaveTheirCountsAndOneEdgeLength) {
  const double phi = (1 + std::sqrt(5.0)) / 2;
  const Shipped table[] = {
      {0, 5, 10, 10 * std::sqrt(2.5)},           // 5-cell
      {1, 16, 32, 10},                            // tesseract
      {2, 8, 24, 10 * std::sqrt(2.0)},            // 16-cell
      {3, 24, 96, 10},                            // 24-cell
      {4, 120, 720, 10 / phi},                    // 600-cell
      {5, 600, 1200, 10 * (3 - std::sqrt(5.0)) / std::sqrt(8.0)},  // 120-cell
  };
  for (const Shipped& s : table) {
    SCOPED_TRACE(s.number);
    const std::string name = std::to_string(s.number) + "cell.ascii";
    const std::string text = file_text(std::string(SKEINORA_TEST_DATA) + "/../resources/basic/" + name);
    Polytope4d p;
    const long long complaints = complaint_count;
    ASSERT_TRUE(parse_polytope_text(text, name, p));
    EXPECT_EQ(complaint_count, complaints);
    ASSERT_EQ(p.vertices.size(), s.vertices);
    ASSERT_EQ(p.edges.size(), s.edges);
    std::set<std::pair<int, int>> distinct;
    std::vector<int> degree(s.vertices, 0);
    for (const auto& [a, b] : p.edges) {
      EXPECT_NEAR(length(p.vertices[static_cast<std::size_t>(a)], p.vertices[static_cast<std::size_t>(b)]),
                  s.edge_length, 1e-9);
      // Putting the smaller end first gives (a, b) and (b, a) the same key, so an edge listed in
      // both directions shows up as a smaller set.
      distinct.insert({std::min(a, b), std::max(a, b)});
      ++degree[static_cast<std::size_t>(a)];
      ++degree[static_cast<std::size_t>(b)];
    }
    EXPECT_EQ(distinct.size(), s.edges);  // no edge twice, none from a vertex to itself
    // The degrees add up to twice the edge count, so equal degrees must be 2 * edges / vertices: 4
    // for the tesseract (64 / 16) and 12 for the 600-cell (1440 / 120).
    for (int d : degree) EXPECT_EQ(static_cast<std::size_t>(d), 2 * s.edges / s.vertices);
    Vec4 centre;
    for (const Vec4& q : p.vertices) {
      EXPECT_NEAR(length(q, Vec4{}), 10.0, 1e-9);
      for (int k = 0; k < 4; ++k) centre[k] += q[k];
    }
    // This is the plain sum of the vertices, not divided by their number; it is zero exactly when
    // the centre of mass is at the origin.
    EXPECT_NEAR(length(centre, Vec4{}), 0.0, 1e-9);
  }
}

TEST(PolytopeFiles, TheGeneratorWritesTheShippedFiles) {
  ScratchFolder scratch("polytope_generator");
  const std::string tool = std::string(SKEINORA_TOOLS_DIR) + "/make_polytopes";
  // The tool gets the current folder as its argument, and its files are then read back by bare
  // name. A failed run stops the test here, before any comparison.
  ASSERT_EQ(std::system((tool + " . > generator.out").c_str()), 0);
  for (int n = 0; n <= 5; ++n) {
    const std::string name = std::to_string(n) + "cell.ascii";
    EXPECT_EQ(file_text(name), file_text(std::string(SKEINORA_TEST_DATA) + "/../resources/basic/" + name)) << name;
  }
}

TEST(PolytopeFiles, DamagedFilesAreRefusedAndLeaveThePolytope) {
  // Two rows need care when edited. The huge count does not fit a 32-bit int and has no vertices
  // after it. The hundred zeros still spell the number 0, so nothing but the length of the line
  // can refuse that text.
  const std::string cases[] = {
      "",                                    // no count
      "x\n",                                 // count not a number
      "-1\n0\n",                             // negative count
      "3\n0 0 0 0\n1 0 0 0\n",               // fewer vertices than counted
      "2\n0 0 0 0\n1 0 0 0\n",               // no edge count
      "2\n0 0 0 0\n1 0 0 0\n2\n0 1\n",       // fewer edges than counted
      "2\n0 0 0 0\n1 0 0 0\n1\n0 1\n0 1\n",  // more lines than counted
      "2\n0 0 0\n1 0 0 0\n1\n0 1\n",         // three coordinates
      "2\n0 0 0 0 0\n1 0 0 0\n1\n0 1\n",     // five coordinates
      "2\n0 0 nan 0\n1 0 0 0\n1\n0 1\n",     // not a finite number
      "2\n0 0 0 0\n1 0 0 0\n1\n0 1.5\n",     // an edge end not an integer
      "2\n0 0 0 0\n1 0 0 0\n1\n0\n",         // an edge with one end
      "99999999999\n",                       // a huge count
      "0\n1\n0 0\n",                         // an edge without vertices
      "2\n0 0 0 " + std::string(100, '0') + "\n1 0 0 0\n1\n0 1\n",  // a line too long
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    Polytope4d p;
    // The single vertex is a marker: a parser that cleared or filled the polytope before it had
    // checked the whole text would lose it or add to it.
    p.vertices = {Vec4{1, 2, 3, 4}};
    const long long complaints = complaint_count;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parse_polytope_text(text, "bad.ascii", p));
    testing::internal::GetCapturedStdout();
    // One refusal makes exactly one complaint, not one for each line that follows the damage.
    EXPECT_EQ(complaint_count, complaints + 1);
    ASSERT_EQ(p.vertices.size(), 1u);
    EXPECT_EQ(p.vertices[0].w, 4);
    EXPECT_TRUE(p.edges.empty());
  }
  Polytope4d p;
  // Carriage returns, exponents, tabs, spaces round the numbers and blank lines at the end are all
  // accepted, while a further line with content is refused as in the cases above.
  EXPECT_TRUE(parse_polytope_text("2\r\n0 0 0 0\r\n1e1 0 0 0\r\n1\r\n 1\t0 \r\n\n\n", "crlf.ascii", p));
  ASSERT_EQ(p.edges.size(), 1u);
  EXPECT_EQ(p.vertices[1].x, 10);
}

TEST(PolytopeFiles, AnEdgeEndOutsideTheVerticesBecomesVertexZero) {
  Polytope4d p;
  testing::internal::CaptureStdout();
  // With two vertices the valid ends are 0 and 1. The parser repairs a bad end instead of refusing
  // the file: "1 2" becomes (1, 0) and "-1 1" becomes (0, 1). Both edges stay although they join
  // the same vertices.
  ASSERT_TRUE(parse_polytope_text("2\n0 0 0 0\n1 0 0 0\n2\n1 2\n-1 1\n", "far.ascii", p));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("bad value of 2 found for b!"), std::string::npos) << out;
  EXPECT_NE(out.find("bad value of -1 found for a!"), std::string::npos) << out;
  ASSERT_EQ(p.edges.size(), 2u);
  EXPECT_EQ(p.edges[0], std::make_pair(1, 0));
  EXPECT_EQ(p.edges[1], std::make_pair(0, 1));
}

TEST(PolytopeFiles, LoadingKeepsTheLastGoodPolytope) {
  ScratchFolder scratch("polytopes");
  const SearchPathList saved = read_path_list;
  read_path_list = {{"."}};
  // The unnamed stream is destroyed at the end of the statement, so the file is complete before it
  // is loaded.
  std::ofstream("7cell.ascii") << "2\n0 0 0 0\n0 0 0 2\n1\n0 1\n";
  std::ofstream("6cell.ascii") << "2\n0 0 0 0\n";
  const int saved_debug = par::Debug;
  // The message about a finished load is looked for below, so debugging output is switched on for
  // these calls.
  par::Debug = 1;
  testing::internal::CaptureStdout();
  load_polytope(7);
  load_polytope(7);  // already loaded: not read again
  load_polytope(6);  // damaged
  load_polytope(3);  // missing
  load_polytope(8);  // beyond the numbers
  const std::string out = testing::internal::GetCapturedStdout();
  // The globals are put back before the first assertion, since a failing ASSERT leaves the test at
  // once.
  par::Debug = saved_debug;
  read_path_list = saved;
  // The vertices have w = 0 and w = 2, so the mean is 1.
  const std::string line = "loaded 7-cell, centre of mass is (0.000000, 0.000000, 0.000000, 1.000000)";
  ASSERT_NE(out.find(line), std::string::npos) << out;
  // The first and the last match are the same, so the second request for 7 loaded nothing.
  EXPECT_EQ(out.find(line), out.rfind("loaded 7")) << out;
  EXPECT_NE(out.find("6cell.ascii"), std::string::npos) << out;
  EXPECT_NE(out.find("3cell.ascii"), std::string::npos) << out;
  EXPECT_TRUE(polytope_loaded);
  // The number follows the last request within range, even a failed one, while the polytope is
  // still the one from file 7. The request for 8 changes neither.
  EXPECT_EQ(loaded_polytope_number, 3);
  ASSERT_EQ(polytope_4d.vertices.size(), 2u);
  EXPECT_EQ(polytope_4d.vertices[1].w, 2);
}
}  // namespace
