/*
 * Builds trees of reaction paths from a knot N(p/q) towards the unknot, and runs the related
 * distance queries. A query first needs the distance table's path, then goes either as a command
 * line to the outside program or as the same numbers to the built-in routine, whose output lines
 * are executed here. In a tree build, the answer comes back through add_reaction_path_children,
 * which fills the node held in expanding_node, and the walk then goes on into those children.
 * Nodes are linked twice, by parent and children and by a next chain that starts at reaction_root.
 * Six finished trees and six knot pairs are kept for reopening.
 */
#include "tangle/reaction_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/time_specs.h"
#include "tangle/ravelix/hopmeter.h"
#include "tangle/fraction_zoos.h"
#include "tangle/ravelix/rational_knot_table.h"
#include "tangle/solver_preferences.h"
#include "tangle/tsolver.h"

ReactionNode* reaction_root = nullptr;
Vec3 tree_pan{kTreePanUnplaced, 0, 0};
// Tail of the next chain, where new children are linked on.
ReactionNode* last_reaction_node = nullptr;
ReactionNode* selected_reaction_node = nullptr;
// The node whose children are being asked for; answers carry no node of their own, so this must be
// set before the query runs.
ReactionNode* expanding_node = nullptr;
// Newest tree first; each filled slot owns its tree and notes the distance file mode it was built
// with.
std::array<ReactionTreeSlot, 6> reaction_tree_history{};
// Oldest pair first, unlike the tree history; the first reaction_pair_count entries are in use.
std::array<ReactionPairEntry, 6> reaction_pair_memo{};
int reaction_pair_count = 0;
// Escaped path of the table, empty until it is found. While it is set no new search is made, so a
// change of distance file mode takes effect only after release_legacy_distance_file.
std::string legacy_distance_path;

namespace {
constexpr int kReactionTreeMode = 20;

// The companion scripts and pair files of the queries go to this run's private scratch
// folder (the working folder when none can be made); the outside program gets it escaped.
std::string prepare_scratch_directory() {
  hopmeter_scratch_directory = ensure_scratch_folder() ? scratch_directory : std::string(".");
  return escape_path_chars(hopmeter_scratch_directory);
}

// Runs the built-in routine and then its lines, in order, as the outside program's would
// run; a built-in answer (made once the table is loaded) follows them as one more line.
void run_builtin_query(const std::vector<int>& sequence, const std::function<bool(std::string&)>& answer = {}) {
  const int ok = run_hopmeter(sequence, solver_distance_table_path());
  // Copied first: the lines may start another query.
  std::vector<std::string> lines = hopmeter_output_lines;
  // Copied for the same reason as the lines, since it is shown only after they have run.
  const std::string error = hopmeter_error_text;
  std::string extra;
  // The extra answer is made only after a successful run, but lines from a failed run are still
  // executed before the complaint.
  if (ok && answer && answer(extra)) lines.push_back(extra);
  for (const std::string& line : lines) execute_command_line(line);
  if (!ok && !error.empty()) complain("!" + error);
}


// Allocates a node that free_reaction_tree must delete. It is not linked into the parent's
// children or the next chain; the caller does that.
ReactionNode* new_node(int p, int q, ReactionNode* parent) {
  auto* n = new ReactionNode;
  n->p = p, n->q = q;
  n->parent = parent;
  n->depth = parent ? parent->depth + 1 : 0;
  const FractionZooEntry* e = find_fraction_entry(p, q);
  n->entry = e;
  n->label = e ? format_text("%s %d/%d", e->display_name.c_str(), p, q) : format_text("%d/%d", p, q);
  return n;
}

// Adds the option values to the query's base. Base 8 with debug on and file mode 4 gives 8 + 2 + 4
// = 14. Plain addition works because the bases used here, 0, 1 and 8, share no bit with the
// options.
int distance_flags(int base, int debug_extra) {
  const SolverSettings& s = solver_settings;
  int flags = base + (par::Debug ? debug_extra : 0);
  if (s.distance_file_mode == 4) flags += 4;
  if (s.zoo_mode == 1) flags += 256;
  return flags;
}

// The built-in answer to a children query, in a temporary file of this run.
bool builtin_children_line(int p, int q, int limit, std::string& line) {
  // The file written here holds the knot pairs, and line receives the command that the caller runs
  // afterwards.
  const std::string file = make_temporary_file_name();
  if (file.empty()) {
    complain("!Can't open temporary file.");
    return false;
  }
  if (write_reaction_children(p, q, limit, file, line)) return true;
  complain("!" + hopmeter_error_text);
  return false;
}

// Follows the next chain, so each node gets one line, with its children after it, in the order the
// nodes were made.
void debug_print_tree() {
  print_message("\n");
  for (ReactionNode* n = reaction_root; n; n = n->next) {
    print_message(format_text("%d/%d: ", n->p, n->q));
    for (ReactionNode* c : n->children) print_message(format_text("%d/%d: ", c->p, c->q));
    print_message("\n");
  }
}
}  // namespace

