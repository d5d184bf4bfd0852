#include "physics/average_crossing_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../link_builders.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"

namespace {
using namespace link_builders;

class ExactAcn : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    empty_store(5000);
  }
  void TearDown() override {
    acn_threads = 0;
    acn_use_reference_path = false;
    force_acn_lane_width(0);
  }
};

struct Sums {
  double acn, writhe;
};

Sums exact_sums(bool reference, int threads = 0) {
  acn_use_reference_path = reference;
  acn_threads = threads;
  const double acn = compute_exact_acn();
  acn_use_reference_path = false;
  acn_threads = 0;
  return {acn, acn_signed_sum};
}

// The writhe is a signed sum whose terms cancel: its rounding is of the size of the ACN's.
void expect_close(const Sums& got, const Sums& want, const std::string& what) {
  EXPECT_NEAR(got.acn, want.acn, 1e-9 * want.acn) << what;
  EXPECT_NEAR(got.writhe, want.writhe, 1e-9 * want.acn) << what;
}

std::vector<Vec3> scaled(std::vector<Vec3> points, double factor) {
  for (Vec3& p : points) p = Vec3{p.x * factor, p.y * factor, p.z * factor};
  return points;
}

// The values the exact sum gave the minimal-stick polygons before the lane kernel.
TEST_F(ExactAcn, StickKnotsKeepTheirValues) {
  struct Known {
    const char* name;
    double acn, writhe;
  };
  const Known known[] = {
      {"3_1", 5.4532966129739524, -3.1555309971136585},    {"4_1", 7.8307125626795129, -0.087128389234928078},
      {"5_1", 8.8373663640519364, -4.9953252956154532},    {"5_2", 11.352858991976467, -4.9346916741445179},
      {"6_1", 10.795874079679965, -1.1196893406906965},    {"7_4", 13.992373019023352, 6.6234155615054702},
      {"8_19", 14.735933818999911, 8.4610413450828919},    {"9_42", 16.770049432435698, -1.0400910136106045},
      {"10_125", 16.069154857928179, 0.13149247036539399}, {"10_165", 19.054686361240272, 6.6005673213243119},
  };
  for (const Known& k : known) {
    clear_store();
    construct_component(read_stick_polygon(k.name));
    for (bool reference : {false, true}) {
      const Sums s = exact_sums(reference);
      EXPECT_NEAR(s.acn, k.acn, 1e-9 * k.acn) << k.name << (reference ? " (reference)" : "");
      EXPECT_NEAR(s.writhe, k.writhe, 1e-9 * std::fabs(k.writhe)) << k.name << (reference ? " (reference)" : "");
    }
  }
}

