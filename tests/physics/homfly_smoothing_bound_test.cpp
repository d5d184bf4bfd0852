// The homfly helper's bound from a diagram's smoothings (tools/homfly_smoothing_bound.h): its
// sweep gives the sum over every set of smoothed crossings of the largest coefficient of the
// unlink of its curves, as counting the curves of each set one by one does.
#include "homfly_smoothing_bound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Components = std::vector<std::vector<std::pair<int, int>>>;

// The closure of a braid word on `strands` strands (letter k > 0: strand k over k + 1, k < 0
// the other way), as crossing data: each strand's passes followed round the closure.
Components closed_braid(int strands, const std::vector<int>& word) {
  // The passes along each strand from its start at the top, and which start is at each position.
  std::vector<std::vector<std::pair<int, int>>> passes(static_cast<std::size_t>(strands));
  std::vector<int> at(static_cast<std::size_t>(strands));
  for (int s = 0; s < strands; ++s) at[static_cast<std::size_t>(s)] = s;
  for (std::size_t x = 0; x < word.size(); ++x) {
    const int k = std::abs(word[x]) - 1;
    const int left = at[static_cast<std::size_t>(k)], right = at[static_cast<std::size_t>(k + 1)];
    const bool left_over = word[x] > 0;
    passes[static_cast<std::size_t>(left)].push_back({static_cast<int>(x), left_over ? 1 : -1});
    passes[static_cast<std::size_t>(right)].push_back({static_cast<int>(x), left_over ? -1 : 1});
    std::swap(at[static_cast<std::size_t>(k)], at[static_cast<std::size_t>(k + 1)]);
  }
  // The start at position p ends at the position where it stands now, and goes on as the start
  // of that position.
  std::vector<int> ends(static_cast<std::size_t>(strands));
  for (int p = 0; p < strands; ++p) ends[static_cast<std::size_t>(at[static_cast<std::size_t>(p)])] = p;
  Components components;
  std::vector<char> used(static_cast<std::size_t>(strands), 0);
  for (int s = 0; s < strands; ++s) {
    if (used[static_cast<std::size_t>(s)]) continue;
    std::vector<std::pair<int, int>> comp;
    for (int t = s; !used[static_cast<std::size_t>(t)]; t = ends[static_cast<std::size_t>(t)]) {
      used[static_cast<std::size_t>(t)] = 1;
      comp.insert(comp.end(), passes[static_cast<std::size_t>(t)].begin(), passes[static_cast<std::size_t>(t)].end());
    }
    components.push_back(comp);
  }
  return components;
}

// The curves of the diagram with the crossings of `smoothed` (a bit each) smoothed as oriented.
int curves(const Components& components, std::size_t crossings, unsigned long smoothed) {
  std::vector<std::vector<std::pair<int, int>>> passes_at(crossings);
  for (int c = 0; c < static_cast<int>(components.size()); ++c)
    for (int k = 0; k < static_cast<int>(components[static_cast<std::size_t>(c)].size()); ++k)
      passes_at[static_cast<std::size_t>(components[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)].first)]
          .push_back({c, k});
  std::vector<std::vector<char>> seen;
  for (const auto& comp : components) seen.emplace_back(comp.size(), 0);
  int count = 0;
  for (int c = 0; c < static_cast<int>(components.size()); ++c) {
    if (components[static_cast<std::size_t>(c)].empty()) {
      ++count;
      continue;
    }
    for (int k = 0; k < static_cast<int>(components[static_cast<std::size_t>(c)].size()); ++k) {
      if (seen[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)]) continue;
      ++count;
      // The edge leaving pass (cc, kk).
      for (int cc = c, kk = k; !seen[static_cast<std::size_t>(cc)][static_cast<std::size_t>(kk)];) {
        seen[static_cast<std::size_t>(cc)][static_cast<std::size_t>(kk)] = 1;
        const auto& comp = components[static_cast<std::size_t>(cc)];
        const int next = (kk + 1) % static_cast<int>(comp.size());
        const int x = comp[static_cast<std::size_t>(next)].first;
        if (smoothed >> x & 1) {
          const auto& two = passes_at[static_cast<std::size_t>(x)];
          const auto other = two[0] == std::pair<int, int>{cc, next} ? two[1] : two[0];
          cc = other.first;
          kk = other.second;
        } else {
          kk = next;
        }
      }
    }
  }
  return count;
}

// The sum over every set of smoothed crossings of the largest coefficient of the unlink of its
// curves, C(k - 1, floor((k - 1) / 2)), counted one set at a time.
double counted_log2(const Components& components, std::size_t crossings) {
  unsigned long long b = 0;
  for (unsigned long s = 0; s < (1UL << crossings); ++s) {
    const int m = curves(components, crossings, s) - 1;
    unsigned long long c = 1;
    for (int i = 1; i <= m / 2; ++i) c = c * static_cast<unsigned long long>(m - m / 2 + i) / static_cast<unsigned long long>(i);
    b += c;
  }
  return std::log2(static_cast<double>(b));
}

TEST(HomflySmoothingBound, TheSweepCountsEverySetOfSmoothings) {
  struct Case {
    const char* name;
    Components components;
    std::size_t crossings;
  };
  const std::vector<Case> cases = {
      {"the trefoil", closed_braid(2, {1, 1, 1}), 3},
      {"the figure-eight", closed_braid(3, {1, -2, 1, -2}), 4},
      {"the Hopf link", closed_braid(2, {1, 1}), 2},
      {"a kink: one crossing passed twice in a row", {{{0, 1}, {0, -1}}}, 1},
      {"a three-component link of a braid with a free strand beside it",
       [] {
         Components c = closed_braid(3, {1, 1, -2, -2, 1, 1, -2, -2});
         c.push_back({});
         return c;
       }(),
       8},
      {"a closed braid of four strands, 16 crossings",
       closed_braid(4, {1, -2, 3, 1, 2, -3, -1, 2, 3, 1, -2, -3, 1, 2, 3, -1}), 16},
  };
  for (const Case& c : cases) {
    const double swept = smoothing::bound_log2(c.components, c.crossings);
    EXPECT_NEAR(swept, counted_log2(c.components, c.crossings), 1e-5) << c.name;
    // Asked whether it comes below a figure, the sweep gives a bound below it (the sum or a
    // coarser one) where the sum is, and gives up (infinity) where it is not, whatever its
    // shortcuts.
    const double asked = smoothing::bound_log2(c.components, c.crossings, swept + 0.25);
    EXPECT_GE(asked, swept - 1e-9) << c.name;
    EXPECT_LT(asked, swept + 0.25) << c.name;
    EXPECT_EQ(smoothing::bound_log2(c.components, c.crossings, swept - 0.25), std::numeric_limits<double>::infinity())
        << c.name;
  }
}

TEST(HomflySmoothingBound, WhatCannotProveAnythingOrIsNoDiagramIsInfinite) {
  std::vector<int> long_word(64, 1);
  const double infinite = std::numeric_limits<double>::infinity();
  EXPECT_EQ(smoothing::bound_log2(closed_braid(2, long_word), 64), infinite);
  // A crossing passed once, or three times.
  EXPECT_EQ(smoothing::bound_log2({{{0, 1}, {1, -1}, {1, 1}}}, 2), infinite);
  EXPECT_EQ(smoothing::bound_log2({{{0, 1}, {0, -1}, {0, 1}}}, 1), infinite);
  EXPECT_EQ(smoothing::bound_log2({{{5, 1}, {5, -1}}}, 1), infinite);
}

}  // namespace
