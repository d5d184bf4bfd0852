// Segment geometry shared by the relaxation, crossing detection and drawing code, frame
// interpolation, and a few small numeric helpers. Points are Vec3; frames and
// matrices are 16 doubles in column-major order (the first three columns hold the axes).
#pragma once

#include "core/vectors.h"

// Distance between the segments p0p1 and q0q1; cp and cq receive the closest points.
double compute_closest_approach(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, Vec3& cp, Vec3& cq);
// 1e6, without touching cp and cq, when the segments' bounding boxes are more than the
// parameter `close` apart on some axis; otherwise compute_closest_approach.
double closest_approach_if_close(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, Vec3& cp, Vec3& cq);
// The same, counting which test decided; prints the counters on every hundredth call.
double closest_approach_with_statistics(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, Vec3& cp, Vec3& cq);
// Brute force over an n x n grid of parameters (the far ends are not sampled).
double sample_closest_approach(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, Vec3& cp, Vec3& cq, int n);

// 1 when the x-y projections of a0a1 and b0b1 intersect. s and t are the distances along
// each segment (3-D lengths), point the intersection on the first segment; each may be null.
int intersect_segments_2d(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3* point, double* s,
                          double* t);
// 1 when the x-y projections intersect or overlap (collinear parallels count).
int do_segments_cross_2d(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1);
// Intersection of y = a x + b and y = c x + d; parallel lines are the caller's concern.
void intersect_lines_slope_form(double* x, double* y, double a, double b, double c, double d);

// A frame between f and g: the x and y axes blended by t, then made orthonormal.
void interpolate_frame(double* out, const double* f, const double* g, double t);
// Rotates f part t of the way towards g; returns the whole relative rotation angle in
// radians, or 0 when the frames are (almost) equal or t is tiny and the blend was used.
double interpolate_rotation(double* out, const double* f, const double* g, double t);

// Transposes the upper-left 3x3 block of a 4x4 matrix in place.
void transpose_matrix3(double* m);
// m = m n, with the product the graphics library's matrix stack would give, on the CPU.
void multiply_matrix4_gl(double* m, const double* n);
void copy_matrix4(double* dst, const double* src);

// Euclid's remainder loop; signs follow the inputs.
int compute_gcd(int a, int b);
// The crossing number of the rational knot or tangle p/q: the sum of the partial quotients of
// the continued fraction of |p|/|q| (0 for the unknot 1/1 and for p or q zero).
int Nxings(int p, int q);
// Prints "- P% \t" for 100 i / n when n >= 1.
void print_progress_percent(int i, int n);
// Stored in function slots to switch them off: do_nothing<int, double> fits a slot of
// type void (*)(int, double).
template <typename... Args>
void do_nothing(Args...) {}
