// Small 3-D geometry library: vectors of doubles with their integer and float twins, local
// frames, coordinate conversions, and point, segment, line and plane geometry.
//
// Every operation is a free function on caller-owned storage and allocates nothing: they run
// inside per-bead and per-pair loops. A function that produces a vector takes the output
// first, writes every component of it (unless its comment says otherwise) and returns it.
// Outputs may be the same object as an input everywhere, the cross product and the frame
// builders included: results are computed before they are stored.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

// Three doubles. The bead arrays of the knot store are arrays of Vec3, so the layout is fixed:
// x, y, z contiguous, 24 bytes, no padding.
struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
  double& operator[](int i) { return (&x)[i]; }
  const double& operator[](int i) const { return (&x)[i]; }
  double* data() { return &x; }
  const double* data() const { return &x; }
};
static_assert(sizeof(Vec3) == 3 * sizeof(double), "Vec3 must be three packed doubles");

// Three 32-bit integers: lattice points and lattice steps.
struct IVec3 {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t& operator[](int i) { return (&x)[i]; }
  const std::int32_t& operator[](int i) const { return (&x)[i]; }
};
static_assert(sizeof(IVec3) == 12);

// Three floats: audio data, the Celtic designer and some file sections.
struct FVec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
};
static_assert(sizeof(FVec3) == 12);

// Four doubles (colours with alpha, 4-D values) and four ints.
struct Vec4 {
  double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
  double& operator[](int i) { return (&x)[i]; }
  const double& operator[](int i) const { return (&x)[i]; }
};
static_assert(sizeof(Vec4) == 4 * sizeof(double));
struct IVec4 {
  std::int32_t x = 0, y = 0, z = 0, w = 0;
  std::int32_t& operator[](int i) { return (&x)[i]; }
  const std::int32_t& operator[](int i) const { return (&x)[i]; }
};

// A local frame: nine doubles, the axes u, v, w in that order. w is the frame's direction;
// u and v are completed from it.
struct Frame3 {
  Vec3 u, v, w;
};
static_assert(sizeof(Frame3) == 9 * sizeof(double));

// A 4x4 matrix is sixteen doubles in column-major order, as the graphics library keeps it:
// the element of row i and column j is m[4 * j + i], the translation is m[12..14].
// A 3x3 matrix is nine doubles in row-major order (m[3 * row + column]).

inline constexpr Vec3 kAxisX{1.0, 0.0, 0.0};
inline constexpr Vec3 kAxisY{0.0, 1.0, 0.0};
inline constexpr Vec3 kAxisZ{0.0, 0.0, 1.0};

// Tolerances of the tests below.
inline constexpr double kNearZero = 1e-5;         // near-zero, closeness, parallel, box overlap, ray test
inline constexpr double kUnitLow = 0.99999;       // the unit-length band
inline constexpr double kUnitHigh = 1.00001;
inline constexpr double kDegenerateLength = 1e-7;  // squared segment length, parallel 2-D lines, vertical line

// ---- Construction and conversion ----
Vec3& set_vector(Vec3& out, double x, double y, double z);
Vec3& zero_vector(Vec3& out);
Vec3& copy_vector(Vec3& out, const Vec3& a);
void set_unit_triad(Vec3& x, Vec3& y, Vec3& z);
// f = (X, Y, Z); prints "u [0] is %f\n" with u's first component on standard output.
void set_unit_frame_verbose(Frame3& f);
Frame3& copy_frame(Frame3& out, const Frame3& f);
Vec4& copy_vector4(Vec4& out, const Vec4& a);
IVec4& copy_ivector4(IVec4& out, const IVec4& a);
IVec4& set_ivector4(IVec4& out, int a, int b, int c, int d);
void set_ivector2(int out[2], int x, int y);
FVec3& set_fvector(FVec3& out, double x, double y, double z);
Vec3& fvector_to_vector(Vec3& out, const FVec3& a);
FVec3& vector_to_fvector(FVec3& out, const Vec3& a);
Vec3& ivector_to_vector(Vec3& out, const IVec3& a);
// Each component through round_to_int (nearest, halves away from zero).
IVec3& round_to_ivector(IVec3& out, const Vec3& a);
// out_i = round_to_int(a_i * s).
IVec3& scale_ivector_rounded(IVec3& out, const IVec3& a, double s);

