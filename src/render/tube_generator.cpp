#include "render/tube_generator.h"

#include <algorithm>
#include <cmath>

#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "render/output_functions.h"
#include "render/tube_radius.h"

int tube_path_starting = 0;
Vec3 tube_previous_point, tube_first_point, tube_second_point;
Vec3 tube_first_frame[2];
Vec3 tube_previous_frame[2];
bool tube_first_ring_pending = false;
bool tube_twisting = false;
double tube_twist_angle = 0.0, tube_twist_step = 0.0;
double tube_radius = 0.9;
int tube_ring_offset = 0;
std::array<std::vector<Vec3>, 6> tube_ring_buffers;
std::array<std::vector<double>, 2> tube_circle_tables;
int trough_installed = 0;

namespace {
// The first ring of the tube being built, kept whole so that the closing band ends on the very
// points (and normals) the first band started from: a closed tube is then a closed surface.
std::vector<Vec3> first_ring_points, first_ring_normals;

constexpr double kTwoPi = 6.283185307179586;
int nseg_limit_calls = 0;

inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector stays zero: a degenerate frame never divides by zero.
inline Vec3 unit(const Vec3& a) {
  double l = std::sqrt(dot(a, a));
  return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : a;
}
inline Vec3 combine(double a, const Vec3& n, double b, const Vec3& v) {
  return {a * n.x + b * v.x, a * n.y + b * v.y, a * n.z + b * v.z};
}

// A first frame for a unit tangent: U perpendicular to it, V completing the pair.
void start_frame(const Vec3& t, Vec3& u, Vec3& v) {
  Vec3 a = (t.z * t.z > t.x * t.x + t.y * t.y) ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
  u = unit(cross(t, a));
  v = cross(u, t);
}

// Builds the current ring around p in the frame (n, b) with the given coefficients.
template <class Coefficients>
void build_ring(const Vec3& p, const Vec3& n, const Vec3& b, int count, Coefficients coefficients) {
  Vec3* points = tube_ring_buffers[kCurrentPoints].data();
  Vec3* normals = tube_ring_buffers[kCurrentNormals].data();
  const double r = tube_radius;
  for (int j = 0; j < count; ++j) {
    double a, c;
    coefficients(j, a, c);
    Vec3 s = combine(a, n, c, b);
    normals[j] = unit(s);
    points[j] = {p.x + r * s.x, p.y + r * s.y, p.z + r * s.z};
  }
}

void build_table_ring(const Vec3& p, const Vec3& n, const Vec3& b, int count) {
  const double* ta = tube_circle_tables[0].data();
  const double* tb = tube_circle_tables[1].data();
  build_ring(p, n, b, count, [ta, tb](int j, double& a, double& c) {
    a = ta[j];
    c = tb[j];
  });
}

// One band between the previous ring (offset k0) and the current ring.
void emit_band(int count, int k0) {
  const Vec3* pp = tube_ring_buffers[kPreviousPoints].data();
  const Vec3* pn = tube_ring_buffers[kPreviousNormals].data();
  const Vec3* cp = tube_ring_buffers[kCurrentPoints].data();
  const Vec3* cn = tube_ring_buffers[kCurrentNormals].data();
  for (int i = 0; i < count; ++i) {
    int i1 = (i + 1) % count;
    int k = (i + k0) % count;
    int k1 = (k + 1) % count;
    surface_quad.corners[0] = pp[k];
    surface_quad.corners[1] = pp[k1];
    surface_quad.corners[2] = cp[i1];
    surface_quad.corners[3] = cp[i];
    surface_quad.normals[0] = pn[k];
    surface_quad.normals[1] = pn[k1];
    surface_quad.normals[2] = cn[i1];
    surface_quad.normals[3] = cn[i];
    emit_surface_quad();
  }
}

void copy_current_to_previous(int count) {
  std::copy_n(tube_ring_buffers[kCurrentPoints].begin(), count, tube_ring_buffers[kPreviousPoints].begin());
  std::copy_n(tube_ring_buffers[kCurrentNormals].begin(), count, tube_ring_buffers[kPreviousNormals].begin());
}

// Storage made on demand (a tube drawn before start-up set the limit) is made silently.
void ensure_ring_storage() {
  if (!tube_circle_tables[0].empty()) return;
  int saved = nseg_limit_calls;
  nseg_limit_calls = 0;
  set_nseg_limit(maxnseg);
  nseg_limit_calls = saved;
}

// The ncurve points of the cubic Bezier curve through a bead, from the midpoint of its
// incoming edge towards the midpoint of its outgoing edge (that end point belongs to the
// next bead).
template <class F>
void for_each_bead_path_point(const Vec3& x, const Vec3& xp, const Vec3& xn, F&& f) {
  const int n = par::ncurve;
  if (n < 1) return;
  const double c = par::bezcpp;
  Vec3 a{(xp.x + x.x) / 2, (xp.y + x.y) / 2, (xp.z + x.z) / 2};
  Vec3 d{(x.x + xn.x) / 2, (x.y + xn.y) / 2, (x.z + xn.z) / 2};
  Vec3 c1 = combine(c, x, 1 - c, a), c2 = combine(c, x, 1 - c, d);
  double s = 0;
  const double step = 1.0 / n;
  for (int i = 0; i < n; ++i, s += step) {
    double u = 1 - s;
    double w0 = u * u * u, w1 = 3 * s * u * u, w2 = 3 * s * s * u, w3 = s * s * s;
    f(Vec3{w0 * a.x + w1 * c1.x + w2 * c2.x + w3 * d.x, w0 * a.y + w1 * c1.y + w2 * c2.y + w3 * d.y,
           w0 * a.z + w1 * c1.z + w2 * c2.z + w3 * d.z});
  }
}
}  // namespace

