// The tangle calculator's stack as a user meets it: on the Tangle Calculator page five key
// presses push five tangles, which the view shows in a 3 x 3 grid filled from the bottom
// right; the drawing's own tube and bead radii do not stay behind.
#include <gtest/gtest.h>

#include <string>

#include "e2e_harness.h"

namespace {
// Pixels of a cell (row from the top, column) unlike the page's background (26, 77, 77).
long cell_pixels(const RgbPicture& pic, int row, int col, int k) {
  return e2e::count_pixels_in(pic, col * pic.width / k + 2, row * pic.height / k + 2, (col + 1) * pic.width / k - 2,
                              (row + 1) * pic.height / k - 2, [](int r, int g, int b) {
                                return std::abs(r - 26) + std::abs(g - 77) + std::abs(b - 77) > 24;
                              });
}
}  // namespace

TEST(TangleCalculatorDisplay, FiveTanglesFillTheGridFromTheBottomRight) {
  e2e::Skeinora run({"-start", "<started.sks"}, e2e::started_script());
  Window panel = 0, command = 0;
  ASSERT_TRUE(run.panel_and_command_up(panel, command)) << run.output();
  const Window view = run.window("Skeinora Arena");
  ASSERT_NE(view, 0u);
  const std::string before = run.type_and_collect(command, "par cradius; par bradius");
  ASSERT_TRUE(run.type_and_wait(command, "panel set tc"));
  for (const char* key : {"1", "2", "3", "4", "5"})
    ASSERT_TRUE(run.type_and_wait(command, std::string("panel click \" ") + key + " \" 0"));
  const RgbPicture pic = run.settled_capture(view);
  // Tangles 0, 1, 2 in the bottom row from the right, 3 and 4 above the right two.
  for (const auto& [row, col] : {std::pair{2, 2}, std::pair{2, 1}, std::pair{2, 0}, std::pair{1, 2}, std::pair{1, 1}})
    EXPECT_GT(cell_pixels(pic, row, col, 3), 200) << row << " " << col;
  for (const auto& [row, col] : {std::pair{1, 0}, std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 2}})
    EXPECT_LT(cell_pixels(pic, row, col, 3), 20) << row << " " << col;
  const std::string after = run.type_and_collect(command, "par cradius; par bradius");
  EXPECT_EQ(after, before);
}
