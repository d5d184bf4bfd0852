// The screen culling against an exact reference: every triangle that reaches a pixel centre
// of the viewport (in exact projection, edges included) and does not face the culled way is
// kept, in order; what it leaves out is most of a thin, distant tube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "render/screen_culling.h"

namespace {
// A perspective view: 60 degrees, near 1, far 100, the eye at the origin looking down -z,
// into a viewport of 200 x 150 pixels at (10, 20).
ScreenView perspective_view(int culled_faces) {
  ScreenView v{};
  const double f = 1 / std::tan(M_PI / 6), aspect = 200.0 / 150.0, n = 1, fa = 100;
  double p[16] = {};
  p[0] = f / aspect;
  p[5] = f;
  p[10] = (fa + n) / (n - fa);
  p[11] = -1;
  p[14] = 2 * fa * n / (n - fa);
  for (int k = 0; k < 16; ++k) {
    v.clip[k] = p[k];
    v.abs_clip[k] = std::fabs(p[k]);
  }
  v.viewport[0] = 10;
  v.viewport[1] = 20;
  v.viewport[2] = 200;
  v.viewport[3] = 150;
  v.culled_faces = culled_faces;
  v.front_is_ccw = true;
  return v;
}

struct Window {
  double x, y;
  bool in_front;
};

Window project(const ScreenView& v, const float* p) {
  const double* m = v.clip;
  const double cx = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
  const double cy = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
  const double cw = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
  if (cw <= 0) return {0, 0, false};
  return {v.viewport[0] + (cx / cw + 1) * v.viewport[2] / 2, v.viewport[1] + (cy / cw + 1) * v.viewport[3] / 2, true};
}

// What GL draws of the triangle, taken generously: it covers a pixel centre of the viewport
// (on an edge counts) and is not strictly facing the culled way; anything behind the eye counts.
bool reaches_screen(const ScreenView& v, const std::vector<float>& pos, unsigned a, unsigned b, unsigned c) {
  const Window p[3] = {project(v, &pos[3 * a]), project(v, &pos[3 * b]), project(v, &pos[3 * c])};
  if (!p[0].in_front || !p[1].in_front || !p[2].in_front) return true;
  const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (v.culled_faces == 1 && area < 0) return false;
  if (v.culled_faces == 2 && area > 0) return false;
  const double x0 = std::min({p[0].x, p[1].x, p[2].x}), x1 = std::max({p[0].x, p[1].x, p[2].x});
  const double y0 = std::min({p[0].y, p[1].y, p[2].y}), y1 = std::max({p[0].y, p[1].y, p[2].y});
  for (int i = std::max(0, static_cast<int>(std::floor(x0 - v.viewport[0] - 0.5)));
       i < std::min(static_cast<int>(v.viewport[2]), static_cast<int>(std::ceil(x1 - v.viewport[0]))); ++i)
    for (int j = std::max(0, static_cast<int>(std::floor(y0 - v.viewport[1] - 0.5)));
         j < std::min(static_cast<int>(v.viewport[3]), static_cast<int>(std::ceil(y1 - v.viewport[1]))); ++j) {
      const double sx = v.viewport[0] + i + 0.5, sy = v.viewport[1] + j + 0.5;
      double e[3];
      for (int k = 0; k < 3; ++k) {
        const Window &s = p[k], &t = p[(k + 1) % 3];
        e[k] = (t.x - s.x) * (sy - s.y) - (t.y - s.y) * (sx - s.x);
      }
      if ((e[0] >= 0 && e[1] >= 0 && e[2] >= 0) || (e[0] <= 0 && e[1] <= 0 && e[2] <= 0)) return true;
    }
  return false;
}

// A tube of `rings` rings of 12 points around a circle of radius `big` in the plane z = depth,
// with its quads as the tube generator makes them (previous ring k, k + 1, current ring i + 1, i).
void make_tube(int rings, double big, double radius, double depth, std::vector<float>& pos,
               std::vector<unsigned>& quads) {
  const int seg = 12;
  for (int r = 0; r < rings; ++r) {
    const double t = 2 * M_PI * r / rings;
    for (int j = 0; j < seg; ++j) {
      const double a = 2 * M_PI * j / seg, rho = big + radius * std::cos(a);
      pos.insert(pos.end(), {static_cast<float>(rho * std::cos(t)), static_cast<float>(rho * std::sin(t)),
                             static_cast<float>(depth + radius * std::sin(a))});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int j = 0; j < seg; ++j) {
      const auto p = static_cast<unsigned>(r * seg), c = static_cast<unsigned>((r + 1) % rings * seg);
      const auto j1 = static_cast<unsigned>((j + 1) % seg), jj = static_cast<unsigned>(j);
      quads.insert(quads.end(), {p + jj, p + j1, c + j1, c + jj});
    }
}

// Runs the culling and checks it against the reference; the share of triangles it left out.
double check_against_reference(const ScreenView& v, const std::vector<float>& pos, const std::vector<unsigned>& quads) {
  std::vector<unsigned> all, kept;
  append_quad_triangles(quads.data(), quads.size() / 4, all);
  unsigned lo = ~0u, hi = 0;
  append_visible_quad_triangles(v, pos.data(), pos.size() / 3, nullptr, quads.data(), quads.size() / 4, kept, lo, hi);
  // Kept triangles are triangles of the quads, in their order.
  std::size_t at = 0, missed = 0;
  for (std::size_t t = 0; t < all.size(); t += 3) {
    const bool here = at < kept.size() && std::equal(&all[t], &all[t] + 3, &kept[at]);
    if (here) {
      EXPECT_LE(lo, *std::min_element(&all[t], &all[t] + 3));
      EXPECT_GE(hi, *std::max_element(&all[t], &all[t] + 3));
      at += 3;
    } else {
      missed += reaches_screen(v, pos, all[t], all[t + 1], all[t + 2]);
    }
  }
  EXPECT_EQ(at, kept.size()) << "kept triangles out of order or made up";
  EXPECT_EQ(missed, 0u) << "triangles that reach a pixel centre were left out";
  return 1.0 - static_cast<double>(kept.size()) / static_cast<double>(all.size());
}

TEST(ScreenCulling, KeepsEveryTriangleThatReachesAPixelAndDropsMostOfAThinTube) {
  // Thin and far: each ring a fraction of a pixel wide.
  std::vector<float> pos;
  std::vector<unsigned> quads;
  make_tube(6000, 20, 0.02, -60, pos, quads);
  EXPECT_GT(check_against_reference(perspective_view(1), pos, quads), 0.8);
  EXPECT_GT(check_against_reference(perspective_view(0), pos, quads), 0.6);
}

TEST(ScreenCulling, FatTubesLoseTheirHiddenFacesAndWhatLiesOutsideTheViewport) {
  std::vector<float> pos;
  std::vector<unsigned> quads;
  // Larger than the view: much of it is off the viewport, the rest a few pixels a quad.
  make_tube(400, 12, 1.5, -15, pos, quads);
  const double back = check_against_reference(perspective_view(1), pos, quads);
  const double none = check_against_reference(perspective_view(0), pos, quads);
  EXPECT_GT(back, none + 0.1);
  EXPECT_GT(none, 0.2);
  EXPECT_GT(check_against_reference(perspective_view(2), pos, quads), none + 0.1);
}

TEST(ScreenCulling, TrianglesNearTheEyeOrAtPixelCentresAreKept) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-3, 3), depth(-8, 2);  // some behind the eye
  std::vector<float> pos;
  std::vector<unsigned> quads;
  for (unsigned q = 0; q < 4000; ++q) {
    const float cx = spread(random), cy = spread(random), cz = depth(random), s = std::pow(10.0f, spread(random) / 2);
    for (int k = 0; k < 4; ++k)
      pos.insert(pos.end(), {cx + s * spread(random) / 3, cy + s * spread(random) / 3, cz + s * spread(random) / 3});
    quads.insert(quads.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3});
  }
  // A sliver whose corner lies exactly on a pixel centre: (60.5, 95.5) in the window, at
  // depth -10, and the other two within a hundredth of a pixel of it.
  const ScreenView v = perspective_view(0);
  auto at_window = [&](double wx, double wy) {
    const double w = 10, f = 1 / std::tan(M_PI / 6);
    const double nx = (wx - v.viewport[0]) / v.viewport[2] * 2 - 1, ny = (wy - v.viewport[1]) / v.viewport[3] * 2 - 1;
    pos.insert(pos.end(), {static_cast<float>(nx * w * 200.0 / 150.0 / f), static_cast<float>(ny * w / f), -10.0f});
  };
  const auto first = static_cast<unsigned>(pos.size() / 3);
  at_window(60.5, 95.5);
  at_window(60.51, 95.5);
  at_window(60.51, 95.51);
  at_window(60.5, 95.51);
  quads.insert(quads.end(), {first, first + 1, first + 2, first + 3});
  for (int faces = 0; faces < 3; ++faces) check_against_reference(perspective_view(faces), pos, quads);
  // Both faces culled: nothing is left.
  std::vector<unsigned> kept;
  unsigned lo = ~0u, hi = 0;
  append_visible_quad_triangles(perspective_view(3), pos.data(), pos.size() / 3, nullptr, quads.data(),
                                quads.size() / 4, kept, lo, hi);
  EXPECT_TRUE(kept.empty());
}

TEST(ScreenCulling, QuadsSplitAsTheRendererSplitsThem) {
  const unsigned quads[] = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<unsigned> triangles;
  append_quad_triangles(quads, 2, triangles);
  EXPECT_EQ(triangles, (std::vector<unsigned>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}));
}
}  // namespace
