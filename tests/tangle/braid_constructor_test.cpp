// The panel braid: generator presses, delete, the sliders that cut letters needing more
// strings, and the strings raised for a letter that needs them.
#include "tangle/braid_constructor.h"

#include <gtest/gtest.h>

#include "core/command_registry.h"
#include "core/knot_store.h"
#include "shell/register_all.h"
#include "../construct/fresh_store.h"

namespace {
TEST(BraidPanel, PressesDeleteAndSlidersShapeTheWord) {
  if (!command_is_registered("braid")) register_all_commands();
  start_with_fresh_store();
  braid_panel_ngens = 10;
  braid_panel_nstrings = 3;
  for (int c : {'a', 'B', 'a'}) braid_panel_generator(c);
  EXPECT_EQ(braid_panel_steps(), "aBa0000000");
  EXPECT_EQ(component_count, 3);
  braid_panel_generator(-1);
  EXPECT_EQ(braid_panel_steps(), "aB00000000");
  braid_panel_nstrings = 2;
  braid_panel_sliders();
  EXPECT_EQ(braid_panel_steps(), "a000000000");
  EXPECT_EQ(component_count, 2);
  braid_panel_generator('k');
  EXPECT_EQ(braid_panel_nstrings, 12);
  EXPECT_EQ(component_count, 12);
  // More presses than steps: the steps grow with the word, up to the panel's 22.
  braid_panel_ngens = 2;
  braid_panel_sliders();
  for (int k = 0; k < 30; ++k) braid_panel_generator('a');
  EXPECT_EQ(braid_panel_ngens, kPanelBraidLetters);
  EXPECT_EQ(braid_panel_steps(), "a0" + std::string(20, 'a'));
  while (braid_panel_length > 0) braid_panel_generator(-1);
  braid_panel_ngens = 10;
  braid_panel_nstrings = 3;
}
}  // namespace
