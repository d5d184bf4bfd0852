// Drawing the scenery: every object with its attachment, orientation, size and auto rotation;
// the crossing-number sphere (a translucent sphere around the link whose triangles are
// coloured by the crossings seen from each direction); and snapshot billboards of the knot.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

struct CrossingSphereSettings {
  bool on = false;
  int level = 4;
  int min_crossings = 0;
  double hue_start = 0, hue_step = 20;
  double radius = 10;
  double time_limit = 8;
  int function = 0;  // 0 crossings of the projection, 1 the most edges one plane crosses
  bool needs_rebuilding = true;
  unsigned display_list = 0;
};
extern CrossingSphereSettings crossing_sphere;

struct SnapshotSettings {
  int size = 128, reset_size = 128;
  double tube_radius = 0.9;
  bool extra_lighting = false;
  int counter = 0;  // snapshots made without arguments
};
extern SnapshotSettings snapshot_settings;

// One triangle of the sphere with its colour.
struct SphereTriangle {
  Vec3 a, b, c;
  float rgba[4];
};
// Builds the sphere's triangles for the current link and settings (the display list is made
// of these); false when the subdivision stopped at the time limit. The colour changes along
// the list go to *colour_changes, the subdivision's estimate to *estimate.
bool build_crossing_sphere(std::vector<SphereTriangle>& out, int* colour_changes, double* estimate);
// Marks the sphere for rebuilding and deletes its display list.
void reset_crossing_sphere();

// The scenery option "acn"/"map" with its words (sub-option in words[2]).
struct CommandArgs;
void crossing_sphere_command(const CommandArgs& a);
// The option "snapshot": word is the second word, n1 and n2 the integers of the second and
// third words, count the words after "snapshot".
void make_snapshot_object(const std::string& word, int n1, int n2, int count);
void snapshot_size_command(const CommandArgs& a);

// Size change of one object towards its target over dt seconds.
double approach_scale(double scale, double target, double dt, double grow_rate, double shrink_rate);
// The auto-rotation angle at time t: (phase + rate t) mod 360, floored.
double auto_rotation_angle(double phase, double rate, double t);

void draw_scenery();
