#include "core/plane_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/vectors.h"

namespace {
// Local arithmetic on Vec3 kept inline: these run in the innermost pair loops.
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
inline void scale(Vec3& a, double f) {
  a.x *= f;
  a.y *= f;
  a.z *= f;
}
// a + f b
inline Vec3 add_scaled(const Vec3& a, double f, const Vec3& b) { return {a.x + f * b.x, a.y + f * b.y, a.z + f * b.z}; }
inline double distance(const Vec3& a, const Vec3& b) { return norm(a - b); }

// True when the boxes of the two segments are more than `gap` apart along axis k;
// side tells which segment lies below.
int box_separation(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, int k, double gap) {
  double pmin = std::min(p0[k], p1[k]), pmax = std::max(p0[k], p1[k]);
  double qmin = std::min(q0[k], q1[k]), qmax = std::max(q0[k], q1[k]);
  if (pmax + gap < qmin) return -1;
  if (qmax + gap < pmin) return 1;
  return 0;
}

// counters: calls, x below, x above, y below, y above, z either side, full computations.
int approach_statistics[7] = {0, 0, 0, 0, 0, 0, 0};

// Column-major 4x4 product out = a b (out may not alias a or b).
void multiply4(double* out, const double* a, const double* b) {
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
      out[col * 4 + row] = s;
    }
}

// The rotation matrix of a rotation by `degrees` about `axis` (normalised here), as the
// graphics library builds it.
void rotation_matrix(double* m, double degrees, const Vec3& axis) {
  Vec3 a = axis;
  double l = norm(a);
  if (l > 0.0) scale(a, 1.0 / l);
  double r = degrees * M_PI / 180.0;
  double c = std::cos(r), s = std::sin(r), ic = 1.0 - c;
  double x = a.x, y = a.y, z = a.z;
  double rows[3][3] = {{x * x * ic + c, x * y * ic - z * s, x * z * ic + y * s},
                       {y * x * ic + z * s, y * y * ic + c, y * z * ic - x * s},
                       {x * z * ic - y * s, y * z * ic + x * s, z * z * ic + c}};
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[col * 4 + row] = rows[row][col];
  m[15] = 1.0;
}
}  // namespace

double compute_closest_approach(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, Vec3& cp, Vec3& cq) {
  Vec3 u = p1 - p0;
  double lu = norm(u);
  // A first segment of (almost) no length is its first end.
  if (lu < 1e-5) {
    double d = find_closest_point_on_segment(cq, p0, q0, q1);
    cp = p0;
    return d;
  }
  Vec3 v = q1 - q0;
  double lv = norm(v);
  // The second one likewise: dividing by its length would give nonsense.
  if (lv < 1e-5) {
    double d = find_closest_point_on_segment(cp, q0, p0, p1);
    cq = q0;
    return d;
  }
  scale(u, 1.0 / lu);
  scale(v, 1.0 / lv);
  Vec3 w = q0 - p0;
  Vec3 n = cross(u, v);
  double nn = dot(n, n);

  // Parameters of the closest points of the two infinite lines.
  double s, t;
  if (nn < 1e-5) {
    s = dot(w, u);
    t = 0.0;
  } else {
    s = dot(cross(w, v), n) / nn;
    t = dot(cross(w, u), n) / nn;
  }
  if (s >= 0.0 && s <= lu && t >= 0.0 && t <= lv) {
    cp = add_scaled(p0, s, u);
    cq = add_scaled(q0, t, v);
    return distance(cp, cq);
  }

  // The nearest pair lies on a boundary. Along k every pair differs by the same amount, so
  // the problem is solved in the plane perpendicular to k.
  Vec3 k = add_scaled(q0, t, v) - add_scaled(p0, s, u);
  double lk = norm(k);
  if (lk < 1e-5) {
    k = cross(u, v);
    lk = norm(k);
    if (lk < 1e-5) {
      // Collinear segments (common on straight chains): every direction perpendicular to
      // the common line serves, so take the one across u's smallest component.
      Vec3 axis;
      int smallest = 0;
      for (int i = 1; i < 3; ++i)
        if (std::fabs(u[i]) < std::fabs(u[smallest])) smallest = i;
      axis[smallest] = 1.0;
      k = cross(u, axis);
      lk = norm(k);
    }
  }
  scale(k, 1.0 / lk);
  const Vec3& e1 = u;
  Vec3 e2 = cross(k, u);
  const double P[2] = {dot(p0, e1), dot(p0, e2)};
  const double Q[2] = {dot(q0, e1), dot(q0, e2)};
  const double V[2] = {dot(v, e1), dot(v, e2)};
  const double vv = V[0] * V[0] + V[1] * V[1];

  auto squared = [&](double ss, double tt) {
    double dx = Q[0] + tt * V[0] - (P[0] + ss);
    double dy = Q[1] + tt * V[1] - P[1];
    return dx * dx + dy * dy;
  };
  double best_s = 0.0, best_t = 0.0, best = squared(0.0, 0.0);
  auto consider = [&](double ss, double tt) {
    double d = squared(ss, tt);
    if (d < best) {
      best = d;
      best_s = ss;
      best_t = tt;
    }
  };
  // An end of the second segment projected onto the first (direction (1, 0)).
  double x = Q[0] - P[0];
  if (x >= 0.0 && x <= lu) consider(x, 0.0);
  x = Q[0] + lv * V[0] - P[0];
  if (x >= 0.0 && x <= lu) consider(x, lv);
  // An end of the first segment projected onto the second.
  if (vv > 0.0) {
    double y = ((P[0] - Q[0]) * V[0] + (P[1] - Q[1]) * V[1]) / vv;
    if (y >= 0.0 && y <= lv) consider(0.0, y);
    y = ((P[0] + lu - Q[0]) * V[0] + (P[1] - Q[1]) * V[1]) / vv;
    if (y >= 0.0 && y <= lv) consider(lu, y);
  }
  consider(0.0, lv);
  consider(lu, lv);
  consider(lu, 0.0);

  cp = add_scaled(p0, best_s, u);
  cq = add_scaled(q0, best_t, v);
  return distance(cp, cq);
}