TEST_F(ExactAcn, LaneKernelMatchesTheScalarLoop) {
  int sticks = 0;
  for (const auto& file : std::filesystem::directory_iterator(kKnotData + "/stick")) {
    const std::string name = file.path().stem().string();
    if (file.path().extension() != ".txt" || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    clear_store();
    construct_component(read_stick_polygon(name));
    expect_close(exact_sums(false), exact_sums(true), name);
    ++sticks;
  }
  EXPECT_EQ(sticks, 249);
  // Random polygons, open and closed, one to three components, up to past the size where the
  // sum takes threads.
  seed_rand(26);
  for (int trial = 0; trial < 12; ++trial) {
    clear_store();
    const int components = 1 + trial % 3;
    for (int c = 0; c < components; ++c) {
      const int n = 3 + static_cast<int>(rand_uniform() * (trial < 8 ? 60 : 400));
      std::vector<Vec3> points;
      for (int k = 0; k < n; ++k) points.push_back(Vec3{rand_real(-5, 5), rand_real(-5, 5), rand_real(-5, 5)});
      construct_component(points, (trial + c) % 2 == 0);
    }
    expect_close(exact_sums(false), exact_sums(true), "random polygon " + std::to_string(trial));
  }
}

TEST_F(ExactAcn, SameBitsForEveryThreadCount) {
  construct_torus_link(3, 4, 1200);
  // Two smaller trefoils beside it, a closed one and an open one: rows of three components.
  for (const Vec3& shift : {Vec3{0.5, 0.0, 3.2}, Vec3{-0.3, 0.4, -3.1}}) {
    std::vector<Vec3> trefoil = scaled(torus_knot(2, 3, 150 + static_cast<int>(shift.x * 100)), 0.7);
    for (Vec3& p : trefoil) p = Vec3{p.x + shift.x, p.y + shift.y, p.z + shift.z};
    construct_component(trefoil, shift.x > 0);
  }
  for (bool reference : {false, true}) {
    const Sums one = exact_sums(reference, 1);
    for (int threads : {2, 7, 15}) {
      const Sums s = exact_sums(reference, threads);
      EXPECT_EQ(s.acn, one.acn) << threads << " threads" << (reference ? " (reference)" : "");
      EXPECT_EQ(s.writhe, one.writhe) << threads << " threads" << (reference ? " (reference)" : "");
    }
  }
}

TEST_F(ExactAcn, EveryLaneWidthGivesTheSameSums) {
  __builtin_cpu_init();
  const int widest = __builtin_cpu_supports("avx512f") ? 8 : __builtin_cpu_supports("avx2") ? 4 : 2;
  EXPECT_EQ(acn_lane_width(), widest);
  construct_torus_link(3, 4, 700);
  force_acn_lane_width(2);
  ASSERT_EQ(acn_lane_width(), 2);
  const Sums two = exact_sums(false);
  for (int width : {4, 8}) {
    force_acn_lane_width(width);
    if (acn_lane_width() != width) continue;  // no AVX2 here
    const Sums s = exact_sums(false);
    EXPECT_EQ(s.acn, two.acn) << width;
    EXPECT_EQ(s.writhe, two.writhe) << width;
  }
  force_acn_lane_width(3);
  EXPECT_EQ(acn_lane_width(), widest);
}

// The sum's own arctangent is within 2 units in the last place of std::atan2 over the upper half
// plane, the same bits at every lane width, and NaN (a pair the sum skips) only where x and y
// are both 0: a dense sample of directions at many scales, the axes, the diagonal and either
// side of the turn at pi/8 where it changes its range reduction.
TEST(AcnArctangent, WithinTwoUnitsInTheLastPlaceOfTheLibrary) {
  std::vector<double> ys, xs;
  const auto add = [&](double y, double x) {
    ys.push_back(y);
    xs.push_back(x);
  };
  constexpr int kDirections = 1 << 17;
  for (double scale : {1e-300, 3e-150, 1e-30, 0.7, 1.0, 4096.0, 1e40, 1e250}) {
    for (int k = 0; k <= kDirections; ++k) {
      const double a = M_PI * k / kDirections;
      add(std::max(scale * std::sin(a), 0.0), scale * std::cos(a));
    }
  }
  for (double u : {1.0, 3.0, 1e-200, 1e200}) {
    add(0.0, u);
    add(0.0, -u);
    add(u, 0.0);
    add(u, -0.0);
    add(u, u);
    add(u, -u);
    const double v = u * std::tan(M_PI / 8);
    for (double w : {std::nextafter(v, 0.0), v, std::nextafter(v, 2 * v)}) {
      add(w, u);
      add(w, -u);
      add(u, w);
      add(u, -w);
    }
  }
  seed_rand(11);
  for (int k = 0; k < 200000; ++k) add(std::ldexp(rand_uniform(), -rand_integer(0, 60)), rand_real(-2.0, 2.0));
  const int n = static_cast<int>(xs.size());
  std::vector<double> one(n);
  acn_lane_angles(ys.data(), xs.data(), one.data(), n, 1);
  double worst = 0.0;
  for (int k = 0; k < n; ++k) {
    const double want = std::atan2(ys[k], xs[k]);
    const double ulp = std::nextafter(want, 4.0) - want;
    const double off = std::fabs(one[k] - want) / ulp;
    worst = std::max(worst, off);
    ASSERT_LE(off, 2.0) << "atan2(" << ys[k] << ", " << xs[k] << ") = " << want << ", lanes " << one[k];
  }
  EXPECT_GT(worst, 0.0);  // (a sample that finds no rounding at all tests nothing)
  EXPECT_TRUE(std::isnan([] {
    const double y = 0.0, x = 0.0;
    double out = 0.0;
    acn_lane_angles(&y, &x, &out, 1, 1);
    return out;
  }()));
  for (int width : {2, 4, 8}) {
    std::vector<double> lanes(n);
    acn_lane_angles(ys.data(), xs.data(), lanes.data(), n, width);
    EXPECT_EQ(std::memcmp(lanes.data(), one.data(), sizeof(double) * n), 0) << width << " lanes";
  }
}

// Edges that meet at a point, or have no length, span no solid angle with each other. (The
// reference leaves rounding or a term of the plane through the point for edges that meet.)
TEST_F(ExactAcn, EdgesThatMeetOrHaveNoLengthAddNothing) {
  seed_rand(3);
  auto point = [] { return Vec3{rand_real(-1, 1), rand_real(-1, 1), rand_real(-1, 1)}; };
  for (int trial = 0; trial < 40; ++trial) {
    const Vec3 p = point(), q = point(), r = point();
    const Vec3 from = trial % 4 < 2 ? (trial % 2 ? q : p) : r, to = trial % 4 < 2 ? r : (trial % 2 ? q : p);
    clear_store();
    construct_component({p, q}, false);
    construct_component({from, to}, false);
    const Sums s = exact_sums(false);
    EXPECT_EQ(s.acn, 0.0) << trial;
    EXPECT_EQ(s.writhe, 0.0) << trial;
  }
  // An edge of no length between two that span a solid angle: the sums are those of the two
  // alone, bit for bit, as the reference's are.
  for (int trial = 0; trial < 20; ++trial) {
    const Vec3 p = point(), q = point(), bead = point(), r = point(), s = point();
    Sums with[2], without[2];
    for (bool reference : {false, true}) {
      clear_store();
      construct_component({p, q}, false);
      construct_component({r, s}, false);
      without[reference] = exact_sums(reference);
      clear_store();
      construct_component({p, q}, false);
      construct_component({bead, bead}, false);
      construct_component({r, s}, false);
      with[reference] = exact_sums(reference);
      EXPECT_EQ(with[reference].acn, without[reference].acn) << trial << reference;
      EXPECT_EQ(with[reference].writhe, without[reference].writhe) << trial << reference;
    }
  }
}

// A solid angle does not depend on the scale: a link far below or above unit size has the
// ACN of its unit-size copy on both paths (products of six coordinates would leave the range
// of a double there).
TEST_F(ExactAcn, ScaleDoesNotChangeTheSums) {
  const std::vector<Vec3> knot = torus_knot(3, 4, 400, 2.0, 1.0, kQuarterStep);
  construct_component(knot);
  const Sums unit = exact_sums(false);
  for (double factor : {0x1p-300, 0x1p-120, 0x1p200}) {
    clear_store();
    construct_component(scaled(knot, factor));
    for (bool reference : {false, true}) {
      const Sums s = exact_sums(reference);
      EXPECT_NEAR(s.acn, unit.acn, 1e-12 * unit.acn) << factor << (reference ? " (reference)" : "");
      EXPECT_NEAR(s.writhe, unit.writhe, 1e-12 * unit.acn) << factor << (reference ? " (reference)" : "");
    }
  }
}

std::vector<std::string> captured;
void capture(const char* text) { captured.emplace_back(text); }

// The linking integrals between components: each pair of the three circles of T(3, 3) links
// once, on both paths and for any thread count.
TEST_F(ExactAcn, LinkingIntegralsOfThreeLinkedCircles) {
  construct_torus_link(3, 3, 900);
  graphics_on = 0;
  capture_output_text = capture;
  lua_capture_output = 1;
  std::vector<std::vector<std::string>> runs;
  for (bool reference : {false, true})
    for (int threads : {1, 7}) {
      captured.clear();
      acn_use_reference_path = reference;
      acn_threads = threads;
      print_gauss_linking_integrals();
      runs.push_back(captured);
    }
  lua_capture_output = 0;
  capture_output_text = nullptr;
  ASSERT_EQ(runs[0].size(), 3u);
  for (const std::string& line : runs[0]) {
    double value = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%*d, %*d: %lf", &value), 1) << line;
    EXPECT_NEAR(std::fabs(value), 1.0, 0.01) << line;
  }
  for (const auto& run : runs) EXPECT_EQ(run, runs[0]);
}
}  // namespace
