/*
 * Does the program's vector geometry: arithmetic, frames, random directions, coordinate changes,
 * planes, segments and 2D lines, with printers and two test commands on top. Results go to an out
 * reference that is often returned as well, so calls can be nested. Where a function ends in
 * set_vector, the three values are computed before the first is stored, which lets out be one of
 * the inputs. Angles are in radians except the Euler angles, which come out in degrees. Shared
 * state enters through the bead tables, read for points along the knot, and through the random
 * generator, whose draw order must stay fixed.
 */
#include "core/vectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Both ends count as inside. A NaN length fails the comparisons and is not taken as unit.
inline bool in_unit_band(double length) { return length >= kUnitLow && length <= kUnitHigh; }
// This is |a| |b| times the sine of the angle between them, so it is 0 for parallel or opposite
// vectors and also when either one is zero.
inline double cross_length(const Vec3& a, const Vec3& b) {
  Vec3 c;
  return compute_length(compute_cross_product(c, a, b));
}
}  // namespace

// ---- Construction and conversion ----
Vec3& set_vector(Vec3& out, double x, double y, double z) {
  out.x = x;
  out.y = y;
  out.z = z;
  return out;
}
Vec3& zero_vector(Vec3& out) { return set_vector(out, 0.0, 0.0, 0.0); }
Vec3& copy_vector(Vec3& out, const Vec3& a) { return out = a; }
void set_unit_triad(Vec3& x, Vec3& y, Vec3& z) {
  x = kAxisX;
  y = kAxisY;
  z = kAxisZ;
}
void set_unit_frame_verbose(Frame3& f) {
  set_unit_triad(f.u, f.v, f.w);
  std::printf("u [0] is %f\n", f.u.x);
}
Frame3& copy_frame(Frame3& out, const Frame3& f) { return out = f; }
Vec4& copy_vector4(Vec4& out, const Vec4& a) { return out = a; }
IVec4& copy_ivector4(IVec4& out, const IVec4& a) { return out = a; }
IVec4& set_ivector4(IVec4& out, int a, int b, int c, int d) {
  out = IVec4{a, b, c, d};
  return out;
}
void set_ivector2(int out[2], int x, int y) {
  out[0] = x;
  out[1] = y;
}
FVec3& set_fvector(FVec3& out, double x, double y, double z) {
  out = FVec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  return out;
}
Vec3& fvector_to_vector(Vec3& out, const FVec3& a) { return set_vector(out, a.x, a.y, a.z); }
FVec3& vector_to_fvector(FVec3& out, const Vec3& a) { return set_fvector(out, a.x, a.y, a.z); }
Vec3& ivector_to_vector(Vec3& out, const IVec3& a) { return set_vector(out, a.x, a.y, a.z); }
// round_to_int sends halves away from zero and holds values beyond the range of int at its ends,
// so no component can overflow here.
IVec3& round_to_ivector(IVec3& out, const Vec3& a) {
  return set_ivector(out, round_to_int(a.x), round_to_int(a.y), round_to_int(a.z));
}
// The product is formed in double and rounded once: 3 times 0.5 gives 2, and -3 times 0.5 gives
// -2.
IVec3& scale_ivector_rounded(IVec3& out, const IVec3& a, double s) {
  return set_ivector(out, round_to_int(a.x * s), round_to_int(a.y * s), round_to_int(a.z * s));
}

