#include "physics/average_crossing_number.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>

#include "command/if_until.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "physics/crossing_engine.h"
#include "physics/dowker_codes.h"
#include "physics/pair_sums.h"
#include "physics/safe_move.h"

double acn_absolute_sum = 0.0;
double acn_signed_sum = 0.0;
std::vector<double> acn_component_matrix;
int acn_threads = 0;
bool acn_use_reference_path = false;
int abn_default_views = 1022;

namespace {
constexpr double kTwoPi = 2.0 * M_PI;
// Below this many edges the crossing count tests every pair; above, a grid finds the pairs.

inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 unit_or_zero(const Vec3& a) {
  const double l = std::sqrt(dot(a, a));
  return l > 0.0 ? Vec3{a.x / l, a.y / l, a.z / l} : Vec3{};
}

void reset_sums() {
  acn_absolute_sum = 0.0;
  acn_signed_sum = 0.0;
}
double finish_sums() {
  acn_absolute_sum /= kTwoPi;
  acn_signed_sum /= kTwoPi;
  return acn_absolute_sum;
}

// The Gauss integrand of two small pieces d1 at m1 and d2 at m2.
inline double gauss_term(const Vec3& d1, const Vec3& d2, const Vec3& m1, const Vec3& m2) {
  const Vec3 r = sub(m1, m2);
  const double len = std::sqrt(dot(r, r));
  return dot(cross(d1, d2), r) / (len * len * len);
}

void add_split_pair(int i, int j, int pieces) {
  const Vec3 &p1 = bead_positions[i], &p2 = bead_positions[bead_next[i]];
  const Vec3 &p3 = bead_positions[j], &p4 = bead_positions[bead_next[j]];
  const double f = 1.0 / pieces;
  const Vec3 d1{(p2.x - p1.x) * f, (p2.y - p1.y) * f, (p2.z - p1.z) * f};
  const Vec3 d2{(p4.x - p3.x) * f, (p4.y - p3.y) * f, (p4.z - p3.z) * f};
  Vec3 m1{p1.x + d1.x / 2, p1.y + d1.y / 2, p1.z + d1.z / 2};
  for (int a = 0; a < pieces; ++a) {
    Vec3 m2{p3.x + d2.x / 2, p3.y + d2.y / 2, p3.z + d2.z / 2};
    for (int b = 0; b < pieces; ++b) {
      const double t = gauss_term(d1, d2, m1, m2);
      acn_absolute_sum += std::fabs(t);
      acn_signed_sum += t;
      m2 = Vec3{m2.x + d2.x, m2.y + d2.y, m2.z + d2.z};
    }
    m1 = Vec3{m1.x + d1.x, m1.y + d1.y, m1.z + d1.z};
  }
}

// ---- The exact sum, split into a fixed set of row chunks ----

// Columns are taken in groups of kGroup: column b always adds into lane b mod kGroup of its
// chunk's sums, whatever the width of the registers that compute it.
constexpr int kGroup = 8;

// The edges as flat arrays (start and end coordinates), in bead order. The coordinates are
// padded with zeros to whole groups, so the lane kernel loads whole registers past the end.
struct EdgeArrays {
  std::vector<double> px, py, pz, qx, qy, qz;
  // 1 for an edge of some length, 0 for one of length zero or the padding: an edge of length
  // zero spans no solid angle with any edge, so its terms are exactly zero.
  std::vector<double> weight;
  std::vector<int> component;
  std::vector<int> skip_last;  // per edge: the index of the edge it may not pair with, or -1
  // The columns whose end is not the next column's start (the last edge of each component and
  // the last of the padding), in ascending order.
  std::vector<int> unchained;
  int count = 0;
  int padded() const { return static_cast<int>(px.size()); }
  // Whether edge a ends where edge a + 1 starts.
  bool chained(int a) const {
    return a + 1 < padded() && qx[a] == px[a + 1] && qy[a] == py[a + 1] && qz[a] == pz[a + 1];
  }
};

EdgeArrays gather_edges() {
  EdgeArrays e;
  for_each_edge([&](int i, int c) {
    const Vec3 &p = bead_positions[i], &q = bead_positions[bead_next[i]];
    e.px.push_back(p.x);
    e.py.push_back(p.y);
    e.pz.push_back(p.z);
    e.qx.push_back(q.x);
    e.qy.push_back(q.y);
    e.qz.push_back(q.z);
    e.component.push_back(c);
    e.skip_last.push_back(-1);
  });
  e.count = static_cast<int>(e.px.size());
  // Solid angles do not change with the scale, and a power of two scales exactly: a link far
  // below or above unit size is brought near it, so that the products of up to six
  // coordinates in the sums neither underflow nor overflow.
  double largest = 0.0;
  for (const std::vector<double>* v : {&e.px, &e.py, &e.pz, &e.qx, &e.qy, &e.qz})
    for (double x : *v) largest = std::max(largest, std::fabs(x));
  if (largest > 0.0 && std::isfinite(largest)) {
    const int exponent = std::ilogb(largest);
    if (exponent < -64 || exponent > 64) {
      const double factor = std::ldexp(1.0, -exponent);
      for (std::vector<double>* v : {&e.px, &e.py, &e.pz, &e.qx, &e.qy, &e.qz})
        for (double& x : *v) x *= factor;
    }
  }
  const std::size_t padded = static_cast<std::size_t>((e.count + kGroup - 1) / kGroup * kGroup);
  for (std::vector<double>* v : {&e.px, &e.py, &e.pz, &e.qx, &e.qy, &e.qz}) v->resize(padded, 0.0);
  e.weight.assign(padded, 0.0);
  for (int k = 0; k < e.count; ++k)
    if (e.px[k] != e.qx[k] || e.py[k] != e.qy[k] || e.pz[k] != e.qz[k]) e.weight[k] = 1.0;
  for (int b = 0; b < e.padded(); ++b)
    if (!e.chained(b)) e.unchained.push_back(b);
  // The first edge of a closed ring meets its last edge at the first bead.
  int index = 0;
  for (int c = 0; c < component_count; ++c) {
    const int n = last_edge_of_component(c) - component_table[c].first + 1;
    if (n > 0 && component_table[c].closed) e.skip_last[index] = index + n - 1;
    index += std::max(n, 0);
  }
  return e;
}

// Row a pairs with every later edge except its ring neighbour and, for the first edge of a
// closed ring, the ring's last edge: the first partner of row a.
int first_partner(const EdgeArrays& e, int a) {
  const int b0 = a + 1;
  return b0 < e.count && e.component[b0] == e.component[a] ? b0 + 1 : b0;
}

struct ChunkSums {
  double absolute = 0.0, signed_sum = 0.0;
  std::vector<double> matrix;  // component pairs, when wanted
};

// Every kernel below rounds each product and sum on its own (no fused multiply-add on any
// vector unit), so all units compute the same bits for a pair up to their arctangent.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

// ---- The reference: the scalar loop, pair after pair with the C library's scalar arcsine ----

// Adds the terms of row a against the edges b0 .. b1 - 1, in ascending order.
void add_reference_range(const EdgeArrays& e, int a, int b0, int b1, ChunkSums& out, std::vector<double>& work) {
  if (b1 <= b0) return;
  const int n = b1 - b0;
  work.resize(5 * static_cast<std::size_t>(n));
  double* d12 = work.data();
  double* d23 = d12 + n;
  double* d34 = d23 + n;
  double* d41 = d34 + n;
  double* orient = d41 + n;
  const double x1 = e.px[a], y1 = e.py[a], z1 = e.pz[a], x2 = e.qx[a], y2 = e.qy[a], z2 = e.qz[a];
  const double r12x = x2 - x1, r12y = y2 - y1, r12z = z2 - z1;
  const double* px = e.px.data() + b0;
  const double* py = e.py.data() + b0;
  const double* pz = e.pz.data() + b0;
  const double* qx = e.qx.data() + b0;
  const double* qy = e.qy.data() + b0;
  const double* qz = e.qz.data() + b0;
  for (int k = 0; k < n; ++k) {
    const double r13x = px[k] - x1, r13y = py[k] - y1, r13z = pz[k] - z1;
    const double r14x = qx[k] - x1, r14y = qy[k] - y1, r14z = qz[k] - z1;
    const double r24x = qx[k] - x2, r24y = qy[k] - y2, r24z = qz[k] - z2;
    const double r23x = px[k] - x2, r23y = py[k] - y2, r23z = pz[k] - z2;
    const double r34x = qx[k] - px[k], r34y = qy[k] - py[k], r34z = qz[k] - pz[k];
    double n1x = r13y * r14z - r13z * r14y, n1y = r13z * r14x - r13x * r14z, n1z = r13x * r14y - r13y * r14x;
    double n2x = r14y * r24z - r14z * r24y, n2y = r14z * r24x - r14x * r24z, n2z = r14x * r24y - r14y * r24x;
    double n3x = r24y * r23z - r24z * r23y, n3y = r24z * r23x - r24x * r23z, n3z = r24x * r23y - r24y * r23x;
    double n4x = r23y * r13z - r23z * r13y, n4y = r23z * r13x - r23x * r13z, n4z = r23x * r13y - r23y * r13x;
    const double l1 = std::sqrt(n1x * n1x + n1y * n1y + n1z * n1z);
    const double l2 = std::sqrt(n2x * n2x + n2y * n2y + n2z * n2z);
    const double l3 = std::sqrt(n3x * n3x + n3y * n3y + n3z * n3z);
    const double l4 = std::sqrt(n4x * n4x + n4y * n4y + n4z * n4z);
    const double s1 = l1 > 0.0 ? l1 : 1.0, s2 = l2 > 0.0 ? l2 : 1.0, s3 = l3 > 0.0 ? l3 : 1.0, s4 = l4 > 0.0 ? l4 : 1.0;
    const double k1 = l1 > 0.0 ? 1.0 : 0.0, k2 = l2 > 0.0 ? 1.0 : 0.0, k3 = l3 > 0.0 ? 1.0 : 0.0,
                 k4 = l4 > 0.0 ? 1.0 : 0.0;
    n1x = k1 * (n1x / s1), n1y = k1 * (n1y / s1), n1z = k1 * (n1z / s1);
    n2x = k2 * (n2x / s2), n2y = k2 * (n2y / s2), n2z = k2 * (n2z / s2);
    n3x = k3 * (n3x / s3), n3y = k3 * (n3y / s3), n3z = k3 * (n3z / s3);
    n4x = k4 * (n4x / s4), n4y = k4 * (n4y / s4), n4z = k4 * (n4z / s4);
    d12[k] = n1x * n2x + n1y * n2y + n1z * n2z;
    d23[k] = n2x * n3x + n2y * n3y + n2z * n3z;
    d34[k] = n3x * n4x + n3y * n4y + n3z * n4z;
    d41[k] = n4x * n1x + n4y * n1y + n4z * n1z;
    const double cx = r34y * r12z - r34z * r12y, cy = r34z * r12x - r34x * r12z, cz = r34x * r12y - r34y * r12x;
    orient[k] = cx * r13x + cy * r13y + cz * r13z;
  }
  const bool with_matrix = !out.matrix.empty();
  const int ca = e.component[a];
  for (int k = 0; k < n; ++k) {
    const double omega = std::asin(d12[k]) + std::asin(d23[k]) + std::asin(d34[k]) + std::asin(d41[k]);
    if (std::isnan(omega)) continue;
    out.absolute += omega;
    const double term = orient[k] > 0.0 ? omega : orient[k] < 0.0 ? -omega : 0.0;
    out.signed_sum += term;
    if (with_matrix && term != 0.0) {
      const int cb = e.component[b0 + k];
      if (cb != ca) out.matrix[ca * component_count + cb] += term;
    }
  }
}

void add_reference_chunk(const EdgeArrays& e, int row_begin, int row_end, ChunkSums& out) {
  std::vector<double> work;
  for (int a = row_begin; a < row_end; ++a) {
    const int b0 = first_partner(e, a), skip = e.skip_last[a];
    if (skip >= b0) {
      add_reference_range(e, a, b0, skip, out, work);
      add_reference_range(e, a, skip + 1, e.count, out, work);
    } else {
      add_reference_range(e, a, b0, e.count, out, work);
    }
  }
}

// ---- The lane kernel: W pairs of a row at once, W the doubles of one register ----
//
// The solid angle of a pair is that of the quadrilateral r13, r14, r24, r23 seen from the
// origin, cut along r13 - r24 into two triangles a b c. Each triangle's half angle is the
// argument of D + iN, N = a . (b x c), D = |a||b||c| + (a . b)|c| + (a . c)|b| + (b . c)|a|,
// and the two half angles add as the complex numbers multiply. The two triangles share N, and
// each length is a distance between an end of the row and an end of a column, which the pairs
// that meet it share: a pair takes one square root, one division and one arctangent (of our
// own: the C library's vector arctangent took half the time). The reference takes
// four unit normals (twelve divisions) and four arcsines; for a nearly flat quadrilateral its
// normal products lie next to +-1, where the arcsine loses half their digits, which this form
// does not. The two sums agree within 1e-9 relative except on links that are (nearly) flat
// everywhere, whose reference sums are rounding noise.

template <int W>
struct Lanes {
  typedef double D __attribute__((vector_size(W * sizeof(double))));
  typedef long long I __attribute__((vector_size(W * sizeof(long long))));
};

// The vector unit of a kernel: its width and its square root (correctly rounded, as
// std::sqrt). Lanes pass by reference, so no vector crosses a call between code built for
// different units; each unit's functions are inlined into the kernel built for that unit.
struct Sse2Unit {
  static constexpr int W = 2;
  using D = Lanes<2>::D;
  static void sqrt(const D& x, D& r) { r = reinterpret_cast<D>(_mm_sqrt_pd(reinterpret_cast<__m128d>(x))); }
};
struct Avx2Unit {
  static constexpr int W = 4;
  using D = Lanes<4>::D;
  __attribute__((target("avx2"))) static void sqrt(const D& x, D& r) {
    r = reinterpret_cast<D>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(x)));
  }
};
struct Avx512Unit {
  static constexpr int W = 8;
  using D = Lanes<8>::D;
  // (The zero-masked form with every lane taken: the plain one reads an undefined register,
  // which the compiler reports as uninitialised.)
  __attribute__((target("avx512f"))) static void sqrt(const D& x, D& r) {
    r = reinterpret_cast<D>(_mm512_maskz_sqrt_pd(static_cast<__mmask8>(0xff), reinterpret_cast<__m512d>(x)));
  }
};
// Eight lanes as two AVX2 registers: the eight-lane kernel where AVX-512 is missing.
struct Avx2PairUnit {
  static constexpr int W = 8;
  using D = Lanes<8>::D;
  using H = Lanes<4>::D;
  __attribute__((target("avx2"))) static void sqrt(const D& x, D& r) {
    H lo = __builtin_shufflevector(x, x, 0, 1, 2, 3), hi = __builtin_shufflevector(x, x, 4, 5, 6, 7);
    Avx2Unit::sqrt(lo, lo);
    Avx2Unit::sqrt(hi, hi);
    r = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
  }
};

