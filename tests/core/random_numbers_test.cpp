/*
 * Checks the random generator by comparing its integer state with known values and by replaying
 * draws from a saved state or seed. Every draw advances the shared rand_state, and normal draws
 * also keep a cached partner, so the order of calls matters. The fixture reseeds before each test.
 */
#include "core/random_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
struct RandomTest : ::testing::Test {
  void SetUp() override {
    // The flag must be cleared before seeding, because it changes how many steps seeding takes.
    rand_seed_trace = 0;
    seed_rand(1);
  }
  void TearDown() override { rand_seed_trace = 0; }
};

TEST_F(RandomTest, ParkMillerSequenceFromStateOne) {
  rand_state = 1;
  rand_uniform();
  // Each step multiplies by 16807 modulo 2147483647, so state 1 gives 16807 and then 16807
  // squared, 282475249; the third product wraps.
  EXPECT_EQ(rand_state, 16807);
  rand_uniform();
  EXPECT_EQ(rand_state, 282475249);
  rand_uniform();
  EXPECT_EQ(rand_state, 1622650073);
  rand_state = 1;
  for (int k = 0; k < 10000; ++k) rand_uniform();
  EXPECT_EQ(rand_state, 1043618065);
}

TEST_F(RandomTest, SeedingUsesMagnitudePlusTwoAndFiftyOneSteps) {
  seed_rand(5);
  std::vector<double> a{rand_uniform(), rand_uniform(), rand_uniform()};
  seed_rand(-5);
  std::vector<double> b{rand_uniform(), rand_uniform(), rand_uniform()};
  EXPECT_EQ(a, b);

  seed_rand(0);
  std::int32_t seeded = rand_state;
  // Seed 0 becomes 0 + 2 = 2 before the 51 steps.
  rand_state = 2;
  for (int k = 0; k < 51; ++k) rand_uniform();
  EXPECT_EQ(seeded, rand_state);

  // The trace flag adds six steps to every seeding.
  rand_seed_trace = 1;
  seed_rand(0);
  std::int32_t traced = rand_state;
  rand_state = seeded;
  for (int k = 0; k < 6; ++k) rand_uniform();
  EXPECT_EQ(traced, rand_state);
}

TEST_F(RandomTest, ExtremeSeedsKeepTheStateInRange) {
  // Adding two to 2147483645 gives the modulus itself, which would leave a multiplicative
  // generator stuck at zero. The last seed has no positive counterpart in 32 bits.
  for (std::int32_t seed : {2147483644, 2147483645, 2147483646, 2147483647, -2147483647 - 1}) {
    seed_rand(seed);
    EXPECT_GE(rand_state, 1) << seed;
    EXPECT_LE(rand_state, 2147483646) << seed;
    double u = rand_uniform();
    EXPECT_GT(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

TEST_F(RandomTest, IntegerRanges) {
  std::vector<int> seen(7, 0);
  for (int k = 0; k < 6000; ++k) {
    int v = rand_integer(0, 6);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 6);
    seen[v]++;
  }
  // About 1000 hits are expected for each value.
  for (int v = 0; v < 6; ++v) EXPECT_GT(seen[v], 800) << v;
  EXPECT_EQ(rand_integer(3, 3), 3);
  // Truncation toward zero: with a negative low end, lo itself never occurs.
  for (int k = 0; k < 2000; ++k) {
    int v = rand_integer(-3, 4);
    ASSERT_GT(v, -3);
    ASSERT_LE(v, 3);
  }
}

TEST_F(RandomTest, RealAndGaussianDraws) {
  std::int32_t s = rand_state;
  double u = rand_uniform();
  // Restoring the state makes rand_real use the same u.
  rand_state = s;
  EXPECT_DOUBLE_EQ(rand_real(2.0, 5.0), 2.0 + 3.0 * u);

  // rand_gaussian and rand_normal share one cache: the partner comes back unscaled.
  seed_rand(7);
  double first = rand_gaussian(10.0, 2.0);
  double partner = rand_normal();
  seed_rand(7);
  double n1 = rand_normal();
  double n2 = rand_normal();
  EXPECT_DOUBLE_EQ(first, 10.0 + 2.0 * n1);
  EXPECT_DOUBLE_EQ(partner, n2);

  // Seeding clears the cache.
  seed_rand(7);
  // This leaves a partner cached; if seeding kept it, the next draw would be n2 rather than n1.
  rand_normal();
  seed_rand(7);
  EXPECT_DOUBLE_EQ(rand_normal(), n1);

  double sum = 0, sum2 = 0;
  const int n = 20000;
  for (int k = 0; k < n; ++k) {
    double g = rand_gaussian(1.0, 3.0);
    sum += g;
    sum2 += g * g;
  }
  double mean = sum / n, sd = std::sqrt(sum2 / n - mean * mean);
  // The mean's standard error is 3 / sqrt(20000), about 0.02, so 0.1 is a wide margin.
  EXPECT_NEAR(mean, 1.0, 0.1);
  EXPECT_NEAR(sd, 3.0, 0.1);
}
}  // namespace
