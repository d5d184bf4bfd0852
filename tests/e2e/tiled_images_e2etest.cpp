// Tiled images as a user makes them: the real program on a 500 x 400 view writes pictures
// larger than the window with imtile, read back with the netpbm library. A 1 x 1 tiling is
// the window's own imgout picture; a 2 x 2 tiling shrunk by 2 x 2 boxes is nearly that picture,
// in perspective and orthographic views; the refusals come in their order; every tile can
// run a script; a tiling stopped by its script leaves no file. lximgout renders tiles and its
// script converts them with our PNG converter, found on the PATH, or the user's own converter;
// the tiles and the converted picture stay in the run's private scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "e2e_harness.h"
#include "netpbm_reader.h"

namespace {
using e2e::read_ppm;
using e2e::Skeinora;
namespace fs = std::filesystem;

// Each 2 x 2 block of the picture as the mean of its pixels.
RgbPicture box_halved(const RgbPicture& big) {
  RgbPicture small;
  small.width = big.width / 2;
  small.height = big.height / 2;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += big.rgb[(static_cast<std::size_t>(2 * y + dy) * big.width + 2 * x + dx) * 3 + c];
        small.rgb.push_back(static_cast<std::uint8_t>(sum / 4));
      }
  return small;
}

double mean_difference(const RgbPicture& a, const RgbPicture& b) {
  if (a.rgb.size() != b.rgb.size()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
  return sum / static_cast<double>(a.rgb.size());
}

long tube_pixels(const RgbPicture& pic) {
  long n = 0;
  for (std::size_t i = 0; i < pic.rgb.size(); i += 3)
    n += std::abs(pic.rgb[i] - pic.rgb[0]) + std::abs(pic.rgb[i + 1] - pic.rgb[1]) + std::abs(pic.rgb[i + 2] - pic.rgb[2]) > 30;
  return n;
}

class TiledImages : public testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<Skeinora>(
        std::vector<std::string>{"-start", "<started.sks"},
        std::map<std::string, std::string>{{"started.sks", "tfunction 1.1 \"echo e2e started\"\n"},
                                           {"tilescript.sks", "echo a tile is drawn\n"},
                                           {"stopper.sks", "quit\n"}});
    arena = run->window("Skeinora Arena");
    command = run->window("Skeinora Command Window");
    ASSERT_NE(arena, 0u);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
    run->type_line(command, "resize arena 500 400");
    ASSERT_TRUE(Skeinora::wait_until([&] { return run->geometry(arena).width == 500; }, 10));
    run->type_line(command, "torus 2 3 120");
  }
  void says(const std::string& line, const std::string& text, double seconds = 30) {
    run->type_line(command, line);
    EXPECT_TRUE(run->wait_for_output(text, seconds)) << line << ":\n" << run->output();
  }
  RgbPicture picture(const std::string& name) {
    RgbPicture pic;
    EXPECT_TRUE(read_ppm((run->work() / name).string(), pic)) << name;
    return pic;
  }
  std::unique_ptr<Skeinora> run;
  Window arena = 0, command = 0;
};

TEST_F(TiledImages, FourWindowTilesMakeAPictureTwiceTheView) {
  says("imtile", "PPM image written to file `knot.ppm', size 1000x800 pixels.\n");
  EXPECT_NE(run->output().find("Rendering a tiled image with 4 tiles (2x2) of size 500x400 pixels (1000x800 pixels total "
                               "size), projection is perspective.\n\t0 \t1 \t2 \t3 \t\nPPM image written"),
            std::string::npos)
      << run->output();
  const RgbPicture big = picture("knot.ppm");
  EXPECT_EQ(big.width, 1000);
  EXPECT_EQ(big.height, 800);
  EXPECT_GT(tube_pixels(big), 4 * 3000);
  // Ten-pixel tiles: the header with its comment line, then 20 x 20 pixels.
  says("imtile small 2 2 10 10", "PPM image written to file `small.ppm', size 20x20 pixels.\n");
  EXPECT_EQ(fs::file_size(run->work() / "small.ppm"), 3u + 31u + 6u + 4u + 1200u);
  EXPECT_EQ(e2e::read_text(run->work() / "small.ppm").substr(0, 44), "P6\n# PPM file created by Skeinora\n20 20\n255\n");
  EXPECT_EQ(picture("small.ppm").width, 20);
  // A raw name switches the format and the next plain name keeps it.
  says("imtile big.raw 1", "RAW image written to file `big.raw', size 500x400 pixels.\n");
  EXPECT_EQ(fs::file_size(run->work() / "big.raw"), 500u * 400u * 3u);
  says("imtile pic 1", "RAW image written to file `pic.raw', size 500x400 pixels.\n");
  says("imtile again.ppm 1", "PPM image written to file `again.ppm', size 500x400 pixels.\n");
  EXPECT_EQ(run->output().find(" *** "), std::string::npos) << run->output();
}

