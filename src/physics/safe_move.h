// The safe-move test: the link must never pass through itself. A bead may take a proposed
// position only when the new edge between that position and one neighbour keeps at least the
// parameter `close` from every other edge considered.
#pragma once
#include <cstdint>
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"

// One flag per component class (index mod 6): 0 lets a component pass through itself.
extern int selfavoid_flags[6];

// 1 when the edge from p to the current position of bead j keeps at least `close` from every
// other edge: those of component c unless its class's flag is 0 (the edges at i and at j are
// never compared), and every edge of every other component. Reads bead_positions.
int is_safe_move(const Vec3& p, int i, int j, int c);
// 1 when every bead passes the test at its own position (1 with no components).
int is_position_safe();

// A uniform grid over the edges that answers is_safe_move exactly, in close to constant time
// per test for a relaxed link. It stays valid while no bead moves farther than `slack` from
// where it was when the grid was built (and no bead or component is added or removed).
class SafeMoveIndex {
 public:
  // Builds over the current link. False (and the index unused) when the link is too small or
  // its geometry does not suit a grid; is_safe_move then serves.
  bool build(double slack);
  bool active() const { return active_; }
  void clear() { active_ = false; }
  int test(const Vec3& p, int i, int j, int c);

 private:
  bool active_ = false;
  double cell_ = 1.0, inv_cell_ = 1.0;
  Vec3 origin_;
  int dims_[3] = {0, 0, 0};
  double query_margin_ = 0.0;
  std::vector<std::int32_t> cell_start_;   // CSR over the cells
  std::vector<std::int32_t> cell_edges_;   // edge numbers (first beads)
  std::vector<std::int32_t> oversize_;     // edges whose boxes span too many cells
  std::vector<std::int32_t> edge_component_;  // per bead: component of its edge, -1 when none
  std::vector<std::uint32_t> stamp_;       // per bead: last query that tested its edge
  std::vector<std::int32_t> fill_;         // per cell: next free slot while the grid is filled
  std::uint32_t query_ = 0;
};

// Either the index (when built) or the plain scan.
int is_safe_move_with(SafeMoveIndex& index, const Vec3& p, int i, int j, int c);

// The slide test of bead deletion: slides bead i towards its neighbours' midpoint in steps of
// max-dr, each under the safe-move test. True when it reaches the midpoint (the bead stays
// where the slide left it, to be removed); false with the bead put back.
bool bead_slide_test(int i);

// The `safe` command.
void safe_command(CommandArgs& args);
