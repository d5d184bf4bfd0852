/*
 * Checks the in-memory Knot and Filament types and the bridge that carries them to and from the
 * global bead store. The bridge tests fill the store with add_component, copy it into a Knot, edit
 * that, install it back and then read the globals. The others build filaments and check edges,
 * order, names and printed text. A filament keeps a vertex list beside edges that hold their own
 * end points, so the two can differ until the list is rebuilt.
 */
#include "knotio/knot_objects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "knot_file_test_support.h"

namespace {
using KnotObjects = KnotFileTest;

// Points run along x with y alternating 0 and 1, so no two coincide and the ends never meet: n = 4
// gives (0,0), (1,1), (2,0), (3,1).
Filament chain(int n, bool closed) {
  std::vector<Vec3> pts;
  for (int k = 0; k < n; ++k) pts.push_back(Vec3{double(k), double(k % 2), 0});
  return Filament(pts, closed ? 1 : 0);
}

TEST_F(KnotObjects, BridgeCopiesComponentsAndInstallsThemBack) {
  add_component({Vec3{0, 0, 0}}, false);
  add_component({Vec3{1, 1, 1}}, true);
  add_component({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}, true, "tri");
  knot_name = "current";
  Knot k;
  k.beginFilament();
  k.addPoint(9, 9, 9);
  Knot::copyFromCurrentKnot(k);
  ASSERT_EQ(k.numFilaments(), 4);  // appended after the filament it had
  EXPECT_EQ(k.filaments[1].numEdges(), 0);  // one open bead: no edge
  EXPECT_EQ(k.filaments[2].numEdges(), 1);  // one closed bead: an edge to itself
  EXPECT_EQ(k.filaments[3].numEdges(), 3);
  // The index is the bead's number in the store: two single beads come before the triangle, so its
  // third bead is 1 + 1 + 2 = 4. The filament k already had does not count.
  EXPECT_EQ(k.filaments[3].vertices[2].index, 4u);
  EXPECT_EQ(k.name, "current");
  EXPECT_EQ(k.flags, 0u);

  // Dropping k's own first filament leaves the three from the store, 5 beads. Keep is set after
  // the copy and so is missing from k; finding it later shows that install merges metadata instead
  // of replacing it.
  k.deleteFilament(0);
  knot_metadata.set("Keep", "me");
  k.metaPairs["Added"] = "1";
  k.name.clear();
  par::scmode = 2;
  ASSERT_TRUE(Knot::installAsCurrentKnot(k));
  EXPECT_EQ(component_count, 3);
  EXPECT_EQ(bead_count, 5);
  EXPECT_EQ(component_table[2].last, 4);
  EXPECT_EQ(knot_name, "current");
  EXPECT_EQ(knot_metadata.get("Keep"), "me");
  EXPECT_EQ(knot_metadata.get("Added"), "1");
  EXPECT_EQ(par::scmode, 2);
  const float red[3] = {1, 0, 0};
  // The install before this left scmode at 2; once the knot has been given a colour, installing it
  // moves the mode to 4.
  k.setColour(red);
  ASSERT_TRUE(Knot::installAsCurrentKnot(k));
  EXPECT_EQ(par::scmode, 4);
  EXPECT_EQ(component_table[2].colour[0], 1.0);
}

// A knot with a point that is no finite number never reaches the store; one with an empty
// filament installs, and the counts say what the store holds.
TEST_F(KnotObjects, InstallRefusesPointsThatAreNoNumbersAndCountsWhatItHolds) {
  add_component({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}, true, "kept");
  Knot bad;
  bad.filaments.push_back(chain(4, true));
  // Edge 1 runs from vertex 1 to vertex 2, so the bad point is put in the vertex and in that
  // edge's far end.
  bad.filaments[0].vertices[2].position.y = std::nan("");
  bad.filaments[0].edges[1].b.position.y = std::nan("");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Knot::installAsCurrentKnot(bad));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not a finite number"), std::string::npos);
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 3);
  Knot with_empty;
  // This leaves a filament with no points. It gets no component, so only the closed chain of four
  // is counted.
  with_empty.beginFilament();
  with_empty.filaments.push_back(chain(4, true));
  ASSERT_TRUE(Knot::installAsCurrentKnot(with_empty));
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(par::ncomps, component_count);
  EXPECT_EQ(par::nbeads, bead_count);
}