#define SKEINORA_ACN_INLINE inline __attribute__((always_inline))

// The arctangent of the lanes: atan2(y, x) for y >= 0 (an angle in [0, pi]), lane by lane, in
// plain arithmetic, so every vector unit and a plain double give the same bits.
//
// The point is turned into the first octant (0 <= v <= u), and past pi/8 turned back by pi/4
// ((u, v) -> (u + v, v - u)), which leaves t = v / u (one division) with |t| <= tan(pi/8); there
// atan(t) = t + t^3 P(t^2), P the polynomial of degree 10 nearest (atan(t) - t) / t^3 in the
// Chebyshev sense on [0, tan^2(pi/8)] (its own error below 6e-18 of atan(t)); the angle is then
// put back together from pi/4, pi/2 and pi. Within 2 units in the last place of the correctly
// rounded angle over [0, pi], as the unit test checks against std::atan2 on a dense sample (the
// C library's vector atan2 took half the sum's time). NaN where x and y are both 0, or either is
// no number; the sum skips those pairs, which span no solid angle.
// out = |v|: the sign bit cleared (one instruction on lanes).
template <class D>
SKEINORA_ACN_INLINE void magnitude(const D& v, D& out) {
  if constexpr (std::is_same_v<D, double>) {
    out = std::fabs(v);
  } else {
    using I = typename Lanes<sizeof(D) / sizeof(double)>::I;
    out = (D)((I)v & 0x7fffffffffffffffLL);
  }
}