// Returns 1 once the path is known and 0 otherwise; modes other than 2 and 4 have no table here
// and give 0 without a message.
int legacy_distance_file() {
  if (!legacy_distance_path.empty()) return 1;
  const int mode = solver_settings.distance_file_mode;
  if (mode != 4 && mode != 2) return 0;
  // Our compressed table is the one the outside program reads too.
  const char* name = mode == 4 ? "tDistvalues3.lzwe" : "tDistvalues3.dat";
  std::FILE* f = nullptr;
  const int was = remember_opened_path;
  // Switched on so that last_opened_path gives the full path of the file just found; the old
  // setting goes back whether or not the open worked.
  remember_opened_path = 1;
  const bool found = open_on_path_quietly(own_file(name), "rb", &f);
  remember_opened_path = was;
  if (!found) {
    complain(mode == 4 ? "!Can't find knot distances file (compressed bitfield version)."
                       : "!Can't find knot distances file (uncompressed bitfield version).");
    return 0;
  }
  // The file was opened just to learn where it is.
  std::fclose(f);
  legacy_distance_path = escape_path_chars(last_opened_path());
  if (par::Debug) print_message(format_text("Using `%s' as the distances file.\n", legacy_distance_path.c_str()));
  return 1;
}

void release_legacy_distance_file() { legacy_distance_path.clear(); }

// Reads count pairs from the file and hangs them under expanding_node. The file is checked before
// the node is touched, so a missing or short one leaves the tree as it was.
void add_reaction_path_children(int count, const std::string& file) {
  ReactionNode* node = expanding_node;
  if (!node) return;
  std::vector<std::int32_t> pairs;
  int whole = 0;
  const PairFileRead read = read_pair_file(file, count > 0 ? count : 0, pairs, whole);
  if (read == PairFileRead::kNotOpened) {
    complain("!Can't open temporary file.");
    return;
  }
  if (read == PairFileRead::kShort) {
    complain(format_text("!The temporary file holds fewer than %d knot pairs.", count));
    return;
  }
  // A node is expanded once; new children would leave the old ones out of the tree's list.
  if (!node->children.empty()) {
    complain(format_text("!%d/%d has its children already.", node->p, node->q));
    return;
  }
  if (par::Debug) print_message(format_text("To node %d/%d adding: ", node->p, node->q));
  node->child_count = count < 1 ? 0 : count;
  if (count < 1) {
    if (par::Debug) print_message("\n");
    return;
  }
  node->children.clear();
  for (int k = 0; k < count; ++k) {
    // Pair k lies in places 2k and 2k + 1, so the second child, k = 1, takes entries 2 and 3.
    ReactionNode* c = new_node(pairs[static_cast<std::size_t>(2 * k)], pairs[static_cast<std::size_t>(2 * k + 1)], node);
    node->children.push_back(c);
    // Linking at the tail puts every child in the chain that the already-seen search and the debug
    // print follow.
    if (last_reaction_node) last_reaction_node->next = c;
    last_reaction_node = c;
    if (par::Debug) print_message(format_text("%d/%d ", c->p, c->q));
  }
  if (par::Debug) print_message("\n");
}