TEST_F(KnotObjects, SerialsCopyAndGrow) {
  Knot a;
  Knot b;
  EXPECT_EQ(b.serial, a.serial + 1);
  Knot c = a;
  EXPECT_EQ(c.serial, a.serial);
  Filament f = chain(3, false);
  Filament g = f;
  EXPECT_EQ(g.serial, f.serial);
  EXPECT_EQ(g.name, f.name);
  EXPECT_EQ(f.name, "F" + std::to_string(f.serial));
}

TEST_F(KnotObjects, FilamentBuildingClosingAndOpening) {
  Filament two = chain(2, true);
  EXPECT_EQ(two.numEdges(), 1);
  EXPECT_EQ(two.closed, 0u);  // closing needs two edges
  Filament tri = chain(3, true);
  EXPECT_EQ(tri.numEdges(), 3);
  EXPECT_EQ(tri.sanityCheck(), 0);
  // The result is 1 when the closing edge was taken away and 0 when the chain was open already, as
  // the last call on small shows.
  EXPECT_EQ(tri.open(), 1);
  EXPECT_EQ(tri.numEdges(), 2);
  Filament small = chain(3, false);
  small.close();
  small.open();
  EXPECT_EQ(small.open(), 0);
  // Prepending keeps the chain in order and the vertex list in insertion order.
  Filament f;
  f.addVertex(Vertex(1, 0, 0));
  // With false the vertex goes in front: the edge runs from x = 0 to x = 1 while the vertex list
  // reads 1, 0 until it is rebuilt from the edges.
  f.addVertex(Vertex(0, 0, 0), false);
  EXPECT_EQ(f.edges.front().a.position.x, 0.0);
  EXPECT_EQ(f.vertices.back().position.x, 0.0);
  f.rebuildVertices();
  EXPECT_EQ(f.vertices.front().position.x, 0.0);
  // Meeting ends of two edges: one edge goes, too few remain to close.
  Filament m({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 0}}, 0);
  // True tells that the ends met, not that the filament is now closed.
  EXPECT_TRUE(m.closeIfEndsMeet());
  EXPECT_EQ(m.numEdges(), 1);
  EXPECT_EQ(m.closed, 0u);
  Filament s = chain(5, true);
  const auto last = s.edges.back().serial;
  // A shift of one brings the last edge to the front; a shift of 5, the number of edges, is a full
  // turn.
  s.shiftStart(1);
  EXPECT_EQ(s.edges.front().serial, last);
  s.shiftStart(5);
  EXPECT_EQ(s.edges.front().serial, last);
  EXPECT_EQ(s.distanceTo(Filament(s)), 0.0);
}

