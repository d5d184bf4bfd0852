#include "render/screen_culling.h"

#include <GL/freeglut.h>
#include <GL/glext.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/program_mode.h"

namespace {
typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));
// A vertex's reach on the screen: the first column of pixel centres it may reach, the last one
// negated, the first row, the last one negated: the box of several vertices is the elementwise
// minimum of their reaches.
typedef std::int16_t Reach __attribute__((vector_size(8)));

// Where each vertex lands on the screen: its window position, how far GL's position may lie
// from it (pixels; negative when nothing is known: behind the eye or far beyond), and its
// reach. Columns count the viewport's pixel centres from 1; a reach is clamped to first in
// 1 .. width + 1 and last in 0 .. width, so that a box holds a centre exactly when first <=
// last in both directions. An unknown vertex reaches everything.
std::vector<float> window_x, window_y, slack;
std::vector<Reach> reach;

// How far a clip coordinate of GL's float arithmetic, or of ours, may lie from the exact one,
// per unit of the sum of the absolute terms: the matrices' product and the vertex transform
// round about 16 times at 2^-24; taken eight times over.
constexpr float kClipRounding = 0x1p-17f;
// The pixel GL snaps vertices to (1/256 in the renderers we know), its viewport rounding and
// a reserve, in pixels.
constexpr float kSnapSlack = 1.0f / 64;
// A vertex farther than this many pixels from the origin is taken as unknown; below it, the
// float rounding of a window coordinate stays under kFarRounding of it.
constexpr float kFar = 1e5f;
constexpr float kFarRounding = 0x1p-20f;

void multiply(const double a[16], const double b[16], double out[16], bool absolute) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      for (int k = 0; k < 4; ++k) {
        const double x = a[k * 4 + r], y = b[c * 4 + k];
        s += absolute ? std::fabs(x) * std::fabs(y) : x * y;
      }
      out[c * 4 + r] = s;
    }
}

// The major and minor version of the current context, 0.0 when it tells none.
int gl_version() {
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!v || v[0] < '0' || v[0] > '9' || v[1] != '.' || v[2] < '0' || v[2] > '9') return 0;
  return (v[0] - '0') * 10 + (v[2] - '0');
}

inline F4 splat(float x) { return F4{x, x, x, x}; }
inline F4 absolute(F4 x) { return reinterpret_cast<F4>(reinterpret_cast<I4>(x) & 0x7fffffff); }
inline F4 at_least(F4 x, float lo) { return x > lo ? x : splat(lo); }  // a NaN becomes lo
inline F4 at_most(F4 x, float hi) { return x < hi ? x : splat(hi); }   // a NaN becomes hi

// The first and last pixel centres (1-based; centre k at origin + k - 0.5) within slack s of
// the window coordinate w, clamped as `reach` keeps them; 1 and size for unknown vertices.
inline void centre_range(I4 known, F4 w, float origin, float size, F4 s, I4& first, I4& last) {
  const F4 lo = known ? at_most(at_least(w - origin + 0.5f - s, 1.0f), size + 1) : splat(1.0f);
  const F4 hi = known ? at_most(at_least(w - origin + 0.5f + s, 0.0f), size) : splat(size);
  // Both are at least 0, so truncation is the floor; the ceiling of lo follows from it (a
  // true comparison is -1).
  const I4 f = __builtin_convertvector(lo, I4);
  first = f - (__builtin_convertvector(f, F4) < lo);
  last = __builtin_convertvector(hi, I4);
}

// The x, y, z of four vertices from x y z triples.
inline void gather(const float* p, F4& x, F4& y, F4& z) {
  x = F4{p[0], p[3], p[6], p[9]};
  y = F4{p[1], p[4], p[7], p[10]};
  z = F4{p[2], p[5], p[8], p[11]};
}