// Expands a node by one query and then does the same for each child, depth first. A branch ends at
// fewer than two crossings, at a fraction expanded before, or when the query adds no children.
void reaction_path_add_children(ReactionNode* node) {
  if (!node) return;
  const int crossings = Nxings(node->p, node->q);
  node->crossings = crossings;
  if (par::Debug) print_message(format_text("finding children of %d/%d (%d xings)", node->p, node->q, crossings));
  if (crossings < 2) {
    if (par::Debug) print_message(" unknot\n");
    return;
  }
  for (ReactionNode* n = reaction_root; n; n = n->next) {
    // Only expanded nodes count, so the node does not match itself although it is already in the
    // chain. The test is on p and q as written, and a repeat stays in the tree as a leaf.
    if (n->p == node->p && n->q == node->q && n->expanded) {
      if (par::Debug) print_message(" already seen\n");
      return;
    }
  }
  // Set before the query and the recursion, so that the same fraction met further down this branch
  // is not expanded again.
  node->expanded = 1;
  // The limit is the smaller of the root's crossing number and the node's own: under a root with 7
  // crossings, a node with 9 gets 7 and a node with 5 gets 5.
  const int limit = std::min(reaction_root ? Nxings(reaction_root->p, reaction_root->q) : crossings, crossings);
  // Deeper calls overwrite this, which does no harm because each level has finished its own query
  // before it goes down.
  expanding_node = node;
  const int flags = distance_flags(1, 2);
  // Building the line also sets the scratch folder through prepare_scratch_directory, so it has to
  // come before either kind of query, even where the text itself is only traced.
  const std::string line =
      format_text("construct Hopmeter %d %d %d %s %s %d %d %% B", kHopmeterCallerCheck, node->p, node->q,
                  legacy_distance_path.c_str(), prepare_scratch_directory().c_str(), flags, limit);
  // The query line names scratch paths and codes: a developer's trace, not the user's.
  if (par::Debug) print_message_string("B: " + line + "\n");
  if (solver_settings.use_legacy_method) {
    execute_command_line(line);
  } else {
    if (par::Debug) print_message_string(line + "\n");
    run_builtin_query({node->p, node->q, flags, limit},
                      [&](std::string& l) { return builtin_children_line(node->p, node->q, limit, l); });
  }
  if (par::Debug) print_message(format_text("adding %d children to %d/%d\n", node->child_count, node->p, node->q));
  // Copied: expanding a child does not change this node's list, but keeps the walk plain.
  const std::vector<ReactionNode*> children = node->children;
  for (ReactionNode* c : children) reaction_path_add_children(c);
}

// Shows the tree for p/q, reusing a kept one when the fraction and distance file mode both match,
// and otherwise building and keeping a new one. If the table is not found, no tree is left open.
void build_reaction_path(int p, int q, int max, int n) {
  selected_reaction_node = nullptr;
  reaction_root = nullptr;
  for (const ReactionTreeSlot& slot : reaction_tree_history) {
    if (slot.root && slot.root->p == p && slot.root->q == q &&
        slot.distance_file_mode == solver_settings.distance_file_mode) {
      reaction_root = slot.root;
      request_interaction_mode(kReactionTreeMode);
      request_view_redisplay();
      return;
    }
  }
  if (!legacy_distance_file()) return;
  const double start = seconds_since_start();
  if (n < 3) max = Nxings(p, q);
  print_message(format_text("Reaction pathway from N(%d/%d) to unknot, maximum crossing number of %d\n", p, q, max));
  ReactionNode* root = new_node(p, q, nullptr);
  // The chain starts again at the new root; with the old tail left in place, the children would be
  // linked onto an earlier tree.
  reaction_root = last_reaction_node = root;
  tree_pan.x = kTreePanUnplaced;
  reaction_path_add_children(root);
  if (par::Debug) debug_print_tree();
  request_interaction_mode(kReactionTreeMode);
  request_view_redisplay();
  // Kept only after the build is complete. This may free the oldest tree, but not the new one.
  remember_reaction_tree(root);
  const double elapsed = seconds_since_start() - start;
  print_message_string(format_text("found rpath in %s (%f s)\n", format_duration(elapsed).c_str(), elapsed));
}