template <class D>
SKEINORA_ACN_INLINE void upper_angle(const D& y, D& x) {
  constexpr double kTanPi8 = 0.41421356237309503;  // tan(pi/8) rounded down
  constexpr double kPi4 = 0.78539816339744831, kPi2 = 1.5707963267948966, kPi = 3.1415926535897931;
  constexpr double c[11] = {-0.3333333333333333,  0.1999999999999552,   -0.14285714284666542,
                            0.11111111015256361,  -0.09090904578123903, 0.07692183190826087,
                            -0.06664511447381948, 0.0585814891280221,   -0.0508544973794026,
                            0.03923165829558719,  -0.01917688711906226};
  D u0;
  magnitude(x, u0);
  const auto swap = y > u0;
  const D u = swap ? y : u0, v = swap ? u0 : y;
  const auto far = v > u * kTanPi8;
  const D t = (far ? v - u : v) / (far ? u + v : u);
  // P(s) by Estrin's scheme: a few steps deep rather than ten, so that lanes of neighbouring
  // pairs overlap.
  const D s = t * t, s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
  const D q0 = s * c[1] + c[0], q1 = s * c[3] + c[2], q2 = s * c[5] + c[4], q3 = s * c[7] + c[6],
          q4 = s * c[9] + c[8];
  const D r0 = s2 * q1 + q0, r1 = s2 * q3 + q2, r2 = s2 * c[10] + q4;
  const D p = s8 * r2 + (s4 * r1 + r0);
  D a = t + (t * s) * p;
  a = far ? a + kPi4 : a;
  a = swap ? kPi2 - a : a;
  x = x < 0.0 ? kPi - a : a;
}

// The row edge p1 p2, in every lane.
template <class U>
struct RowEdge {
  typename U::D x1, y1, z1, x2, y2, z2, r12x, r12y, r12z;
};