// Four vertices at once: SSE2 is all an x86-64 processor is sure to have.
void place_vertices(const ScreenView& view, const float* positions, std::size_t count, const float extent[3]) {
  const std::size_t padded = (count + 3) / 4 * 4;
  window_x.resize(padded);
  window_y.resize(padded);
  slack.resize(padded);
  reach.resize(padded);
  float m[16], a[16];
  for (int k = 0; k < 16; ++k) {
    m[k] = static_cast<float>(view.clip[k]);
    a[k] = static_cast<float>(view.abs_clip[k]);
  }
  const auto ox = static_cast<float>(view.viewport[0]), oy = static_cast<float>(view.viewport[1]);
  const auto width = static_cast<float>(view.viewport[2]), height = static_cast<float>(view.viewport[3]);
  const float half_width = width / 2, half_height = height / 2;
  // The sums of the absolute terms of the clip coordinates, for the farthest a vertex of the
  // batch lies along each axis.
  const float ex = a[0] * extent[0] + a[4] * extent[1] + a[8] * extent[2] + a[12];
  const float ey = a[1] * extent[0] + a[5] * extent[1] + a[9] * extent[2] + a[13];
  const float ew = a[3] * extent[0] + a[7] * extent[1] + a[11] * extent[2] + a[15];
  float* xs = window_x.data();
  float* ys = window_y.data();
  float* slacks = slack.data();
  Reach* reaches = reach.data();
  for (std::size_t v = 0; v < padded; v += 4) {
    F4 x, y, z;
    if (v + 4 <= count) {
      gather(positions + 3 * v, x, y, z);
    } else {
      float tail[12] = {};
      std::copy(positions + 3 * v, positions + 3 * count, tail);
      gather(tail, x, y, z);
    }
    const F4 cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const F4 cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const F4 cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    // w surely positive: the rounding of 1 / w then stays below twice its share.
    const I4 in_front = cw > 2 * kClipRounding * ew;
    const F4 inv = 1.0f / (in_front ? cw : splat(1.0f));
    const F4 nx = cx * inv, ny = cy * inv;
    const F4 wx = ox + (nx + 1) * half_width, wy = oy + (ny + 1) * half_height;
    const I4 known = in_front & (absolute(wx) < kFar) & (absolute(wy) < kFar);
    // The rounding of the clip coordinates carried through the division and the viewport.
    const F4 e = 2 * kClipRounding * inv;
    const F4 sx = kSnapSlack + (ex + absolute(nx) * ew) * e * half_width + absolute(wx) * kFarRounding;
    const F4 sy = kSnapSlack + (ey + absolute(ny) * ew) * e * half_height + absolute(wy) * kFarRounding;
    I4 c0, c1, r0, r1;
    centre_range(known, wx, ox, width, sx, c0, c1);
    centre_range(known, wy, oy, height, sy, r0, r1);
    const F4 kx = known ? wx : splat(0.0f), ky = known ? wy : splat(0.0f);
    const F4 s = known ? (sx > sy ? sx : sy) : splat(-1.0f);
    std::memcpy(xs + v, &kx, sizeof kx);
    std::memcpy(ys + v, &ky, sizeof ky);
    std::memcpy(slacks + v, &s, sizeof s);
    // Each vertex's four values side by side, in 16 bits (viewport sides stay below 32768; a
    // first column of 32768 saturates to 32767, which only widens the reach).
    const __m128i firsts = _mm_packs_epi32(reinterpret_cast<__m128i>(c0), reinterpret_cast<__m128i>(r0));
    const __m128i lasts = _mm_packs_epi32(reinterpret_cast<__m128i>(-c1), reinterpret_cast<__m128i>(-r1));
    const __m128i columns = _mm_unpacklo_epi16(firsts, lasts), rows = _mm_unpackhi_epi16(firsts, lasts);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(reaches + v), _mm_unpacklo_epi32(columns, rows));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(reaches + v + 2), _mm_unpackhi_epi32(columns, rows));
  }
}

inline Reach lesser(Reach a, Reach b) { return a < b ? a : b; }
// Whether a box (the lesser of its vertices' reaches) holds a pixel centre of the viewport.
inline bool holds_centre(Reach r) { return r[0] <= -r[1] && r[2] <= -r[3]; }

// Whether the triangle faces the culled way beyond doubt: its signed area in window
// coordinates (positive counter-clockwise) beyond what moving each corner by its slack can
// change.
inline bool surely_culled(const ScreenView& view, unsigned a, unsigned b, unsigned c) {
  if (!view.culled_faces) return false;
  if (std::min({slack[a], slack[b], slack[c]}) < 0) return false;
  const double d = std::max({slack[a], slack[b], slack[c]});
  const double x1 = double{window_x[b]} - window_x[a], y1 = double{window_y[b]} - window_y[a];
  const double x2 = double{window_x[c]} - window_x[a], y2 = double{window_y[c]} - window_y[a];
  const double area = x1 * y2 - x2 * y1;
  const double margin = 2 * d * (std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2)) + 8 * d * d;
  const bool counter_clockwise = area > margin, clockwise = area < -margin;
  const bool front = view.front_is_ccw ? counter_clockwise : clockwise;
  const bool back = view.front_is_ccw ? clockwise : counter_clockwise;
  return view.culled_faces == 1 ? back : front;
}
}  // namespace

