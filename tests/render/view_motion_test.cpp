// The arithmetic behind moving the view: the trackball's sphere, the scale drag, overlay
// coordinates, the sweeps and tweens of the animator, blinking order, trail blending and the
// phase of a flight.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/blinking.h"
#include "render/camera_flight.h"
#include "render/key_frame_animation.h"
#include "render/motion_trails.h"
#include "render/mouse_view.h"
#include "render/viewport_overlay.h"

namespace {
TEST(Trackball, PointsOutsideTheCircleLieOnTheEquatorAndTurnsStayFinite) {
  // A 400 x 400 view: s = 1/400, centre (200, 200); y grows downwards.
  const Vec3 centre = trackball_sphere_point(200, 200, 200, 200, 1.0 / 400);
  EXPECT_DOUBLE_EQ(centre.z, 1.0);
  const Vec3 up = trackball_sphere_point(200, 0, 200, 200, 1.0 / 400);
  EXPECT_NEAR(up.y, 0.5, 1e-12);
  const Vec3 far1 = trackball_sphere_point(2000, 200, 200, 200, 1.0 / 400);
  const Vec3 far2 = trackball_sphere_point(200, -2000, 200, 200, 1.0 / 400);
  EXPECT_DOUBLE_EQ(far1.x, 1.0);
  EXPECT_DOUBLE_EQ(far1.z, 0.0);
  // Two points on the equator turn about the screen's z axis by the angle between them.
  Vec3 axis;
  const double angle = trackball_turn(far1, far2, axis);
  EXPECT_TRUE(std::isfinite(angle));
  EXPECT_NEAR(angle, M_PI / 2, 1e-9);
  EXPECT_NEAR(axis.x, 0, 1e-12);
  EXPECT_NEAR(axis.y, 0, 1e-12);
  EXPECT_GT(axis.z, 0);
  // The same point twice is no turn at all.
  EXPECT_EQ(trackball_turn(centre, centre, axis), 0.0);
}

TEST(ScaleDrag, DoublesEveryThreeHundredPixels) {
  EXPECT_DOUBLE_EQ(drag_scale_value(0.35, 300), 0.7);
  EXPECT_DOUBLE_EQ(drag_scale_value(0.35, -300), 0.175);
  EXPECT_DOUBLE_EQ(drag_scale_value(1, 0), 1);
}

TEST(ViewportCoordinate, WordsCountFromTheCentreInHalfPixels) {
  struct Case {
    const char* word;
    double value;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {"100", 100, true}, {"<100", -600, true}, {">100", 600, true}, {"p25", -400, true}, {"p50", 0, true},
           {"x", 0, false}, {"", 0, false}, {">", 800, false}}) {
    bool ok = true;
    EXPECT_DOUBLE_EQ(parse_viewport_coordinate(c.word, 800, &ok), c.value) << c.word;
    EXPECT_EQ(ok, c.ok) << c.word;
  }
}

TEST(Animation, SweepsAndTweenFrames) {
  // zoom 1 2 5: 1, 1.25, ..., 2; zoom 1 100 3 log: 1, 10, 100; negative log keeps its sign.
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(sweep_value(false, 1, 1, 1, i / 4.0), 1 + 0.25 * i);
  const double r = std::log(100.0);
  EXPECT_NEAR(sweep_value(true, 1, 1, r, 0.5), 10, 1e-12);
  EXPECT_NEAR(sweep_value(true, -1, 1, r, 1.0), -100, 1e-9);
  EXPECT_EQ(tween_fractions(1, 0.25), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(tween_fractions(0, 0.25), std::vector<double>{0});
  // A step that does not divide the time stops before the end, as time does.
  EXPECT_EQ(tween_fractions(1, 0.4).size(), 3u);
  EXPECT_EQ(tween_fractions(1, 0.1).size(), 11u);
}

TEST(Blinking, OrderUpDownAndBackAndForth) {
  bool rev = false;
  std::vector<int> seen;
  int i = 0;
  for (int k = 0; k < 7; ++k) seen.push_back(i = next_blink_index(i, 3, 2, &rev));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 0, 1, 2, 1}));
  rev = false;
  EXPECT_EQ(next_blink_index(0, 3, 1, &rev), 2);
  EXPECT_EQ(next_blink_index(2, 3, 0, &rev), 0);
  EXPECT_EQ(blinker_line("a.k"), "load a.k");
  EXPECT_EQ(blinker_line("rotate x 10"), "rotate x 10");
  EXPECT_EQ(blinker_line("disp;disp"), "disp;disp");
}

TEST(Trails, DefaultFactorsSaturateAndDecayFades) {
  std::vector<float> buffer(4, 0.0f);
  const std::vector<std::uint8_t> frame = {100, 0, 255, 255};
  std::vector<std::uint8_t> shown(4);
  for (int k = 0; k < 3; ++k) soft_accum_add(buffer, frame, 1.0f);
  soft_accum_return(buffer, shown, 1.0f);
  EXPECT_EQ(shown, (std::vector<std::uint8_t>{255, 0, 255, 255}));
  // decay 0.9, accumulate 0.1: the stored picture tends to the frame.
  std::vector<float> fading(4, 0.0f);
  for (int k = 0; k < 200; ++k) {
    soft_accum_multiply(fading, 0.9f);
    soft_accum_add(fading, frame, 0.1f);
  }
  soft_accum_return(fading, shown, 1.0f);
  EXPECT_NEAR(shown[0], 100, 1);
  EXPECT_EQ(shown[1], 0);
}

TEST(Flight, PhaseWrapsWithinThePeriodAndAWarpNeedsPoints) {
  EXPECT_DOUBLE_EQ(flight_phase(15, 0, 10), 0.5);
  EXPECT_DOUBLE_EQ(flight_phase(-5, 0, 10), 0.5);
  EXPECT_LT(flight_phase(10, 0, 10), 1.0);
  FlightCamera cam;
  // No points: the warp method has nothing to fly along.
  EXPECT_FALSE(flight_camera(1, 0.5, cam));
}
}  // namespace
