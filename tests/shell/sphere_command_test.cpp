// What `sphere` leaves in the utility sphere's settings: the grid, the refine limit and the
// colour of the wire forms.
#include <gtest/gtest.h>

#include <string>

#include "core/command_registry.h"
#include "core/program_mode.h"
#include "render/utility_sphere.h"
#include "shell/register_all.h"
#include "shell/three_d_options.h"

namespace {
// The registry outlives a test, so the commands are registered by whichever test runs first, and
// each test can also run alone.
void run(const std::string& line) {
  graphics_on = 0;
  if (!command_is_registered("sphere")) register_all_commands();
  run_command_line(line);
}

TEST(SphereCommand, CheapoIcosAndLuxoChooseTheFormAndLimitTheirNumbers) {
  run("sphere reset");
  run("sphere cheapo 5 12");
  EXPECT_EQ(utility_sphere.display_bits, 2);
  EXPECT_EQ(utility_sphere.latitudes, 5);
  EXPECT_EQ(utility_sphere.meridians, 12);
  double c0, dc, dl;
  sphere_grid_angles(&c0, &dc, &dl);
  // Five latitudes starting at 10 in steps of 40 end at 170, as far from 180 as the first is from
  // 0. Twelve meridians are 360 / 12 = 30 apart.
  EXPECT_DOUBLE_EQ(c0, 10);
  EXPECT_DOUBLE_EQ(dc, 40);
  EXPECT_DOUBLE_EQ(dl, 30);
  // Both counts are raised to 1, which keeps the grid's divisions meaningful; the third number is
  // the margin.
  run("sphere cheapo 0 -3 20");
  EXPECT_EQ(utility_sphere.latitudes, 1);
  EXPECT_EQ(utility_sphere.meridians, 1);
  EXPECT_DOUBLE_EQ(utility_sphere.margin, 20);
  run("sphere icos 9");
  EXPECT_EQ(utility_sphere.display_bits, 4);
  EXPECT_TRUE(utility_sphere.icos_wire);
  // The refine number is held to 0 through 7: 9 becomes 7 here, and -2 becomes 0 below.
  EXPECT_EQ(utility_sphere.refine, 7);
  run("sphere luxo -2");
  EXPECT_EQ(utility_sphere.display_bits, 1);
  EXPECT_EQ(utility_sphere.refine, 0);
  // The word i is icos, in is init.
  run("sphere i");
  EXPECT_EQ(utility_sphere.display_bits, 4);
  run("sphere in");
  EXPECT_EQ(utility_sphere.display_bits, 2);
  EXPECT_EQ(utility_sphere.refine, 2);
  EXPECT_EQ(utility_sphere.latitudes, 9);
}

TEST(SphereCommand, TheColourTakesAnAlphaAndAnUnknownColourChangesNothing) {
  run("sphere colour #f00 0.5");
  // Alpha is the top byte and red the lowest; 0.5 of 255 rounds to 0x80. Without an alpha the
  // colour is opaque.
  EXPECT_EQ(three_d_options.colus, 0x800000FFu);
  run("sphere colour #00f");
  EXPECT_EQ(three_d_options.colus, 0xFFFF0000u);
  run("sphere colour nosuchcolour");
  EXPECT_EQ(three_d_options.colus, 0xFFFF0000u);
  run("sphere colour #fff");
}
}  // namespace