template <class U>
SKEINORA_ACN_INLINE void load_lanes(const std::vector<double>& v, int b, typename U::D& out) {
  std::memcpy(&out, v.data() + b, sizeof out);
}

// The distances of a row's ends p1 and p2 from every column's start and end, from column b0
// on: |p3 - p1| at from1.start[b] and so on.
struct EndDistances {
  std::vector<double> start, end;
};

// The distances of (X, Y, Z) from every column's start and end from column g on (g a multiple
// of the width): from the starts, and the ends as the next column's start where they are that.
template <class U>
SKEINORA_ACN_INLINE void distances_from(const EdgeArrays& e, double X, double Y, double Z, int g, EndDistances& out) {
  using D = typename U::D;
  const int padded = e.padded();
  out.start.resize(static_cast<std::size_t>(padded) + U::W);
  out.end.resize(static_cast<std::size_t>(padded) + U::W);
  const D zero{}, x = zero + X, y = zero + Y, z = zero + Z;
  double* const start = out.start.data();
  double* const end = out.end.data();
  const double *const px = e.px.data(), *const py = e.py.data(), *const pz = e.pz.data();
  for (int b = g; b < padded; b += U::W) {
    D dx, dy, dz, l;
    std::memcpy(&dx, px + b, sizeof dx);
    std::memcpy(&dy, py + b, sizeof dy);
    std::memcpy(&dz, pz + b, sizeof dz);
    dx = dx - x;
    dy = dy - y;
    dz = dz - z;
    U::sqrt(dx * dx + dy * dy + dz * dz, l);
    std::memcpy(start + b, &l, sizeof l);
  }
  for (int b = g; b < padded; b += U::W) {
    D l;
    std::memcpy(&l, start + b + 1, sizeof l);
    std::memcpy(end + b, &l, sizeof l);
  }
  for (auto u = std::lower_bound(e.unchained.begin(), e.unchained.end(), g); u != e.unchained.end(); ++u) {
    const double dx = e.qx[*u] - X, dy = e.qy[*u] - Y, dz = e.qz[*u] - Z;
    out.end[static_cast<std::size_t>(*u)] = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

// The terms of the row edge with the W edges from column b on, up to the arctangent: half the
// solid angle is that of the point (x, y) (y >= 0; NaN where a vertex of the quadrilateral is
// the origin, which the sum skips); meet is set where the edges meet (the solid angle is 0
// there), and orient is a triple product whose sign is the pair's orientation. from1 and from2
// hold the distances of the row's ends from the columns' ends, as the sum would take each
// pair's square roots itself.
template <class U>
SKEINORA_ACN_INLINE void pair_lanes(const EdgeArrays& e, const RowEdge<U>& r, const EndDistances& from1,
                                    const EndDistances& from2, int b, typename U::D& x, typename U::D& y,
                                    typename Lanes<U::W>::I& meet, typename U::D& orient) {
  using D = typename U::D;
  D px, py, pz, qx, qy, qz;
  load_lanes<U>(e.px, b, px);
  load_lanes<U>(e.py, b, py);
  load_lanes<U>(e.pz, b, pz);
  load_lanes<U>(e.qx, b, qx);
  load_lanes<U>(e.qy, b, qy);
  load_lanes<U>(e.qz, b, qz);
  // a = r13, b = r14, c = r24, d = r23.
  const D ax = px - r.x1, ay = py - r.y1, az = pz - r.z1;
  const D bx = qx - r.x1, by = qy - r.y1, bz = qz - r.z1;
  const D cx = qx - r.x2, cy = qy - r.y2, cz = qz - r.z2;
  const D dx = px - r.x2, dy = py - r.y2, dz = pz - r.z2;
  D la, lb, lc, ld;
  std::memcpy(&la, from1.start.data() + b, sizeof la);
  std::memcpy(&lb, from1.end.data() + b, sizeof lb);
  std::memcpy(&lc, from2.end.data() + b, sizeof lc);
  std::memcpy(&ld, from2.start.data() + b, sizeof ld);
  const D ab = ax * bx + ay * by + az * bz, ac = ax * cx + ay * cy + az * cz, bc = bx * cx + by * cy + bz * cz;
  const D ad = ax * dx + ay * dy + az * dz, cd = cx * dx + cy * dy + cz * dz;
  // Both triangles have the same N: with r12 = p2 - p1 = a - d = b - c, [a, b, c] and [a, c, d]
  // are both -[a, b, r12] = -r12 . (a x b).
  const D n = (ay * bz - az * by) * r.r12x + (az * bx - ax * bz) * r.r12y + (ax * by - ay * bx) * r.r12z;
  const D zero{}, lac = la * lc;
  const D d1 = lac * lb + ab * lc + ac * lb + bc * la;
  const D d2 = lac * ld + ac * ld + ad * lc + cd * la;
  // D and N are of the cube of the lengths: scaled by about 1 / (|a||c|), the power of two that
  // brings |a||c| to [1, 2) (exactly, and without a division), their product stays in range for
  // every coordinate the store holds. (The scale does not change the argument.)
  using I = typename Lanes<U::W>::I;
  const D scale = (D)((I{} + 0x7fe0000000000000LL) - ((I)lac & 0x7ff0000000000000LL));
  // With N = -n, (D1 - in)(D2 - in) = D1 D2 - n^2 - in (D1 + D2), whose angle's size is that of
  // (D1 D2 - n^2, |n (D1 + D2)|).
  const D e1 = d1 * scale, e2 = d2 * scale, f = n * scale;
  const D im = f * (e1 + e2);
  D half = e1 * e2 - f * f;
  // A triangle with a vertex at the origin (edges that meet at a point) spans no solid angle:
  // D + iN is zero, and so is the product, which must not read as -0 (half a turn). Adding +0
  // turns -0 into +0 and changes no other value. The solid angle is twice the product's angle,
  // taken as positive: that of (D, |N|).
  x = half + zero;
  magnitude(im, y);
  // Where edges meet (a length is 0), one triangle's D is exactly 0 and its N, shared with the
  // other, is only rounding: the pair spans no solid angle. (A product of lengths that is 0
  // without one of them being 0 takes lengths below 1e-81 in a link scaled to about 1, which
  // are beads in one place.)
  meet = lac * (lb * ld) == 0.0;
  // The reference's orientation (r34 x r12) . r13 is [b - a, r12, a] = r12 . (a x b).
  orient = n;
}

// The rows row_begin .. row_end - 1 into out. Each of the kGroup lanes sums its columns row by
// row; the lanes are added in order at the end. A lane outside the row's partners, or on an
// edge of length zero, has weight 0; a pair whose solid angle is no number adds nothing. (The
// weights multiply: selects on several conditions at once, on eight doubles, become scalar code
// in a template that is not built for AVX-512 itself.)
template <class U, bool WithMatrix>
SKEINORA_ACN_INLINE void lane_chunk(const EdgeArrays& e, int row_begin, int row_end, ChunkSums& out) {
  using D = typename U::D;
  constexpr int W = U::W, kSteps = kGroup / W;
  const D zero{};
  D absolute[kSteps], signed_sum[kSteps];
  for (int s = 0; s < kSteps; ++s) absolute[s] = signed_sum[s] = zero;
  // The distances of the row's ends from the columns' ends. Where a row starts where the row
  // before ended, its first end's are the other's second's: each distance is taken once.
  static thread_local EndDistances from1, from2;
  int second_of = -1;  // the row whose second end from2 holds
  // A row's terms up to the arctangent, column by column.
  static thread_local struct {
    std::vector<double> x, y, weight, orient;
  } row;
  for (std::vector<double>* v : {&row.x, &row.y, &row.weight, &row.orient}) v->resize(static_cast<std::size_t>(e.padded()));
  double* const row_x = row.x.data();
  double* const row_y = row.y.data();
  double* const row_weight = row.weight.data();
  double* const row_orient = row.orient.data();
  for (int a = row_begin; a < row_end; ++a) {
    if (e.weight[a] == 0.0) continue;
    const double x1 = e.px[a], y1 = e.py[a], z1 = e.pz[a], x2 = e.qx[a], y2 = e.qy[a], z2 = e.qz[a];
    const RowEdge<U> r{zero + x1, zero + y1, zero + z1, zero + x2, zero + y2, zero + z2,
                       zero + (x2 - x1), zero + (y2 - y1), zero + (z2 - z1)};
    const int b0 = first_partner(e, a), skip = e.skip_last[a], g0 = b0 / kGroup * kGroup;
    if (second_of >= 0 && e.qx[second_of] == x1 && e.qy[second_of] == y1 && e.qz[second_of] == z1)
      std::swap(from1, from2);
    else
      distances_from<U>(e, x1, y1, z1, g0, from1);
    distances_from<U>(e, x2, y2, z2, g0, from2);
    second_of = a;
    // Two passes over the row: the pairs' terms up to the arctangent into the row's arrays, then
    // the arctangents and the sums. Apart, each pass is short enough for the processor to run
    // many columns at once (together, a column's division and polynomial waited on each other).
    for (int g = g0; g < e.count; g += kGroup) {
      // Only the row's first group and the one of its skipped partner have lanes out (past the
      // last edge the padding has weight 0).
      const bool ends = g < b0 || (skip >= g && skip < g + kGroup);
      for (int s = 0; s < kSteps; ++s) {
        const int b = g + s * W;
        D weight, x, y, orient;
        typename Lanes<W>::I meet;
        load_lanes<U>(e.weight, b, weight);
        if (ends)
          for (int l = 0; l < W; ++l)
            if (b + l < b0 || b + l == skip) weight[l] = 0.0;
        pair_lanes<U>(e, r, from1, from2, b, x, y, meet, orient);
        // A pair whose edges meet adds nothing.
        weight = meet ? zero : weight;
        std::memcpy(row_x + b, &x, sizeof x);
        std::memcpy(row_y + b, &y, sizeof y);
        std::memcpy(row_weight + b, &weight, sizeof weight);
        std::memcpy(row_orient + b, &orient, sizeof orient);
      }
    }
    for (int g = g0; g < e.count; g += kGroup) {
      for (int s = 0; s < kSteps; ++s) {
        const int b = g + s * W;
        D x, y, weight, orient;
        std::memcpy(&x, row_x + b, sizeof x);
        std::memcpy(&y, row_y + b, sizeof y);
        std::memcpy(&weight, row_weight + b, sizeof weight);
        std::memcpy(&orient, row_orient + b, sizeof orient);
        upper_angle<D>(y, x);
        const D omega = x + x;
        const D taken = (omega >= 0.0 ? omega : zero) * weight;
        const D term = orient > 0.0 ? taken : orient < 0.0 ? -taken : zero;
        absolute[s] += taken;
        signed_sum[s] += term;
        if constexpr (WithMatrix) {
          const int ca = e.component[a];
          for (int l = 0; l < W; ++l) {
            if (term[l] == 0.0) continue;
            const int cb = e.component[b + l];
            if (cb != ca) out.matrix[ca * component_count + cb] += term[l];
          }
        }
      }
    }
  }
  for (int s = 0; s < kSteps; ++s)
    for (int l = 0; l < W; ++l) {
      out.absolute += absolute[s][l];
      out.signed_sum += signed_sum[s][l];
    }
}

using ChunkFunction = void (*)(const EdgeArrays&, int, int, ChunkSums&);

// One entry per vector unit, each built for its unit.
template <bool WithMatrix>
void lane_chunk_sse2(const EdgeArrays& e, int row_begin, int row_end, ChunkSums& out) {
  lane_chunk<Sse2Unit, WithMatrix>(e, row_begin, row_end, out);
}
template <bool WithMatrix>
__attribute__((target("avx2"))) void lane_chunk_avx2(const EdgeArrays& e, int row_begin, int row_end, ChunkSums& out) {
  lane_chunk<Avx2Unit, WithMatrix>(e, row_begin, row_end, out);
}
template <bool WithMatrix>
__attribute__((target("avx2"))) void lane_chunk_avx2_pairs(const EdgeArrays& e, int row_begin, int row_end,
                                                           ChunkSums& out) {
  lane_chunk<Avx2PairUnit, WithMatrix>(e, row_begin, row_end, out);
}
template <bool WithMatrix>
__attribute__((target("avx512f"))) void lane_chunk_avx512(const EdgeArrays& e, int row_begin, int row_end,
                                                          ChunkSums& out) {
  lane_chunk<Avx512Unit, WithMatrix>(e, row_begin, row_end, out);
}

// The lane arctangent alone, for the tests: W angles at a time.
template <class U>
SKEINORA_ACN_INLINE void angles_in_lanes(const double* y, const double* x, double* out, int n) {
  using D = typename U::D;
  for (int k = 0; k < n; k += U::W) {
    D yl{}, xl{};
    for (int l = 0; l < U::W; ++l) {
      yl[l] = k + l < n ? y[k + l] : 0.0;
      xl[l] = k + l < n ? x[k + l] : 1.0;
    }
    upper_angle<D>(yl, xl);
    for (int l = 0; l < U::W && k + l < n; ++l) out[k + l] = xl[l];
  }
}
void angles_sse2(const double* y, const double* x, double* out, int n) { angles_in_lanes<Sse2Unit>(y, x, out, n); }
__attribute__((target("avx2"))) void angles_avx2(const double* y, const double* x, double* out, int n) {
  angles_in_lanes<Avx2Unit>(y, x, out, n);
}
__attribute__((target("avx2"))) void angles_avx2_pairs(const double* y, const double* x, double* out, int n) {
  angles_in_lanes<Avx2PairUnit>(y, x, out, n);
}
__attribute__((target("avx512f"))) void angles_avx512(const double* y, const double* x, double* out, int n) {
  angles_in_lanes<Avx512Unit>(y, x, out, n);
}
void angles_one_by_one(const double* y, const double* x, double* out, int n) {
  for (int k = 0; k < n; ++k) {
    double a = x[k];
    upper_angle<double>(y[k], a);
    out[k] = a;
  }
}

#pragma GCC pop_options

bool has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}
bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
int forced_acn_width = 0;

ChunkFunction chunk_function(bool with_matrix) {
  if (acn_use_reference_path) return add_reference_chunk;
  switch (acn_lane_width()) {
    case 8:
      if (has_avx512()) return with_matrix ? lane_chunk_avx512<true> : lane_chunk_avx512<false>;
      return with_matrix ? lane_chunk_avx2_pairs<true> : lane_chunk_avx2_pairs<false>;
    case 4:
      return with_matrix ? lane_chunk_avx2<true> : lane_chunk_avx2<false>;
    default:
      return with_matrix ? lane_chunk_sse2<true> : lane_chunk_sse2<false>;
  }
}

struct ExactJob {
  const EdgeArrays* edges;
  const std::vector<int>* bounds;
  std::vector<ChunkSums>* sums;
  ChunkFunction function;
};

// A chunk starts from nothing, so running one again gives the same sums.
void run_exact_chunk(int chunk, void* context) {
  const ExactJob& job = *static_cast<const ExactJob*>(context);
  ChunkSums& s = (*job.sums)[chunk];
  s.absolute = s.signed_sum = 0.0;
  std::fill(s.matrix.begin(), s.matrix.end(), 0.0);
  job.function(*job.edges, (*job.bounds)[chunk], (*job.bounds)[chunk + 1], s);
}

// The exact sums into the accumulators (raw, not yet divided), chunked and threaded. The rows
// are cut into a fixed number of chunks of about equal work, each summed on its own; the chunks
// are then added in order, so the result does not depend on the threads.
void exact_sums(bool with_matrix) {
  const EdgeArrays e = gather_edges();
  const int rows = e.count;
  constexpr int kChunks = 64;
  std::vector<int> bounds{0};
  const double total = 0.5 * static_cast<double>(rows) * rows;
  double done = 0.0;
  for (int a = 0; a < rows; ++a) {
    done += rows - a;
    if (done >= total * static_cast<double>(bounds.size()) / kChunks && static_cast<int>(bounds.size()) < kChunks)
      bounds.push_back(a + 1);
  }
  if (bounds.back() != rows) bounds.push_back(rows);
  const int chunks = static_cast<int>(bounds.size()) - 1;
  std::vector<ChunkSums> sums(std::max(chunks, 0));
  if (with_matrix)
    for (ChunkSums& s : sums) s.matrix.assign(static_cast<std::size_t>(component_count) * component_count, 0.0);
  ExactJob job{&e, &bounds, &sums, chunk_function(with_matrix)};
  int threads = acn_threads > 0 ? acn_threads : static_cast<int>(std::min(8u, std::thread::hardware_concurrency()));
  if (rows < 256) threads = 1;
  run_parallel_chunks(chunks, threads, run_exact_chunk, &job);
  for (const ChunkSums& s : sums) {
    acn_absolute_sum += s.absolute;
    acn_signed_sum += s.signed_sum;
    for (std::size_t k = 0; k < s.matrix.size(); ++k) acn_component_matrix[k] += s.matrix[k];
  }
}

Vec3 random_direction() {
  Vec3 d;
  return random_unit_vector(d);
}

void post_acn_report(const char* format, double acn) {
  post_data_double('a', acn);
  post_data_double('W', acn_signed_sum);
  print_message(format_text(format, acn, acn_signed_sum));
}

// ---- Commands ----
// The crossings of the projection every crossing command reads (z unless chosen otherwise).
void xing_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "xing")) return;
  if (untrusted_size_refused("xing", bead_count, kUntrustedDiagramBeads)) return;
  const int n = count_crossings();
  if (component_count > 0 && !projection_is_a_diagram(current_diagram)) return;
  print_formatted_int("%d\n", n);
  label_crossings_in_view();
}

