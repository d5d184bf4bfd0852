// imgout writes what the view shows, in the modes whose view draws something else than the
// link: the reaction-path tree, the knot-zoo grid and graph mode; and the zoo's cells are all
// lit and labelled.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "typed_run.h"

namespace {
using e2e::TypedRun;

// The cell (r, c) of a rows x cols grid of the picture.
struct Cell {
  int x0, y0, x1, y1;
};
Cell grid_cell(const RgbPicture& pic, int rows, int cols, int r, int c) {
  return {c * pic.width / cols, r * pic.height / rows, (c + 1) * pic.width / cols, (r + 1) * pic.height / rows};
}

bool unlike_background(int r, int g, int b) { return std::abs(r - 0x44) + std::abs(g - 0x44) + std::abs(b - 0x44) > 12; }

// The shades of a lit tube: many colours, few of them white. An unlit cell is a flat
// silhouette of a colour or two.
int shades_in(const RgbPicture& pic, const Cell& cell) {
  std::set<int> shades;
  for (int y = cell.y0; y < cell.y1; ++y)
    for (int x = cell.x0; x < cell.x1; ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      if (unlike_background(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]))
        shades.insert(pic.rgb[i] << 16 | pic.rgb[i + 1] << 8 | pic.rgb[i + 2]);
    }
  return static_cast<int>(shades.size());
}

class WindowImages : public TypedRun {};

TEST_F(WindowImages, TheReactionTreeIsWrittenAsShown) {
  const RgbPicture file = typed_picture({"tsolver rpath 5 1"});
  // The boxes of the tree's three knots, in their dark blue.
  EXPECT_GT(e2e::count_pixels(file, [](int r, int g, int b) {
              return std::abs(r - 26) <= 2 && std::abs(g - 64) <= 2 && std::abs(b - 102) <= 2;
            }),
            3000);
  EXPECT_LE(e2e::settle_and_compare(*run, arena, file), 1);
}

TEST_F(WindowImages, TheZooGridIsWrittenAsShownWithEveryCellLitAndLabelled) {
  // The zoo's loading keeps the console quiet: the line that ends it is waited for.
  run->type_line(command, "panel click Torus");
  ASSERT_TRUE(run->wait_for_output(" ----> Click on a knot to load it. <----", 60)) << run->output();
  const RgbPicture file = typed_picture({});
  EXPECT_LE(e2e::settle_and_compare(*run, arena, file), 1);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const Cell cell = grid_cell(file, 8, 8, r, c);
      EXPECT_GT(shades_in(file, cell), 40) << "cell " << r << ", " << c;
      // The label ("K (2, 3)") in the cell's lower-left corner, under the knot.
      const int h = cell.y1 - cell.y0;
      EXPECT_GT(e2e::count_pixels_in(file, cell.x0, cell.y1 - h / 8, cell.x0 + (cell.x1 - cell.x0) / 2, cell.y1,
                                     [](int red, int g, int b) { return red > 150 && g > 150 && b > 150; }),
                10)
          << "cell " << r << ", " << c;
    }
}

TEST_F(WindowImages, GraphModeDrawsItsEdgesInTheDefaultTubeMode) {
  const RgbPicture file = typed_picture({"HVA = 1", "penta 1"});
  EXPECT_GT(e2e::count_pixels(file, unlike_background), 2000);
  EXPECT_LE(e2e::settle_and_compare(*run, arena, file), 1);
}

TEST_F(WindowImages, TheCelticDesignerIsWrittenAsShown) {
  const RgbPicture file = typed_picture({"panel set celtic", "celtic grid 4 2"});
  EXPECT_GT(e2e::count_pixels(file, unlike_background), 2000);
  EXPECT_LE(e2e::settle_and_compare(*run, arena, file), 1);
}
}  // namespace
