// The settings behind the view's decorations as commands leave them: the 3-D options' colour
// slots and defaults, the window coordinates and boxes of screen strings, and the radii that
// mcyl gives the components.
#include <gtest/gtest.h>

#include <string>

#include "../fresh_state.h"
#include "../link_builders.h"
#include "core/command_registry.h"
#include "core/component_commands.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/force_terms.h"
#include "render/colour_modes.h"
#include "render/grids_frames.h"
#include "render/marker_drawings.h"
#include "shell/monitor_overlay.h"
#include "shell/register_all.h"
#include "shell/three_d_options.h"

namespace {
void run(const std::string& line) {
  graphics_on = 0;
  if (!command_is_registered("3dop")) register_all_commands();
  run_command_line(line);
}

PackedColour hsv(double h, double s, double v) {
  double r, g, b;
  return colour_function(h, s, v, &r, &g, &b) | 0xFF000000u;
}

TEST(ThreeDOptions, ColourSlotsTakeAWordOrHueSaturationValueAndAreOpaque) {
  run("3dop colx #f00");
  EXPECT_EQ(three_d_options.colx, 0xFF0000FFu);
  run("3dop colg 0x00ff00");
  run("3dop colG 120 .5 1");
  EXPECT_EQ(grid_settings.major_colour, hsv(120, .5, 1));
  run("3dop colp #00f");
  EXPECT_EQ(points_colour, 0xFFFF0000u);
  run("3dop ipos 30 40");
  EXPECT_DOUBLE_EQ(three_d_options.monitor_position[0], 30);
  EXPECT_DOUBLE_EQ(three_d_options.monitor_position[1], 40);
  EXPECT_DOUBLE_EQ(three_d_options.monitor_position[2], 0.1);
  run("3dop ipos 30 40 0.7");
  EXPECT_DOUBLE_EQ(three_d_options.monitor_position[2], 0.7);
}

TEST(ThreeDOptions, DefaultsAndTheirGreyAnaglyphPalette) {
  run("3dop colD #f00");
  reset_3d_options(1);
  EXPECT_EQ(three_d_options.colx, hsv(0, 0, 1));
  EXPECT_EQ(three_d_options.cola, 0xFFCCCCCCu);
  EXPECT_EQ(three_d_options.colD, 0xFF0000FFu);  // anaglyph leaves the Delaunay colour alone
  EXPECT_EQ(grid_settings.orientation_colour, 0u);
  reset_3d_options(0);
  EXPECT_EQ(three_d_options.colx, hsv(0, .5, 1));
  EXPECT_EQ(three_d_options.colD, 0xFFFFFFFFu);
  EXPECT_EQ(three_d_options.colF, 0xFFFFFF00u);  // "xffff00": blue, green, red digits
  EXPECT_EQ(three_d_options.axis_labels[2], "z");
  EXPECT_DOUBLE_EQ(gravity_direction.y, -1);
  EXPECT_EQ(grid_settings.ostep, 20);
  EXPECT_EQ(grid_settings.ostart, 3);
}

TEST(ScreenStrings, WindowCoordinatesFromTheEdgesAndTheMiddle) {
  struct Case {
    const char* spec;
    int value, alignment;
  } cases[] = {{"30", 30, 1}, {"+30", 30, 1}, {"-30", 770, 1}, {"m-30", 370, 1}, {"m+5", 405, 1},
               {"cm", 400, 2},  {"r-10", 790, 3}, {"lf12", 12, 1},  {"x12", 0, 1},    {"", 0, 1}};
  for (const Case& c : cases) {
    int alignment = 0;
    EXPECT_EQ(parse_window_coordinate(c.spec, 800, &alignment), c.value) << c.spec;
    EXPECT_EQ(alignment, c.alignment) << c.spec;
  }
}

TEST(ScreenStrings, BoxedStringIsFoundInsideItsBoxAndNotOnItsEdge) {
  run("nstring");
  EXPECT_EQ(find_screen_string_at(400, 40), nullptr);
  // Without graphics the text has no width: the box runs 10 pixels round the point
  // (400, 760) of an 800-pixel view, from 750 to 780 up, that is 20 to 50 from the top.
  run("nstring cm -40 Hello 3 \"echo hi\"");
  const ScreenString& s = screen_strings[3];
  EXPECT_EQ(s.text, "Hello");
  EXPECT_EQ(s.command, "echo hi");
  EXPECT_EQ(s.group, 1);
  EXPECT_TRUE(s.visible && s.boxed);
  EXPECT_EQ(s.box_corners[0][0], 390);
  EXPECT_EQ(s.box_corners[0][1], 750);
  EXPECT_EQ(s.box_corners[2][0], 410);
  EXPECT_EQ(s.box_corners[2][1], 780);
  EXPECT_EQ(find_screen_string_at(400, 40), &s);
  EXPECT_EQ(find_screen_string_at(390, 40), nullptr);
  EXPECT_EQ(find_screen_string_at(400, 20), nullptr);
  // A text too long for its slot leaves the slot as it was.
  run("string 3 " + std::string(199, 'a'));
  EXPECT_EQ(s.text, "Hello");
  run("string 3 " + std::string(198, 'a'));
  EXPECT_EQ(s.text.size(), 198u);
  run("nstring");
  EXPECT_EQ(find_screen_string_at(400, 40), nullptr);
}

// The records and the multi-valued switch start as a fresh program has them.
class ComponentRadii : public FreshState {};

TEST_F(ComponentRadii, McylSetsTheRadiiOfTheNamedComponents) {
  run("reset all");
  link_builders::empty_store();
  link_builders::place_component(link_builders::circle(20, 2.0), true);
  link_builders::place_component(link_builders::circle(20, 2.0, Vec3{6, 0, 0}), true);
  ASSERT_EQ(component_count, 2);
  run("mcyl 1 0.25");
  EXPECT_TRUE(multi_valued_cylinders);
  EXPECT_DOUBLE_EQ(component_table[1].radius, 0.25);
  EXPECT_DOUBLE_EQ(component_table[0].radius, par::cfat);  // the first use set every record
  run("mcyl 5 0 0.5");  // the range is clamped to the components there are
  EXPECT_DOUBLE_EQ(component_table[0].radius, 0.5);
  EXPECT_DOUBLE_EQ(component_table[1].radius, 0.5);
  run("mcyl all 0");  // refused
  EXPECT_DOUBLE_EQ(component_table[0].radius, 0.5);
  run("mcyl off");
  EXPECT_FALSE(multi_valued_cylinders);
  link_builders::empty_store();
}
}  // namespace