// ---- Vec3 arithmetic ----
Vec3& add_vector(Vec3& out, const Vec3& a, const Vec3& b);
Vec3& subtract_vector(Vec3& out, const Vec3& a, const Vec3& b);  // a - b
Vec3& mult_vector(Vec3& out, const Vec3& a, double s);           // s * a
Vec3& add_to_vector(Vec3& v, double x, double y, double z);      // v += (x, y, z)
Vec3& negate_vector(Vec3& out, const Vec3& a);
Vec3& negate_vector_in_place(Vec3& v);
FVec3& negate_fvector(FVec3& out, const FVec3& a);
FVec3& negate_fvector_in_place(FVec3& v);
Vec3& average_vectors(Vec3& out, const Vec3& a, const Vec3& b);
Vec3& interpolate_vector(Vec3& out, const Vec3& a, const Vec3& b, double t);  // (1 - t) a + t b
double interpolate_scalar(double a, double b, double t);                      // a (1 - t) + b t
Vec3& multiply_vector_in_place(Vec3& a, const Vec3& b);                       // a_i *= b_i
Vec3& abs_vector(Vec3& out, const Vec3& a);
// Componentwise; max_vector(box_max, box_max, p) grows a bounding box.
Vec3& max_vector(Vec3& out, const Vec3& a, const Vec3& b);
Vec3& min_vector(Vec3& out, const Vec3& a, const Vec3& b);
double compute_dot_product(const Vec3& a, const Vec3& b);
Vec3& compute_cross_product(Vec3& out, const Vec3& a, const Vec3& b);
double compute_length(const Vec3& a);
double compute_length_squared(const Vec3& a);
double compute_vector_distance(const Vec3& a, const Vec3& b);
double compute_point_distance(const Vec3& a, const Vec3& b);
double compute_squared_distance(const Vec3& a, const Vec3& b);
// out = a / |a|; when |a| is exactly 0 the output is not written at all.
Vec3& normalize_vector(Vec3& out, const Vec3& a);
// The same; the caller's source line and file are accepted for call sites that pass them.
Vec3& normalize_vector_at_line(Vec3& out, const Vec3& a, int line, const char* file);
// out = a + d (b - a) / |b - a|; when a = b the direction is not divided, so out = a.
Vec3& point_toward(Vec3& out, const Vec3& a, const Vec3& b, double d);
// Two doubles: (x cos - y sin, x sin + y cos).
void rotate_vector_2d(double out[2], const double v[2], double angle);
// In place (v[n mod 3], v[(n+1) mod 3], v[(n+2) mod 3]); a negative n counts backwards.
Vec3& rotate_vector_components(Vec3& v, int n);

// ---- Tests ----
bool is_near_zero_vector(const Vec3& a);                 // every |a_i| <= 1e-5
bool are_vectors_equal(const Vec3& a, const Vec3& b);    // exact
bool are_vectors_close(const Vec3& a, const Vec3& b);    // every |a_i - b_i| <= 1e-5
bool is_parallel(Vec3 a, Vec3 b);                        // |a x b| < 1e-5; a zero vector is parallel to all
bool are_vectors_parallel(const Vec3& a, const Vec3& b);
bool is_unit_vector(const Vec3& a);                      // 0.99999 <= |a| <= 1.00001
// |u|, |v|, |w|, |u x v|, |v x w|, |w x u| all in the unit band; handedness is not tested.
bool is_orthonormal_triad(const Vec3& u, const Vec3& v, const Vec3& w);
// On no axis is max1 + 1e-5 < min2 or max2 + 1e-5 < min1 (touching boxes overlap).
bool do_boxes_overlap(const Vec3& min1, const Vec3& max1, const Vec3& min2, const Vec3& max2);
bool is_behind_plane(const Vec3& p, const Vec3& q, const Vec3& n);  // (p - q) . n < 0
// n_x p_x + n_y p_y + n_z p_z + d > 0; the second form takes the plane as (n_x, n_y, n_z, d).
bool is_above_plane(const Vec3& p, double n_x, double n_y, double n_z, double d);
bool is_above_plane(const Vec3& p, const Vec4& plane);

