#include "construct/modifications.h"

#include <utility>

#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "knotio/knot_memory.h"
#include "physics/crossing_engine.h"

namespace {
// Below this many edges testing every pair costs less than building the grid.
constexpr int kGridEdges = 100;

void alternate_command(CommandArgs& a) { make_alternating(a.argc >= 1 ? a.words[1] : std::string()); }
}  // namespace

std::vector<unsigned char> mark_crossing_edges() {
  std::vector<unsigned char> marks(static_cast<std::size_t>(bead_count), 0);
  auto test = [&marks](int i, int j) {
    if (intersect_segments_2d(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                              bead_positions[bead_next[j]], nullptr, nullptr, nullptr))
      marks[static_cast<std::size_t>(i)] = marks[static_cast<std::size_t>(j)] = 1;
  };
  int edges = 0;
  for (int c = 0; c < component_count; ++c) edges += last_edge_of_component(c) - component_table[c].first + 1;
  std::vector<std::pair<int, int>> pairs;
  if (edges > kGridEdges && collect_overlapping_edge_pairs(bead_positions, bead_next, component_table.data(),
                                                           component_count, false, pairs)) {
    for (const auto& [i, j] : pairs) test(i, j);
  } else {
    for_each_nonadjacent_edge_pair([&test](int i, int, int j, int) { test(i, j); });
  }
  return marks;
}

void make_alternating(const std::string& sequence) {
  if (component_count == 0) {
    complain("!nothing to make alternating!");
    return;
  }
  make_undo_snapshot();
  for (int b = 0; b < bead_count; ++b) bead_positions[b].z = 0;
  const std::vector<unsigned char> marks = mark_crossing_edges();
  const std::size_t length = sequence.size();
  if (par::verbose > 1) print_message(format_text("sequence length is %d\n", static_cast<int>(length)));
  std::size_t k = 0;
  bool over = false;  // whether the last height given was over; carried across components
  for (int c = 0; c < component_count; ++c) {
    const int last = last_edge_of_component(c);
    for (int b = component_table[c].first; b <= last; ++b) {
      if (!marks[static_cast<std::size_t>(b)]) continue;
      over = k < length ? sequence[k] == 'o' : !over;
      ++k;
      const double h = over ? 1.0 : -1.0;
      bead_positions[b].z = h;
      bead_positions[bead_next[b]].z = h;
    }
  }
  par::locdirty = 1;
  par::dirty = 1;
}

void run_alternate_command() { run_command_line("alter"); }

void register_modify_commands() { register_command("alternate,alter", alternate_command); }