TEST_F(TiledImages, OneTileIsTheWindowAndFourTilesShrinkToIt) {
  for (const char* projection : {"perspective", "orthographic"}) {
    const std::string p = projection;
    if (p == "orthographic") run->type_line(command, "ortho");
    says("imgout window" + p + ".ppm", "image written to file `window" + p + ".ppm'");
    says("imtile one" + p + ".ppm 1 1", "image written to file `one" + p + ".ppm', size 500x400 pixels.\n");
    says("imtile four" + p + ".ppm 2 2", "image written to file `four" + p + ".ppm', size 1000x800 pixels.\n");
    EXPECT_NE(run->output().find("projection is " + p + ".\n\t"), std::string::npos) << run->output();
    const RgbPicture window = picture("window" + p + ".ppm"), one = picture("one" + p + ".ppm"),
                     four = picture("four" + p + ".ppm");
    ASSERT_EQ(window.width, 500);
    ASSERT_EQ(window.height, 400);
    EXPECT_GT(tube_pixels(window), 3000) << p;
    EXPECT_LT(mean_difference(window, one), 0.05) << p << ": one tile is the window";
    const RgbPicture shrunk = box_halved(four);
    // Only the tube's edges differ: the bigger picture is drawn at twice the resolution.
    EXPECT_LT(mean_difference(window, shrunk), 3.0) << p;
    EXPECT_GT(mean_difference(window, shrunk), 0.0) << p << ": the big picture has its own detail";
  }
  // The projection of the view comes back after the tiles.
  says("imgout after.ppm", "image written to file `after.ppm'");
  EXPECT_LT(mean_difference(picture("windoworthographic.ppm"), picture("after.ppm")), 0.05);
}

TEST_F(TiledImages, TextObjectsOfTheViewStayOutOfTiles) {
  says("imgout plain.ppm", "image written to file `plain.ppm'");
  run->type_line(command, "txt on; txt fill on; txt font 4; txt 100 300 WWWWWWWW");
  says("imgout texted.ppm", "image written to file `texted.ppm'");
  says("imtile tiled.ppm 1 1", "image written to file `tiled.ppm', size 500x400 pixels.\n");
  const RgbPicture plain = picture("plain.ppm"), texted = picture("texted.ppm"), tiled = picture("tiled.ppm");
  EXPECT_GT(mean_difference(plain, texted), 0.05) << "the text is in the window's picture";
  EXPECT_LT(mean_difference(plain, tiled), 0.05) << "and not in the tile";
}

// The map writer's slab preview (drawing-mode letter q) is drawn in the scene, and tiles too.
TEST_F(TiledImages, TheSlabPreviewIsDrawnAndTiled) {
  run->type_line(command, "mode q");
  says("imgout slabs.ppm", "image written to file `slabs.ppm'");
  run->type_line(command, "qmop slaspect 1");
  says("imgout thick.ppm", "image written to file `thick.ppm'");
  says("imtile slabtiles.ppm 1 1", "image written to file `slabtiles.ppm', size 500x400 pixels.\n");
  const RgbPicture slabs = picture("slabs.ppm"), thick = picture("thick.ppm");
  EXPECT_GT(tube_pixels(slabs), 500);
  // Seen from above, a square section (w = r / sqrt 2) is narrower than the flat one
  // (w = r / sqrt(1 + 1/64)): the aspect reaches the drawing.
  EXPECT_LT(tube_pixels(thick), tube_pixels(slabs));
  EXPECT_LT(mean_difference(thick, picture("slabtiles.ppm")), 0.05);
}

TEST_F(TiledImages, RefusalsComeInTheirOrder) {
  // The size before the tile against the window; the larger dimension is suggested.
  says("imtile pic 10 10 2000 2000",
       " *** final image size exceeds maximum of 10000 pixels.  Enter the command `imtile maxdimen 20000' and retry.");
  says("imtile pic 0", " *** bad values for one or more parameters");
  says("imtile pic 2 2 600 300", " *** Tile dimensions should not exceed viewport dimensions.");
  says("imtile maxdimen 900", "maximum image dimension set to 900\n");
  says("imtile pic 5 2 200 300",
       " *** final image size exceeds maximum of 900 pixels.  Enter the command `imtile maxdimen 1000' and retry.");
  says("echo refusals done", "refusals done\n");
  for (const char* name : {"pic.ppm", "pic.raw"}) EXPECT_FALSE(fs::exists(run->work() / name)) << name;
}

