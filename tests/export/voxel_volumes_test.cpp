// The voxel rasteriser and the column-sum projection: samples outside the grid land on the
// nearest voxel 2 or N - 3 of their axis, a cube wider than that margin is clipped to the
// grid, consecutive samples in one voxel draw it once, and the projection clamps its sums.
#include "export/voxel_volumes.h"

#include <gtest/gtest.h>

#include <vector>

#include "../link_builders.h"

namespace {
std::size_t at(int n, int x, int y, int z) { return (static_cast<std::size_t>(z) * n + y) * n + x; }

TEST(VoxelGrid, SamplesAreClampedAndCubesClipped) {
  link_builders::empty_store();
  // One open edge from far outside the grid on -x to the centre.
  link_builders::place_component({{-100, 0, 0}, {0, 0, 0}}, false);
  const int n = 9;  // h = 4, voxel centres kept in [2, 6]
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(n) * n * n, 0);
  rasterise_knot_into_grid(grid, n, 4, 0, 7, 1.0);
  // Samples at x = -100, -75, -50, -25: all at voxel 2 of x; the centre bead starts no sample.
  int set = 0;
  for (auto v : grid) set += v != 0;
  EXPECT_EQ(set, 1);
  EXPECT_EQ(grid[at(n, 2, 4, 4)], 7);
  // A cube of half-width 3 around it reaches past the grid's edge and is cut there.
  std::fill(grid.begin(), grid.end(), 0);
  rasterise_knot_into_grid(grid, n, 4, 3, 255, 1.0);
  set = 0;
  for (auto v : grid) set += v != 0;
  EXPECT_EQ(set, 6 * 7 * 7);  // x 0 .. 5, y and z 1 .. 7
  EXPECT_EQ(grid[at(n, 0, 1, 7)], 255);
  EXPECT_EQ(grid[at(n, 6, 4, 4)], 0);
  // No sample at all: nothing is drawn.
  std::fill(grid.begin(), grid.end(), 0);
  rasterise_knot_into_grid(grid, n, 0, 1, 255, 1.0);
  for (auto v : grid) ASSERT_EQ(v, 0);
  link_builders::empty_store();
}

TEST(VoxelGrid, ProjectionSumsColumnsAsSignedBytesAndClamps) {
  const int n = 5;
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(n) * n * n, 0);
  for (int z = 0; z < n; ++z) {
    grid[at(n, 1, 1, z)] = 100;  // 500 in all
    grid[at(n, 2, 1, z)] = 200;  // -56 each as a signed byte
    grid[at(n, 3, 1, z)] = z == 0 ? 0 : 127;
  }
  project_voxel_grid(grid, n, 4.0);
  EXPECT_EQ(grid[at(n, 1, 1, 0)], 255);  // 500 x 4 / 5 = 400, clamped
  EXPECT_EQ(grid[at(n, 2, 1, 0)], 0);    // negative, clamped
  EXPECT_EQ(grid[at(n, 3, 1, 0)], 255);  // 508 x 4 / 5
  EXPECT_EQ(grid[at(n, 0, 0, 0)], 0);
  // Slice 0 takes part in the next sum: 255 counts as -1, so (4 x 100 - 1) x 0.5 / 5 = 39.9.
  project_voxel_grid(grid, n, 0.5);
  EXPECT_EQ(grid[at(n, 1, 1, 0)], 40);
}
}  // namespace