void acn_command(CommandArgs& a) {
  constexpr const char* kForms =
      "acn [exact], acn bf [VIEWS], acn gauss, acn sgauss N, acn isgauss N, acn check [N] or acn test";
  const std::string& w = a.words[1];
  // The numbers of the forms are whole numbers an int holds, and no form takes more than one.
  int n = 0;
  const bool numbered = match_option(w, "bf") || match_option(w, "sgauss") || match_option(w, "isgauss") ||
                        match_option(w, "check");
  if (a.argc >= 1 && numbered && a.argc >= 2 &&
      (!count_within_int(a, 1, "views") ||
       !integer_argument(a, 1, INT_MIN, INT_MAX,
                         match_option(w, "bf") ? "a number of views" : match_option(w, "check") ? "a number of pieces"
                                                                                                : "a number of splits",
                         &n)))
    return;
  if (a.argc >= 1 && !no_more_arguments(a, numbered ? 2 : 1, kForms)) return;
  if (a.argc < 1 || match_option(w, "exact")) {
    if (!link_loaded_or_complain()) return;
    const double acn = compute_exact_acn();
    post_acn_report("Average xing # = %f (exact), space writhe = %f\n", acn);
  } else if (match_option(w, "bf")) {
    if (!link_loaded_or_complain() || (a.argc >= 2 && !count_within_int(a, 1, "views"))) return;
    brute_force_acn(a.argc >= 2 ? a.ints[1] : 0, true);
  } else if (match_option(w, "gauss")) {
    const double acn = compute_gauss_acn();
    complain("!Option is deprecated, simply enter `acn'");
    post_acn_report("Average xing # (Gauss approx) = %f, space writhe = %f\n", acn);
  } else if (match_option(w, "sgauss")) {
    const double acn = compute_acn_split(a.ints[1]);
    complain("!Option is deprecated, simply enter `acn'");
    post_acn_report("Average xing # (Gauss approx, splitting) = %f, space writhe = %f\n", acn);
  } else if (match_option(w, "isgauss")) {
    const double acn = compute_link_acn_split(a.ints[1]);
    post_acn_report("Average xing # (Gauss approx, splitting) = %f, space writhe = %f, interdomainal\n", acn);
  } else if (match_option(w, "check")) {
    int pieces = a.argc >= 2 ? a.ints[1] : 0;
    if (pieces < 1) pieces = 7;
    const double all = compute_acn_split(pieces), all_writhe = acn_signed_sum;
    const double between = compute_link_acn_split(pieces), between_writhe = acn_signed_sum;
    print_message(format_text("%f %f %f %f\n", all, between, all_writhe, between_writhe));
  } else if (match_option(w, "test")) {
    make_random_test_link();
  } else {
    complain("!Unknown option (choose from: bf #-of-views | gauss | sgauss #-of-splits | abn).");
  }
}