double closest_approach_if_close(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, Vec3& cp, Vec3& cq) {
  for (int k = 0; k < 3; ++k)
    if (box_separation(p0, p1, q0, q1, k, par::close) != 0) return 1e6;
  return compute_closest_approach(p0, p1, q0, q1, cp, cq);
}

double closest_approach_with_statistics(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, Vec3& cp,
                                        Vec3& cq) {
  int* c = approach_statistics;
  if (c[0] % 100 == 0 && c[0] > 0)
    print_message(format_text("%d %d %d %d %d %d %d\n", c[0], c[1], c[2], c[3], c[4], c[5], c[6]));
  c[0] += 1;
  for (int k = 0; k < 3; ++k) {
    int side = box_separation(p0, p1, q0, q1, k, par::close);
    if (side != 0) {
      c[k == 2 ? 5 : 1 + 2 * k + (side > 0 ? 1 : 0)] += 1;
      return 1e6;
    }
  }
  c[6] += 1;
  return compute_closest_approach(p0, p1, q0, q1, cp, cq);
}

double sample_closest_approach(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, Vec3& cp, Vec3& cq,
                               int n) {
  Vec3 u = p1 - p0, v = q1 - q0;
  double lu = norm(u), lv = norm(v);
  double best = distance(q0, p0);
  cp = p0;
  cq = q0;
  if (lu > 0.0 && lv > 0.0 && n >= 1) {
    scale(u, 1.0 / lu);
    scale(v, 1.0 / lv);
    double ds = lu / n, dt = lv / n;
    for (int i = 0; i < n; ++i) {
      Vec3 a = add_scaled(p0, i * ds, u);
      for (int j = 0; j < n; ++j) {
        Vec3 b = add_scaled(q0, j * dt, v);
        double d = distance(a, b);
        if (d < best) {
          best = d;
          cp = a;
          cq = b;
        }
      }
    }
  }
  return best;
}

int intersect_segments_2d(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3* point, double* s_out,
                          double* t_out) {
  for (int k = 0; k < 2; ++k)
    if (box_separation(a0, a1, b0, b1, k, 0.0) != 0) return 0;
  Vec3 u = a1 - a0, v = b1 - b0;
  double la = norm(u), lb = norm(v);
  if (la == 0.0 || lb == 0.0) return 0;
  scale(u, 1.0 / la);
  scale(v, 1.0 / lb);
  double det = u.x * v.y - u.y * v.x;
  if (det == 0.0) return 0;
  // Both distances from the one offset between the starts, each by its own cross product: read
  // off one coordinate of the first segment, s lost every digit where that coordinate barely
  // changes along it (an edge all but upright in the picture put its crossings far from where
  // they are, and the diagram then read another knot).
  const double wx = b0.x - a0.x, wy = b0.y - a0.y;
  const double t = (wx * u.y - wy * u.x) / det;
  if (t_out) *t_out = t;
  if (t < 0.0 || t > lb) return 0;
  const double s = (wx * v.y - wy * v.x) / det;
  if (s < 0.0 || s > la) return 0;
  if (s_out) *s_out = s;
  if (point) *point = add_scaled(a0, s, u);
  return 1;
}