int tube_ring_size() { return std::clamp(par::nsegments, 0, maxnseg); }

void set_tube_path_start(int flag) {
  ensure_ring_storage();
  tube_path_starting = flag;
}

void add_tube_path_point(const Vec3& p) {
  evaluate_tube_radius();
  if (tube_path_starting) {
    tube_path_starting = 0;
    tube_previous_point = tube_first_point = p;
    tube_first_ring_pending = true;
    if (par::twist != 0) {
      tube_twisting = true;
      tube_twist_angle = 0;
      tube_twist_step = par::nsegments > 0 ? kTwoPi / par::nsegments : 0.0;
    } else {
      tube_twisting = false;
    }
    return;
  }
  Vec3 t = sub(tube_previous_point, p);
  double length = std::sqrt(dot(t, t));
  if (length == 0) {
    if (par::PanicAllow) {
      complain_at_source_line("Null vector along path.", __LINE__, __FILE__);
      graphics_panic();
    }
    return;
  }
  t = {t.x / length, t.y / length, t.z / length};
  Vec3 n, b;
  if (tube_first_ring_pending) {
    start_frame(t, n, b);
    tube_first_frame[0] = n;
    tube_first_frame[1] = b;
    tube_second_point = p;
  } else {
    n = unit(cross(t, tube_previous_frame[1]));
    // The tangent turned onto the last binormal: carrying the frame has no answer there, so
    // the ring starts a fresh frame rather than collapse.
    if (dot(n, n) == 0)
      start_frame(t, n, b);
    else
      b = cross(n, t);
  }
  const double theta0 = tube_twist_angle;
  tube_twist_angle += par::twist / 1000.0;
  const int count = tube_ring_size();
  if (tube_twisting) {
    const double step = tube_twist_step;
    build_ring(p, n, b, count, [theta0, step](int j, double& a, double& c) {
      a = std::cos(theta0 + j * step);
      c = std::sin(theta0 + j * step);
    });
  } else {
    build_table_ring(p, n, b, count);
  }
  if (tube_first_ring_pending) {
    tube_first_ring_pending = false;
    first_ring_points.assign(tube_ring_buffers[kCurrentPoints].begin(),
                             tube_ring_buffers[kCurrentPoints].begin() + count);
    first_ring_normals.assign(tube_ring_buffers[kCurrentNormals].begin(),
                              tube_ring_buffers[kCurrentNormals].begin() + count);
  } else
    emit_band(count, 0);
  copy_current_to_previous(count);
  tube_previous_point = p;
  tube_previous_frame[0] = n;
  tube_previous_frame[1] = b;
  par::HVB += par::HVC;
}

