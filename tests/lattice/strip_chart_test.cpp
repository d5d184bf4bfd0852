// The strip chart's ring: what a column shows after the buffer wraps, and the size taken from
// the view's width.
#include "lattice/strip_chart.h"

#include <gtest/gtest.h>

namespace {
class StripChartRing : public ::testing::Test {
 protected:
  void SetUp() override { saved = strip_chart; }
  void TearDown() override { strip_chart = saved; }
  void make_buffer(int n) {
    strip_chart.plot_values.assign(static_cast<std::size_t>(n), 0.0);
    strip_chart.numvalues = n;
    strip_chart.pushed = strip_chart.start = 0;
  }
  StripChart saved;
};

TEST_F(StripChartRing, AWrappedBufferShowsTheNewestValuesOldestFirst) {
  make_buffer(100);
  for (int k = 1; k <= 150; ++k) plot_push_value(k);
  for (int col = 0; col < 100; ++col) EXPECT_EQ(plot_value_at(col), 51 + col) << col;
  // Many more pushes keep the order (the counter must not run away).
  for (int k = 151; k <= 100000; ++k) plot_push_value(k);
  EXPECT_EQ(plot_value_at(0), 99901);
  EXPECT_EQ(plot_value_at(99), 100000);
}

TEST_F(StripChartRing, UnfilledColumnsAreZeroAndValuesAreStoredAsMagnitudes) {
  make_buffer(40);
  plot_push_value(-3);
  EXPECT_EQ(plot_value_at(0), 3);
  EXPECT_EQ(plot_value_at(1), 0);
  EXPECT_EQ(strip_chart.start, 0);
  reset_plot();
  EXPECT_EQ(strip_chart.pushed, 0);
  EXPECT_EQ(strip_chart.numvalues, 40);  // the buffer stays
}

TEST_F(StripChartRing, WithoutABufferPushesAreIgnored) {
  strip_chart.plot_values.clear();
  strip_chart.numvalues = 0;
  plot_push_value(5);
  EXPECT_EQ(plot_value_at(0), 0);
}

TEST_F(StripChartRing, SizeFromTheViewWidthLeavesTheOriginAndAMarginAndIsAtLeast40) {
  strip_chart.origin[0] = 25;
  EXPECT_EQ(plot_size_from_width(800), 770);
  EXPECT_EQ(plot_size_from_width(0), 40);
  EXPECT_EQ(plot_size_from_width(-10), 40);
  EXPECT_EQ(plot_size_from_width(60), 40);
}
}  // namespace