// Chooses among three queries: one knot when n is at most 2, its neighbours, or a shortest path.
// In each, sequence must carry the same numbers as the tail of the command line, since one of the
// two is used according to the chosen method.
void three_d_reaction_path(const CommandArgs& a, int n) {
  if (!legacy_distance_file()) {
    complain("!no way!");
    return;
  }
  int flags = distance_flags(8, 2);
  // The distance graph laid out in the plane: the Ravelix-X choice " 2D".
  if (dist_graph_mode == 1) flags += 128;
  const std::string folder = prepare_scratch_directory();
  // Points into legacy_distance_path, so it is good only while that string is unchanged; the lines
  // are all formatted before any command runs.
  const char* path = legacy_distance_path.c_str();
  std::string line;
  std::vector<int> sequence;
  if (n <= 2) {
    const int P = a.ints[1], Q = a.ints[2];
    line = format_text("construct Hopmeter %d %d %d %s %s %d %% C1", kHopmeterCallerCheck, P, Q, path, folder.c_str(), flags);
    sequence = {P, Q, flags};
  } else if (match_option(a.words[2], "neighbours")) {
    const int P = a.ints[2], Q = a.ints[3];
    line = format_text("construct Hopmeter %d %d %d %s %s %d %% C2", kHopmeterCallerCheck, P, Q, path, folder.c_str(),
                       flags + 16);
    sequence = {P, Q, flags + 16};
  } else if (match_option(a.words[2], "shortest")) {
    // With n of 3 there is just one fraction, so the second is sent as 0/0 and 96 is added in
    // place of 32. With base 8 and nothing else set, the flags are 104 or 40.
    const int s = n == 3 ? 96 : 32;
    const int P1 = a.ints[2], Q1 = a.ints[3], P2 = n >= 4 ? a.ints[4] : 0, Q2 = n >= 5 ? a.ints[5] : 0;
    line = format_text("construct Hopmeter %d %d %d %s %s %d %d %d %d %% C3", kHopmeterCallerCheck, P1, Q1, path,
                       folder.c_str(), flags + s, P2, Q2, 0);
    sequence = {P1, Q1, flags + s, P2, Q2, 0};
  } else {
    return;
  }
  // The query line names scratch paths and codes: a developer's trace, not the user's.
  if (par::Debug) print_message_string("C: " + line + "\n");
  if (solver_settings.use_legacy_method) {
    execute_command_line(line);
    return;
  }
  if (par::Debug) print_message_string(line + "\n");
  run_builtin_query(sequence);
}

// Deletes the children before the node. History slots are not cleared here, so the caller must
// overwrite the slot that held the root.
void free_reaction_tree(ReactionNode* node) {
  if (!node) return;
  for (ReactionNode* c : node->children) free_reaction_tree(c);
  // Nothing keeps pointing into a freed tree: a later rpdata line finds no node to fill.
  for (ReactionNode** held : {&reaction_root, &last_reaction_node, &selected_reaction_node, &expanding_node})
    if (*held == node) *held = nullptr;
  delete node;
}

void remember_reaction_tree(ReactionNode* root) {
  selected_reaction_node = nullptr;
  auto& h = reaction_tree_history;
  if (h[5].root) free_reaction_tree(h[5].root);
  // Runs from the last slot down, so each entry is copied before it is overwritten. The tree in
  // slot 5 has just been freed, and its pointer is replaced in the first step.
  for (int k = 5; k > 0; --k) h[static_cast<std::size_t>(k)] = h[static_cast<std::size_t>(k - 1)];
  h[0] = {root, solver_settings.distance_file_mode};
  // The Ravelix-X page's six tree buttons follow the history.
  if (solver_panel_refresh_hook) solver_panel_refresh_hook();
}

// Brings back a kept tree without a new query; an empty or out-of-range slot is ignored.
void open_reaction_tree(int slot) {
  if (slot < 0 || slot > 5 || !reaction_tree_history[static_cast<std::size_t>(slot)].root) return;
  reaction_root = reaction_tree_history[static_cast<std::size_t>(slot)].root;
  selected_reaction_node = nullptr;
  request_interaction_mode(kReactionTreeMode);
  request_view_redisplay();
}