TEST_F(TiledImages, ScriptsRunForEveryTileAndAStoppedTilingLeavesNoFile) {
  says("imtile <tilescript 2", "PPM image written to file `tilescript.ppm', size 1000x800 pixels.\n");
  const std::string out = run->output();
  std::size_t count = 0;
  for (std::size_t at = out.find("a tile is drawn"); at != std::string::npos; at = out.find("a tile is drawn", at + 1))
    ++count;
  EXPECT_EQ(count, 4u) << out;
  EXPECT_GT(tube_pixels(picture("tilescript.ppm")), 4 * 3000);
  // The script ends the program at the first tile: the tiling stops and writes nothing.
  run->type_line(command, "imtile <stopper 2");
  EXPECT_TRUE(run->wait_for_output("the tiling was stopped by its script: no image written", 20)) << run->output();
  EXPECT_TRUE(Skeinora::wait_until([&] { return run->finished(); }, 20));
  EXPECT_FALSE(fs::exists(run->work() / "stopper.ppm"));
}
// Out of the box: the converter is our SK-ppm2png beside the program, which is not on PATH.
TEST(LxImgout, TheScriptRendersTilesIntoAPngOfTheHeight) {
  Skeinora run({"-start", "<started.sks"}, {{"started.sks", "tfunction 1.1 \"echo e2e started\"\n"}});
  const Window command = run.window("Skeinora Command Window");
  ASSERT_NE(command, 0u);
  ASSERT_TRUE(run.wait_for_output("e2e started\n", 15)) << run.output();
  run.type_line(command, "resize arena 500 400");
  ASSERT_TRUE(Skeinora::wait_until([&] { return run.geometry(run.window("Skeinora Arena")).width == 500; }, 10));
  run.type_line(command, "torus 2 3 120");
  run.type_line(command, "lximgout fig 2 300");
  ASSERT_TRUE(run.wait_for_output("PNG image written to file `fig.png'", 60)) << run.output();
  EXPECT_NE(run.output().find("size 1000x800 pixels."), std::string::npos) << run.output();
  RgbPicture png;
  ASSERT_TRUE(test_images::read_png((run.work() / "fig.png").string(), png));
  EXPECT_EQ(png.width, 375);
  EXPECT_EQ(png.height, 300);
  EXPECT_GT(tube_pixels(png), 1000);
  EXPECT_EQ(run.output().find(" *** "), std::string::npos) << run.output();
}

// The converter given with -path sees only names of the run's scratch folder (never a shared
// /tmp), and the picture it makes reaches the user's name through the one writer.
TEST(LxImgout, TheTilesAndThePictureStayInTheRunsScratchFolder) {
  Skeinora run({"-start", "<started.sks"}, {{"started.sks", "tfunction 1.1 \"echo e2e started\"\n"}});
  const fs::path converter = run.work() / "conv";
  std::ofstream(converter) << "#!/bin/sh\necho \"$1\" > conv-args.txt\necho \"$4\" >> conv-args.txt\ncp \"$1\" \"$4\"\n";
  fs::permissions(converter, fs::perms::owner_all);
  const Window command = run.window("Skeinora Command Window");
  ASSERT_NE(command, 0u);
  ASSERT_TRUE(run.wait_for_output("e2e started\n", 15)) << run.output();
  run.type_line(command, "torus 2 3 120");
  run.type_line(command, "lximgout -path " + converter.string());
  run.type_line(command, "lximgout fig 1 100");
  ASSERT_TRUE(run.wait_for_output("PNG image written to file `fig.png'", 60)) << run.output();
  std::ifstream args(run.work() / "conv-args.txt");
  std::string tiles, picture;
  std::getline(args, tiles);
  std::getline(args, picture);
  for (const std::string& path : {tiles, picture}) {
    EXPECT_EQ(fs::path(path).parent_path().filename().string().rfind("skeinora-", 0), 0u) << path;
    EXPECT_EQ(path.find("/lua_"), std::string::npos) << path;
  }
  EXPECT_EQ(fs::path(tiles).extension(), ".ppm");
  // Our stand-in converter only copies: the user's file holds the tiles' PPM.
  std::ifstream png(run.work() / "fig.png", std::ios::binary);
  std::string magic(2, '\0');
  png.read(magic.data(), 2);
  EXPECT_EQ(magic, "P6");
  // The scratch files went with the run's picture.
  EXPECT_FALSE(fs::exists(tiles));
  EXPECT_FALSE(fs::exists(picture));
}
}  // namespace
