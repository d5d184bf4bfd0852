/*
 * Checks the operations that write obstacles straight into a knot's occupancy grid: boxes,
 * inversion, dilation, walls and a sphere. Tests that count sites first clear the knot's own
 * sites, so that the totals show only what the operation wrote. Boxes, walls and spheres take knot
 * coordinates, while site() takes lattice coordinates, so knot points have the offset added before
 * they are looked up.
 */
#include "lattice/lattice_obstacles.h"

#include <gtest/gtest.h>

#include "lattice_test_support.h"

namespace {
using namespace lattice_test;

class Obstacles : public LatticeTest {};

int count_value(const LatticeKnot* k, int value) {
  int n = 0;
  for (uint8_t b : k->occupancy) n += b == value;
  return n;
}

TEST_F(Obstacles, BoxesClampOntoTheLatticeAndEmptyBoxesWriteNothing) {
  auto k = knot_of("NESW");
  clear_lattice_knot_sites(k.get());
  // Both x limits lie far below the lattice and clamp to 0, while y and z clamp to the full range
  // 0 to 31. What remains is one face of 32 x 32 sites.
  fill_lattice_box(k.get(), {-1000, -1000, -1000}, {-900, 1000, 1000});  // clamped onto the x = 0 face
  EXPECT_EQ(count_value(k.get(), 1), 32 * 32);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(k->site({0, y, 5}), 1);
  clear_lattice_box(k.get(), {-1000, -1000, -1000}, {1000, 1000, 1000});
  // The y range runs from 0 to -1, so the box is empty and nothing may be written.
  fill_lattice_box(k.get(), {0, 0, 0}, {3, -1, 3});
  EXPECT_EQ(count_value(k.get(), 1), 0);
  fill_lattice_box(k.get(), {-1, -1, -1}, {1, 1, 1});
  // Both corners belong to the box: -1 to 1 is three sites per axis, and 3 x 3 x 3 = 27.
  EXPECT_EQ(count_value(k.get(), 1), 27);
}

TEST_F(Obstacles, DoubleInversionRestoresZerosAndOnesOnly) {
  auto k = knot_of("NESW");
  // A value other than 0 or 1 does not survive: this site reads 0 after two inversions.
  k->occupancy[5] = 7;
  const auto before = k->occupancy;
  invert_lattice(k.get());
  invert_lattice(k.get());
  for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(k->occupancy[i], before[i] == 1 ? 1 : 0) << i;
}

TEST_F(Obstacles, DilationSpreadsFromInteriorSitesOnly) {
  auto k = knot_of("NESW");
  clear_lattice_knot_sites(k.get());
  k->site({0, 5, 5}) = 1;  // outermost layer: does not spread
  k->site({1, 9, 9}) = 1;  // interior, next to the outermost layer: fills it
  dilate_lattice(k.get());
  EXPECT_EQ(k->site({1, 5, 5}), 0);
  EXPECT_EQ(k->site({0, 9, 9}), 1);
  EXPECT_EQ(k->site({2, 9, 9}), 1);
  // The outermost site stays alone and the interior one gains its six neighbours, 1 + 7 = 8. The
  // new sites do not spread further in the same pass, and no site is left holding 2.
  EXPECT_EQ(count_value(k.get(), 1), 1 + 7);
  EXPECT_EQ(count_value(k.get(), 2), 0);
}

TEST_F(Obstacles, WallsGoBesideOrOnTheKnot) {
  auto k = knot_of("NNEESSWW");  // x from 0 to 2 in knot coordinates
  int32_t walls[6] = {0, 0, 0, 0, 0, 0};
  int changed = -1;
  ASSERT_EQ(move_lattice_wall(k.get(), "+x", 0, walls, &changed), 1);
  // The wall stands one site beyond the knot's largest x, 2 + 1 = 3. The result is recorded in
  // walls[3], and changed reports that slot counted from 1, hence 4.
  EXPECT_EQ(changed, 4);
  EXPECT_EQ(walls[3], 3);
  EXPECT_EQ(k->site(LatticeIVec3{3, 1, 0} + k->offset), 1);
  EXPECT_EQ(move_lattice_wall(k.get(), "+x", 0, walls, &changed), 1);
  EXPECT_EQ(changed, 0);  // the same place again
  ASSERT_EQ(move_lattice_wall(k.get(), "-X", 0, walls, &changed), 1);
  EXPECT_EQ(changed, 0);  // upper case is not recorded
  // Upper case puts the wall on the knot's own smallest x instead of beside it. This site belongs
  // to the knot anyway; the one at z = 3 lies off the knot and shows that the wall was written.
  EXPECT_EQ(k->site(LatticeIVec3{0, 1, 0} + k->offset), 1);
  EXPECT_EQ(k->site(LatticeIVec3{0, 1, 3} + k->offset), 1);
  // Beyond the limit nothing is written.
  k->site(LatticeIVec3{-1, 1, 3} + k->offset) = 0;
  EXPECT_EQ(move_lattice_wall(k.get(), "-x", 5, walls, &changed), 1);
  EXPECT_EQ(k->site(LatticeIVec3{-1, 1, 3} + k->offset), 0);
  // The sign must come first and be followed by an axis letter. Only a malformed direction returns
  // 0, so a result of 1 does not prove that sites were written.
  for (const char* bad : {"x+", "+q", "+", ""}) EXPECT_EQ(move_lattice_wall(k.get(), bad, 0, walls, &changed), 0);
}

TEST_F(Obstacles, SphereFillsInteriorSitesWithinTheRadius) {
  auto k = knot_of("NESW");
  clear_lattice_knot_sites(k.get());
  std::string message;
  set_lattice_sphere(k.get(), 1, &message, 1.5, 0, 0, 0);
  EXPECT_EQ(message, "filling lattice with sphere of radius 1.50 centered at (0.00, 0.00, 0.00)\n");
  // The next distance, the square root of 3 or about 1.73, exceeds 1.5 and leaves out the eight
  // cube diagonals.
  EXPECT_EQ(count_value(k.get(), 1), 1 + 6 + 12);  // distances 0, 1 and sqrt 2
}
}  // namespace
