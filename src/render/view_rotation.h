// View rotations: the turn of the knot in the view lives in view_matrix, applied between
// the camera and the knot; no bead moves.
#pragma once
#include <string>

#include "core/angle_units.h"  // angle_unit, parse_turn_fraction
#include "core/view_state.h"  // view_matrix, home_view_matrix

// Set by the knot store: turns every bead by the three rows (p -> (R0.p, R1.p, R2.p)).
extern void (*bake_rotation_into_beads)(const double rows[3][3]);

void rotate_view(const std::string& option, int nvalues, double angle);
void rotate_dir(char up_axis, int nvalues, double x, double y, double z);
void set_view_from_axis_pair(const std::string& word);
void rotate_preset(int index, int nvalues);
void viewmatrix_body(const std::string& word, int nvalues, const double values[6]);
void bake_view_rotation();
// Euler angles in degrees: home turned about z, then y, then x reproduces the matrix.
void compute_euler_angles(double* x, double* y, double* z, const Mat4& m);
void get_view_axes(double x[3], double y[3], double z[3]);
std::string format_view_rows();
void register_transform_commands();