// ---- IVec3 arithmetic (32-bit integers throughout) ----
IVec3& set_ivector(IVec3& out, int x, int y, int z);
IVec3& copy_ivector(IVec3& out, const IVec3& a);
IVec3& negate_ivector(IVec3& out, const IVec3& a);
IVec3& add_ivector(IVec3& out, const IVec3& a, const IVec3& b);
IVec3& subtract_ivector(IVec3& out, const IVec3& a, const IVec3& b);  // a - b
IVec3& scale_ivector(IVec3& out, const IVec3& a, int n);
IVec3& max_ivector(IVec3& out, const IVec3& a, const IVec3& b);
IVec3& min_ivector(IVec3& out, const IVec3& a, const IVec3& b);
bool are_ivectors_equal(const IVec3& a, const IVec3& b);
bool is_zero_ivector(const IVec3& a);
// round_to_int((a_i + b_i) * 0.5) per component: (1,0,0) and (0,0,0) give (1,0,0).
IVec3& average_ivectors(IVec3& out, const IVec3& a, const IVec3& b);
Vec3& average_ivectors_to_vector(Vec3& out, const IVec3& a, const IVec3& b);  // unrounded
Vec3& subtract_ivector_from_vector(Vec3& out, const Vec3& a, const IVec3& b);

// ---- Frames and perpendiculars ----
// v x X when v_z^2 > v_x^2 + v_y^2, else v x Z; not normalised.
Vec3& make_perpendicular(Vec3& out, const Vec3& v);
// v x X only when v_z^2 > 2000 (v_x^2 + v_y^2), else v x Z.
Vec3& make_perpendicular_near_z(Vec3& out, const Vec3& v);
// u = normalised perpendicular of w (left unchanged when that is 0); v = w x u; w unchanged.
void make_frame_from_direction(Vec3& u, Vec3& v, const Vec3& w);
void make_frame_from_direction_near_z(Vec3& u, Vec3& v, const Vec3& w);
void complete_frame(Frame3& f);        // u and v from w, near-z rule
void complete_frame_plain(Frame3& f);  // u and v from w, first rule
// u' = cos(angle) u + sin(angle) v, then v' = w x u'; w unchanged.
void rotate_frame(Frame3& f, double angle);
Vec3& combine_frame(Vec3& out, const Vec3& c, const Vec3& u, const Vec3& v, const Vec3& w);
Vec3& compute_frame_coordinates(Vec3& out, const Vec3& a, const Vec3& u, const Vec3& v, const Vec3& w);
// n = (b x a) / |b x a| (not divided when 0), out = sin(t) n + cos(t) (a x n).
Vec3& make_perpendicular_at_angle(Vec3& out, const Vec3& a, const Vec3& b, double t);
// (b - a) x (c - a), normalised; a degenerate triangle gives (0, 0, 0).
Vec3& compute_triangle_normal(Vec3& out, const Vec3& a, const Vec3& b, const Vec3& c);

// ---- Random directions, from the program's one generator ----
// Every draw is one rand_uniform and the order of draws is fixed, so seeded runs repeat.
// Draws x, y, z (each -1 + 2u) until the point lies in the unit ball, then normalises.
Vec3& random_unit_vector(Vec3& out);
// Each component rand_real(-r, r), in the order x, y, z.
Vec3& random_vector_in_box(Vec3& out, double r);
// Uniform over the cap of half-angle angle / 2 about +z: cos(theta) = c + (1 - c) u1 with
// c = cos(angle / 2), phi = 2 pi u2 (u1 drawn first).
Vec3& random_cone_direction(Vec3& out, double angle);
// w as by random_unit_vector, u perpendicular to it at a uniformly drawn angle, v = w x u.
void random_frame(Vec3& u, Vec3& v, Vec3& w);
// The option "test" of the random command: draws n directions (1000 when count, the number of
// words after "test", is 0), counts them into the 20 directions of a regular dodecahedron and
// prints the bins ("%2d: %d\n") and the total.
void test_random_directions(int n, int count);

// ---- Coordinates (radians; theta the polar angle from +z, phi the azimuth from +x) ----
Vec3& cylindrical_to_cartesian(Vec3& out, double r, double theta, double z);
void cartesian_to_cylindrical(const Vec3& v, double& r, double& theta, double& z);
Vec3& convert_spherical_to_cartesian(Vec3& out, double r, double theta, double phi);
Vec3& unit_spherical_to_cartesian(Vec3& out, double theta, double phi);
// r = |v|, phi = atan2(y, x), theta = acos(z / r), theta = 0 when r = 0.
void cartesian_to_spherical(const Vec3& v, double& r, double& theta, double& phi);

// ---- Curves ----
// The n + 1 points B(k / n), k = 0 .. n, of the cubic Bezier curve with control points p0 .. p3
// into out[0 .. n], t advanced by adding 1 / n (so the last t may miss 1 by rounding); nothing
// for n < 0.
void bezier_points(Vec3* out, int n, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3);

