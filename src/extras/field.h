// Field lines drawn over the knot: trajectories of the Lorenz system, lines of the knot's
// magnetic field (the knot as a closed loop of unit current), and orbits of the standard map
// and of its stacked 3-D variant, traced afresh every frame from beads, grids or stored seeds.
#pragma once
#include <cstdio>
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"

enum FieldType { kLorenzField = 0, kMagneticField = 1, kStandardMap = 2, k3dStandardMap = 3 };
enum TracerMethod { kBeadSeeds = 0, kGridSeeds = 1, kCubicSeeds = 2, kCustomSeeds = 3 };

struct FieldLineSettings {
  int field_type = kLorenzField;
  int tracer_method = kBeadSeeds;
  int npoints = 432;
  int ncells = 8;
  double step = 0.02;
  double gsize = 10.0;
  double deltat = 0.001;
  double K = 0.6;  // kept by the reset
  double poff = 0.0, toff = 0.0;
  double start = 0.0;  // seed marker size; markers only above 0.5
  std::vector<Vec3> custom_locations;
  int points_drawn = 0, lines_drawn = 0;
};
extern FieldLineSettings field_lines;

// The seeds of the current method, in tracing order.
std::vector<Vec3> field_seeds();
// The Biot-Savart field of the knot's edges at p (unit current, the constant taken as 1); an
// edge whose line passes through p contributes nothing.
Vec3 magnetic_field(const Vec3& p);
// One line of the current type from a seed: the vertices in order (the standard map's 2-D
// points with z 0); the magnetic type also fills backward and counts the line. When trace is
// open the magnetic vertices go to it, one "x y z" line each and an empty line after a strip.
void trace_field_line(const Vec3& seed, std::vector<Vec3>& forward, std::vector<Vec3>& backward,
                      std::FILE* trace = nullptr);
void reset_field_lines();
void draw_field_lines();
void field_command(CommandArgs& args);
void register_field_commands();
