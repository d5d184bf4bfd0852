// Graph mode: every bead is a vertex of an abstract graph whose edges are kept in an
// adjacency structure (a packed matrix or adjacency lists) instead of component rings. Two
// generators build graphs (random trees, pentagonal nets), cgraph colours them by hue from
// vertex 0, relax_graph relaxes them with springs, repulsion, a central potential and a force
// along z, and draw_graph draws them as cylinders and beads.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One vertex's neighbours: ten slots, each the neighbour in bits 0-11 and the edge class in
// bits 12-15 (0 ordinary, 1 a join edge); a list ends at its first empty slot.
struct AdjacencyListRecord {
  std::array<std::uint16_t, 10> slots;
};
static_assert(sizeof(AdjacencyListRecord) == 20);
constexpr std::uint16_t kEmptySlot = 0xFFFF;
constexpr int kListSlots = 10;
constexpr int kListVertexLimit = 4096;  // neighbour numbers have 12 bits
constexpr int kMatrixRepresentation = 1, kListRepresentation = 2;

extern int graph_representation;  // 1 adjacency matrix, 2 adjacency lists
// The strict upper triangle, packed row by row, for graph_matrix_vertices vertices: pair (i, j),
// i < j, at packed_pair_index(i, j, graph_matrix_vertices). Nonzero is an edge. It grows with
// the vertices in use, never to the square of the capacity.
extern std::vector<std::uint16_t> graph_adjacency_matrix;
extern int graph_matrix_vertices;
// One record per bead of the store (bead_capacity + 5).
extern std::vector<AdjacencyListRecord> graph_adjacency_lists;
extern int graph_colouring_on;
extern int plane_constraint_index;  // vertices numbered above it stay in the plane z = 0

inline std::size_t packed_pair_index(int i, int j, int n) {
  const std::size_t si = static_cast<std::size_t>(i), sn = static_cast<std::size_t>(n);
  return si * sn - si * (si + 1) / 2 + static_cast<std::size_t>(j - i - 1);
}
inline std::size_t packed_pair_count(int n) {
  return n < 2 ? 0 : static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2;
}

// Makes the structure of the current representation exist for the store: lists for every
// bead, a zeroed matrix for n vertices. False (after "Memory not allocated.") when memory is short.
bool prepare_graph_matrix(int n);
bool prepare_graph_lists();
// Every list record emptied.
void clear_graph_lists();
// Appends b to a's list unless it is there, and a to b's when a > b; false when a list is full.
bool add_list_edge(int a, int b, int edge_class);
// Number of used slots of vertex v's list (before its first empty slot).
int list_length(int v);
// True when i and j (any order) are joined in the matrix.
bool matrix_edge(int i, int j);

void build_random_tree(double p_con, double p_bra, int roots, int limit, int argc);
void build_penta_graph(int levels, const char* word, int argc);
void relax_graph(int n);
void draw_graph();
// The store is switched into or out of graph mode (HVA set, or the representation changed
// while it is on): a fresh, empty structure for the vertices kept.
void switch_graph_store();

void register_graph_commands();
