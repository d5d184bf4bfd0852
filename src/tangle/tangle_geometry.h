// Tangle geometry: a tangle is a small graph of beads in the x-y plane whose four free ends
// sit at the corners of its bounding square; crossings put the beads of the lower strand at a
// lower z level. The calculator's stack of tangles, the operations on it, and the copy of one
// or more tangles into the knot store as a new link.
#pragma once
#include <memory>
#include <vector>

#include "core/vectors.h"
#include "tangle/placed_tangles.h"

inline Vec3 vadd(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 vsub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 vscale(const Vec3& a, double s) { return Vec3{a.x * s, a.y * s, a.z * s}; }

struct TangleBead {
  TangleBead* neighbour[2] = {nullptr, nullptr};
  Vec3 position{};
  int mark = 0;
  int holder = 0;  // 0, or the 1-based template holder the bead was placed into
};

enum TangleEnd { kNW = 0, kNE = 1, kSE = 2, kSW = 3 };

struct Tangle {
  TangleBead* ends[4] = {nullptr, nullptr, nullptr, nullptr};
  // The tangle owns its beads; links between beads of different tangles stay valid while
  // beads move from one tangle's list to another's.
  std::vector<std::unique_ptr<TangleBead>> beads;
  Vec3 box_max{}, box_min{};
  int box_valid = 0;
  double display_scale = 1.0;
  double placement_scale = 0.0;
  int serial = 0;
  int free_ends = 4;
};

// The stack: the last entry is the top.
extern std::vector<std::unique_ptr<Tangle>> tangle_stack;
inline int tangle_stack_size() { return static_cast<int>(tangle_stack.size()); }
// The i-th tangle from the top (0 the top), or null.
Tangle* tangle_from_top(int i);

// The working values the calculator copies from the parameters before every operator.
struct TangleWorkingValues {
  double s = 0.6, zlow = -0.6, offset = 2.0, zhigh = 0.6, zshift = 0.0;
};
extern TangleWorkingValues tangle_working;

// placed_tangles (tangle/placed_tangles.h): where the last template placement put its
// tangles (empty until one, and after reset).
extern double tangle_ball_radius;
extern Vec3 tangle_ball_centre;
// Set by the calculator while a template result is copied: the copy then keeps its position.
extern int tangle_template_copy;
// The padding switch of the sum (`tangle padding`).
extern int tangle_padding;
// Set by the calculator while its display shows the stack.
extern int tangle_calc_window_shown;

Tangle* new_tangle();
TangleBead* new_tangle_bead(Tangle* t);
void link_tangle_beads(TangleBead* a, TangleBead* b);
TangleBead* next_tangle_bead(TangleBead* bead, TangleBead* previous);
// Types: 0 zero, 1 crossing, 2 infinity, 3 flat zero, 4 flat crossing.
Tangle* new_basic_tangle(int type);
void add_horizontal_twist(Tangle* t);
void add_vertical_twist(char sign, Tangle* t);
// "@", "x", "y" or "r" on the top tangle.
void turn_top_tangle(char op);
void reflect_tangle_diagonal(Tangle* t);
void reflect_tangle_z(Tangle* t);
void centre_tangle(Vec3& min, Vec3& max, Tangle* t);
// "#", "*" on the two top tangles (the second on the left).
void combine_top_tangles(char op);
void close_tangle_numerator(Tangle* t);
void duplicate_top_tangle();
int pop_tangle();
void clear_tangle_stack();
void rotate_tangle_stack(char op);
void exchange_top_tangles();
// The top n tangles become the current link (after the undo snapshot); false when refused.
bool copy_tangles_to_arena(int n);
struct TangleTemplate;
// Places the top tangles into the template's holders; false when the stack is short.
bool put_tangles_in_template(TangleTemplate& tpl);
void place_tangles_on_cube();
// Bead count of a tangle (for listings and tests).
int tangle_bead_count(const Tangle* t);