// ---- Matrices, planes, segments and lines ----
// out_i = sum_j m[4j + i] p_j + m[12 + i] (column-major 4x4).
Vec3& transform_point(Vec3& out, const double m[16], const Vec3& p);
inline Vec3& transform_point(Vec3& out, const std::array<double, 16>& m, const Vec3& p) {
  return transform_point(out, m.data(), p);
}
// Angles about x, y and z in degrees of the rotation in a column-major 4x4 matrix; rz = 0 in
// the gimbal case |m[2]| = 1.
void compute_euler_angles(double& rx, double& ry, double& rz, const double m[16]);
inline void compute_euler_angles(double& rx, double& ry, double& rz, const std::array<double, 16>& m) {
  compute_euler_angles(rx, ry, rz, m.data());
}
// The plane n_x x + n_y y + n_z z + d = 0 through three points, as (n_x, n_y, n_z, d).
Vec4& compute_plane_through_points(Vec4& out, const Vec3& a, const Vec3& b, const Vec3& c);
Vec4& compute_plane_from_rows(Vec4& out, const double rows[9]);
// The sphere through four points p[0..3]. Returns false, outputs untouched, when the points
// lie in one plane (no sphere passes through them).
bool compute_circumsphere(Vec3& centre, double& radius, const Vec3 p[4]);
// The point of segment ab closest to p (parameter clamped to the ends; a segment of squared
// length below 1e-7 counts as the point a); returns its distance from p.
double find_closest_point_on_segment(Vec3& out, const Vec3& p, const Vec3& a, const Vec3& b);
double compute_point_segment_distance(const Vec3& p, const Vec3& a, const Vec3& b);
// Picking in the x-y plane: p inside the rectangle of half-width w around a..b.
bool is_point_near_segment_2d(const Vec3& a, const Vec3& b, const Vec3& p, double w);
// The ray from p along d meets the segment a..b in the x-y plane.
bool does_ray_cross_segment_2d(const Vec3& p, const Vec3& d, const Vec3& a, const Vec3& b);
// (a, b, c) of the line a x + b y + c = 0 through p1 and p2 (the points must differ).
Vec3& compute_line_coefficients_2d(Vec3& out, const Vec3& p1, const Vec3& p2);
// Meeting point (z = 0) of the lines p1p2 and p3p4; false, out untouched, when parallel.
bool intersect_lines_2d(Vec3& out, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4);
// The line k x + y = out.y through two points, out = (k, k x1 + y1, 0); false when vertical.
bool compute_line_from_coordinates_2d(Vec3& out, double x1, double y1, double x2, double y2);
bool is_right_of_line_2d(const Vec3& p, const Vec3& q, const Vec3& d);
bool is_left_of_or_on_line_2d(const Vec3& p, const Vec3& q, const Vec3& d);
// L = |a - b|, theta = pi - acos(r / L), out = r cos(theta) (a - b) / L + r sin(theta) c.
Vec3& compute_circle_offset(Vec3& out, const Vec3& a, const Vec3& b, const Vec3& c, double r);

// A point between beads of the knot store: with k = floor(t) and f = t - k,
// out = (1 - f) P[k] + f P[next(k)]. False, out untouched, when k < 0 or k > bead_capacity
// (the spare bead at index bead_capacity is valid).
bool point_at_bead_parameter(Vec3& out, double t);

// ---- Printers (through print_message unless said otherwise) ----
void print_labelled_vector(const char* label, const Vec3& v);  // "%s%.5f, %.5f, %.5f"
void print_vector_line(const Vec3& v);                          // "%f %f %f\n"
void print_vector_tuple(const Vec3& v);                         // "(%f, %f, %f)"
void print_vector_with_length(const Vec3& v);                   // "(%f, %f, %f)" then ", len = %f"
void print_labelled_vector4(const char* label, double a, double b, double c, double d);  // "%s: %f %f %f %f\n"
void print_labelled_vector4(const char* label, const Vec4& v);
void print_triad(const Vec3& u, const Vec3& v, const Vec3& w);
void write_vector(FILE* file, const Vec3& v);  // " %f %f %f "
// Standard output: "v %f " then "mv %f %f" with m v and v (trace of the 4-D surface loader).
void print_v_mv(double v, double m);
// Empty trace points of the 4-D surface loader and of the test command.
void trace_stub();
void trace_vector4_stub(const char* label, const Vec4& v);
void test_stub();

// The sub-test "triad" of the test command: reads a rotation from "rtriad.k" and a clasp
// record from "rays.dat" and draws the rotated ray.
void test_rotated_triad();