// ---- Vec3 arithmetic ----
Vec3& add_vector(Vec3& out, const Vec3& a, const Vec3& b) { return set_vector(out, a.x + b.x, a.y + b.y, a.z + b.z); }
Vec3& subtract_vector(Vec3& out, const Vec3& a, const Vec3& b) {
  return set_vector(out, a.x - b.x, a.y - b.y, a.z - b.z);
}
Vec3& mult_vector(Vec3& out, const Vec3& a, double s) { return set_vector(out, s * a.x, s * a.y, s * a.z); }
Vec3& add_to_vector(Vec3& v, double x, double y, double z) {
  v.x += x;
  v.y += y;
  v.z += z;
  return v;
}
Vec3& negate_vector(Vec3& out, const Vec3& a) { return set_vector(out, -a.x, -a.y, -a.z); }
Vec3& negate_vector_in_place(Vec3& v) { return negate_vector(v, v); }
FVec3& negate_fvector(FVec3& out, const FVec3& a) {
  out = FVec3{-a.x, -a.y, -a.z};
  return out;
}
FVec3& negate_fvector_in_place(FVec3& v) { return negate_fvector(v, v); }
Vec3& average_vectors(Vec3& out, const Vec3& a, const Vec3& b) {
  return set_vector(out, (a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5);
}
Vec3& interpolate_vector(Vec3& out, const Vec3& a, const Vec3& b, double t) {
  const double s = 1.0 - t;
  return set_vector(out, s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z);
}
double interpolate_scalar(double a, double b, double t) { return a * (1.0 - t) + b * t; }
Vec3& multiply_vector_in_place(Vec3& a, const Vec3& b) {
  a.x *= b.x;
  a.y *= b.y;
  a.z *= b.z;
  return a;
}
Vec3& abs_vector(Vec3& out, const Vec3& a) { return set_vector(out, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)); }
// Works on each component by itself, so the result may be neither a nor b. When the comparison
// fails, as with a NaN in a, the component of b is taken.
Vec3& max_vector(Vec3& out, const Vec3& a, const Vec3& b) {
  return set_vector(out, a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
Vec3& min_vector(Vec3& out, const Vec3& a, const Vec3& b) {
  return set_vector(out, a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
double compute_dot_product(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3& compute_cross_product(Vec3& out, const Vec3& a, const Vec3& b) {
  return set_vector(out, a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double compute_length_squared(const Vec3& a) { return compute_dot_product(a, a); }
double compute_length(const Vec3& a) { return std::sqrt(compute_length_squared(a)); }
double compute_squared_distance(const Vec3& a, const Vec3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
double compute_vector_distance(const Vec3& a, const Vec3& b) { return std::sqrt(compute_squared_distance(a, b)); }
double compute_point_distance(const Vec3& a, const Vec3& b) { return compute_vector_distance(a, b); }
Vec3& normalize_vector(Vec3& out, const Vec3& a) {
  const double length = compute_length(a);
  // There is no direction to return, so out keeps its earlier contents. An in-place call thus
  // leaves the zero vector, which the frame and normal functions below pass on; a caller with a
  // separate out must set it beforehand.
  if (length == 0.0) return out;
  return mult_vector(out, a, 1.0 / length);
}
// The line number and name are ignored; the result is that of normalize_vector.
Vec3& normalize_vector_at_line(Vec3& out, const Vec3& a, int, const char*) { return normalize_vector(out, a); }
// Moves from a by the distance d towards b, without stopping at b: from the origin towards (0, 0,
// 10) with d = 3 gives (0, 0, 3). A negative d moves away from b. When a equals b the direction
// stays zero and the result is a.
Vec3& point_toward(Vec3& out, const Vec3& a, const Vec3& b, double d) {
  Vec3 direction;
  subtract_vector(direction, b, a);
  normalize_vector(direction, direction);
  return set_vector(out, a.x + d * direction.x, a.y + d * direction.y, a.z + d * direction.z);
}
void rotate_vector_2d(double out[2], const double v[2], double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Both inputs are saved first, so out and v may be the same array.
  const double x = v[0], y = v[1];
  out[0] = x * c - y * s;
  out[1] = x * s + y * c;
}
Vec3& rotate_vector_components(Vec3& v, int n) {
  // The remainder of a negative int is negative in C++, so it is shifted into 0..2: n = -1 gives k
  // = 2. With v = (1, 2, 3), n = 1 gives (2, 3, 1) and n = -1 gives (3, 1, 2).
  const int k = ((n % 3) + 3) % 3;
  const Vec3 old = v;
  return set_vector(v, old[k], old[(k + 1) % 3], old[(k + 2) % 3]);
}

// ---- Tests ----
bool is_near_zero_vector(const Vec3& a) {
  return std::fabs(a.x) <= kNearZero && std::fabs(a.y) <= kNearZero && std::fabs(a.z) <= kNearZero;
}
bool are_vectors_equal(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool are_vectors_close(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) <= kNearZero && std::fabs(a.y - b.y) <= kNearZero && std::fabs(a.z - b.z) <= kNearZero;
}
// The limit is absolute, not relative to the lengths, so two very short vectors pass at any angle.
// Opposite directions pass too.
bool is_parallel(Vec3 a, Vec3 b) { return cross_length(a, b) < kNearZero; }
bool are_vectors_parallel(const Vec3& a, const Vec3& b) { return cross_length(a, b) < kNearZero; }
bool is_unit_vector(const Vec3& a) { return in_unit_band(compute_length(a)); }
// Once the lengths are near 1, each cross product length is the sine of the angle between two
// vectors, and it is near 1 only close to a right angle. The handedness is not tested, so a
// left-handed triad passes as well.
bool is_orthonormal_triad(const Vec3& u, const Vec3& v, const Vec3& w) {
  return in_unit_band(compute_length(u)) && in_unit_band(compute_length(v)) && in_unit_band(compute_length(w)) &&
         in_unit_band(cross_length(u, v)) && in_unit_band(cross_length(v, w)) && in_unit_band(cross_length(w, u));
}
bool do_boxes_overlap(const Vec3& min1, const Vec3& max1, const Vec3& min2, const Vec3& max2) {
  // Two boxes are apart as soon as one axis separates them. The gap must exceed kNearZero, so
  // boxes that just touch count as overlapping.
  for (int k = 0; k < 3; ++k)
    if (max1[k] + kNearZero < min2[k] || max2[k] + kNearZero < min1[k]) return false;
  return true;
}
// A point exactly on the plane through q is not behind it. The normal n need not be a unit vector,
// since only the sign is used.
bool is_behind_plane(const Vec3& p, const Vec3& q, const Vec3& n) {
  Vec3 d;
  return compute_dot_product(subtract_vector(d, p, q), n) < 0.0;
}
// The plane is n . p + d = 0, and a point on it is not above. This is the form that
// compute_plane_through_points produces.
bool is_above_plane(const Vec3& p, double n_x, double n_y, double n_z, double d) {
  return n_x * p.x + n_y * p.y + n_z * p.z + d > 0.0;
}
bool is_above_plane(const Vec3& p, const Vec4& plane) { return is_above_plane(p, plane.x, plane.y, plane.z, plane.w); }

// ---- IVec3 arithmetic ----
IVec3& set_ivector(IVec3& out, int x, int y, int z) {
  out = IVec3{x, y, z};
  return out;
}
IVec3& copy_ivector(IVec3& out, const IVec3& a) { return out = a; }
IVec3& negate_ivector(IVec3& out, const IVec3& a) { return set_ivector(out, -a.x, -a.y, -a.z); }
IVec3& add_ivector(IVec3& out, const IVec3& a, const IVec3& b) {
  return set_ivector(out, a.x + b.x, a.y + b.y, a.z + b.z);
}
IVec3& subtract_ivector(IVec3& out, const IVec3& a, const IVec3& b) {
  return set_ivector(out, a.x - b.x, a.y - b.y, a.z - b.z);
}
IVec3& scale_ivector(IVec3& out, const IVec3& a, int n) { return set_ivector(out, a.x * n, a.y * n, a.z * n); }
IVec3& max_ivector(IVec3& out, const IVec3& a, const IVec3& b) {
  return set_ivector(out, a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
IVec3& min_ivector(IVec3& out, const IVec3& a, const IVec3& b) {
  return set_ivector(out, a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
bool are_ivectors_equal(const IVec3& a, const IVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool is_zero_ivector(const IVec3& a) { return a.x == 0 && a.y == 0 && a.z == 0; }
IVec3& average_ivectors(IVec3& out, const IVec3& a, const IVec3& b) {
  // Summed in double: two large coordinates must not overflow before halving.
  return set_ivector(out, round_to_int((static_cast<double>(a.x) + b.x) * 0.5),
                     round_to_int((static_cast<double>(a.y) + b.y) * 0.5),
                     round_to_int((static_cast<double>(a.z) + b.z) * 0.5));
}
// Keeps the halves that average_ivectors rounds: 1 and 2 give 1.5 here and 2 there. The sum is
// formed in double so that it cannot overflow an int.
Vec3& average_ivectors_to_vector(Vec3& out, const IVec3& a, const IVec3& b) {
  return set_vector(out, (static_cast<double>(a.x) + b.x) / 2.0, (static_cast<double>(a.y) + b.y) / 2.0,
                    (static_cast<double>(a.z) + b.z) / 2.0);
}
Vec3& subtract_ivector_from_vector(Vec3& out, const Vec3& a, const IVec3& b) {
  return set_vector(out, a.x - b.x, a.y - b.y, a.z - b.z);
}

// ---- Frames and perpendiculars ----
Vec3& make_perpendicular(Vec3& out, const Vec3& v) {
  // Crossing with the axis further from v keeps the result well away from zero: the angle to the
  // chosen axis is at least 45 degrees, so the length is at least |v| / sqrt(2). The result is not
  // normalized.
  const bool along_z = v.z * v.z > v.x * v.x + v.y * v.y;
  return compute_cross_product(out, v, along_z ? kAxisX : kAxisZ);
}
Vec3& make_perpendicular_near_z(Vec3& out, const Vec3& v) {
  // Only a direction very close to z is crossed with X: tubes along z keep a stable frame.
  const bool near_z = v.z * v.z > 2000.0 * (v.x * v.x + v.y * v.y);
  return compute_cross_product(out, v, near_z ? kAxisX : kAxisZ);
}
// Gives a right-handed frame with u x v along w. The vector w must be of unit length, because v =
// w x u takes its length from w and only u is normalized.
void make_frame_from_direction(Vec3& u, Vec3& v, const Vec3& w) {
  // Copied because u or v may be the same object as w, which the first write would destroy.
  const Vec3 direction = w;
  Vec3 p;
  normalize_vector(u, make_perpendicular(p, direction));
  compute_cross_product(v, direction, u);
}
void make_frame_from_direction_near_z(Vec3& u, Vec3& v, const Vec3& w) {
  const Vec3 direction = w;
  Vec3 p;
  normalize_vector(u, make_perpendicular_near_z(p, direction));
  compute_cross_product(v, direction, u);
}
// Set f.w to a unit vector first; u and v are overwritten. This uses the near-z rule, while
// complete_frame_plain switches axis at 45 degrees, so the two can give different u for the same
// w.
void complete_frame(Frame3& f) { make_frame_from_direction_near_z(f.u, f.v, f.w); }
void complete_frame_plain(Frame3& f) { make_frame_from_direction(f.u, f.v, f.w); }
// Turns u towards v about w by the angle, leaving w alone. The frame must be orthonormal on entry.
void rotate_frame(Frame3& f, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  set_vector(f.u, c * f.u.x + s * f.v.x, c * f.u.y + s * f.v.y, c * f.u.z + s * f.v.z);
  // Taken from the new u, which keeps the frame right-handed without saving the old one. A quarter
  // turn gives u = old v and v = -old u.
  compute_cross_product(f.v, f.w, f.u);
}
// Builds c.x u + c.y v + c.z w. For an orthonormal u, v, w it undoes compute_frame_coordinates.
Vec3& combine_frame(Vec3& out, const Vec3& c, const Vec3& u, const Vec3& v, const Vec3& w) {
  const Vec3 k = c;
  return set_vector(out, k.x * u.x + k.y * v.x + k.z * w.x, k.x * u.y + k.y * v.y + k.z * w.y,
                    k.x * u.z + k.y * v.z + k.z * w.z);
}
// Dot products give the coordinates only when u, v, w are orthonormal; for a skewed frame
// combine_frame would not bring a back.
Vec3& compute_frame_coordinates(Vec3& out, const Vec3& a, const Vec3& u, const Vec3& v, const Vec3& w) {
  return set_vector(out, compute_dot_product(a, u), compute_dot_product(a, v), compute_dot_product(a, w));
}
// The angle t is measured around a, starting from the part of b perpendicular to a and turning
// towards b x a. The vector a must be of unit length for a unit result. With a along z and b along
// x, t = 0 gives the x axis and t = pi / 2 gives the negative y axis.
Vec3& make_perpendicular_at_angle(Vec3& out, const Vec3& a, const Vec3& b, double t) {
  Vec3 n, an;
  compute_cross_product(n, b, a);
  // When b x a is exactly zero, n stays zero, so the result is the zero vector.
  normalize_vector(n, n);
  compute_cross_product(an, a, n);
  const double s = std::sin(t), c = std::cos(t);
  return set_vector(out, s * n.x + c * an.x, s * n.y + c * an.y, s * n.z + c * an.z);
}
// The normal points to the side from which a, b, c run counterclockwise. Points whose cross
// product is exactly zero give the zero vector.
Vec3& compute_triangle_normal(Vec3& out, const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 ab, ac, n;
  subtract_vector(ab, b, a);
  subtract_vector(ac, c, a);
  compute_cross_product(n, ab, ac);
  normalize_vector(n, n);
  return out = n;
}

// ---- Random directions (every draw is one rand_uniform; the order of draws is fixed so that
// seeded runs repeat) ----
Vec3& random_unit_vector(Vec3& out) {
  double x, y, z, r2;
  // Points of the cube outside the unit ball are redrawn, because normalizing them would favour
  // the cube's corners. The ball fills pi / 6 of the cube, so a direction takes about 1.9 rounds
  // on average and the number of draws varies from call to call.
  do {
    x = -1.0 + 2.0 * rand_uniform();
    y = -1.0 + 2.0 * rand_uniform();
    z = -1.0 + 2.0 * rand_uniform();
    r2 = x * x + y * y + z * z;
  } while (r2 > 1.0);
  set_vector(out, x, y, z);
  return normalize_vector(out, out);
}
Vec3& random_vector_in_box(Vec3& out, double r) {
  // Drawn in separate statements because C++ does not fix the order in which function arguments
  // are evaluated. Moving the draws into the set_vector call could swap coordinates between
  // builds.
  const double x = rand_real(-r, r);
  const double y = rand_real(-r, r);
  const double z = rand_real(-r, r);
  return set_vector(out, x, y, z);
}
// The cone opens around the z axis and angle is its full opening, hence the half. An angle of 2 pi
// gives c = -1 and covers the whole sphere.
Vec3& random_cone_direction(Vec3& out, double angle) {
  const double c = std::cos(angle / 2.0);
  // A cosine spread evenly between c and 1 spreads the directions evenly over the area of the cap;
  // an evenly drawn angle would crowd them near the axis.
  const double cos_theta = c + (1.0 - c) * rand_uniform();
  const double phi = 2.0 * kPi * rand_uniform();
  // Rounding can push the cosine slightly past 1, and the square root would then be NaN without
  // the floor at 0.
  const double sin_theta = std::sqrt(std::max(0.0, 1.0 - cos_theta * cos_theta));
  return set_vector(out, sin_theta * std::cos(phi), sin_theta * std::sin(phi), cos_theta);
}
// Draws the direction w first and then one angle for the turn about it, so the frame is random in
// all its three degrees of freedom. Here p and q are a fixed perpendicular pair for w, and v = w x
// u makes the frame right-handed.
void random_frame(Vec3& u, Vec3& v, Vec3& w) {
  random_unit_vector(w);
  Vec3 p, q;
  make_perpendicular(p, w);
  normalize_vector(p, p);
  compute_cross_product(q, w, p);
  const double alpha = 2.0 * kPi * rand_uniform();
  const double c = std::cos(alpha), s = std::sin(alpha);
  set_vector(u, c * p.x + s * q.x, c * p.y + s * q.y, c * p.z + s * q.z);
  compute_cross_product(v, w, u);
}

namespace {
// The 20 vertices of a regular dodecahedron on the unit sphere, in antipodal pairs: direction
// 19 - i is the negative of direction i.
const std::array<Vec3, 20>& dodecahedron_directions() {
  // Built on the first call and kept, so later calls return the same array.
  static const std::array<Vec3, 20> directions = [] {
    const double phi = (1.0 + std::sqrt(5.0)) / 2.0, inv = 1.0 / phi;
    std::vector<Vec3> all;
    for (int a : {-1, 1})
      for (int b : {-1, 1}) {
        // Each of the four (a, b) sign pairs adds two cube corners and three points on the
        // coordinate planes, 20 in all. Every one has length sqrt(3), since phi^2 + 1 / phi^2 = 3,
        // so normalizing keeps the shape regular.
        for (int c : {-1, 1}) all.push_back(Vec3{double(a), double(b), double(c)});
        all.push_back(Vec3{0.0, a * inv, b * phi});
        all.push_back(Vec3{a * inv, b * phi, 0.0});
        all.push_back(Vec3{a * phi, 0.0, b * inv});
      }
    std::array<Vec3, 20> out{};
    int k = 0;
    for (const Vec3& d : all) {
      // One of each antipodal pair: the one whose first non-zero coordinate is negative.
      const double lead = d.x != 0.0 ? d.x : d.y != 0.0 ? d.y : d.z;
      if (lead > 0.0) continue;
      normalize_vector(out[k], d);
      // The ten kept directions fill slots 0 to 9 and their negatives slots 19 down to 10, so
      // every slot is written once.
      negate_vector(out[19 - k], out[k]);
      ++k;
    }
    return out;
  }();
  return directions;
}
}  // namespace

// Sorts random unit vectors by the nearest of the 20 directions and prints the tally, to show
// whether they are evenly spread. With no argument (count below 1) it draws 1000, about 50 to each
// bin if they are even. A zero or negative n prints empty bins.
void test_random_directions(int n, int count) {
  const int draws = count >= 1 ? n : 1000;
  const auto& directions = dodecahedron_directions();
  std::array<int, 20> bins{};
  int total = 0;
  for (int k = 0; k < draws; ++k) {
    Vec3 v;
    random_unit_vector(v);
    int best = 0;
    // Below any dot product of two unit vectors, so the first direction is always accepted as the
    // starting best.
    double best_dot = -2.0;
    for (int d = 0; d < 20; ++d) {
      const double dot = compute_dot_product(v, directions[d]);
      // For unit vectors the largest dot product means the smallest angle. On a tie the lower
      // index keeps the vector.
      if (dot > best_dot) {
        best_dot = dot;
        best = d;
      }
    }
    ++bins[best];
    ++total;
  }
  for (int d = 0; d < 20; ++d) print_message(format_text("%2d: %d\n", d, bins[d]));
  print_message(format_text("   ----------\n   %d\n", total));
}

// ---- Coordinates ----
Vec3& cylindrical_to_cartesian(Vec3& out, double r, double theta, double z) {
  return set_vector(out, r * std::cos(theta), r * std::sin(theta), z);
}
void cartesian_to_cylindrical(const Vec3& v, double& r, double& theta, double& z) {
  // Copied because r, theta or z may refer to components of v itself.
  const Vec3 p = v;
  r = std::sqrt(p.x * p.x + p.y * p.y);
  theta = std::atan2(p.y, p.x);
  z = p.z;
}
// Here theta is measured from the z axis and phi around it from the x axis: theta = 0 gives (0, 0,
// r) whatever phi is.
Vec3& convert_spherical_to_cartesian(Vec3& out, double r, double theta, double phi) {
  const double s = std::sin(theta);
  return set_vector(out, r * s * std::cos(phi), r * s * std::sin(phi), r * std::cos(theta));
}
Vec3& unit_spherical_to_cartesian(Vec3& out, double theta, double phi) {
  return convert_spherical_to_cartesian(out, 1.0, theta, phi);
}
void cartesian_to_spherical(const Vec3& v, double& r, double& theta, double& phi) {
  const Vec3 p = v;
  r = compute_length(p);
  phi = std::atan2(p.y, p.x);
  // The zero vector has no direction, and the test avoids dividing 0 by 0. Otherwise theta lies in
  // 0..pi, and phi from atan2 in -pi..pi.
  theta = r == 0.0 ? 0.0 : std::acos(p.z / r);
}

// ---- Curves ----
void bezier_points(Vec3* out, int n, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  if (n < 0) return;
  const Vec3 c0 = p0, c1 = p1, c2 = p2, c3 = p3;  // out may overlap the control points
  const double dt = n > 0 ? 1.0 / n : 0.0;
  double t = 0.0;
  // The parameter is summed step by step, so the last point equals p3 only up to rounding; do not
  // test it for equality.
  for (int k = 0; k <= n; ++k, t += dt) {
    const double s = 1.0 - t;
    // The four weights add up to 1 for any t. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const double b0 = s * s * s, b1 = 3.0 * t * s * s, b2 = 3.0 * t * t * s, b3 = t * t * t;
    for (int i = 0; i < 3; ++i) out[k][i] = b0 * c0[i] + b1 * c1[i] + b2 * c2[i] + b3 * c3[i];
  }
}

// ---- Matrices, planes, segments and lines ----
Vec3& transform_point(Vec3& out, const double m[16], const Vec3& p) {
  const Vec3 q = p;
  return set_vector(out, m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12], m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13],
                    m[2] * q.x + m[6] * q.y + m[10] * q.z + m[14]);
}

// Takes the upper 3x3 part, column by column, as Rz Ry Rx with the x turn applied first, so that
// m[2] is -sin(y). It must be a pure rotation, since a scale would distort m[2]. For example m[2]
// = -0.5 gives ry = 30.
void compute_euler_angles(double& rx, double& ry, double& rz, const double m[16]) {
  double x, y, z;
  // The gimbal case also takes elements that rounding pushed just past 1, where asin has no value.
  if (std::fabs(m[2]) >= 1.0) {
    // With y at a quarter turn the x and z turns share one axis and only their combination can be
    // told. Fixing z at 0 puts all of it into x.
    z = 0.0;
    if (m[2] < 0.0) {
      y = kPi / 2.0;
      x = z + std::atan2(m[4], m[8]);
    } else {
      y = -kPi / 2.0;
      x = std::atan2(-m[4], -m[8]) - z;
    }
  } else {
    const double theta = std::asin(m[2]);
    y = -theta;
    // The arcsine lies between -90 and 90 degrees, so this cosine is positive and dividing both
    // atan2 arguments by it leaves the angle unchanged.
    const double c = std::cos(theta);
    x = std::atan2(m[6] / c, m[10] / c);
    z = std::atan2(m[1] / std::cos(y), m[0] / std::cos(y));
  }
  rx = x * kDegreesPerRadian;
  ry = y * kDegreesPerRadian;
  rz = z * kDegreesPerRadian;
}

// With M the matrix of rows a, b, c: d = -det M, and n_k the determinant of M with its column k
// replaced by ones. Those determinants are the components of (b - a) x (c - a), and det M is
// that normal dotted with a, which is how they are computed here.
Vec4& compute_plane_through_points(Vec4& out, const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 ab, ac, n;
  subtract_vector(ab, b, a);
  subtract_vector(ac, c, a);
  compute_cross_product(n, ab, ac);
  // The normal is left unnormalized; its length is twice the triangle's area, and points on one
  // line give all zeros. For (1, 0, 0), (0, 1, 0), (0, 0, 1) the result is (1, 1, 1, -1), the
  // plane x + y + z = 1.
  const double d = -compute_dot_product(n, a);
  out = Vec4{n.x, n.y, n.z, d};
  return out;
}
Vec4& compute_plane_from_rows(Vec4& out, const double rows[9]) {
  const Vec3 a{rows[0], rows[1], rows[2]}, b{rows[3], rows[4], rows[5]}, c{rows[6], rows[7], rows[8]};
  return compute_plane_through_points(out, a, b, c);
}

// Solves (p_i - p_0) . c = (|p_i|^2 - |p_0|^2) / 2 for i = 1, 2, 3 by Cramer's rule.
bool compute_circumsphere(Vec3& centre, double& radius, const Vec3 p[4]) {
  Vec3 r1, r2, r3;
  subtract_vector(r1, p[1], p[0]);
  subtract_vector(r2, p[2], p[0]);
  subtract_vector(r3, p[3], p[0]);
  // These three cross products serve twice: one gives the determinant, and together they form the
  // inverse of the matrix with rows r1, r2, r3, up to division by it.
  Vec3 c23, c31, c12;
  compute_cross_product(c23, r2, r3);
  compute_cross_product(c31, r3, r1);
  compute_cross_product(c12, r1, r2);
  const double det = compute_dot_product(r1, c23);
  // Four points in one plane have no single sphere. On a false return centre and radius keep their
  // old values.
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double l0 = compute_length_squared(p[0]);
  const double h1 = (compute_length_squared(p[1]) - l0) * 0.5;
  const double h2 = (compute_length_squared(p[2]) - l0) * 0.5;
  const double h3 = (compute_length_squared(p[3]) - l0) * 0.5;
  Vec3 c;
  // For the origin and the points at 2 on each axis, every h is 2 and det is 8, so each coordinate
  // is 2 * 4 / 8 = 1 and the radius becomes sqrt(3).
  for (int k = 0; k < 3; ++k) c[k] = (h1 * c23[k] + h2 * c31[k] + h3 * c12[k]) / det;
  radius = compute_vector_distance(p[0], c);
  centre = c;
  return true;
}

double find_closest_point_on_segment(Vec3& out, const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 ab, ap;
  subtract_vector(ab, b, a);
  subtract_vector(ap, p, a);
  // Copies, because out may be the same object as p, a or b and the distance is taken after out is
  // written.
  const Vec3 point = p, start = a, end = b;
  const double l2 = compute_length_squared(ab);
  // The squared length is what is compared. So short a segment is treated as the point a, which
  // avoids dividing by nearly zero below.
  if (l2 < kDegenerateLength) {
    out = start;
    return compute_vector_distance(point, start);
  }
  // The position along the segment is s / l2, so comparing s with 0 and l2 finds the ends without
  // a division. For a = (0, 0, 0), b = (4, 0, 0), p = (1, 3, 0): l2 = 16, s = 4, f = 0.25, the
  // point is (1, 0, 0) and the distance 3.
  const double s = compute_dot_product(ab, ap);
  if (s > l2) {
    out = end;
    return compute_vector_distance(point, end);
  }
  if (s < 0.0) {
    out = start;
    return compute_vector_distance(point, start);
  }
  const double f = s / l2;
  set_vector(out, start.x + f * ab.x, start.y + f * ab.y, start.z + f * ab.z);
  return compute_vector_distance(out, point);
}
double compute_point_segment_distance(const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 discarded;
  return find_closest_point_on_segment(discarded, p, a, b);
}

// Tests a strip of half-width w around the segment in the xy plane. Keep a and b at the same z: d
// is normalized in three dimensions, and only then are its x and y parts of unit length and s2
// equal to 1. Equal end points give false.
bool is_point_near_segment_2d(const Vec3& a, const Vec3& b, const Vec3& p, double w) {
  Vec3 d;
  subtract_vector(d, b, a);
  normalize_vector(d, d);
  const double sx = -d.y, sy = d.x;
  const double s2 = sx * sx + sy * sy;
  const double pa_x = p.x - a.x, pa_y = p.y - a.y;
  const double pb_x = p.x - b.x, pb_y = p.y - b.y;
  // The strip is open at a and closed at b, so where two segments continue in a straight line a
  // point at the joint belongs to just one. Written as negated tests, both conditions also reject
  // NaN.
  if (!(pa_x * d.x + pa_y * d.y > 0.0)) return false;
  if (!(pb_x * d.x + pb_y * d.y <= 0.0)) return false;
  const double side = pa_x * sx + pa_y * sy;
  // The sides are half-open as well: a point at -w is inside and one at +w is not.
  return -w * s2 <= side && side < w * s2;
}

// Solves p + t d = a + s (b - a) in the xy plane. For p = (0, 0), d = (1, 0), a = (2, -1), b = (2,
// 1) it finds det = 2, s = 0.5 and t = 2, a hit.
bool does_ray_cross_segment_2d(const Vec3& p, const Vec3& d, const Vec3& a, const Vec3& b) {
  const double ex = b.x - a.x, ey = b.y - a.y;
  const double det = d.x * ey - d.y * ex;
  // A ray parallel to the segment counts as missing it, even when it runs along it. The negated
  // form also rejects NaN.
  if (!(std::fabs(det) >= kNearZero)) return false;
  const double qx = p.x - a.x, qy = p.y - a.y;
  const double s = (d.x * qy - d.y * qx) / det;
  const double t = (ex * qy - ey * qx) / det;
  // Both ends belong to the segment, so a ray through a joint hits both neighbours; a caller that
  // counts crossings must allow for that.
  return s >= 0.0 && s <= 1.0 && t >= 0.0;
}

// Gives a, b, c with a x + b y + c = 0. Dividing by the larger coordinate difference makes one
// coefficient 1 and keeps the other within -1..1, so steep and flat lines are handled alike. For
// (0, 0) and (2, 1) it gives a = -0.5, b = 1.
Vec3& compute_line_coefficients_2d(Vec3& out, const Vec3& p1, const Vec3& p2) {
  const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
  double a, b;
  if (std::fabs(x1 - x2) > std::fabs(y1 - y2)) {
    b = 1.0;
    a = (y2 - y1) / (x1 - x2);
  } else {
    a = 1.0;
    b = (x2 - x1) / (y1 - y2);
  }
  return set_vector(out, a, b, -a * x1 - b * y1);
}

bool intersect_lines_2d(Vec3& out, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
  Vec3 l1, l2;
  compute_line_coefficients_2d(l1, p1, p2);
  compute_line_coefficients_2d(l2, p3, p4);
  const double det = l1.x * l2.y - l2.x * l1.y;
  // Also false when a line was degenerate (two equal points give no finite coefficients).
  if (!(std::fabs(det) >= kDegenerateLength)) return false;
  // The lines are endless, so the crossing may lie outside both pairs of points. On a false return
  // above, out is unchanged.
  set_vector(out, (l1.y * l2.z - l1.z * l2.y) / det, (l1.z * l2.x - l2.z * l1.x) / det, 0.0);
  return true;
}

// The line is y = out.y - out.x * x, so out.x is the negated slope: (0, 1) and (2, 5) give k = -2
// and a constant of 1. The constant stands on the other side from that of
// compute_line_coefficients_2d, so the two results cannot be mixed. Nearly vertical lines have no
// such form and give false.
bool compute_line_from_coordinates_2d(Vec3& out, double x1, double y1, double x2, double y2) {
  if (std::fabs(x1 - x2) < kDegenerateLength) return false;
  const double k = (y2 - y1) / (x1 - x2);
  set_vector(out, k, k * x1 + y1, 0.0);
  return true;
}

// Right is meant looking along d with y pointing up: for d = (0, 1) from the origin, (1, 0) is on
// the right. A point on the line is not, and so falls to the companion test below.
bool is_right_of_line_2d(const Vec3& p, const Vec3& q, const Vec3& d) {
  return (p.x - q.x) * d.y - (p.y - q.y) * d.x > 0.0;
}
bool is_left_of_or_on_line_2d(const Vec3& p, const Vec3& q, const Vec3& d) { return !is_right_of_line_2d(p, q, d); }

// Gives the offset from a to the point where a tangent from b touches the circle of radius r
// around a, on the side of c. The vector c must be a unit vector perpendicular to a - b. For r = 3
// and a distance of 5, the offset goes 1.8 towards b and 2.4 along c, which has length 3 again. An
// r larger than the distance gives NaN, as no tangent exists.
Vec3& compute_circle_offset(Vec3& out, const Vec3& a, const Vec3& b, const Vec3& c, double r) {
  Vec3 ab;
  subtract_vector(ab, a, b);
  const Vec3 side = c;
  const double length = compute_length(ab);
  const double theta = kPi - std::acos(r / length);
  const double f = r * std::cos(theta) / length, g = r * std::sin(theta);
  return set_vector(out, f * ab.x + g * side.x, f * ab.y + g * side.y, f * ab.z + g * side.z);
}

bool point_at_bead_parameter(Vec3& out, double t) {
  // Checked as a real first: a huge or undefined t has no integer part to round.
  if (!(t >= 0.0) || t >= static_cast<double>(bead_capacity) + 1.0) return false;
  if (bead_positions.empty() || bead_next.empty()) return false;
  // The whole part of t names a bead and the fraction is the way to its successor: t = 12.25 is a
  // quarter of the way from bead 12. As k can equal bead_capacity, both tables must hold at least
  // bead_capacity + 1 entries.
  const int k = round_to_int(std::floor(t));
  const int next = bead_next[k];
  // A successor that is negative or outside the table means there is no segment to interpolate on,
  // and out stays unchanged.
  if (next < 0 || static_cast<std::size_t>(next) >= bead_positions.size()) return false;
  interpolate_vector(out, bead_positions[k], bead_positions[next], t - k);
  return true;
}

// ---- Printers ----
void print_labelled_vector(const char* label, const Vec3& v) {
  print_message(format_text("%s%.5f, %.5f, %.5f", label, v.x, v.y, v.z));
}
void print_vector_line(const Vec3& v) { print_message(format_text("%f %f %f\n", v.x, v.y, v.z)); }
void print_vector_tuple(const Vec3& v) { print_message(format_text("(%f, %f, %f)", v.x, v.y, v.z)); }
void print_vector_with_length(const Vec3& v) {
  print_vector_tuple(v);
  print_message(format_text(", len = %f", compute_length(v)));
}
void print_labelled_vector4(const char* label, double a, double b, double c, double d) {
  print_message(format_text("%s: %f %f %f %f\n", label, a, b, c, d));
}
void print_labelled_vector4(const char* label, const Vec4& v) { print_labelled_vector4(label, v.x, v.y, v.z, v.w); }
// For an orthonormal triad all six printed numbers are close to 1, which makes a bad frame easy to
// spot.
void print_triad(const Vec3& u, const Vec3& v, const Vec3& w) {
  print_message(format_text("u = (%f, %f, %f) of length %f\n", u.x, u.y, u.z, compute_length(u)));
  print_message(format_text("v = (%f, %f, %f) of length %f\n", v.x, v.y, v.z, compute_length(v)));
  print_message(format_text("w = (%f, %f, %f) of length %f\n", w.x, w.y, w.z, compute_length(w)));
  print_message(format_text("mag (u X v) = %f, mag (v X w) = %f, mag (w X u) = %f\n", cross_length(u, v),
                            cross_length(v, w), cross_length(w, u)));
}
void write_vector(FILE* file, const Vec3& v) {
  if (file) std::fprintf(file, " %f %f %f ", v.x, v.y, v.z);
}
void print_v_mv(double v, double m) {
  std::printf("v %f ", v);
  std::printf("mv %f %f", m * v, v);
}
void trace_stub() {}
void trace_vector4_stub(const char*, const Vec4&) {}
void test_stub() {}

namespace {
// Reads line number `wanted` (from 1) of the file as three reals; false when it is missing.
bool read_row_at_line(FILE* f, int& line_number, int wanted, Vec3& row) {
  char buffer[512];
  // line_number carries over between calls on one file, so rows must be asked for in rising order.
  // Asking for a line already passed returns false.
  while (line_number < wanted) {
    if (!std::fgets(buffer, sizeof buffer, f)) return false;
    // A line longer than the buffer is one line: read on to its end.
    std::string line = buffer;
    while (!line.empty() && line.back() != '\n' && std::fgets(buffer, sizeof buffer, f)) line += buffer;
    ++line_number;
    if (line_number == wanted) return std::sscanf(line.c_str(), "%lf%lf%lf", &row.x, &row.y, &row.z) == 3;
  }
  return false;
}
}  // namespace

void test_rotated_triad() {
  FILE* triad_file = nullptr;
  FILE* rays_file = nullptr;
  if (!open_on_path("rtriad.k", "r", &triad_file)) return;
  if (!open_on_path("rays.dat", "r", &rays_file)) {
    std::fclose(triad_file);
    return;
  }
  Vec3 rows[3];
  int line_number = 0;
  bool ok = read_row_at_line(triad_file, line_number, 2, rows[0]) &&
            read_row_at_line(triad_file, line_number, 5, rows[1]) &&
            read_row_at_line(triad_file, line_number, 8, rows[2]);
  if (!ok) {
    complain("!bad rotation in file `rtriad.k'");
  } else {
    print_message(format_text("rotated triad: (%f, %f, %f), (%f, %f, %f), (%f, %f, %f)\n", rows[0].x, rows[0].y,
                              rows[0].z, rows[1].x, rows[1].y, rows[1].z, rows[2].x, rows[2].y, rows[2].z));
    // Issued only after the rotation was read, so a bad rotation file leaves the current knot in
    // place. A bad record in the rays file is found only after the deletion.
    run_command_line("delete all");
    char letter = 0;
    Vec3 p;
    // %c does not skip blanks, so the letter must be the very first character of the file.
    if (std::fscanf(rays_file, "%c%lf%lf%lf", &letter, &p.x, &p.y, &p.z) != 4) {
      complain("!bad record in file `rays.dat'");
    } else {
      Vec3 rp, o, from, to;
      // The rows dotted with p apply the rotation matrix to the point.
      set_vector(rp, compute_dot_product(rows[0], p), compute_dot_product(rows[1], p), compute_dot_product(rows[2], p));
      // The third column times 1.08 is the rotated image of (0, 0, 1.08). The line runs this far
      // to each side of the point, 2.16 in all for a true rotation.
      set_vector(o, 1.08 * rows[0].z, 1.08 * rows[1].z, 1.08 * rows[2].z);
      subtract_vector(from, rp, o);
      add_vector(to, rp, o);
      std::string line = format_text("line %f %f %f ", from.x, from.y, from.z);
      line += format_text("%f %f %f\n", to.x, to.y, to.z);
      run_command_line(line);
      bool known = true;
      if (letter == 'i') {
        print_message("isolated clasp\n");
        run_command_line("colour all red");
      } else if (letter == 'n') {
        print_message("normal crossing\n");
        run_command_line("colour all green");
      } else {
        complain("error!!!");
        known = false;
      }
      // An unknown letter leaves the line drawn but skips this last command.
      if (known) run_command_line("mcyl 0 .07");
    }
  }
  std::fclose(triad_file);
  std::fclose(rays_file);
}
