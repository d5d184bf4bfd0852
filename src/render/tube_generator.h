// The tube generator: sweeps a ring of nsegments points along a path of points, in a frame
// carried along the path with little rotation, and joins consecutive rings by bands of quads
// emitted through surface_primitives. One tube is built at a time: set_tube_path_start(1),
// emit_smoothed_bead_path per bead, then close_tube_loop for a closed path.
#pragma once
#include <array>
#include <vector>

#include "core/vectors.h"

extern int tube_path_starting;
extern Vec3 tube_previous_point, tube_first_point, tube_second_point;
extern Vec3 tube_first_frame[2];     // U and V of the first ring, kept for closing
extern Vec3 tube_previous_frame[2];  // N and B of the last ring
extern bool tube_first_ring_pending;
extern bool tube_twisting;
extern double tube_twist_angle, tube_twist_step;
extern double tube_radius;
extern int tube_ring_offset;

// Ring storage, maxnseg + 1 points each, allocated once by set_nseg_limit: the generator
// uses the first four; the other two belong to the mesh tubes (and the end caps).
enum TubeRing { kPreviousPoints = 0, kCurrentPoints = 1, kCurrentNormals = 2, kPreviousNormals = 3, kSpareRingA = 4,
                kSpareRingB = 5 };
extern std::array<std::vector<Vec3>, 6> tube_ring_buffers;
// Ring direction coefficients (a_k, b_k), k = 0 .. nsegments; normally cos and sin of
// 2 pi k / nsegments, or a trough cross-section while one is installed.
extern std::array<std::vector<double>, 2> tube_circle_tables;
// The limits live with the component commands (nseg, ncur), which clamp records to them.
extern int maxnseg;
extern int maxncur;
extern int trough_installed;

void set_tube_path_start(int flag);
void add_tube_path_point(const Vec3& p);
void close_tube_loop();
void emit_smoothed_bead_path(const Vec3& bead, const Vec3& previous, const Vec3& next);
// The seam of the tube just closed, from the closing ring's point m: par::test_twist is the
// twist (milliradians per path point) to add so that the tube closes on itself.
void measure_closing_twist(int m);
void fill_tube_circle_tables();
// The most segments around a tube and rings along an edge the limits may allow: the rings are
// allocated whole for the limit.
constexpr int kMaxTubeLimit = 100000;
// The limits, each from 3 (1 for rings) to kMaxTubeLimit; another value is refused with
// "!the value of %d is unacceptable".
void set_nseg_limit(int max);
void set_ncur_limit(int max);
void graphics_panic();
// The ring points in use: nsegments, never more than the ring storage holds.
int tube_ring_size();

// The Bezier-tube generator (a curvature-following frame).
void start_bezier_tube(int count);
void add_bezier_tube_point(const Vec3& p);
void emit_bezier_bead_path(const Vec3& bead, const Vec3& previous, const Vec3& next);