void close_tube_loop() {
  // A path that never built a ring (all its points equal) has nothing to close.
  if (tube_path_starting || tube_first_ring_pending) return;
  add_tube_path_point(tube_first_point);
  evaluate_tube_radius();
  const int count = std::min(tube_ring_size(), static_cast<int>(first_ring_points.size()));
  // The first ring becomes the current ring again, exactly as it was built.
  std::copy_n(first_ring_points.begin(), count, tube_ring_buffers[kCurrentPoints].begin());
  std::copy_n(first_ring_normals.begin(), count, tube_ring_buffers[kCurrentNormals].begin());
  const Vec3* cp = tube_ring_buffers[kCurrentPoints].data();
  const Vec3* pp = tube_ring_buffers[kPreviousPoints].data();
  int k0 = 0;
  if (par::match == 0 && count > 1) {
    double best = compute_squared_distance(cp[0], pp[0]);
    for (int j = 1; j < count; ++j) {
      double d = compute_squared_distance(cp[0], pp[j]);
      if (d < best) {
        best = d;
        k0 = j;
      }
    }
  }
  tube_ring_offset = k0;
  if (count > 0) {
    int m = par::atw ? std::clamp(par::twalign, 0, count - 1) : k0;
    measure_closing_twist(m);
    emit_band(count, k0);
  }
}

void measure_closing_twist(int m) {
  if (current_component < 0 || current_component >= component_count || par::nsegments <= 0) return;
  const ComponentRecord& r = component_table[static_cast<std::size_t>(current_component)];
  const int count = par::ncurve * (r.last - r.first + 1);
  if (count == 0) return;
  // The frame of the closing ring carried one step further, onto the first ring's point: had
  // the tube gone on, this would be its next ring. The turn of its point m about the tangent,
  // away from the first ring's point 0, is the seam; spread over every path point it is the
  // twist that closes the tube (the rings' frames do not depend on the twist, so one
  // measurement is exact).
  Vec3 t = unit(sub(tube_previous_point, tube_second_point));
  Vec3 n = unit(cross(t, tube_previous_frame[1]));
  if (dot(n, n) == 0) return;
  Vec3 b = cross(n, t);
  const double theta = (tube_twisting ? tube_twist_angle : 0.0) + m * kTwoPi / par::nsegments;
  Vec3 s = combine(std::cos(theta), n, std::sin(theta), b);
  const double alpha = std::atan2(dot(s, tube_first_frame[1]), dot(s, tube_first_frame[0]));
  const double angle = alpha * 1000.0 / count;
  par::best_twist = std::fabs(angle);
  par::test_twist = -angle;
}

void emit_smoothed_bead_path(const Vec3& x, const Vec3& xp, const Vec3& xn) {
  for_each_bead_path_point(x, xp, xn, [](const Vec3& p) { add_tube_path_point(p); });
}

void fill_tube_circle_tables() {
  if (trough_installed || par::nsegments <= 0 || tube_circle_tables[0].empty()) return;
  const int count = tube_ring_size();
  double angle = 0;
  const double step = kTwoPi / par::nsegments;
  for (int k = 0; k <= count; ++k, angle += step) {
    tube_circle_tables[0][static_cast<std::size_t>(k)] = std::cos(angle);
    tube_circle_tables[1][static_cast<std::size_t>(k)] = std::sin(angle);
  }
}

