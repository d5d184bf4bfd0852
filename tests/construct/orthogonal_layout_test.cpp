// The diagram constructor's grid drawing (tools/orthogonal_layout.h), on the rotations of PD
// codes: every knot of the table, the links of up to nine crossings, and diagrams whose
// crossings separate them (kinks, a connected sum).
#include "orthogonal_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "pd_layout.h"
#include "../link_builders.h"

namespace {
using plane::P2;

// The PD codes of a table: the column holding "[[" in every row of a CSV file.
std::vector<std::string> pd_codes_of(const std::string& file) {
  std::ifstream in(link_builders::kKnotData + "/" + file);
  std::vector<std::string> codes;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t open = line.find("[["), close = line.find("]]", open);
    if (open != std::string::npos && close != std::string::npos) codes.push_back(line.substr(open, close + 2 - open));
  }
  return codes;
}

// Draws the PD diagram g (edge e of the code is arc e - 1 of the drawing, dart[d] the drawing's
// dart of PD dart d) and follows every component through it: a closed line of points.
bool draw(const pd::Diagram& g, ortho::Drawing& drawing, std::vector<int>& dart, std::vector<std::vector<P2>>& lines) {
  ortho::Diagram od;
  od.crossings = g.n;
  dart.assign(static_cast<std::size_t>(4 * g.n), 0);
  for (int e = 1; e <= g.edges(); ++e) {
    dart[g.tail[e]] = 2 * (e - 1);
    dart[g.head[e]] = 2 * (e - 1) + 1;
  }
  od.crossing_of.resize(dart.size());
  od.rot.resize(dart.size());
  for (int d = 0; d < 4 * g.n; ++d) {
    od.crossing_of[dart[d]] = pd::Diagram::crossing_of(d);
    od.rot[dart[d]] = dart[pd::Diagram::rotate(d)];
  }
  if (!ortho::draw(od, drawing)) return false;
  for (const auto& [first, last] : g.component_edges) {
    std::vector<P2> line;
    for (int e = first; e <= last; ++e) {
      const std::vector<P2>& out = drawing.way[2 * (e - 1)];
      const std::vector<P2>& in = drawing.way[2 * (e - 1) + 1];
      line.insert(line.end(), out.rbegin(), out.rend());
      line.insert(line.end(), drawing.arc[e - 1].begin(), drawing.arc[e - 1].end());
      line.insert(line.end(), in.begin(), in.end());
    }
    lines.push_back(line);
  }
  return true;
}

TEST(OrthogonalLayout, EveryDiagramCrossesOnlyAtItsCrossingsWithTheirSigns) {
  std::vector<std::string> codes = pd_codes_of("knots_upto10.csv");
  const std::size_t knots = codes.size();
  for (const std::string& link : pd_codes_of("links_upto9_rolfsen.csv")) codes.push_back(link);
  ASSERT_GT(knots, 240u);
  ASSERT_GT(codes.size(), knots + 100);
  codes.insert(codes.end(), {
                                "[[1,2,2,1]]",                                  // a figure-eight curve: two kinks
                                "[[1,5,2,4],[3,1,4,8],[5,3,6,2],[6,7,7,8]]",  // a trefoil with a kink
                                "[[1,5,2,4],[3,1,4,12],[5,3,6,2],[7,11,8,10],[9,7,10,6],[11,9,12,8]]",  // 3_1 # 3_1
                            });
  for (const std::string& code : codes) {
    pd::Diagram g;
    std::string why;
    ASSERT_TRUE(pd::read_pd_code(code, g, why)) << code << ": " << why;
    ortho::Drawing drawing;
    std::vector<int> dart;
    std::vector<std::vector<P2>> lines;
    ASSERT_TRUE(draw(g, drawing, dart, lines)) << code;
    // Every piece of every line against every other: they cross exactly at the crossings'
    // centres, once each, with the sign of the code.
    struct Piece {
      P2 a, b;
    };
    std::vector<Piece> pieces;
    for (const std::vector<P2>& line : lines)
      for (std::size_t k = 0; k < line.size(); ++k) pieces.push_back({line[k], line[(k + 1) % line.size()]});
    auto on = [](const Piece& p, P2 m) { return plane::cross(p.b - p.a, m - p.a) == 0; };
    auto ends_at = [](const Piece& p, P2 m) { return (p.a.x == m.x && p.a.y == m.y) || (p.b.x == m.x && p.b.y == m.y); };
    std::vector<int> crossed;
    for (std::size_t i = 0; i < pieces.size(); ++i)
      for (std::size_t j = i + 1; j < pieces.size(); ++j) {
        const Piece &p = pieces[i], &q = pieces[j];
        if (!plane::segments_cross(p.a, p.b, q.a, q.b)) continue;
        int at = -1;
        for (int c = 0; c < g.n; ++c)
          if (on(p, drawing.centre[static_cast<std::size_t>(c)]) && on(q, drawing.centre[static_cast<std::size_t>(c)])) at = c;
        ASSERT_GE(at, 0) << code << ": a crossing away from every centre";
        crossed.push_back(at);
        // The over-strand of a PD crossing holds slots 1 and 3: its piece ends at their arms.
        const bool p_over = ends_at(p, drawing.way[static_cast<std::size_t>(dart[4 * at + 1])].back());
        const Piece &over = p_over ? p : q, &under = p_over ? q : p;
        const int sign = plane::cross(over.b - over.a, under.b - under.a) > 0 ? 1 : -1;
        EXPECT_EQ(sign, g.sign[static_cast<std::size_t>(at)]) << code << " crossing " << at;
      }
    std::sort(crossed.begin(), crossed.end());
    std::vector<int> every(static_cast<std::size_t>(g.n));
    for (int c = 0; c < g.n; ++c) every[static_cast<std::size_t>(c)] = c;
    EXPECT_EQ(crossed, every) << code;
  }
}

}  // namespace
