// Lissajous knots (each coordinate a cosine of its own frequency) and two-mode Lissajous knots
// (z the sum of two cosines), one closed component each. The cosine is the torus
// constructor's current cos-like wave.
#pragma once

// lissa nx ny nz [phi_x [phi_y [N]]]; phases in radians.
void construct_lissajous(int nx, int ny, int nz, int N, int argc, double phi_x, double phi_y);
// 2lissa a b c d [phi_x [phi_y [phi_z [N]]]].
void construct_2lissajous(int a, int b, int c, int d, int N, int argc, double phi_x, double phi_y, double phi_z);

// Registers `2lissa,2lissajous` and `lissa,lissajous`.
void register_lissajous_commands();
