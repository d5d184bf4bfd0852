// Torus knots and links on a standard torus, their numbering, and the wave functions that can
// bend the torus's cross-section (shared with the renderer's radius functions).
#pragma once
#include <string>

// w(x) = (2/pi) asin(sin x): a triangle wave of period 2 pi agreeing with sin at 0, pi/2, pi.
double triangle_sin(double x);
double triangle_cos(double x);
// +1 where the triangle wave is positive, else -1 (so -1 at its zeros).
double square_sin(double x);
double square_cos(double x);
// The triangle wave of x squared.
double triangle_sin_of_square(double x);
double triangle_cos_of_square(double x);

// The current wave pair (cos, sin at start-up): the cos-like and sin-like waves of the
// cross-section; the Lissajous knots use the cos-like one.
double torus_wave_cos(double x);
double torus_wave_sin(double x);
// Selects wave pair k (0 cos/sin, 1 triangle, 2 square, 3 triangle of the square); false when
// k is outside 0..3 (the pair stays).
bool set_torus_functions(int k);

// The torus constructor: word is the first argument word, P, Q, N the integer values of the
// first three arguments, R, d, phi, rot the real values of arguments 4 to 7.
void construct_torus(const std::string& word, int P, int Q, int N, int argc, double R, double d, double phi,
                     double rot);
// The type (p, q) of the n-th torus knot or link: (1, 1) for n = 1; for n >= 2 the pairs
// 2 <= p <= q ordered by q (p - 1), then p, then q. False for n < 1 or when q would not fit
// an int.
bool nth_torus_type(int n, int* p, int* q);
// Replaces the link by the n-th torus knot or link (a random one for n <= 0) and returns its
// type through p and q when they are not null.
void construct_nth_torus_knot(int n, int* p, int* q);

// Registers `torus,toru`.
void register_torus_commands();