TEST_F(KnotObjects, OrderingSelectionAndQueries) {
  Knot k;
  for (int n : {4, 2, 3}) k.filaments.push_back(chain(n, n != 2));
  const auto p = k.filaments[0].serial, q = k.filaments[1].serial, r = k.filaments[2].serial;
  k.rotateOrder(1);
  EXPECT_EQ(k.filaments[0].serial, r);
  k.rotateOrder(-1);
  EXPECT_EQ(k.filaments[0].serial, p);
  k.sortFilaments(7);
  k.sortFilaments(4);
  EXPECT_EQ(k.filaments[1].serial, q);
  // A filament is written as its edge count, then c for closed or o for open, so the open chain of
  // two points gives 1o. Sorting with 0 orders by rising edge count.
  EXPECT_EQ(k.configurationString(), "4c:1o:3c");
  k.sortFilaments(0);
  EXPECT_EQ(k.configurationString(), "1o:3c:4c");
  EXPECT_EQ(k.swapFilaments(1, 1), 1);
  EXPECT_EQ(k.swapFilaments(0, 3), 0);
  // Numbers run on from one filament to the next: 2, 3 and 4 vertices give 0 to 1, 2 to 4 and 5 to
  // 8.
  k.numberVertices();
  EXPECT_EQ(k.describe(), ": number of filaments is 3\n" + k.filaments[0].name + "(0): 1 edge, open, vertices from 0 to 1\n" +
                              k.filaments[1].name + "(1): 3 edges, closed, vertices from 2 to 4\n" + k.filaments[2].name +
                              "(2): 4 edges, closed, vertices from 5 to 8\n");
  Knot many;
  for (int i = 0; i < 9; ++i) many.filaments.push_back(chain(3, false));
  EXPECT_EQ(many.configurationString().substr(many.configurationString().size() - 3), "...");
  Knot none;
  Vec3 box[2];
  none.boundingBox(box);
  EXPECT_EQ(box[0].x, -1e9);
  EXPECT_EQ(box[1].z, 1e9);
  Knot one;
  one.filaments.push_back(chain(3, false));
  EXPECT_EQ(one.keepFilament(0), 1);
  k.appendFilaments(one);
  EXPECT_EQ(k.filaments.back().name, one.filaments[0].name + " (copy)");
}

TEST_F(KnotObjects, TweenAndEndpointQuads) {
  Knot a, b;
  a.filaments.push_back(chain(3, false));
  b = a;
  // Both ends are raised because neighbouring edges hold separate copies of the point they share.
  for (Edge& e : b.filaments[0].edges) {
    e.a.position.z += 2;
    e.b.position.z += 2;
  }
  Knot k = a;
  EXPECT_EQ(Knot::tween(k, a, b, 1.0), 1);
  EXPECT_EQ(k.filaments[0].edges.back().b.position.z, 2.0);
  EXPECT_EQ(Knot::tween(k, a, b, 0.0), 1);
  EXPECT_EQ(k.filaments[0].edges[0].a.position.z, 0.0);
  Knot other;
  other.filaments.push_back(chain(4, false));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Knot::tween(k, a, other, 0.5), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("mismatched configurations"), std::string::npos);

  // Three open strings: six ends near the origin, the four nearest are grouped.
  Knot ends;
  for (int s = 0; s < 3; ++s) {
    // The ends lie about 1, 2 and 3 from the origin, two at each distance, so strings 0 and 1
    // supply the four nearest, vertices 0 to 3.
    Filament f({Vec3{1.0 + s, 0.1, 0}, Vec3{-1.0 - s, -0.1, 0}}, 0);
    ends.filaments.push_back(f);
  }
  ends.numberVertices();
  for (Filament& f : ends.filaments) f.rebuildVertices();
  const auto quads = ends.findEndpointQuads({TanglePoint{}});
  ASSERT_EQ(quads.size(), 1u);
  std::vector<std::uint32_t> got = quads[0];
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  Knot few;
  few.filaments.push_back(Filament({Vec3{1, 0, 0}, Vec3{2, 0, 0}}, 0));
  EXPECT_TRUE(few.findEndpointQuads({TanglePoint{}}).empty());
}

TEST_F(KnotObjects, MetaListOperations) {
  MetaList m;
  m.set("Creator", "a");
  m.set("Created", "b");
  m.set("Cr", "c");
  // Setting a name again replaces its value and moves the pair to the end, which is why Created is
  // printed first.
  m.set("Creator", "d");
  EXPECT_EQ(m.pairs().back().second, "d");
  testing::internal::CaptureStdout();
  m.print("Cre", false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Created: b\nCreator: d\n");
  m.setNumber("n", 3);
  EXPECT_EQ(m.get("n"), "3.000000");
  MetaList s;
  for (const char* name : {"b", "a", "ab", "A"}) s.set(name, "");
  s.sort();
  EXPECT_EQ(s.pairs()[0].first, "A");
  EXPECT_EQ(s.pairs()[2].first, "ab");
  s.remove("zz");
  EXPECT_EQ(s.size(), 4u);
}
}  // namespace