void abn_command(CommandArgs& a) {
  constexpr const char* kForms = "abn [VIEWS [QUIET]] or abn nviews VIEWS";
  int n = 0;
  if (a.argc >= 1 && match_option(a.words[1], "nviews")) {
    if (!count_within_int(a, 1, "views") || !integer_argument(a, 1, 1, INT_MAX, "a number of views", &n) ||
        !no_more_arguments(a, 2, kForms))
      return;
    abn_default_views = a.ints[1];
    print_formatted_int("Default number of views set to %d.\n", abn_default_views);
    return;
  }
  if (!check_crossing_preconditions()) return;
  if (component_count != 1) {
    complain("!Must be a proper knot");
    return;
  }
  if (!count_within_int(a, 0, "views") || !count_within_int(a, 1, "views") ||
      (a.argc >= 1 && !integer_argument(a, 0, 1, INT_MAX, "a number of views", &n)) ||
      (a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a number of views shown", &n)) ||
      !no_more_arguments(a, 2, kForms))
    return;
  const int views = a.argc >= 1 ? a.ints[0] : abn_default_views;
  const int quiet = a.argc >= 2 ? a.ints[1] : 10;
  const double abn = average_bridge_number(views, quiet);
  post_data_double('b', abn);
  print_message(format_text("Average bridge number (%d views) is %f\n", views, abn));
}
}  // namespace

