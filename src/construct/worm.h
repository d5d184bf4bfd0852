// Worm chains: chains given by internal coordinates (a start point, then per segment an edge
// length and three rotation angles) instead of bead positions. The knot store holds one open
// component per worm and is rebuilt from all worms whenever they change, so the beads always
// follow the angles. Worms travel in native knot files as WORM sections.
#pragma once
#include <cstdint>
#include <cstdio>
#include <list>
#include <vector>

#include "core/vectors.h"

// Segment i leads from bead i to bead i + 1 of its worm's component.
struct WormSegment {
  Vec3 position;         // first bead of the segment at the last embedding
  double edge = 0.0;     // length of the step to the next bead
  Vec3 u, v, w;          // the moving frame after this segment's rotation; w is the step
  double theta = 0.0, phi = 0.0, tau = 0.0;  // radians
  std::uint32_t id = 0;  // bead number of the first bead at the last embedding
};

struct Worm {
  Vec3 start;
  std::vector<WormSegment> segments;  // at least one
  int number = 0;
};

// In list order; new worms go at the end.
extern std::list<Worm> worm_list;
extern bool worms_present;

// Appends a worm of count random segments (count below 1: drawn from the number setting);
// with embed set the store is rebuilt from all worms. Null when the count is one the store
// could never hold (after the memory complaint).
Worm* new_worm(const Vec3& start, bool embed, long long count);
// The worm as a new open component at the end of the store.
void embed_worm(Worm& worm);
// Replaces the store by the worms, in list order.
void embed_all_worms();
void free_worms();
// The first segment whose id is the bead number; null when none.
WormSegment* find_worm_segment(long long bead);
void worms_from_knot();
void compute_worm_angles(Worm& worm);

// The WORM sections (framed as native_knot_file.h says).
int write_worm_sections(std::FILE* out, int component);

void register_worm_commands();