bool read_screen_view(ScreenView& view) {
  if (!graphics_on) return false;
  const int version = gl_version();
  if (version < 13) return false;
  GLint value = 0;
  glGetIntegerv(GL_RENDER_MODE, &value);
  if (value != GL_RENDER) return false;
  glGetIntegerv(GL_LIST_INDEX, &value);
  if (value != 0) return false;
  // A shader program places the vertices its own way.
  if (version >= 20) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    if (value != 0) return false;
  }
  GLint modes[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  if (modes[0] != GL_FILL || modes[1] != GL_FILL || glIsEnabled(GL_POLYGON_SMOOTH)) return false;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &value);
  if (value > 0 && glIsEnabled(GL_MULTISAMPLE)) return false;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Reaches are kept in 16 bits.
  if (viewport[2] <= 0 || viewport[3] <= 0 || viewport[2] > 32767 || viewport[3] > 32767) return false;
  for (int k = 0; k < 4; ++k) view.viewport[k] = viewport[k];
  double model_view[16], projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, model_view);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  multiply(projection, model_view, view.clip, false);
  multiply(projection, model_view, view.abs_clip, true);
  view.culled_faces = 0;
  if (glIsEnabled(GL_CULL_FACE)) {
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    view.culled_faces = value == GL_BACK ? 1 : value == GL_FRONT ? 2 : 3;
  }
  glGetIntegerv(GL_FRONT_FACE, &value);
  view.front_is_ccw = value != GL_CW;
  return true;
}

void measure_extent(const float* positions, std::size_t vertex_count, float extent[3]) {
  float far[3] = {0, 0, 0};
  for (std::size_t v = 0; v < vertex_count; ++v)
    for (int k = 0; k < 3; ++k) far[k] = std::max(far[k], std::fabs(positions[3 * v + k]));
  std::copy(far, far + 3, extent);
}

void append_quad_triangles(const unsigned* quads, std::size_t quad_count, std::vector<unsigned>& triangles) {
  triangles.reserve(triangles.size() + 6 * quad_count);
  for (std::size_t q = 0; q < quad_count; ++q) {
    const unsigned* v = quads + 4 * q;
    triangles.insert(triangles.end(), {v[0], v[1], v[3], v[1], v[2], v[3]});
  }
}

void append_visible_quad_triangles(const ScreenView& view, const float* positions, std::size_t vertex_count,
                                   const float* extent, const unsigned* quads, std::size_t quad_count,
                                   std::vector<unsigned>& triangles, unsigned& lo, unsigned& hi) {
  // Both faces culled: nothing of a polygon reaches the screen.
  if (view.culled_faces == 3 || quad_count == 0) return;
  float far[3];
  if (extent) {
    std::copy(extent, extent + 3, far);
  } else {
    measure_extent(positions, vertex_count, far);
  }
  place_vertices(view, positions, vertex_count, far);
  auto keep = [&](unsigned a, unsigned b, unsigned c) {
    if (surely_culled(view, a, b, c)) return;
    triangles.insert(triangles.end(), {a, b, c});
    lo = std::min({lo, a, b, c});
    hi = std::max({hi, a, b, c});
  };
  for (std::size_t q = 0; q < quad_count; ++q) {
    const unsigned* v = quads + 4 * q;
    if (v[0] >= vertex_count || v[1] >= vertex_count || v[2] >= vertex_count || v[3] >= vertex_count) continue;
    const Reach r0 = reach[v[0]], r1 = reach[v[1]], r2 = reach[v[2]], r3 = reach[v[3]];
    const Reach r23 = lesser(r2, r3);
    // Most quads of a thin or distant tube hold no pixel centre at all.
    if (!holds_centre(lesser(lesser(r0, r1), r23))) continue;
    if (holds_centre(lesser(lesser(r0, r1), r3))) keep(v[0], v[1], v[3]);
    if (holds_centre(lesser(r1, r23))) keep(v[1], v[2], v[3]);
  }
}

void draw_visible_quads(const float* positions, std::size_t vertex_count, const float* extent,
                        const unsigned* quads, std::size_t quad_count) {
  if (!graphics_on || quad_count == 0) return;
  ScreenView view;
  if (!read_screen_view(view)) {
    glDrawElements(GL_QUADS, static_cast<GLsizei>(4 * quad_count), GL_UNSIGNED_INT, quads);
    return;
  }
  static std::vector<unsigned> visible;
  visible.clear();
  unsigned lo = ~0u, hi = 0;
  append_visible_quad_triangles(view, positions, vertex_count, extent, quads, quad_count, visible, lo, hi);
  if (!visible.empty())
    glDrawRangeElements(GL_TRIANGLES, lo, hi, static_cast<GLsizei>(visible.size()), GL_UNSIGNED_INT, visible.data());
}
