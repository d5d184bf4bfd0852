// Blocks: their BLOK sections in native knot files, and the block command's options.
#include "extras/blocks.h"

#include <gtest/gtest.h>

#include "../knotio/knot_file_test_support.h"
#include "command/line_executor.h"
#include "core/command_registry.h"
#include "shell/register_all.h"

namespace {
// Fixture over the global block list. Both SetUp and TearDown empty it, so no test sees another's
// blocks and later fixtures in the same program find none left.
class Blocks : public KnotFileTest {
 protected:
  void SetUp() override {
    KnotFileTest::SetUp();
    // Command registration outlives a single test, so it is done only when no earlier test in the
    // process has done it.
    if (!command_is_registered("block")) register_all_commands();
    blocks.clear();
    // Green is the colour a created block takes until a test changes it. The create test expects
    // it in the printed text and the refusal test checks that it survives.
    block_colour = Vec3{0, 1, 0};
  }
  void TearDown() override {
    blocks.clear();
    KnotFileTest::TearDown();
  }
  // Runs the block command's options as with graphics on; returns what they printed.
  static std::string run(const std::string& line) {
    // The words go straight to run_block_options, not through execute_command_line. Googletest
    // permits one stdout capture at a time, so this helper must not be called while another
    // capture is open.
    CommandArgs a;
    EXPECT_TRUE(split_command_words(line, a));
    testing::internal::CaptureStdout();
    run_block_options(a);
    return testing::internal::GetCapturedStdout();
  }
  // The length is a separate argument so that a test can state one that disagrees with the bytes
  // that follow. A correct one is the name's length plus 36 for nine four-byte floats; the tag and
  // the length field are not counted.
  static std::string blok(const std::string& name, std::uint32_t length, const std::string& tail) {
    return std::string("BLOK") + be32(length) + name + tail;
  }
  // Gives 0.25, 0.5 up to 2.25. Quarters are exact in single precision, so a loaded value can be
  // compared with == to its literal.
  static std::string nine_floats() {
    std::string s;
    for (int k = 1; k <= 9; ++k) s += f32(static_cast<float>(k) / 4);
    return s;
  }
};
}  // namespace

TEST_F(Blocks, SectionOfTowerIs49BytesAndLoadsBackInSinglePrecision) {
  add_component({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}, true);
  testing::internal::CaptureStdout();
  add_block("tower", Vec3{1, 2, 3}, Vec3{2, 2, 4}, Vec3{1, 0, 0});
  // Apart from the 1.0-like values of the first block, these fractions have no exact
  // single-precision form, so the round trip below really tests the narrowing.
  add_block("odd", Vec3{0.1, -0.2, 1e-3}, Vec3{0.3, 0.7, 1.1}, Vec3{0.2, 0.4, 0.6});
  ASSERT_EQ(execute_command_line("save b.k"), 1);
  testing::internal::GetCapturedStdout();
  const std::string bytes = read_file("b.k");
  const std::size_t at = bytes.find("BLOK");
  ASSERT_NE(at, std::string::npos);
  // 41 is 5 bytes of name plus 36 of floats; with the 4-byte tag and the 4-byte length the section
  // takes 49.
  EXPECT_EQ(bytes.substr(at + 4, 4), be32(41));
  EXPECT_EQ(bytes.substr(at + 8, 5), "tower");
  EXPECT_EQ(bytes.substr(at + 13, 36), f32(1) + f32(2) + f32(3) + f32(2) + f32(2) + f32(4) + f32(1) + f32(0) + f32(0));
  // The second block's section follows at once, 49 bytes on, and the components after both.
  EXPECT_EQ(bytes.compare(at + 49, 4, "BLOK"), 0);
  // The name "odd" has 3 bytes, so the length is 3 + 36 = 39. The name has no terminator or
  // padding, as the section's end follows from this number alone.
  EXPECT_EQ(bytes.substr(at + 53, 4), be32(39));
  EXPECT_LT(at + 49, bytes.find("comp"));

  // Copied before the list is cleared, because the originals in double precision are the reference
  // for what the file gives back.
  const std::vector<Block> before(blocks.begin(), blocks.end());
  blocks.clear();
  testing::internal::CaptureStdout();
  ASSERT_EQ(load_knot_file("b.k", "", 1), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("added `tower' at (1.00, 2.00, 3.00) of size 2.00 x 2.00 x 4.00\nwith colour (1.00, 0.00, 0.00)\n"),
            std::string::npos)
      << out;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks_visible, 1);
  auto it = blocks.begin();
  for (const Block& b : before) {
    EXPECT_EQ(it->name, b.name);
    for (int k = 0; k < 3; ++k) {
      // The expected value is the original narrowed to float and widened again. For 0.1 that is
      // about 0.1000000015, so comparing with the original double would fail.
      EXPECT_EQ(it->position[k], double(float(b.position[k])));
      EXPECT_EQ(it->size[k], double(float(b.size[k])));
      EXPECT_EQ(it->colour[k], double(float(b.colour[k])));
    }
    ++it;
  }
  // A file without BLOK sections leaves none.
  blocks.clear();
  write_file("plain.k", knot_file("comp" + triangle()));
  testing::internal::CaptureStdout();
  // This block exists only to be removed: without it an empty list after the load would prove
  // nothing, since the list was cleared just above. The capture starts first because add_block
  // prints.
  add_block("stale", Vec3{}, Vec3{1, 1, 1}, Vec3{});
  ASSERT_EQ(load_knot_file("plain.k", "", 1), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(blocks.empty());
  EXPECT_EQ(blocks_visible, 0);
}