// Remembers a pair for the panel when graphics are on. The order matters: the same two knots the
// other way round make a second entry.
void memo_reaction_pair(int p1, int q1, int p2, int q2) {
  if (!graphics_on) return;
  for (int k = 0; k < reaction_pair_count; ++k) {
    const ReactionPairEntry& e = reaction_pair_memo[static_cast<std::size_t>(k)];
    if (e.p1 == p1 && e.q1 == q1 && e.p2 == p2 && e.q2 == q2) return;
  }
  if (reaction_pair_count == 6) {
    // When full, the oldest entry drops out and the others move down one place, leaving the last
    // place for the new pair.
    for (int k = 0; k < 5; ++k) reaction_pair_memo[static_cast<std::size_t>(k)] = reaction_pair_memo[static_cast<std::size_t>(k + 1)];
    reaction_pair_count = 5;
  }
  reaction_pair_memo[static_cast<std::size_t>(reaction_pair_count)] = {p1, q1, p2, q2};
  ++reaction_pair_count;
  if (solver_panel_refresh_hook) solver_panel_refresh_hook();
}

void run_memo_pair(int entry) {
  if (entry < 0 || entry >= reaction_pair_count) return;
  const ReactionPairEntry& e = reaction_pair_memo[static_cast<std::size_t>(entry)];
  execute_command_line(format_text("ravelix 3drp short %d %d %d %d", e.p1, e.q1, e.p2, e.q2));
}

// Fills fraction list R1 with the knots at distance one from N(A/B), returning 1 on success and 0
// on failure. A and B must be co-prime and A odd: 15/6 is refused for its common factor 3, and 4/1
// because 4 is even.
int find_distance_one_knots() {
  make_fraction_lists();
  const SolverSettings& s = solver_settings;
  if (compute_gcd(std::abs(s.A), std::abs(s.B)) != 1) {
    complain("!A and B must be co-prime");
    return 0;
  }
  if (s.A % 2 == 0) {
    complain("!A must be odd");
    return 0;
  }
  if (!legacy_distance_file()) return 0;
  // The same pair with a list that still has entries needs no second query.
  if (last_distance_pair[0] == s.A && last_distance_pair[1] == s.B && fraction_list(0)->count > 0) return 1;
  const int flags = distance_flags(0, 2);
  const std::string line = format_text("construct Hopmeter %d %d %d %s %s %d %% A", kHopmeterCallerCheck, s.A, s.B,
                                       legacy_distance_path.c_str(), prepare_scratch_directory().c_str(), flags);
  print_message_string("A: " + line + "\n");
  if (s.use_legacy_method) {
    execute_command_line(line);
    last_distance_pair[0] = s.A, last_distance_pair[1] = s.B;
    return 1;
  }
  print_message_string(line + "\n");
  // The built-in answer goes to list R1 as it is, without a pair file in between.
  const int A = s.A, B = s.B;
  // A and B are copies because s refers to the live settings, which the lines executed here could
  // change.
  run_builtin_query({A, B, flags});
  // run_builtin_query returns no result, so the table itself is asked whether the list can be
  // made.
  if (!distance_table_loaded()) return 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  if (!distance_one_knots(A, B, 1 << 20, pairs)) {
    complain("!" + hopmeter_error_text);
    return 0;
  }
  FractionList* r1 = fraction_list(0);
  // Shows the new list from its start, not from where the previous one was scrolled to.
  r1->window_start = 0;
  tsolver_read_fractions(pairs, static_cast<int>(pairs.size()), r1);
  if (fraction_list(0)->count < 1) return 0;
  // Noted only once the list has entries, so a failed or empty answer is asked for again next
  // time.
  last_distance_pair[0] = A, last_distance_pair[1] = B;
  return 1;
}

// The target is 1/1 because N(1/1) is the unknot.
void path_to_unknot() {
  execute_command_line(format_text("ravl 3dr short %d %d 1 1", solver_settings.A, solver_settings.B));
}
