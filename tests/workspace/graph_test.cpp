// Graph mode: the generators' nets and trees, list records that never overflow, and graph
// files written, read back and refused when damaged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../construct/fresh_store.h"
#include "scratch_folder.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "workspace/graph.h"
#include "workspace/graph_files.h"

namespace fs = std::filesystem;

namespace {

// Checks graph mode through its global store: generators fill bead_count and the edges, and graph
// files carry count, edges and positions out and back in. SetUp turns the mode on with the matrix
// representation and TearDown turns it off again, since these globals outlive a test. A test that
// wants its edges kept in the other form sets graph_representation first and calls
// switch_graph_store after it. Edges are read through neighbours, which hides the form they are
// kept in, or straight from the records and file bytes where the layout itself is under test.
class GraphMode : public ::testing::Test {
 protected:
  void SetUp() override {
    start_with_fresh_store();
    graph_mode = 1;
    graph_representation = kMatrixRepresentation;
    switch_graph_store();
  }
  void TearDown() override {
    graph_mode = 0;
    graph_representation = kMatrixRepresentation;
    switch_graph_store();
  }
  // Files are written along the write path, so they are named in the working folder.
  std::string path(const char* name) const { return name; }
  static std::string bytes_of(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The stream closes when the function returns, so the bytes are in the file before a test loads
  // it.
  static void write_bytes(const std::string& p, const std::string& b) {
    std::ofstream f(p, std::ios::binary);
    f << b;
  }
  void use_lists() {
    graph_representation = kListRepresentation;
    switch_graph_store();
  }
  // Neighbours of v in the current structure.
  static std::set<int> neighbours(int v) {
    std::set<int> out;
    for (int u = 0; u < bead_count; ++u) {
      if (u == v) continue;
      if (graph_representation == kMatrixRepresentation) {
        if (matrix_edge(u, v)) out.insert(u);
      } else {
        const AdjacencyListRecord& r = graph_adjacency_lists[static_cast<std::size_t>(v)];
        for (int s = 0; s < list_length(v); ++s)
          if ((r.slots[static_cast<std::size_t>(s)] & 0x0FFF) == u) out.insert(u);
        const AdjacencyListRecord& q = graph_adjacency_lists[static_cast<std::size_t>(u)];
        for (int s = 0; s < list_length(u); ++s)
          if ((q.slots[static_cast<std::size_t>(s)] & 0x0FFF) == v) out.insert(u);
      }
    }
    return out;
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so it lasts for the
  // whole test.
  ScratchFolder folder_{"graph_test"};
};

TEST_F(GraphMode, PentaNetsHaveTheirSizesAndDegreeThreeInside) {
  // Both representations must give the same net. Sizes follow 5 * (2^n - 1) for n rings: 35 for
  // three and 75 for four. With a last argument of 0 the number 0 is not taken as a ring count and
  // three rings are built, whereas the same 0 with a last argument of 1 is refused further down.
  for (int rep : {kMatrixRepresentation, kListRepresentation}) {
    graph_representation = rep;
    switch_graph_store();
    build_penta_graph(0, "", 0);
    EXPECT_EQ(bead_count, 35);
    for (int v = 0; v < 5; ++v) EXPECT_EQ(neighbours(v).size(), 3u) << "vertex " << v << " rep " << rep;
    // Every vertex of an inner ring has an outer neighbour; outer-ring vertices have 2 or 3.
    EXPECT_EQ(neighbours(0), (std::set<int>{1, 4, 6}));
    build_penta_graph(4, "", 1);
    EXPECT_EQ(bead_count, 75);
  }
}

TEST_F(GraphMode, JoinEdgesAreKeptOnlyInTheLowerList) {
  use_lists();
  build_penta_graph(3, "join", 2);
  ASSERT_EQ(bead_count, 35);
  // The outer ring of three is vertices 15 to 34, so 15 + k and 25 + k lie opposite each other.
  // The lower end must hold the number with the flag 0x1000, for k = 0 the slot 0x1000 | 25 =
  // 0x1019. The upper list is searched with the flags masked off, so the partner would be found
  // there under any flag.
  for (int k = 0; k < 10; ++k) {
    const int a = 15 + k, b = 25 + k;
    bool in_a = false, in_b = false;
    for (int s = 0; s < list_length(a); ++s)
      in_a |= graph_adjacency_lists[static_cast<std::size_t>(a)].slots[static_cast<std::size_t>(s)] == (0x1000 | b);
    for (int s = 0; s < list_length(b); ++s)
      in_b |= (graph_adjacency_lists[static_cast<std::size_t>(b)].slots[static_cast<std::size_t>(s)] & 0x0FFF) == a;
    EXPECT_TRUE(in_a) << a;
    EXPECT_FALSE(in_b) << b;
  }
}

TEST_F(GraphMode, PentaRefusesWhatDoesNotFit) {
  build_penta_graph(2, "", 1);
  ASSERT_EQ(bead_count, 15);
  build_penta_graph(0, "", 1);
  build_penta_graph(-3, "", 1);
  // 5 * (2^12 - 1) = 20475. The 40 below would give a count beyond a 32-bit int, so it has to be
  // refused before such a size is used.
  build_penta_graph(12, "", 1);  // 20475 vertices in a store of 2000
  build_penta_graph(40, "", 1);
  EXPECT_EQ(bead_count, 15);
  use_lists();
  // Room for 6000 beads takes the store size out of the question: 5115 vertices would fit, but a
  // 12-bit neighbour number ends at 4095.
  allocate_beads(6000, 1);
  switch_graph_store();
  build_penta_graph(10, "", 1);  // 5115 vertices: beyond 12-bit neighbour numbers
  EXPECT_EQ(bead_count, 0);
}

TEST_F(GraphMode, AnEleventhNeighbourIsRefused) {
  use_lists();
  // Twelve vertices make 11 a valid number, so the refusal below can only come from the ten slots
  // of record 0 being full.
  bead_count = 12;
  for (int b = 1; b <= 10; ++b) EXPECT_TRUE(add_list_edge(0, b, 0));
  EXPECT_FALSE(add_list_edge(0, 11, 0));
  EXPECT_EQ(list_length(0), 10);
  EXPECT_EQ(list_length(1), 0);  // a < b: only the lower list
  // The ends are given high first, yet the edge lands in list 1, the lower of the two.
  EXPECT_TRUE(add_list_edge(11, 1, 0));
  EXPECT_EQ(list_length(1), 1);
}

TEST_F(GraphMode, TreesAreStarsWithoutChainsAndStayBelowTheirLimit) {
  build_random_tree(0, 0, 5, 0, 3);
  ASSERT_EQ(bead_count, 6);
  EXPECT_EQ(neighbours(0), (std::set<int>{1, 2, 3, 4, 5}));
  for (int v = 1; v < 6; ++v) EXPECT_EQ(neighbours(v), (std::set<int>{0}));
  // The count ends one below the limit: 40 gives 39, and the limit raised to 3 gives 2.
  build_random_tree(1.0, 0, 3, 40, 4);
  EXPECT_EQ(bead_count, 39);
  build_random_tree(1.0, 0, 3, 2, 4);  // raised to 3
  EXPECT_EQ(bead_count, 2);
  build_random_tree(0.5, 0.5, 4, 0, 4);  // the whole capacity
  EXPECT_LE(bead_count, bead_capacity - 2);
  // Vertex 0 is the root and is left out. One lower-numbered parent for each other vertex proves a
  // tree: following parents lowers the number at each step, so every path ends at 0 and no cycle
  // can form.
  for (int v = 1; v < bead_count; ++v) {
    // Every vertex hangs from exactly one lower-numbered parent.
    int parents = 0;
    for (int u : neighbours(v)) parents += u < v;
    EXPECT_EQ(parents, 1) << v;
  }
  const int before = bead_count;
  graph_representation = kListRepresentation;
  build_random_tree(0, 0, 5, 0, 3);  // trees need the matrix
  EXPECT_EQ(bead_count, before);
}

TEST_F(GraphMode, AThreeVertexMatrixFileHoldsItsTriangle) {
  bead_count = 3;
  ASSERT_TRUE(prepare_graph_matrix(3));
  // Pairs are packed row by row above the diagonal: (0, 1), (0, 2), (1, 2). The edge (0, 2) is
  // therefore word 1, which the file words below confirm.
  graph_adjacency_matrix[packed_pair_index(0, 2, 3)] = 1;
  for (int v = 0; v < 3; ++v) bead_positions[v] = Vec3{1.0 * v, 2.0, 3.0};
  ASSERT_EQ(save_graph_file(path("m.k")), 1);
  const std::string b = bytes_of(path("m.k"));
  // 4 bytes of count, 2 * 3 * 3 = 18 bytes of matrix and 3 * 24 = 72 bytes of positions. The
  // matrix block has room for n * n words although the packed pairs fill only the first three.
  ASSERT_EQ(b.size(), 94u);
  std::int32_t n = 0;
  std::uint16_t w[3];
  std::memcpy(&n, b.data(), 4);
  std::memcpy(w, b.data() + 4, 6);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[1], 1);
  EXPECT_EQ(w[2], 0);
  // Emptying the graph first makes sure that what is checked after the load came from the file.
  bead_count = 0;
  ASSERT_TRUE(prepare_graph_matrix(0));
  ASSERT_EQ(load_graph_file(path("m.k")), 1);
  EXPECT_EQ(bead_count, 3);
  EXPECT_TRUE(matrix_edge(2, 0));
  EXPECT_FALSE(matrix_edge(0, 1));
  EXPECT_DOUBLE_EQ(bead_positions[2].x, 2.0);
}

TEST_F(GraphMode, ATwoVertexListFileHoldsBothCounts) {
  use_lists();
  bead_count = 2;
  bead_positions[0] = Vec3{};
  bead_positions[1] = Vec3{0.5, -1.0, 2.0};
  ASSERT_TRUE(add_list_edge(1, 0, 0));
  ASSERT_EQ(save_graph_file(path("l.k")), 1);
  const std::string b = bytes_of(path("l.k"));
  // 4 bytes of count, then a neighbour count and one neighbour for each vertex (2 * 4 bytes), then
  // two positions of 24 bytes. In memory the edge stands only in list 0, but the file names it
  // from both ends.
  ASSERT_EQ(b.size(), 4u + 8u + 48u);
  std::uint16_t w[4];
  std::memcpy(w, b.data() + 4, 8);
  EXPECT_EQ(w[0], 1);  // vertex 0: one neighbour, 1
  EXPECT_EQ(w[1], 1);
  EXPECT_EQ(w[2], 1);  // vertex 1: one neighbour, 0
  EXPECT_EQ(w[3], 0);
  // Format 3 writes the positions alone as text, without count or edges.
  par::sformat = 3;
  ASSERT_EQ(save_graph_file(path("l.txt")), 1);
  EXPECT_EQ(bytes_of(path("l.txt")), "0.000000 0.000000 0.000000\n0.500000 -1.000000 2.000000\n");
}

TEST_F(GraphMode, ALoadGrowsTheStore) {
  const int n = 2100;
  std::string b(4, '\0');
  std::memcpy(b.data(), &n, 4);
  b.append(2u * n * n, '\0');
  // This is the low byte of the first matrix word, so the file built here relies on a
  // little-endian machine.
  b[4] = 1;  // the edge (0, 1)
  for (int v = 0; v < n; ++v) {
    const double p[3] = {1.0 * v, 0.0, 0.0};
    b.append(reinterpret_cast<const char*>(p), 24);
  }
  write_bytes(path("big.k"), b);
  ASSERT_EQ(load_graph_file(path("big.k")), 1);
  EXPECT_GE(bead_capacity, n);
  EXPECT_EQ(bead_count, n);
  EXPECT_TRUE(matrix_edge(0, 1));
  EXPECT_DOUBLE_EQ(bead_positions[n - 1].x, n - 1.0);
}

TEST_F(GraphMode, DamagedFilesLeaveTheGraphAsItWas) {
  build_penta_graph(2, "", 1);
  const Vec3 first = bead_positions[0];
  auto i32 = [](std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  const std::string pos(24, '\0');
  // Each case breaks one rule and keeps to the others where it can. The list count of 11 is
  // followed by its full 22 bytes of neighbours, so only the limit of ten can refuse it. The bad
  // coordinate is eight bytes of 0xff, which read as a double is not a number.
  struct Case {
    const char* name;
    int representation;
    std::string bytes;
  } cases[] = {
      {"empty", kMatrixRepresentation, ""},
      {"negative count", kMatrixRepresentation, i32(-2)},
      {"huge count, short file", kMatrixRepresentation, i32(2000000000) + std::string(10, '\0')},
      {"short matrix", kMatrixRepresentation, i32(3) + std::string(18, '\0') + pos + pos},
      {"list count above ten", kListRepresentation, i32(1) + u16(11) + std::string(22, '\0') + pos},
      {"neighbour out of range", kListRepresentation, i32(2) + u16(1) + u16(5) + u16(0) + pos + pos},
      {"short positions", kListRepresentation, i32(2) + u16(0) + u16(0) + pos},
      {"bad coordinate", kListRepresentation,
       i32(1) + u16(0) + std::string(reinterpret_cast<const char*>(&first), 16) + std::string(8, '\xff')},
  };
  for (const Case& c : cases) {
    // The file bytes do not say which form they hold, so the representation is set to match the
    // case. The store is not switched, which leaves the net built above in the matrix to be
    // compared.
    graph_representation = c.representation;
    write_bytes(path("bad.k"), c.bytes);
    EXPECT_EQ(load_graph_file(path("bad.k")), 0) << c.name;
    EXPECT_EQ(bead_count, 15) << c.name;
    EXPECT_DOUBLE_EQ(bead_positions[0].x, first.x) << c.name;
  }
  graph_representation = kMatrixRepresentation;
  EXPECT_TRUE(matrix_edge(0, 1));
  EXPECT_EQ(load_graph_file(path("missing.k")), 0);
}

}  // namespace
