// The hook tables that lower floors offer the floors above them are all filled once start-up
// has registered everything: no `if` or `until` row says it cannot be tested, every place of
// reset has its steps, and the view's mouse and decorations reach the features above them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/if_until.h"
#include "command/reset.h"
#include "core/command_registry.h"
#include "core/program_mode.h"
#include "render/mouse_view.h"
#include "render/view_display.h"
#include "shell/register_all.h"

namespace {
class HookTables : public testing::Test {
 protected:
  void SetUp() override {
    saved_graphics_ = graphics_on;
    graphics_on = 0;
    if (!command_is_registered("reset")) register_all_commands();
  }
  void TearDown() override { graphics_on = saved_graphics_; }

  // The empty rows of `if` and `until` whose names begin with the prefix.
  static std::vector<std::string> empty_rows(const std::string& prefix) {
    std::vector<std::string> rows;
    for (const std::string& row : untested_if_until_rows())
      if (row.rfind(prefix, 0) == 0) rows.push_back(row);
    return rows;
  }

 private:
  int saved_graphics_ = 0;
};

TEST_F(HookTables, EveryMeasureKeywordOfIfHasItsMeasure) {
  EXPECT_EQ(empty_rows("if measure "), std::vector<std::string>{});
  EXPECT_EQ(empty_rows("bounding box"), std::vector<std::string>{});
}

TEST_F(HookTables, EveryNamedConditionOfIfHasItsTest) {
  EXPECT_EQ(empty_rows("if condition "), std::vector<std::string>{});
}

TEST_F(HookTables, EveryConditionOfUntilHasItsTest) { EXPECT_EQ(empty_rows("until "), std::vector<std::string>{}); }

TEST_F(HookTables, EveryPlaceOfResetHasItsSteps) {
  for (int k = 0; k < static_cast<int>(ResetPlace::kCount); ++k)
    EXPECT_GT(reset_step_count(static_cast<ResetPlace>(k)), 0u) << "reset place " << k;
}

TEST_F(HookTables, TheViewsMouseReachesTheTextsThePanelAndTheSharedSegment) {
  const MouseViewHooks& h = mouse_view_hooks;
  EXPECT_NE(h.text_press, nullptr);
  EXPECT_NE(h.text_drag, nullptr);
  EXPECT_NE(h.restore_cursor, nullptr);
  EXPECT_NE(h.refresh_panel, nullptr);
  EXPECT_NE(h.write_shared_parameters, nullptr);
}

TEST_F(HookTables, TheViewsDecorationsAreTheSpecialDisplaysAndTheMonitor) {
  EXPECT_NE(view_decoration_hooks.draw_specials, nullptr);
  EXPECT_NE(view_decoration_hooks.draw_monitor, nullptr);
}
}  // namespace
