// Measures that look at the link from many directions at once: the average crossing number
// (ACN) and space writhe from the Gauss double integral over edge pairs (exact solid-angle
// form, or the midpoint and split approximations), the crossing count of one projection, the
// brute-force ACN over random projections, the average bridge number and the largest number
// of edges cut by one plane.
#pragma once
#include <vector>

#include "core/vectors.h"

// The accumulators of the Gauss sums: every ACN routine resets both, and leaves them divided by
// 2 pi (ACN in the first, space writhe in the second).
extern double acn_absolute_sum;
extern double acn_signed_sum;
// Inter-component sums of the exact form (component_count^2, row-major) while present.
extern std::vector<double> acn_component_matrix;
// Threads of the exact sum; the result is the same for any count (fixed partition and
// reduction order). 0 means one per hardware thread, at most 8.
extern int acn_threads;
// The exact sum through the scalar loop it had before the lane kernel (a pair's solid angle
// from four unit normals and the C library's scalar arcsine), for benchmarks and tests that set
// the two side by side. The two agree within 1e-9 relative on every link that is not (nearly)
// flat throughout; each is the same for every thread count.
extern bool acn_use_reference_path;
// The lane width of the exact sum: the doubles of one register of the widest vector unit this
// processor has (8 AVX-512, 4 AVX2, 2 SSE2), unless forced. Each pair's arithmetic and the
// order of the sums are the same for every width, so the sums are the same bit for bit.
int acn_lane_width();
// The arctangent of the exact sum's lanes, for tests: out[k] = atan2(y[k], x[k]) for y[k] >= 0
// as lanes of the given width compute it (1: one double at a time; 2, 4 or 8 as
// force_acn_lane_width takes them, the widest that runs here otherwise).
void acn_lane_angles(const double* y, const double* x, double* out, int n, int width);
// For tests and benchmarks: 2, or 4 and 8 where AVX2 runs (8 without AVX-512 takes two AVX2
// registers); anything else returns to the widest.
void force_acn_lane_width(int width);
// The default number of views of `abn`.
extern int abn_default_views;

int count_projection_crossings(const Vec3& direction);
double compute_exact_acn();
double compute_space_writhe();
void compute_acn_and_writhe(double* acn, double* writhe);
double compute_gauss_acn();
double compute_acn_split(int pieces);
double compute_link_acn_split(int pieces);
void print_gauss_linking_integrals();
double brute_force_acn(int views, bool print);
double average_bridge_number(int views, int quiet_above);
int max_plane_crossings(const Vec3& direction);
void make_random_test_link();

// The exact term of the edge pair p1p2, p3p4: the solid angle in *omega (0 when it is not a
// number) and the orientation sign of the pair (-1, 0 or +1).
int exact_pair_term(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, double* omega);

// xing, acn, abn.
void register_acn_commands();