void set_nseg_limit(int max) {
  if (max < 3 || max > kMaxTubeLimit) {
    complain_with_int("!the value of %d is unacceptable", max);
    return;
  }
  maxnseg = max;
  par::nsegments = std::min(par::nsegments, max);
  if (par::nsegments < 3) par::nsegments = 2;
  const auto size = static_cast<std::size_t>(max) + 1;
  for (auto& ring : tube_ring_buffers) ring.assign(size, Vec3{});
  for (auto& table : tube_circle_tables) table.assign(size, 0.0);
  fill_tube_circle_tables();
  if (nseg_limit_calls++ > 0) print_message(format_text("maximum allowable value for nseg set to %d\n", maxnseg));
}

void set_ncur_limit(int max) {
  if (max < 1) return;
  if (max > kMaxTubeLimit) {
    complain_with_int("!the value of %d is unacceptable", max);
    return;
  }
  maxncur = max;
  print_message(format_text("maximum allowable value for ncur set to %d\n", maxncur));
}

void graphics_panic() {
  par::Drawing = 0;
  complain("Graphics PANIC!  Setting parameter `Draw' to `off'.");
}

// ---- Bezier tubes ----
namespace {
int bezier_remaining_count = 0;
int bezier_warmup_count = 0;
Vec3 bezier_second_last_point;

bool null_along_path(double length, const char* what) {
  if (length != 0 || !par::PanicAllow) return false;
  complain_at_source_line(what, __LINE__, __FILE__);
  return true;
}
}  // namespace

void start_bezier_tube(int count) {
  ensure_ring_storage();
  bezier_remaining_count = count;
  bezier_warmup_count = 3;
  tube_previous_point = bezier_second_last_point = Vec3{};
}

void add_bezier_tube_point(const Vec3& p) {
  bool with_quads;
  const int w = bezier_warmup_count;
  if (w >= 1) {
    bezier_warmup_count = w - 1;
    if (w - 1 != 1) {
      bezier_second_last_point = tube_previous_point;
      tube_previous_point = p;
      return;
    }
    with_quads = false;
  } else {
    if (bezier_remaining_count < 1) return;
    --bezier_remaining_count;
    with_quads = true;
  }
  Vec3 t = sub(p, tube_previous_point), l = sub(tube_previous_point, bezier_second_last_point);
  double lt = std::sqrt(dot(t, t)), ll = std::sqrt(dot(l, l));
  if (null_along_path(lt, "Null vector along path (tangent).")) return graphics_panic();
  if (ll == 0 && par::PanicAllow) {
    complain_at_source_line("Null vector along path (last_tangent).", __LINE__, __FILE__);
    auto show = [](const char* label, const Vec3& v) {
      print_message(label);
      print_vector_with_length(v);
    };
    show("   loc ", p);
    show("   last_loc ", tube_previous_point);
    show("   second_last_loc ", bezier_second_last_point);
    print_message("\n");
    show("   tangent ", t);
    show("   last_tangent ", l);
    return graphics_panic();
  }
  t = unit(t);
  l = unit(l);
  Vec3 u = sub(t, l);
  if (null_along_path(std::sqrt(dot(u, u)), "Null vector along path (u).")) return graphics_panic();
  u = unit(u);
  Vec3 wv = unit(cross(t, u));
  u = cross(wv, t);
  bezier_second_last_point = tube_previous_point;
  tube_previous_point = p;
  const int count = tube_ring_size();
  const double* ta = tube_circle_tables[0].data();
  const double* tb = tube_circle_tables[1].data();
  Vec3* points = tube_ring_buffers[kCurrentPoints].data();
  Vec3* normals = tube_ring_buffers[kCurrentNormals].data();
  for (int j = 0; j < count; ++j) {
    Vec3 s = combine(ta[j], u, tb[j], wv);
    normals[j] = unit(s);
    points[j] = {p.x + par::sradius * s.x, p.y + par::sradius * s.y, p.z + par::sradius * s.z};
  }
  if (with_quads) emit_band(count, 0);
  copy_current_to_previous(count);
}

void emit_bezier_bead_path(const Vec3& x, const Vec3& xp, const Vec3& xn) {
  for_each_bead_path_point(x, xp, xn, [](const Vec3& p) { add_bezier_tube_point(p); });
}
