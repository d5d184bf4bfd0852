// Orbs: one record per bead of the durations of an in, high, out and low phase, an age and
// two colours, set by `orb` for one bead, a range, all beads or a distance band; and `orbit`,
// which moves the first two beads round the origin as two bodies at two radii and periods.
#pragma once
#include <string>
#include <vector>

struct Orb {
  double high = 3.0, low = 5.0, in = 0.3, out = 1.02;
  double cycle = 9.32;
  double age = 0.0;
  double high_colour[3] = {1, 1, 1};
  double low_colour[3] = {0, 0, 0};
};
extern std::vector<Orb> orbs;
extern double orb_start_time;
extern double orb_size[3];

struct OrbitSettings {
  double rv = 0, tv = 0, re = 0, te = 0;  // radius and period of bead 0, then of bead 1
  double sr = 0, st = 0;                  // radius scale, seconds per period TE
  double start_time = 0;
};
extern OrbitSettings orbit_settings;

// New default records for every bead slot when the bead capacity has grown.
void allocate_orbs();
// The orbit places of the two bodies at t seconds after the orbit's start; false when a
// period or the time scale is 0 (the places would divide by zero).
bool orbit_positions(const OrbitSettings& o, double t, double bead0[3], double bead1[3]);

void register_orb_commands();
