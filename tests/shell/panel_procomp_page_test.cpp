// The control panel's ProComp page without a display: its widgets are added once, its slider
// pairs follow the channels they are bound to (a bad letter leaves a pair alone), and a bound
// slider moves its channel's gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "links/procomp.h"
#include "shell/panel_procomp_page.h"
#include "shell/panel_widgets.h"

namespace {
std::vector<PanelWidget*> page_widgets() {
  std::vector<PanelWidget*> out;
  for (PanelWidget* w = panel_widgets; w; w = w->next)
    if (w->page_mask == kProcompPage) out.push_back(w);
  return out;
}

std::vector<std::string> slider_labels() {
  std::vector<std::string> out;
  for (const PanelWidget* w : page_widgets())
    if (w->slider) out.push_back(w->slider->label);
  return out;
}

class ProcompPanelPage : public testing::Test {
 protected:
  void SetUp() override {
    clear_panel_widgets();
    forget_procomp_panel();
  }
  void TearDown() override {
    clear_panel_widgets();
    forget_procomp_panel();
    procomp_gain.fill(1.0);
    procomp_offset.fill(0.0);
  }
};

TEST_F(ProcompPanelPage, IsAddedOnceWithFourChannelPairsTheRangesAndTheEnableButton) {
  testing::internal::CaptureStdout();
  add_procomp_panel_objects();
  add_procomp_panel_objects();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nAdding ProComp control panel objects.\n");
  EXPECT_EQ(slider_labels(), (std::vector<std::string>{" mA", " bA", " mB", " bB", " mC", " bC", " mD", " bD",
                                                       " cylmin", " cylmax", " hstamin", " hstamax"}));
  const std::vector<PanelWidget*> widgets = page_widgets();
  ASSERT_EQ(widgets.size(), 13u);
  const PanelButton& enable = *widgets.back()->button;
  EXPECT_EQ(enable.state, &procomp_enabled);
  EXPECT_EQ(enable.label_on, "disable");
  EXPECT_EQ(enable.label_off, "enable");
  EXPECT_EQ(widgets[8]->slider->data, &procomp_cyl_min);
  EXPECT_EQ(widgets[11]->slider->data, &procomp_hstart_max);

  // The button reports the simulator's state.
  const int saved = procomp_enabled;
  procomp_enabled = 1;
  testing::internal::CaptureStdout();
  enable.callback(enable.arg);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ProComp simulator is enabled.", 0), 0u);
  procomp_enabled = saved;
}

TEST_F(ProcompPanelPage, ChannelsRebindTheSliderPairsAndTheSlidersMoveTheBoundChannel) {
  testing::internal::CaptureStdout();
  bind_procomp_channels({"c", "Hue", "x", "b"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n\nAdding ProComp control panel objects.\n mC  bC\n mH  bH\n"
            " *** Bad value of `x' for channel (use A-G or a-g).\n mB  bB\n");
  // The third pair keeps channel C, the one it had.
  EXPECT_EQ(slider_labels(), (std::vector<std::string>{" mC", " bC", " mH", " bH", " mC", " bC", " mB", " bB",
                                                       " cylmin", " cylmax", " hstamin", " hstamax"}));
  const std::vector<PanelWidget*> widgets = page_widgets();
  EXPECT_EQ(widgets[0]->slider->data, &procomp_gain[2]);
  EXPECT_EQ(widgets[3]->slider->data, &procomp_offset[7]);

  // Dragging the first gain slider to its right end sets channel C's gain, not A's.
  PanelSlider& gain = *widgets[0]->slider;
  move_slider_knob(gain, gain.x_to);
  EXPECT_DOUBLE_EQ(procomp_gain[2], 5.0);
  EXPECT_EQ(procomp_gain[0], 1.0);
}
}  // namespace