// A damaged BLOK section refuses the file: the link and the blocks stay as they were.
TEST_F(Blocks, DamagedSectionsLeaveLinkAndBlocksAlone) {
  const std::string ok = "comp" + triangle();
  struct Case {
    const char* label;
    std::string sections;
  };
  // The first four cases carry a valid component after the bad section, so a refusal can only come
  // from the BLOK length. 35 is one byte short of nine floats, and 0xffffffff is the largest value
  // the field holds. In the last case the length 38 = 2 + 36 is right, but only 20 of the 36 float
  // bytes follow.
  const std::vector<Case> cases = {
      {"length below 36", blok("", 35, nine_floats()) + ok},
      {"length of zero", blok("", 0, "") + ok},
      {"length past the end", blok("ab", 1000000, nine_floats()) + ok},
      {"huge length", blok("ab", 0xffffffffu, nine_floats()) + ok},
      {"cut short", blok("ab", 38, nine_floats().substr(0, 20))},
  };
  // Four beads, against the three of triangle(), so a load that replaced the link would show up in
  // the snapshot comparison.
  add_component({Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 2, 0}, Vec3{1, 1, 1}}, true);
  testing::internal::CaptureStdout();
  add_block("keep", Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{0, 0, 1});
  testing::internal::GetCapturedStdout();
  // Taken once, before the loop: every refused file must leave this same state, so a change made
  // by one case also fails the cases after it.
  const Snapshot before = snapshot();
  for (const Case& c : cases) {
    write_file("bad.k", knot_file(c.sections));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_knot_file("bad.k", "", 1), 0) << c.label;
    testing::internal::GetCapturedStdout();
    expect_same_link(before);
    ASSERT_EQ(blocks.size(), 1u) << c.label;
    EXPECT_EQ(blocks.front().name, "keep") << c.label;
  }
  // The smallest good section: an empty name.
  write_file("good.k", knot_file(blok("", 36, nine_floats()) + ok));
  testing::internal::CaptureStdout();
  // A length of 36 leaves 36 - 36 = 0 bytes for the name, which is accepted. The first and ninth
  // floats, 0.25 and 2.25, then land in position.x and colour.z, and the bead count drops from 4
  // to 3 as the link is replaced.
  ASSERT_EQ(load_knot_file("good.k", "", 1), 1);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks.front().name, "");
  EXPECT_EQ(blocks.front().position.x, 0.25);
  EXPECT_EQ(blocks.front().colour.z, 2.25);
  EXPECT_EQ(bead_count, 3);
}

// The commands form one sequence, each relying on the state left by those before it, so their
// order matters.
TEST_F(Blocks, OptionsActOnTheFirstOfDuplicateNames) {
  EXPECT_EQ(run("block create b at 1 2 3 size 2 2 4"),
            "added `b' at (1.00, 2.00, 3.00) of size 2.00 x 2.00 x 4.00\nwith colour (0.00, 1.00, 0.00)\n");
  // Changes the current colour for later creates only: the first b stays green, and the second,
  // made next with default place and size, is red. The colours tell the two apart in the listing.
  run("block colour #ff0000");
  run("block create b");
  ASSERT_EQ(blocks.size(), 2u);
  // For size, "by" multiplies: 2 x 2 x 4 becomes 4 x 4 x 8. For move, "by" adds: (1, 2, 3) becomes
  // (1, 2, 4).
  EXPECT_EQ(run("block size b by 2"), "block `b' sized to 4.00 x 4.00 x 8.00\n");
  EXPECT_EQ(run("block move b by 0 0 1"), "block `b' moved to (1.00, 2.00, 4.00)\n");
  EXPECT_EQ(run("block move b to 5 5 5"), "block `b' moved to (5.00, 5.00, 5.00)\n");
  EXPECT_EQ(run("block size b to 1 2 3"), "block `b' sized to 1.00 x 2.00 x 3.00\n");
  // The word between the two names is not compared with "to"; here "x" does as well.
  EXPECT_EQ(run("block rename b x c"), "block `b' renamed to `c'\n");
  EXPECT_EQ(run("block"), "c at (5.00, 5.00, 5.00) size 1.00 x 2.00 x 3.00 colour (0.00, 1.00, 0.00)\n"
                          "b at (0.00, 0.00, 0.00) size 1.00 x 1.00 x 1.00 colour (1.00, 0.00, 0.00)\n");
  // The first b is now called c, so this lookup reaches the second one.
  EXPECT_EQ(run("block delete b"), "block `b' deleted\n");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks.front().name, "c");
  EXPECT_EQ(run("block colour"), "current colour is (1.00, 0.00, 0.00)\n");
  EXPECT_EQ(run("block off"), "");
  EXPECT_EQ(blocks_visible, 0);
  EXPECT_EQ(run("block on"), "");
  EXPECT_EQ(blocks_visible, 1);
  EXPECT_EQ(run("block init"), "");
  EXPECT_TRUE(blocks.empty());
}

