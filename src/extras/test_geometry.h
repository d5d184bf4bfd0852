// Geometric sub-tests of `test` on the current knot and the view: interpolation between two
// stored knots, orientation blends, two-axis view rotation, beads fed one coordinate at a
// time, window-coordinate round trips, tangent angles, circumspheres, sphere sampling, a
// pitched copy, the volume of three planets, an EOBJ strand lattice and the triangles of a
// subdivided icosahedron.
#pragma once
#include <string>

#include "core/command_args.h"

// "a" and "b" store the current link as start and end; a real t (or two integers i j for
// i / j) installs the blend (1 - t) start + t end.
void tween_test(const CommandArgs& a);
// Fourteen reals: two frames (two rows each) and a weight (divided by the fourteenth when it
// is not 0); the view turns to the blended frame.
void view_blend_test(const CommandArgs& a);
// A two-axis input (x, y in [0, 1], rest at 0.5) scaled by s, with a dead zone of radius d,
// turns the view about its j and i axes.
void rotate_input_test(double x, double y, double s, double d);
// Coordinate k (0, 1, 2) of the next of the first 22 beads := (v - 0.5) 20.
void raw_coordinate_test(int k, double v);
// Nothing on an empty store.
void reset_raw_counter();
void unproject_test();
void depth_test();
void project_test();
void tangent_angles_test();
void circumsphere_test();
void circumcentre_chain_test();
// With a count: sampling counts near nine reference directions; without (count < 0): beads
// scattered uniformly over the unit sphere.
void sphere_sampling_test(int count);
void pitch_test(double degrees);
void planet_volume_test();
void cell_lattice_test(const std::string& name, int per_slice);
void icosahedron_test(int level);
void centroid_steps_test();
void crossing_list_test();