int exact_pair_term(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, double* omega) {
  const Vec3 r13 = sub(p3, p1), r14 = sub(p4, p1), r24 = sub(p4, p2), r23 = sub(p3, p2);
  const Vec3 r12 = sub(p2, p1), r34 = sub(p4, p3);
  const Vec3 e1 = unit_or_zero(cross(r13, r14)), e2 = unit_or_zero(cross(r14, r24));
  const Vec3 e3 = unit_or_zero(cross(r24, r23)), e4 = unit_or_zero(cross(r23, r13));
  double w = std::asin(dot(e1, e2)) + std::asin(dot(e2, e3)) + std::asin(dot(e3, e4)) + std::asin(dot(e4, e1));
  if (std::isnan(w)) w = 0.0;
  *omega = w;
  const double s = dot(cross(r34, r12), r13);
  return s > 0.0 ? 1 : s < 0.0 ? -1 : 0;
}

void acn_lane_angles(const double* y, const double* x, double* out, int n, int width) {
  if (width == 8 && has_avx512())
    angles_avx512(y, x, out, n);
  else if (width == 8 && has_avx2())
    angles_avx2_pairs(y, x, out, n);
  else if (width == 4 && has_avx2())
    angles_avx2(y, x, out, n);
  else if (width == 2)
    angles_sse2(y, x, out, n);
  else
    angles_one_by_one(y, x, out, n);
}

int acn_lane_width() {
  static const int widest = has_avx512() ? 8 : has_avx2() ? 4 : 2;
  return forced_acn_width ? forced_acn_width : widest;
}

void force_acn_lane_width(int width) {
  forced_acn_width = width == 2 || ((width == 4 || width == 8) && has_avx2()) ? width : 0;
}

int count_projection_crossings(const Vec3& direction) {
  // The frame and the diagram are the crossing engine's own: along z (or -x, y) this is the
  // count that every crossing command reads.
  const Mat4 frame = projection_frame_for_direction(direction);
  for (int i = 0; i < bead_count; ++i) {
    Vec3 p;
    transform_point(p, frame, bead_positions[i]);
    bead_scratch[i] = Vec3{p.x, p.y, 0.0};
  }
  if (par::Debug)
    for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
      std::printf("%d %d\n", i, j);
      std::fflush(stdout);
    });
  return static_cast<int>(projection_diagram(frame).crossing_count());
}

double compute_exact_acn() {
  reset_sums();
  exact_sums(false);
  return finish_sums();
}

double compute_space_writhe() {
  compute_exact_acn();
  return acn_signed_sum;
}

void compute_acn_and_writhe(double* acn, double* writhe) {
  *acn = compute_exact_acn();
  *writhe = acn_signed_sum;
}

