// Twist fixing: after it the closed tubes close on themselves (the closing band joins each
// ring point to its own point of the first ring, as every other band does), the closing twist
// measured on the next drawing is near zero, and the per-component twists are stored.
#include "export/twist_fixing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../link_builders.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/bead_primitives.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/tube_radius.h"
#include "../render/tube_test_support.h"

namespace {
std::vector<SurfaceQuad> recorded;
void record_quad() { recorded.push_back(surface_quad); }

class TwistFixing : public testing::Test {
 protected:
  void SetUp() override {
    tube_test::start_recording_tubes(record_quad);
    fix_component_twists_hook = fix_component_twists;
  }
  void draw() {
    recorded.clear();
    draw_knot_scene();
  }
  // The largest turn between a ring point and the point it is joined to, over the closing
  // band, divided by the largest over all other bands: 1 or less when there is no seam.
  double seam_ratio() const {
    const int n = par::nsegments;
    const int bands = static_cast<int>(recorded.size()) / n;
    auto turn = [&](int band) {
      double worst = 0;
      for (int i = 0; i < n; ++i) {
        const SurfaceQuad& q = recorded[static_cast<std::size_t>(band * n + i)];
        worst = std::max(worst, std::acos(std::clamp(compute_dot_product(q.normals[0], q.normals[3]), -1.0, 1.0)));
      }
      return worst;
    };
    double inner = 0;
    for (int b = 0; b < bands - 1; ++b) inner = std::max(inner, turn(b));
    return turn(bands - 1) / inner;
  }
};

TEST_F(TwistFixing, ClosedKnotsLoseTheirSeam) {
  par::match = 1;  // no ring offset may hide the seam
  struct Case {
    const char* name;
    std::vector<Vec3> points;
  } cases[] = {{"trefoil", link_builders::torus_knot(2, 3, 60)},
               {"cinquefoil", link_builders::torus_knot(2, 5, 90)},
               {"figure eight", link_builders::figure_eight(80)},
               {"(3, 4) torus knot", link_builders::torus_knot(3, 4, 120)}};
  for (const Case& c : cases) {
    link_builders::empty_store();
    link_builders::place_component(c.points, true);
    par::twist = 0;
    draw();
    const double before = seam_ratio();
    EXPECT_GT(before, 1.05) << c.name << " has a seam to remove";
    fix_component_twists(0, 0.0);
    EXPECT_EQ(surface_primitives.end_quads, &record_quad) << "the draw method comes back";
    EXPECT_EQ(par::itw, 0) << c.name;
    draw();
    EXPECT_NEAR(par::test_twist, 0.0, 1e-9) << c.name;
    EXPECT_LT(seam_ratio(), 1.05) << c.name << ", seam ratio before " << before;
  }
}

TEST_F(TwistFixing, LinksGetTheirOwnTwistsAndAStartValue) {
  for (const auto& strand : link_builders::torus_link(2, 4, 120)) link_builders::place_component(strand, true);
  std::vector<Vec3> open_arc;
  for (int k = 0; k < 6; ++k) open_arc.push_back({8.0 + k, 0.3 * k * k, 0});
  link_builders::place_component(open_arc, false);
  component_table[2].twist = 7.5;
  fix_component_twists(1, 3.0);
  EXPECT_EQ(par::itw, 1);
  EXPECT_EQ(component_table[2].twist, 7.5) << "an open component keeps its twist";
  for (int c = 0; c < 2; ++c) {
    draw_component_range[0] = draw_component_range[1] = c;
    draw();
    EXPECT_NEAR(par::test_twist, 0.0, 1e-9) << c;
  }
  draw_component_range[0] = 0;
  draw_component_range[1] = 1000000000;
  // Without `match` the closing band may join ring points one or more places apart, so a
  // start near the next such place ends there.
  const double first = component_table[0].twist;
  const int points = par::ncurve * (component_table[0].last - component_table[0].first + 1);
  const double place = 2 * M_PI * 1000.0 / points / par::nsegments;
  fix_component_twists(1, first + 0.9 * place);
  EXPECT_NEAR(component_table[0].twist, first + place, 1e-6);
  // With `match` the points must meet their own: the twist moves by whole places and the
  // closing band has no offset.
  par::match = 1;
  fix_component_twists(1, first + 0.9 * place);
  const double places = (component_table[0].twist - first) / place;
  EXPECT_NEAR(places, std::round(places), 1e-6);
  draw_component_range[0] = draw_component_range[1] = 0;
  draw();
  EXPECT_EQ(tube_ring_offset, 0);
  EXPECT_NEAR(par::test_twist, 0.0, 1e-9);
  draw_component_range[1] = 1000000000;
}
}  // namespace
