// Diffusion-limited aggregation: random walkers drift in small steps and stick to an
// aggregate of straight segments when they come within a threshold of it, adding a segment
// from the nearest point of the aggregate to the walker; a stuck walker is launched again from
// a sphere just outside the aggregate. Seeds and walkers may come from the knot.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"

struct DlaSegment {
  Vec3 start;     // for a grown segment: the point of the aggregate the walker stuck to
  Vec3 end;       // for a grown segment: the walker when it stuck
  Vec3 midpoint;  // (start + end) / 2, for the quick distance test
};

struct DlaState {
  std::vector<DlaSegment> segments;  // in the order added
  std::vector<Vec3> walkers;
  double radius = 0.0;  // farthest midpoint from the origin since the last clear
  double threshold = 0.1;
  double threshold2 = 0.01;
  double quick2 = 0.0225;  // (1.5 x threshold)^2
  double stepsize = 0.05;
  double stepsize2 = 0.0025;
  int dla_2d = 0;
  int luxo = 0;
  int shown = 0;
  // Walkers find their contacts through a uniform grid of midpoints with cells of 1.5 x
  // threshold (the same contacts as a scan of every segment); the plain scan is kept for
  // comparison.
  bool plain_scan = false;
};
extern DlaState dla;

void set_dla_threshold(double threshold);
void set_dla_stepsize(double stepsize);
// Appends a segment: the radius grows to its midpoint's distance, the view is dirty.
void add_dla_segment(const Vec3& start, const Vec3& end);
void clear_dla_segments();
// The segment a walker at p sticks to and the point q of it nearest p; -1 without contact.
// The first segment in list order wins a tie.
int find_dla_contact(const Vec3& p, Vec3& q);
int find_dla_contact_plain(const Vec3& p, Vec3& q);
void launch_dla_walker(int i);
void run_dla_steps(int sweeps);
void compact_dla_walkers();
void reset_dla(int verbose);
void draw_dla();
void dla_command(CommandArgs& args);
void register_dla_commands();
