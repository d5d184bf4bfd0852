// Knot distances on behalf of the solver command: reaction paths from a knot down to the
// unknot as trees of ever simpler knots (the last six kept), 3-D pictures of shortest paths,
// neighbourhoods and the first knots of the table, and the last six knot pairs asked about.
// The answers come from the built-in distance routine or, on the legacy road, from our
// outside program Hopmeter, whose output lines call back into the solver command.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"

// The number the outside distance program expects first, so that it knows who calls it.
constexpr int kHopmeterCallerCheck = 46118;

struct ReactionNode {
  int crossings = 0;
  int expanded = 0;
  std::vector<ReactionNode*> children;
  std::string label;
  int child_count = 0;
  int p = 0, q = 0;
  const void* entry = nullptr;  // the knot's row in the Conway-fraction file, once there is one
  int depth = 0;
  ReactionNode* next = nullptr;    // all nodes of the tree in order of creation
  ReactionNode* parent = nullptr;
  Vec3 position{}, label_offset{}, box_low{}, box_high{};
};

struct ReactionTreeSlot {
  ReactionNode* root = nullptr;
  int distance_file_mode = 0;
};
struct ReactionPairEntry {
  int p1 = 0, q1 = 0, p2 = 0, q2 = 0;
};

extern ReactionNode* reaction_root;
// The tree window's translation of the whole tree; x = kTreePanUnplaced until it is centred.
constexpr double kTreePanUnplaced = -288.43572572;
extern Vec3 tree_pan;
extern ReactionNode* last_reaction_node;
extern ReactionNode* selected_reaction_node;
extern ReactionNode* expanding_node;
extern std::array<ReactionTreeSlot, 6> reaction_tree_history;
extern std::array<ReactionPairEntry, 6> reaction_pair_memo;
extern int reaction_pair_count;
// The escaped path of the distance file that the outside program reads (none: empty).
extern std::string legacy_distance_path;

int legacy_distance_file();
void release_legacy_distance_file();
void add_reaction_path_children(int count, const std::string& file);
void build_reaction_path(int p, int q, int max, int n);
void reaction_path_add_children(ReactionNode* node);
// args: the solver command's words; n the number of words after "3drpath".
void three_d_reaction_path(const CommandArgs& args, int n);
void remember_reaction_tree(ReactionNode* root);
void free_reaction_tree(ReactionNode* node);
void open_reaction_tree(int slot);
void memo_reaction_pair(int p1, int q1, int p2, int q2);
void run_memo_pair(int entry);
void path_to_unknot();
// 1 when list R1 holds the knots one crossing change from N(A/B) (the distance-1 zoo may
// open); 0 after a complaint.
int find_distance_one_knots();
