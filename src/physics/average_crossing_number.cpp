#include "physics/average_crossing_number.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "command/if_until.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/construction_protocol.h"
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
  int count = 0;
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
// and the two half angles add as the complex numbers multiply, so a pair takes four square
// roots, one division (to keep the product in range) and one arctangent. The reference takes
// four unit normals (twelve divisions) and four arcsines; for a nearly flat quadrilateral its
// normal products lie next to +-1, where the arcsine loses half their digits, which this form
// does not. The two sums agree within 1e-9 relative except on links that are (nearly) flat
// everywhere, whose reference sums are rounding noise.

template <int W>
struct Lanes {
  typedef double D __attribute__((vector_size(W * sizeof(double))));
};

// The C library's vector arctangents of y / x (within 4 units in the last place).
extern "C" {
__m128d _ZGVbN2vv_atan2(__m128d, __m128d);
__attribute__((target("avx2"))) __m256d _ZGVdN4vv_atan2(__m256d, __m256d);
__attribute__((target("avx512f"))) __m512d _ZGVeN8vv_atan2(__m512d, __m512d);
}

// The vector unit of a kernel: its width, its square root (correctly rounded, as std::sqrt)
// and its arctangent. Lanes pass by reference, so no vector crosses a call between code built
// for different units; each unit's functions are inlined into the kernel built for that unit.
struct Sse2Unit {
  static constexpr int W = 2;
  using D = Lanes<2>::D;
  static void sqrt(const D& x, D& r) { r = reinterpret_cast<D>(_mm_sqrt_pd(reinterpret_cast<__m128d>(x))); }
  // x becomes atan2(y, x).
  static void atan2(const D& y, D& x) {
    x = reinterpret_cast<D>(_ZGVbN2vv_atan2(reinterpret_cast<__m128d>(y), reinterpret_cast<__m128d>(x)));
  }
};
struct Avx2Unit {
  static constexpr int W = 4;
  using D = Lanes<4>::D;
  __attribute__((target("avx2"))) static void sqrt(const D& x, D& r) {
    r = reinterpret_cast<D>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(x)));
  }
  __attribute__((target("avx2"))) static void atan2(const D& y, D& x) {
    x = reinterpret_cast<D>(_ZGVdN4vv_atan2(reinterpret_cast<__m256d>(y), reinterpret_cast<__m256d>(x)));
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
  __attribute__((target("avx512f"))) static void atan2(const D& y, D& x) {
    x = reinterpret_cast<D>(_ZGVeN8vv_atan2(reinterpret_cast<__m512d>(y), reinterpret_cast<__m512d>(x)));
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
  __attribute__((target("avx2"))) static void atan2(const D& y, D& x) {
    const H ylo = __builtin_shufflevector(y, y, 0, 1, 2, 3), yhi = __builtin_shufflevector(y, y, 4, 5, 6, 7);
    H lo = __builtin_shufflevector(x, x, 0, 1, 2, 3), hi = __builtin_shufflevector(x, x, 4, 5, 6, 7);
    Avx2Unit::atan2(ylo, lo);
    Avx2Unit::atan2(yhi, hi);
    x = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
  }
};

#define SKEINORA_ACN_INLINE inline __attribute__((always_inline))

// The row edge p1 p2, in every lane.
template <class U>
struct RowEdge {
  typename U::D x1, y1, z1, x2, y2, z2, r12x, r12y, r12z;
};

template <class U>
SKEINORA_ACN_INLINE void load_lanes(const std::vector<double>& v, int b, typename U::D& out) {
  std::memcpy(&out, v.data() + b, sizeof out);
}

// The terms of the row edge with the W edges from column b on: the solid angle in omega (NaN
// where a vertex of the quadrilateral is the origin, which the sum skips) and the orientation's
// triple product of the reference in orient.
template <class U>
SKEINORA_ACN_INLINE void pair_lanes(const EdgeArrays& e, const RowEdge<U>& r, int b, typename U::D& omega,
                                    typename U::D& orient) {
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
  U::sqrt(ax * ax + ay * ay + az * az, la);
  U::sqrt(bx * bx + by * by + bz * bz, lb);
  U::sqrt(cx * cx + cy * cy + cz * cz, lc);
  U::sqrt(dx * dx + dy * dy + dz * dz, ld);
  const D ab = ax * bx + ay * by + az * bz, ac = ax * cx + ay * cy + az * cz, bc = bx * cx + by * cy + bz * cz;
  const D ad = ax * dx + ay * dy + az * dz, cd = cx * dx + cy * dy + cz * dz;
  const D n1 = ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
  const D n2 = ax * (cy * dz - cz * dy) + ay * (cz * dx - cx * dz) + az * (cx * dy - cy * dx);
  const D zero{}, lac = la * lc;
  const D d1 = lac * lb + ab * lc + ac * lb + bc * la;
  const D d2 = lac * ld + ac * ld + ad * lc + cd * la;
  // D and N are of the cube of the lengths: scaled by 1 / (|a||c|) their product stays in range
  // for every coordinate the store holds. (The scale does not change the argument.)
  const D scale = 1.0 / lac;
  const D e1 = d1 * scale, f1 = n1 * scale, e2 = d2 * scale, f2 = n2 * scale;
  const D im = e1 * f2 + f1 * e2;
  D half = e1 * e2 - f1 * f2;
  // A triangle with a vertex at the origin (edges that meet at a point) spans no solid angle:
  // D + iN is zero, and so is the product, which must not read as -0 (half a turn). Adding +0
  // turns -0 into +0 and changes no other value.
  half = half + zero;
  U::atan2(im, half);
  omega = half + half;
  omega = omega < 0.0 ? -omega : omega;
  const D r34x = qx - px, r34y = qy - py, r34z = qz - pz;
  const D ox = r34y * r.r12z - r34z * r.r12y, oy = r34z * r.r12x - r34x * r.r12z, oz = r34x * r.r12y - r34y * r.r12x;
  orient = ox * ax + oy * ay + oz * az;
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
  for (int a = row_begin; a < row_end; ++a) {
    if (e.weight[a] == 0.0) continue;
    const double x1 = e.px[a], y1 = e.py[a], z1 = e.pz[a], x2 = e.qx[a], y2 = e.qy[a], z2 = e.qz[a];
    const RowEdge<U> r{zero + x1, zero + y1, zero + z1, zero + x2, zero + y2, zero + z2,
                       zero + (x2 - x1), zero + (y2 - y1), zero + (z2 - z1)};
    const int b0 = first_partner(e, a), skip = e.skip_last[a];
    for (int g = b0 / kGroup * kGroup; g < e.count; g += kGroup) {
      // Only the row's first group and the one of its skipped partner have lanes out (past the
      // last edge the padding has weight 0).
      const bool ends = g < b0 || (skip >= g && skip < g + kGroup);
      for (int s = 0; s < kSteps; ++s) {
        const int b = g + s * W;
        D weight;
        load_lanes<U>(e.weight, b, weight);
        if (ends)
          for (int l = 0; l < W; ++l)
            if (b + l < b0 || b + l == skip) weight[l] = 0.0;
        D omega, orient;
        pair_lanes<U>(e, r, b, omega, orient);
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
void xing_command(CommandArgs&) {
  const int n = count_crossings();
  if (component_count > 0 && !projection_is_a_diagram(current_diagram)) return;
  print_formatted_int("%d\n", n);
  label_crossings_in_view();
}

void acn_command(CommandArgs& a) {
  const std::string& w = a.words[1];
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
  if (a.argc >= 1 && match_option(a.words[1], "nviews")) {
    if (!count_within_int(a, 1, "views")) return;
    abn_default_views = a.ints[1];
    print_formatted_int("Default number of views set to %d.\n", abn_default_views);
    return;
  }
  if (!check_crossing_preconditions()) return;
  if (component_count != 1) {
    complain("!Must be a proper knot");
    return;
  }
  if (!count_within_int(a, 0, "views") || !count_within_int(a, 1, "views")) return;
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