int do_segments_cross_2d(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
  if (box_separation(a0, a1, b0, b1, 0, 0.0) != 0) return 0;
  const double da[2] = {a1.x - a0.x, a1.y - a0.y};
  const double db[2] = {b1.x - b0.x, b1.y - b0.y};
  const double m[2] = {b0.x + b1.x - a0.x - a1.x, b0.y + b1.y - a0.y - a1.y};
  if (box_separation(a0, a1, b0, b1, 1, 0.0) != 0) return 0;
  double dadb = std::fabs(da[0] * db[1] - da[1] * db[0]);
  if (std::fabs(db[0] * m[1] - db[1] * m[0]) > dadb) return 0;
  if (std::fabs(da[0] * m[1] - da[1] * m[0]) > dadb) return 0;
  return 1;
}

void intersect_lines_slope_form(double* x, double* y, double a, double b, double c, double d) {
  *x = (d - b) / (a - c);
  *y = a * *x + b;
}

void interpolate_frame(double* out, const double* f, const double* g, double t) {
  Vec3 a, b;
  for (int k = 0; k < 3; ++k) {
    a[k] = (1.0 - t) * f[k] + t * g[k];
    b[k] = (1.0 - t) * f[4 + k] + t * g[4 + k];
  }
  Vec3 c = cross(a, b);
  double l = norm(c);
  if (l > 0.0) scale(c, 1.0 / l);
  b = cross(c, a);
  l = norm(b);
  if (l > 0.0) scale(b, 1.0 / l);
  a = cross(b, c);
  for (int k = 0; k < 3; ++k) {
    out[k] = a[k];
    out[4 + k] = b[k];
    out[8 + k] = c[k];
  }
  out[3] = out[7] = out[11] = 0.0;
  out[12] = out[13] = out[14] = 0.0;
  out[15] = 1.0;
}

double interpolate_rotation(double* out, const double* f, const double* g, double t) {
  if (t < 1e-5) {
    interpolate_frame(out, f, g, t);
    return 0.0;
  }
  // M = g F^T, the rotation that takes f to g.
  double ft[16], m[16];
  copy_matrix4(ft, f);
  transpose_matrix3(ft);
  multiply4(m, g, ft);
  auto at = [&](int row, int col) { return m[col * 4 + row]; };
  double cosa = (at(0, 0) + at(1, 1) + at(2, 2) - 1.0) / 2.0;
  if (cosa > 0.99995) {
    interpolate_frame(out, f, g, t);
    return 0.0;
  }
  cosa = std::max(-1.0, cosa);
  double angle = std::acos(cosa);
  double sina = std::sin(angle);
  Vec3 axis;
  if (sina > 1e-6) {
    axis[0] = (at(2, 1) - at(1, 2)) / (2.0 * sina);
    axis[1] = (at(0, 2) - at(2, 0)) / (2.0 * sina);
    axis[2] = (at(1, 0) - at(0, 1)) / (2.0 * sina);
  } else {
    // A half turn: the antisymmetric part vanishes; the axis is the column of M + I with
    // the largest diagonal entry.
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (at(i, i) > at(k, k)) k = i;
    for (int i = 0; i < 3; ++i) axis[i] = at(i, k) + (i == k ? 1.0 : 0.0);
  }
  double r[16];
  rotation_matrix(r, angle * t * 180.0 / M_PI, axis);
  multiply4(out, r, f);
  return angle;
}

void transpose_matrix3(double* m) {
  std::swap(m[1], m[4]);
  std::swap(m[2], m[8]);
  std::swap(m[6], m[9]);
}

void multiply_matrix4_gl(double* m, const double* n) {
  double r[16];
  multiply4(r, m, n);
  copy_matrix4(m, r);
}

void copy_matrix4(double* dst, const double* src) {
  for (int i = 0; i < 16; ++i) dst[i] = src[i];
}

int compute_gcd(int a, int b) {
  while (b != 0) {
    int r = b == -1 ? 0 : a % b;  // INT_MIN % -1 overflows
    a = b;
    b = r;
  }
  return a;
}

int Nxings(int p, int q) {
  if (p == 0 && q == 0) {
    complain("!Nxings (0, 0) called");
    return 0;
  }
  long long a = p < 0 ? -static_cast<long long>(p) : p, b = q < 0 ? -static_cast<long long>(q) : q;
  if (a == 0 || b == 0) return 0;
  if (b == 1) return a == 1 ? 0 : static_cast<int>(a);
  long long s = a / b, r = a % b;
  for (int round = 0; round < 1024; ++round) {
    if (r == 0) return static_cast<int>(s);
    const long long t = b / r;
    s += t;
    const long long next = b - t * r;
    b = r;
    r = next;
  }
  complain("!something is wrong in Nxings()");
  return 0;
}

void print_progress_percent(int i, int n) {
  if (n >= 1) print_message(format_text("- %.0f%% \t", 100.0 * i / n));
}
