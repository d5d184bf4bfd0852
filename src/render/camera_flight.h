// Camera flight: while the link relaxes, each step places the camera along the warping link,
// behind one component, or along three components taken as paths of the eye, the point
// looked at and the up direction.
#pragma once
#include <vector>

#include "core/vectors.h"

extern int fly_method;   // 1 warp, 2 follow, 3 paths
extern int fly_lmethod;  // 1 full look-at with checks, 2 plain look-at on the current matrix
extern double fly_period;
extern double fly_start_time;
extern int fly_follow_component;
extern Vec3 fly_follow_offset;

// The warping link of `warp`: two rows of n points; n = 0 while none is installed.
struct WarpingLink {
  const Vec3* a = nullptr;
  const Vec3* b = nullptr;
  int n = 0;
};
extern WarpingLink fly_warping_link;

struct FlightCamera {
  Vec3 eye, centre, up, direction;
};
// The camera of one moment of a flight: phase in [0, 1); false when the method has no points.
bool flight_camera(int method, double phase, FlightCamera& out);
// The phase of a flight of `period` seconds begun at `start`, at time `now`.
double flight_phase(double now, double start, double period);

void fly_step();
void register_fly_commands();