TEST_F(Blocks, UsageTextsAndRefusalsChangeNothing) {
  // A block that exists, so the malformed commands naming it below are refused for their form and
  // not for an unknown name.
  run("block create a at 1 1 1");
  // Texts are compared whole, including the lower-case "usage:" of colour and the missing heading
  // of frame. In the border case a single size of 4 makes a 4 x 4 frame, and a border of 2 equals
  // half of it, where less than half is required.
  const struct {
    const char* line;
    const char* out;
  } cases[] = {
      {"block create", "Usage:\nblock create NAME\nblock create NAME at X Y Z\nblock create NAME at X Y Z size XS YS ZS\n"},
      {"block create a at 1 2", "Usage:\nblock create NAME\nblock create NAME at X Y Z\nblock create NAME at X Y Z size XS YS ZS\n"},
      {"block move a 1 2 3", "Usage:\nblock move NAME to X Y Z\nblock move NAME by DELTA_X DELTA_Y DELTA_Z\n"},
      {"block size a by", "Usage:\nblock size NAME to XSIZE YSIZE ZSIZE\nblock size NAME by SCALECHANGE\n"},
      {"block delete", "Usage:\nblock delete NAME\n"},
      {"block rename a", "Usage:\nblock rename NAME to NEWNAME\n"},
      {"block colour red green", "usage:\nblock colour|color COLOURNAME\n"},
      {"block frame f at 1", "block frame NAME at X Y Z size W [H]\nblock frame NAME at X Y Z size W [H] border R [Z]\n"},
      {"block frame f at 1 2 3 size 4 border 2", " *** a frame needs a positive size and depth, and a border less than half its width and height\n"},
      {"block frame f at 1 2 3 size 4 6 edge 1", "block frame NAME at X Y Z size W [H]\nblock frame NAME at X Y Z size W [H] border R [Z]\n"},
      {"block move nosuch to 1 2 3", " *** can't find block with name `nosuch'\n"},
      {"block size nosuch by 2", " *** can't find block with name `nosuch'\n"},
      {"block delete nosuch", " *** can't find block with name `nosuch'\n"},
      {"block bogus", " *** unknown option `bogus'\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.out) << c.line;
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks.front().position.x, 1.0);
  EXPECT_EQ(blocks.front().size.x, 1.0);
  EXPECT_EQ(block_colour.y, 1.0);
}

// A frame is four blocks about its centre: the top and bottom bars across its whole width,
// the sides between them; border and depth default to a tenth of the smaller side.
TEST_F(Blocks, FrameIsFourBlocksAroundItsCentre) {
  run("block frame win at 1 2 3 size 4 6 border 0.5 0.25");
  ASSERT_EQ(blocks.size(), 4u);
  // Worked from centre (1, 2), size 4 x 6 and border 0.5: the bars sit at y = 2 ± (3 - 0.25), the
  // sides at x = 1 ± (2 - 0.25), and the sides are 6 - 2 x 0.5 = 5 high so that they do not
  // overlap the bars.
  const struct {
    const char* name;
    Vec3 position, size;
  } expected[] = {{"win-top", {1, 4.75, 3}, {4, 0.5, 0.25}},
                  {"win-bottom", {1, -0.75, 3}, {4, 0.5, 0.25}},
                  {"win-left", {-0.75, 2, 3}, {0.5, 5, 0.25}},
                  {"win-right", {2.75, 2, 3}, {0.5, 5, 0.25}}};
  for (const auto& e : expected) {
    const Block* b = find_block(e.name);
    // Blocks are looked up by name, so their order in the list is free. The assertion stops the
    // test before a null pointer is used.
    ASSERT_NE(b, nullptr) << e.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(b->position.data()[k], e.position.data()[k]) << e.name;
      EXPECT_DOUBLE_EQ(b->size.data()[k], e.size.data()[k]) << e.name;
    }
  }
  blocks.clear();
  run("block frame sq at 0 0 0 size 10");
  ASSERT_EQ(blocks.size(), 4u);
  // One size gives a 10 x 10 frame; border and depth are both 10 / 10 = 1, which leaves sides of
  // 10 - 2 x 1 = 8.
  EXPECT_DOUBLE_EQ(find_block("sq-top")->size.y, 1.0);
  EXPECT_DOUBLE_EQ(find_block("sq-top")->size.z, 1.0);
  EXPECT_DOUBLE_EQ(find_block("sq-left")->size.y, 8.0);
}