double compute_gauss_acn() {
  reset_sums();
  for_each_nonadjacent_edge_pair([](int i, int, int j, int) {
    const Vec3 &p1 = bead_positions[i], &p2 = bead_positions[bead_next[i]];
    const Vec3 &p3 = bead_positions[j], &p4 = bead_positions[bead_next[j]];
    const Vec3 m1{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2};
    const Vec3 m2{(p3.x + p4.x) / 2, (p3.y + p4.y) / 2, (p3.z + p4.z) / 2};
    const double t = gauss_term(sub(p2, p1), sub(p4, p3), m1, m2);
    acn_absolute_sum += std::fabs(t);
    acn_signed_sum += t;
  });
  return finish_sums();
}

namespace {
// The split form over all non-adjacent pairs, or only over pairs between components.
double split_acn(int pieces, bool between_components) {
  reset_sums();
  if (pieces < 1 || pieces > 16) {
    complain("!Bad value for number of splits.");
    return 0.0;
  }
  auto add = [&](int i, int, int j, int) { add_split_pair(i, j, pieces); };
  if (between_components)
    for_each_edge_pair_between_components(add);
  else
    for_each_nonadjacent_edge_pair(add);
  return finish_sums();
}
}  // namespace

double compute_acn_split(int pieces) { return split_acn(pieces, false); }

double compute_link_acn_split(int pieces) { return split_acn(pieces, true); }

void print_gauss_linking_integrals() {
  if (component_count < 2) return;
  acn_component_matrix.assign(static_cast<std::size_t>(component_count) * component_count, 0.0);
  reset_sums();
  exact_sums(true);
  finish_sums();
  for (int i = 0; i < component_count; ++i)
    for (int j = i + 1; j < component_count; ++j)
      print_message(format_text("%d, %d: %f\n", i, j, acn_component_matrix[i * component_count + j] / (2.0 * kTwoPi)));
  acn_component_matrix.clear();
}

double brute_force_acn(int views, bool print) {
  if (views < 1) views = 500;
  Vec3 best = kAxisZ;
  int minimum = count_projection_crossings(best);
  double sum = 0.0;
  for (int v = 0; v < views; ++v) {
    const Vec3 d = random_direction();
    const int n = count_projection_crossings(d);
    sum += n;
    if (n < minimum) {
      minimum = n;
      best = d;
    }
  }
  const double mean = sum / views;
  if (print) {
    print_message(format_text("Average xing # (bf: %d views) = %f +- %f   (min = %d, dir %f %f %f)\n", views, mean,
                              mean * std::sqrt(1.0 / views), minimum, best.x, best.y, best.z));
    // Leaves the best projection, with depth, in the scratch array.
    count_projection_crossings(best);
    for (int i = 0; i < bead_count; ++i) bead_scratch[i].z = dot(bead_positions[i], best);
  }
  return mean;
}

double average_bridge_number(int views, int quiet_above) {
  if (views < 1) return 0.0;
  const int saved_projection = xing_projection, saved_index = xing_projection_index, saved_silent = par::silent;
  reset_xing_projection();
  const bool quiet = views > quiet_above;
  if (quiet) par::silent = 1;
  std::vector<Vec3> saved(bead_positions.data(), bead_positions.data() + bead_count);
  double sum = 0.0;
  for (int v = 0; v < views; ++v) {
    const Vec3 d = random_direction();
    Vec3 u, w;
    make_frame_from_direction(u, w, d);
    if (!quiet) print_message(format_text("Projection direction: %f %f %f\n", d.x, d.y, d.z));
    for (int i = 0; i < bead_count; ++i) bead_positions[i] = Vec3{dot(saved[i], u), dot(saved[i], w), dot(saved[i], d)};
    compute_projection_bridge_number();
    sum += projection_bridge_count;
    if (!quiet) {
      // Showing each view only means something on a screen.
      if (graphics_on) {
        execute_command_line("disp t");
        execute_command_line("nap .2");
      }
      print_message("\n");
    }
  }
  std::copy(saved.begin(), saved.end(), bead_positions.data());
  xing_projection = saved_projection;
  xing_projection_index = saved_index;
  par::silent = saved_silent;
  par::dirty = 1;
  return sum / views;
}

int max_plane_crossings(const Vec3& direction) {
  if (bead_count < 1) return 0;
  std::vector<double> h(bead_count);
  for (int i = 0; i < bead_count; ++i) h[i] = dot(bead_positions[i], direction);
  const double lo = *std::min_element(h.begin(), h.end()) - 0.1, hi = *std::max_element(h.begin(), h.end()) + 0.1;
  int best = 0;
  for (int k = 0; k < 108; ++k) {
    const double level = lo + k * (hi - lo) / 107.0;
    int n = 0;
    for_each_edge([&](int i, int) { n += (h[i] - level) * (h[bead_next[i]] - level) < 0.0; });
    best = std::max(best, n);
  }
  return best;
}

void make_random_test_link() {
  for (;;) {
    if (component_count > 0) delete_component(0, "all", 1);
    const int comps = 1 + static_cast<int>(std::floor(3.0 * rand_uniform()));
    for (int c = 0; c < comps; ++c) {
      const int n = 2 + static_cast<int>(std::floor(4.0 * rand_uniform()));
      const bool open = rand_uniform() < 0.666;
      if (!make_room_for_construction(n, 1, 0)) return;
      for (int k = 0; k < n; ++k) {
        Vec3 p;
        do {
          p = Vec3{-6.0 + 12.0 * rand_uniform(), -6.0 + 12.0 * rand_uniform(), -6.0 + 12.0 * rand_uniform()};
        } while (dot(p, p) > 36.0);
        bead_positions[bead_count + k] = p;
      }
      finish_new_component(n, !open && n > 2 ? 1 : 0);
    }
    link_all_components();
    par::locdirty = 1;
    par::dirty = 1;
    if (bead_count >= 3 && is_position_safe()) return;
  }
}

void register_acn_commands() {
  // The until conditions on the average crossing number estimate it anew at every test from
  // the Gauss sum at the edge midpoints.
  provide_until_condition("acn", [](double x) { return compute_gauss_acn() > x; });
  provide_until_condition("xing", [](double x) { return compute_gauss_acn() > x; });
  provide_until_condition("lxing", [](double x) { return compute_gauss_acn() < x; });
  register_command("abn", abn_command);
  register_command("acn", acn_command);
  register_command("xing", xing_command);
}
