// The equation box's Get buttons: only a press that starts and ends on the same button runs
// its command, and the button's colour kind follows the pointer while the press is held.
#include "shell/equation_box_buttons.h"

#include <gtest/gtest.h>

#include "shell/monitor_overlay.h"

namespace {
struct Buttons : testing::Test {
  ScreenString ul, ur;
  void SetUp() override {
    ul.command = "tsolver get ul";
    ur.command = "tsolver get ur";
  }
  // The logic keeps pointers to the strings: it lets go of them while they still live.
  void TearDown() override {
    equation_box_release(nullptr);
    equation_box_hover(nullptr);
  }
};
}  // namespace

TEST_F(Buttons, HoverLightsOneButtonAtATime) {
  equation_box_hover(&ul);
  EXPECT_EQ(ul.state, 1);
  equation_box_hover(&ur);
  EXPECT_EQ(ul.state, 0);
  EXPECT_EQ(ur.state, 1);
  equation_box_hover(nullptr);
  EXPECT_EQ(ur.state, 0);
}

TEST_F(Buttons, ReleaseOnThePressedButtonRunsItsCommand) {
  equation_box_hover(&ul);
  ASSERT_TRUE(equation_box_press(&ul));
  EXPECT_EQ(ul.state, 2);
  EXPECT_EQ(equation_box_release(&ul), "tsolver get ul");
  EXPECT_EQ(ul.state, 0);
  EXPECT_FALSE(equation_box_button_held());
}

TEST_F(Buttons, DraggedOffAndReleasedRunsNothingDraggedBackRuns) {
  ASSERT_TRUE(equation_box_press(&ul));
  ASSERT_TRUE(equation_box_drag(nullptr));
  EXPECT_EQ(ul.state, 3);
  EXPECT_EQ(equation_box_release(nullptr), "");
  EXPECT_EQ(ul.state, 0);
  // Released over another button: still nothing, neither button runs.
  ASSERT_TRUE(equation_box_press(&ul));
  equation_box_drag(&ur);
  EXPECT_EQ(ul.state, 3);
  EXPECT_EQ(ur.state, 0);
  EXPECT_EQ(equation_box_release(&ur), "");
  // Off and back on before the release: it runs.
  ASSERT_TRUE(equation_box_press(&ur));
  equation_box_drag(nullptr);
  equation_box_drag(&ur);
  EXPECT_EQ(ur.state, 2);
  EXPECT_EQ(equation_box_release(&ur), "tsolver get ur");
}

TEST_F(Buttons, APressOffEveryButtonIsTheViewsDrag) {
  EXPECT_FALSE(equation_box_press(nullptr));
  EXPECT_FALSE(equation_box_button_held());
  EXPECT_FALSE(equation_box_drag(&ul));
  EXPECT_EQ(ul.state, 0);
  EXPECT_EQ(equation_box_release(&ul), "");
}
