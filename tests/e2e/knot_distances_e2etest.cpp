// The shortest paths between two knots as a user meets them: a start-up script asks for the
// paths from 5/1 down to the unknot; the script of the distance routine builds the graph as a
// link of tubes, one per crossing change, relaxes it and colours it all SwedishBlue, and
// imgout writes the view.
#include <gtest/gtest.h>

#include <string>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

TEST(KnotDistances, TheShortestPathGraphIsDrawnAsBlueTubes) {
  e2e::Skeinora run({"-start", "<paths.sks"},
                    {{"paths.sks", "tsolver 3drpath shortest 5 1 1 1\ntfunction 3 \"imgout paths.png\"\n"}});
  ASSERT_NE(run.window("Skeinora Arena"), 0u);
  ASSERT_TRUE(run.wait_for_output("image written to file `paths.png'", 60)) << run.output();
  EXPECT_NE(run.output().find("Finding paths between 5/1 (5.1) and 1/1 (0.1) (knots #4 and #0 in table)"),
            std::string::npos)
      << run.output();
  RgbPicture pic;
  ASSERT_TRUE(test_images::read_png((run.work() / "paths.png").string(), pic));
  // Until `jitter` lands the copies of the first line stay on top of each other, so the
  // graph's layout is not checked here; its tubes are SwedishBlue, its knots' glue points
  // and labels are small beside them.
  long drawn = 0, blue = 0, warm = 0;
  for (std::size_t i = 0; i + 2 < pic.rgb.size(); i += 3) {
    const int r = pic.rgb[i], g = pic.rgb[i + 1], b = pic.rgb[i + 2];
    if (std::abs(r - 0x44) + std::abs(g - 0x44) + std::abs(b - 0x44) <= 12) continue;
    ++drawn;
    blue += b > r + 8;
    warm += r > b + 40;
  }
  EXPECT_GT(drawn, 1000);
  EXPECT_GT(blue, 4 * warm) << blue << " blue, " << warm << " warm of " << drawn;
}
