// Tangle holders: four end beads of open components around a small disc, with a frame
// (centre, radius, axes u, v, w) computed from them. Holders turn a link with open ends into
// a tangle template; they are stored with the link in the native knot file (THOL).
#pragma once
#include <vector>

#include "core/vectors.h"

struct TangleHolder {
  int bead[4] = {0, 0, 0, 0};
  int hand = 0;  // 1 left-handed
  int installed = 0;
  double radius = 0.0;
  double mass = 1.0;
  Vec3 centre{}, u{}, v{}, w{};
};

// The records in use; tangle_holder_capacity bounds their number (it only grows).
extern std::vector<TangleHolder> tangle_holders;
extern int tangle_holder_capacity;
inline int tangle_holder_count() { return static_cast<int>(tangle_holders.size()); }

struct HolderPoint {
  Vec3 position{};
  double angle = 0.0;
  int type = 0;
};
// The point list for automatic placement, sorted by x (the cutting of a link at its crossings
// hands its crossing points here).
void set_tangle_holder_points(const std::vector<HolderPoint>& points);

void allocate_tangle_holders(int n);
// Computes the frame; 1 on success, 0 on refusal (a bad bead number drops only this holder).
int install_tangle_holder(TangleHolder& h);
// Every holder (all) or the ones not yet installed; a holder refused by its frame is dropped.
void install_tangle_holders(int all);
void clear_tangle_holders();
// The holder whose end is this bead, or -1.
int holder_of_bead(int bead);
void build_tangle_holder_cube(int n, double d, double r, int argc);

// The mouse of interaction mode 12: a left release at window (x, y) (y downwards, the view
// height given) makes a holder of the four nearest open ends or edits the holder they form;
// any other button ends the selection.
void tangle_holder_pick_mouse(bool left, int x, int y, int height, bool shift, bool control);
// Filled by the shell: the view window's height, for the simulated clicks of "oauto".
extern int (*tangle_view_height_hook)();

void register_tholder_commands();
