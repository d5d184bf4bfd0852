/*
 * Keeps a graph on the beads, one vertex per bead, and builds, relaxes and draws it. Edges live
 * either in a packed matrix with one entry per vertex pair or in short neighbour lists, and
 * graph_representation decides which of the two the other functions read. The builders prepare the
 * store, enter the edges, set the bead count and scatter the beads at random; relaxing then moves
 * them by the forces of the pairs. Changing the representation in graph mode, or the mode itself,
 * empties both stores. The work reaches the rest of the program through commands and hooks
 * installed by register_graph_commands.
 */
#include "workspace/graph.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/vectors.h"
#include "core/view_state.h"
#include "physics/force_terms.h"
#include "physics/knot_placement.h"
#include "physics/relaxation_step.h"
#include "render/arrow_glyph.h"
#include "render/bead_primitives.h"
#include "render/knot_scene.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "workspace/graph_files.h"

int graph_representation = kMatrixRepresentation;
std::vector<std::uint16_t> graph_adjacency_matrix;
int graph_matrix_vertices = 0;
std::vector<AdjacencyListRecord> graph_adjacency_lists;
int graph_colouring_on = 0;
int plane_constraint_index = 1000000;

namespace {

// Marks a vertex that has no hue yet. Hues are kept in the x component of the bead velocities, and
// draw_graph takes anything below -102.2 for this mark.
constexpr double kUncoloured = -1022.0;
// Keeps the shift in the vertex count small: 20 levels have 5 * (2^20 - 1) = 5242875 vertices,
// which still fits an int.
constexpr int kMaxPentaLevels = 20;

// The tree being grown: next vertex number, the vertex limit, the chain and branch
// probabilities, the count of branchings into two, and its edges (parent, child).
struct TreeState {
  // Starts at 1 because vertex 0 is the root and exists before any branch grows.
  int next_vertex = 1;
  int limit = 3;
  double p_con = 0.0;
  // Holds the sum of the chain and branch probabilities, so that one random number can decide
  // between chain, branch and end.
  double p_con_bra = 0.0;
  int branchings = 0;
  std::vector<std::pair<int, int>> edges;
};
TreeState tree;

// The edge class whose colour draw_graph set last; -1 before the first.
int last_drawn_class = -1;

bool in_graph_mode_or_complain() {
  if (graph_mode) return true;
  complain("!Must be in graph mode.");
  return false;
}

// Adds a chain of vertices below parent, then either splits in two by calling itself or stops.
// Parents are numbered before their children, so each edge is stored with the smaller number
// first, as the packed matrix needs.
void grow_tree_branch(int parent) {
  double r = 0.0;
  do {
    // Stops one short of the limit, so the tree has at most limit - 1 vertices: with limit 3,
    // vertex 1 is made and the next attempt ends with two beads. As every call takes a vertex
    // before it splits, this also bounds the recursion.
    if (tree.next_vertex >= tree.limit - 1) return;
    const int v = tree.next_vertex++;
    tree.edges.emplace_back(parent, v);
    r = rand_uniform();
    parent = v;
  } while (r < tree.p_con);
  // The loop ended with r at or above p_con, so this test succeeds with the branch probability
  // alone. With 0.5 and 0.25, an r of 0.3 extends the chain, 0.6 splits it and 0.8 ends it.
  if (r < tree.p_con_bra) {
    grow_tree_branch(parent);
    grow_tree_branch(parent);
    // Counts the split even if the vertex limit cut one or both of the new branches short.
    ++tree.branchings;
  }
}

void place_vertices_randomly(int first, int last) {
  for (int v = first; v <= last; ++v) random_vector_in_box(bead_positions[v], par::pgsize);
}

// The vertex numbers above i that the net joins to i, ascending: the next vertex of i's ring,
// its child on the next level (the odd index 2k + 1 there) and, from a ring's first vertex,
// the ring's last one.
void penta_higher_neighbours(int i, const std::vector<int>& level_of, const std::vector<int>& index_of,
                             const std::vector<int>& level_start, std::vector<int>& out) {
  out.clear();
  const int l = level_of[static_cast<std::size_t>(i)], k = index_of[static_cast<std::size_t>(i)];
  // Ring l has 5 * 2^l vertices, that is 5, 10, 20 and so on, starting at 0, 5, 15.
  const int n = 5 << l, s = level_start[static_cast<std::size_t>(l)];
  if (k + 1 < n) out.push_back(i + 1);
  // Vertex 0 has the child 5 + 1 = 6, and vertex 1 the child 5 + 3 = 8; the ring vertices between
  // them have no parent. The outermost ring has no children.
  if (l + 1 < static_cast<int>(level_start.size())) out.push_back(level_start[static_cast<std::size_t>(l) + 1] + 2 * k + 1);
  if (k == 0 && n - 1 > 1) out.push_back(s + n - 1);
  // The ring's last vertex was added after the child but may have the lower number: vertex 0
  // collects 1, 6, 4 and returns 1, 4, 6.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Prints the representation in use whether or not a word was given, and even after a word it did
// not know.
void graph_command(CommandArgs& a) {
  if (a.argc >= 1) {
    const int before = graph_representation;
    if (match_option(a.words[1], "matrix"))
      graph_representation = kMatrixRepresentation;
    else if (match_option(a.words[1], "list"))
      graph_representation = kListRepresentation;
    else
      complain("Unknown parameter, use one of (matrix, list).");
    // The edges are not converted: a real change in graph mode empties the stores. Naming the
    // representation already in use keeps the graph.
    if (graph_representation != before && graph_mode) switch_graph_store();
  }
  print_message("Graph representation is ");
  print_message(graph_representation == kMatrixRepresentation ? "ADJACENCY_MATRIX.\n" : "ADJACENCY_LIST.\n");
}

// P_CON P_BRA ROOTS [LIMIT]: two probabilities, a number of branches at the root and a bead limit.
void tree_command(CommandArgs& a) {
  double p_con = 0, p_bra = 0;
  int roots = 0, limit = 0;
  if ((a.argc >= 1 && !real_within(a, 0, 0, 1, "a probability", &p_con)) ||
      (a.argc >= 2 && !real_within(a, 1, 0, 1, "a probability", &p_bra)) ||
      (a.argc >= 3 && !integer_argument(a, 2, 0, INT_MAX, "a number of branches", &roots)) ||
      (a.argc >= 4 && !integer_argument(a, 3, 0, INT_MAX, "a bead limit", &limit)) ||
      !no_more_arguments(a, 4, "tree P_CON P_BRA ROOTS [LIMIT]"))
    return;
  build_random_tree(p_con, p_bra, roots, limit, a.argc);
}

void penta_command(CommandArgs& a) {
  int levels = 0;
  if ((a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a number of levels", &levels)) ||
      !no_more_arguments(a, 2, "penta [LEVELS [constrain|join]]"))
    return;
  // Checked before building, so a mistyped word does not cost the user the present graph.
  if (a.argc >= 2 && !match_option(a.words[2], "constrain") && !match_option(a.words[2], "join")) {
    unknown_option(a, 1, "constrain, join");
    return;
  }
  build_penta_graph(levels, a.words[2].c_str(), a.argc);
}

// Colours the graph outwards from vertex 0: it gives that vertex the start hue and marks the
// others as uncoloured, and draw_graph passes hues along the edges. The parameters change after
// both arguments have parsed.
void cgraph_command(CommandArgs& a) {
  double start = par::hstart, step = par::hincr;
  if ((a.argc >= 1 && !real_argument(a, 0, "a start hue", &start)) ||
      (a.argc >= 2 && !real_argument(a, 1, "a hue step", &step)) || !no_more_arguments(a, 2, "cgraph [HSTART [HINCR]]"))
    return;
  par::hstart = start;
  par::hincr = step;
  if (bead_count > 0) {
    bead_velocities[0].x = par::hstart;
    for (int v = 1; v < bead_count; ++v) bead_velocities[v].x = kUncoloured;
  }
  graph_colouring_on = 1;
  par::dirty = 1;
}

}  // namespace

// Makes an empty matrix for n vertices. It is built aside and swapped in, so when memory runs out
// the old matrix and its vertex count are still valid.
bool prepare_graph_matrix(int n) {
  try {
    std::vector<std::uint16_t> m(packed_pair_count(n), 0);
    graph_adjacency_matrix.swap(m);
  } catch (const std::bad_alloc&) {
    complain("Memory not allocated.");
    return false;
  }
  graph_matrix_vertices = n;
  return true;
}

// Sizes the lists by the bead capacity, not by the present count. Lists of the right size are kept
// with their contents, so a caller that wants an empty graph must also call clear_graph_lists.
bool prepare_graph_lists() {
  const std::size_t records = static_cast<std::size_t>(bead_capacity) + 5;
  if (graph_adjacency_lists.size() == records) return true;
  try {
    AdjacencyListRecord empty;
    empty.slots.fill(kEmptySlot);
    graph_adjacency_lists.assign(records, empty);
  } catch (const std::bad_alloc&) {
    complain("Memory not allocated.");
    return false;
  }
  return true;
}

void clear_graph_lists() {
  for (AdjacencyListRecord& r : graph_adjacency_lists) r.slots.fill(kEmptySlot);
}

// Counts up to the first empty slot, so a list must be filled from the front without gaps.
int list_length(int v) {
  const AdjacencyListRecord& r = graph_adjacency_lists[static_cast<std::size_t>(v)];
  int n = 0;
  while (n < kListSlots && r.slots[static_cast<std::size_t>(n)] != kEmptySlot) ++n;
  return n;
}

namespace {
// Appends b to a's list unless present; false when the list is full.
bool append_neighbour(int a, int b, int edge_class) {
  AdjacencyListRecord& r = graph_adjacency_lists[static_cast<std::size_t>(a)];
  const int n = list_length(a);
  // Compares the vertex number without the class bits, so adding an edge again succeeds and leaves
  // the class it had.
  for (int s = 0; s < n; ++s)
    if ((r.slots[static_cast<std::size_t>(s)] & 0x0FFF) == b) return true;
  if (n == kListSlots) {
    complain(format_text("!vertex %d already has %d neighbours, edge to %d not added", a, kListSlots, b));
    return false;
  }
  // The neighbour takes the low 12 bits and the class the upper 4: neighbour 5 with class 1 is
  // stored as 0x1005.
  r.slots[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>((b & 0x0FFF) | ((edge_class & 0xF) << 12));
  return true;
}
}  // namespace

// Enters b in a's list, and a in b's list just when a is the larger number. Given with the smaller
// number first, an edge stands in one list alone, the one that relax_graph and draw_graph read,
// since both skip neighbours numbered below the vertex at hand.
bool add_list_edge(int a, int b, int edge_class) {
  if (!append_neighbour(a, b, edge_class)) return false;
  return a > b ? append_neighbour(b, a, edge_class) : true;
}

// Accepts the two vertices in either order, since the matrix stores a pair once with the smaller
// number first. A vertex is not joined to itself, and numbers past the matrix have no edge.
bool matrix_edge(int i, int j) {
  if (i > j) std::swap(i, j);
  if (i == j || j >= graph_matrix_vertices) return false;
  return graph_adjacency_matrix[packed_pair_index(i, j, graph_matrix_vertices)] != 0;
}

// Drops the edges of both stores and prepares the one now selected. In graph mode the beads stay,
// without edges, cut to kListVertexLimit for lists; outside graph mode, or if memory runs out, the
// bead count becomes 0.
void switch_graph_store() {
  graph_adjacency_matrix.clear();
  graph_adjacency_lists.clear();
  graph_matrix_vertices = 0;
  component_count = 0;
  if (!graph_mode) {
    bead_count = 0;
  } else if (graph_representation == kMatrixRepresentation) {
    if (!prepare_graph_matrix(bead_count)) bead_count = 0;
  } else if (!prepare_graph_lists()) {
    bead_count = 0;
  } else if (bead_count > kListVertexLimit) {
    bead_count = kListVertexLimit;
  }
  knot_changed();
}

// Grows the tree as a list of edges first, because the matrix can be sized and indexed only once
// the number of vertices is known.
void build_random_tree(double p_con, double p_bra, int roots, int limit, int argc) {
  if (!in_graph_mode_or_complain()) return;
  if (graph_representation != kMatrixRepresentation) {
    complain("This command only works for MATRIX repr.");
    return;
  }
  // Without a fourth argument the limit is 102, so at most 101 beads; a limit of 0 asks for as
  // many as the store holds. The result is kept between 3 and one below the capacity, with 3
  // winning if they conflict.
  int l = argc < 4 ? 102 : limit;
  if (l == 0) l = bead_capacity;
  l = std::max(std::min(l, bead_capacity - 1), 3);
  print_message(format_text("Constructing a random tree with P (con, bra) =  (%.3g, %.3g).\n", p_con, p_bra));
  print_message(format_text("Number of branches at root is %d.  Bead limit set to %d.\n", roots, l));
  tree = TreeState{};
  tree.limit = l;
  tree.p_con = p_con;
  tree.p_con_bra = p_con + p_bra;
  // Each pass grows one branch from the root, until the requested number or the limit is reached.
  // With no roots the tree is vertex 0 alone.
  for (int r = 0; r < roots && tree.next_vertex < tree.limit - 1; ++r) grow_tree_branch(0);
  const int n = tree.next_vertex;
  std::vector<std::pair<int, int>> edges = std::move(tree.edges);
  tree.edges.clear();
  // On failure the function leaves before the bead count changes, so the old graph and its beads
  // remain.
  if (!prepare_graph_matrix(n)) return;
  for (const auto& [p, v] : edges) graph_adjacency_matrix[packed_pair_index(p, v, n)] = 1;
  bead_count = n;
  print_message(format_text("Number of binary branches is %d.\n", tree.branchings));
  print_message(format_text("Number of beads is %d.\n", n));
  if (n > 0) print_message(format_text("Branch to bead ratio is %.3g\n", static_cast<double>(tree.branchings) / n));
  place_vertices_randomly(0, n - 1);
  knot_changed();
}

// Builds a net of rings with 5, 10, 20 and so on vertices, each ring joined to the next outer one.
// The word 'constrain' keeps the outermost ring in the plane z = 0 while relaxing, and 'join' adds
// edges across that ring; 'join' has an effect with lists only.
void build_penta_graph(int levels, const char* word, int argc) {
  if (!in_graph_mode_or_complain()) return;
  if (argc < 1) levels = 3;
  const std::string w = word ? word : "";
  const bool constrain = argc >= 2 && match_option(w, "constrain");
  const bool lists = graph_representation == kListRepresentation;
  const bool join = argc >= 2 && lists && match_option(w, "join");
  if (levels < 1) {
    complain_with_int("!a net needs at least one level, not %d", levels);
    return;
  }
  // The ring sizes sum to 5 * (2^levels - 1), 35 for three levels. The level is tested before the
  // shift, and -1 stands for too many.
  const long long total = levels > kMaxPentaLevels ? -1 : 5LL * ((1LL << levels) - 1);
  if (total < 0 || total > bead_capacity) {
    complain_with_int("!a net of %d levels does not fit in the store", levels);
    return;
  }
  if (lists && total > kListVertexLimit) {
    complain_with_int("!list graphs have at most %d vertices", kListVertexLimit);
    return;
  }
  const int n_total = static_cast<int>(total);
  if (lists ? !prepare_graph_lists() : !prepare_graph_matrix(n_total)) return;
  // A fresh matrix comes zeroed, but lists of the right size are reused as they are, so old edges
  // have to be wiped.
  if (lists) clear_graph_lists();
  plane_constraint_index = 1000000;
  std::vector<int> level_of(static_cast<std::size_t>(n_total)), index_of(static_cast<std::size_t>(n_total));
  std::vector<int> level_start;
  int s = 0;
  for (int l = 0; l < levels; ++l) {
    const int n = 5 << l;
    level_start.push_back(s);
    const bool last_level = l == levels - 1;
    for (int k = 0; k < n; ++k) {
      const int v = s + k;
      level_of[static_cast<std::size_t>(v)] = l;
      index_of[static_cast<std::size_t>(v)] = k;
      if (last_level && join) {
        // Joins each vertex to the one half a ring away. In a ring of 10, k = 0 to 4 pair with 5
        // to 9, and the test k < p keeps the other half from making the same edges again. These
        // edges carry class 1 and go in before the net's own, so they take the first slots.
        const int p = (k + n / 2) % n;
        if (k < p) {
          print_message(format_text("Making adjacent: (%d, %d).\n", v, s + p));
          add_list_edge(v, s + p, 1);
        }
      }
      // Ends as the last vertex of the second-outermost ring: 14 for three levels, so that
      // vertices 15 to 34 are held flat. A net of one level has no inner ring and stays
      // unconstrained.
      if (!last_level && constrain) plane_constraint_index = v;
      random_vector_in_box(bead_positions[v], par::pgsize);
    }
    s += n;
  }
  bead_count = n_total;
  component_count = 0;
  print_message(format_text("Number of beads is %d.\n", bead_count));
  // Edges in the order of the pairs (i, j), i < j, so that list slots fill in that order.
  std::vector<int> higher;
  for (int i = 0; i < n_total; ++i) {
    penta_higher_neighbours(i, level_of, index_of, level_start, higher);
    // j is above i here, so passing it first to add_list_edge enters the edge in both lists, while
    // the matrix index wants the smaller number first.
    for (int j : higher) {
      if (lists)
        add_list_edge(j, i, 0);
      else
        graph_adjacency_matrix[packed_pair_index(i, j, n_total)] = 1;
    }
  }
  centre_knot();
}

// Takes n steps, or fewer if the program is stopping. A step first sums the forces from unchanged
// positions and then moves the vertices, so the result does not depend on which vertex moves
// first. It also ends the colouring started by cgraph.
void relax_graph(int n) {
  graph_colouring_on = 0;
  const bool lists = graph_representation == kListRepresentation;
  // Without lists, or with a matrix smaller than the bead count, the loops below would read past
  // the store.
  if (lists ? graph_adjacency_lists.empty() : graph_matrix_vertices < bead_count) return;
  const int nv = lists ? std::min(bead_count, static_cast<int>(graph_adjacency_lists.size())) : bead_count;
  for (int step = 0; step < n && program_running; ++step) {
    // Assigns instead of adding, which also clears the forces of the step before.
    for (int v = 0; v < nv; ++v) mult_vector(bead_forces[v], bead_positions[v], par::cent_potential);
    if (par::zforce > 0) {
      print_message("z ");
      for (int v = 0; v < nv; ++v) bead_forces[v].z += par::zforce;
    }
    Vec3 f;
    if (!lists) {
      std::size_t at = 0;
      for (int i = 0; i < nv - 1; ++i) {
        for (int j = i + 1; j < nv; ++j, ++at) {
          // With a matrix every pair interacts, through one force if joined and another if not, so
          // the work grows with the square of the vertex count. With lists just the joined pairs
          // are visited.
          if (graph_adjacency_matrix[at])
            mech_pair_force(i, j, f);
          else
            elec_pair_force(i, j, f);
          add_vector(bead_forces[i], bead_forces[i], f);
          subtract_vector(bead_forces[j], bead_forces[j], f);
        }
        // Row i stores graph_matrix_vertices - 1 - i pairs but the loop used nv - 1 - i of them.
        // With 5 vertices in the matrix and 4 beads, one entry is skipped per row; otherwise the
        // running index would slip into the wrong pairs.
        at += static_cast<std::size_t>(graph_matrix_vertices - nv);
      }
    } else {
      for (int i = 0; i < nv; ++i) {
        const AdjacencyListRecord& r = graph_adjacency_lists[static_cast<std::size_t>(i)];
        for (int s = 0; s < kListSlots && r.slots[static_cast<std::size_t>(s)] != kEmptySlot; ++s) {
          const int j = r.slots[static_cast<std::size_t>(s)] & 0x0FFF;
          // Handles an edge once, from its lower vertex, as the force is applied to both ends
          // below. It also skips neighbours beyond the present beads.
          if (j <= i || j >= nv) continue;
          amech_pair_force(i, j, f);
          // Class 1, the edges across the outer ring made by 'join', has its force scaled by its
          // own factor.
          if ((r.slots[static_cast<std::size_t>(s)] >> 12) == 1) mult_vector(f, f, par::spstr);
          add_vector(bead_forces[i], bead_forces[i], f);
          subtract_vector(bead_forces[j], bead_forces[j], f);
        }
      }
    }
    for (int v = 0; v < nv; ++v) {
      Vec3 d;
      mult_vector(d, bead_forces[v], time_step);
      const double len = compute_length(d);
      // Shortens a long move to max_dr and keeps its direction: at max_dr = 0.1 a move of 0.4 is
      // multiplied by 0.25. This stops large forces between close vertices from throwing them far
      // apart.
      if (len > par::max_dr) mult_vector(d, d, par::max_dr / len);
      add_vector(bead_positions[v], bead_positions[v], d);
      // Applied after the move, so whatever the forces did in z is undone while x and y stay free.
      if (v > plane_constraint_index) bead_positions[v].z = 0.0;
    }
    // Testing for less than 1 first keeps a dstep of 0 from reaching the remainder and makes it
    // redraw at every step.
    if (par::dstep < 1 || par::iteration % par::dstep == 0) request_view_redisplay();
    par::iteration += 1;
  }
}

// Draws the edges, the beads and the force arrows as the drawing mode asks. Edges that are not
// ready are left out while the beads are still drawn.
void draw_graph() {
  if (!graphics_on) return;
  const bool lists = graph_representation == kListRepresentation;
  const int nv = lists ? std::min(bead_count, static_cast<int>(graph_adjacency_lists.size())) : bead_count;
  const bool ready = lists ? !graph_adjacency_lists.empty() : graph_matrix_vertices >= nv;
  // Edges are cylinders in every tube representation, the default smooth tubes too.
  constexpr std::uint32_t kEdgeBits = drawing_bits::kSmoothTubes | drawing_bits::kCylinders |
                                      drawing_bits::kJoinedCylinders | drawing_bits::kLines;
  if (ready && (knot_drawing_mode & kEdgeBits)) {
    call_material(7);
    if (!lists) {
      for (int i = 0; i < nv - 1; ++i)
        for (int j = i + 1; j < nv; ++j) {
          if (!graph_adjacency_matrix[packed_pair_index(i, j, graph_matrix_vertices)]) continue;
          if (graph_colouring_on) {
            const double hue = bead_velocities[i].x;
            flush_quad_batch();  // the batched cylinders keep the colour they were drawn in
            set_material_colour_hsv("knot", 4, hue, par::saturation, par::value);
            // Passes the hue on to a neighbour that has none. In a tree the parent's row comes
            // before the child's, so with start 0 and step 10 the root's edges have hue 0, those
            // of its children 10, and so on. The hues stay for later frames until cgraph resets
            // them.
            if (bead_velocities[j].x < -102.2) bead_velocities[j].x = hue + par::hincr;
          }
          draw_cylinder(bead_positions[i], bead_positions[j], par::cyl_rad);
        }
    } else {
      for (int i = 0; i < nv; ++i) {
        const AdjacencyListRecord& r = graph_adjacency_lists[static_cast<std::size_t>(i)];
        for (int s = 0; s < kListSlots && r.slots[static_cast<std::size_t>(s)] != kEmptySlot; ++s) {
          const int j = r.slots[static_cast<std::size_t>(s)] & 0x0FFF, edge_class = r.slots[static_cast<std::size_t>(s)] >> 12;
          if (j <= i || j >= nv) continue;
          if (edge_class != last_drawn_class) {
            flush_quad_batch();
            set_material_colour_hsv("knot", 4, par::hstart + edge_class * par::hincr, par::saturation, par::value);
            last_drawn_class = edge_class;
          }
          // Class 0 edges are drawn in any case; the other classes, such as those made by 'join',
          // need drwksp.
          if (edge_class == 0 || par::drwksp) draw_cylinder(bead_positions[i], bead_positions[j], par::cyl_rad);
        }
      }
    }
  }
  if (knot_drawing_mode & drawing_bits::kBeads) {
    flush_quad_batch();
    call_material(1);
    for (int v = 0; v < nv; ++v) draw_bead_sphere(bead_positions[v], par::bead_radius);
  }
  if (knot_drawing_mode & drawing_bits::kForces) {
    // Shows the forces left by the last relaxation step, which belong to the positions before its
    // move.
    for (int v = 0; v < nv; ++v) draw_arrow(bead_positions[v], bead_forces[v], par::nsegments, par::fscale, 7, 22, 42, 12);
  }
  par::dirty = 0;
}

// Connects the graph to the program: the relaxation hook runs one step at a time, the scene calls
// draw_graph, and a change of graph mode empties the stores through switch_graph_store.
void register_graph_commands() {
  register_command("graph", graph_command);
  register_command("tree", tree_command);
  register_command("penta", penta_command);
  register_command("cgraph", cgraph_command);
  relax_hooks.graph_relax_step = [] { relax_graph(1); };
  scene_hooks.draw_graph = draw_graph;
  graph_mode_changed_hook = switch_graph_store;
  install_graph_file_hooks();
}
