// The lattice-knot page without a display: the widgets it builds once, the set-up scripts it
// schedules, the rule that swaps the fine z slider for "over critical value", and the
// show bits turned into special displays.
#include "../fresh_state.h"
#include "shell/panel_bfacf_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_registry.h"
#include "core/view_state.h"
#include "lattice/bfacf_front_end.h"
#include "shell/panel_widgets.h"

namespace {
std::vector<std::string> ran;
// The page is built once per process, so only the first test's SetUp sees these lines; they are
// kept here for whichever test checks them.
std::vector<std::string> first_build;  // the lines the page's first build ran
// Joins words[0] to words[argc] with single spaces. argc leaves out the command's name, hence the
// `<=`.
void record(CommandArgs& a) {
  std::string line = a.words[0];
  for (int k = 1; k <= a.argc; ++k) line += " " + a.words[static_cast<std::size_t>(k)];
  ran.push_back(line);
}

std::vector<PanelWidget*> widgets_on_page() {
  std::vector<PanelWidget*> out;
  for (PanelWidget* w = panel_widgets; w; w = w->next)
    if (w->page_mask == kBfacfPage) out.push_back(w);
  return out;
}

class BfacfPage : public testing::Test {
 protected:
  void SetUp() override {
    ran.clear();
    build_bfacf_panel_pages();
    if (first_build.empty()) first_build = ran;
    ran.clear();
    // The labels do not tell the two z sliders apart here; the upper limit does: below 0.5 is the
    // fine one.
    for (PanelWidget* w : widgets_on_page())
      if (w->slider && (w->slider->label == " z" || w->slider->label == " fine z")) (w->slider->max < 0.5 ? fine : coarse) = w;
      else if (w->button && w->button->label_on == "over critical value") caption = w;
    ASSERT_TRUE(coarse && fine && caption);
  }
  // Being a member, this is in place before SetUp builds the page, so the build's own lines are
  // recorded rather than run.
  const ScopedCommands stand_ins{{"tfunction,tfunc,tfun", "special", "bfacf"}, record};
  PanelWidget *coarse = nullptr, *fine = nullptr, *caption = nullptr;
};

TEST_F(BfacfPage, BuiltOnceWithItsScriptsScheduled) {
  const std::size_t count = widgets_on_page().size();
  build_bfacf_panel_pages();
  EXPECT_EQ(widgets_on_page().size(), count);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(first_build, (std::vector<std::string>{"tfunc .5 <@bfacf/init-load.sks", "tfunc .2 <@bfacf/init-basic.sks",
                                                    "tfunc .1 <@bfacf/init-boxes.sks", "tfunc .3 <@bfacf/init-demos.sks"}));
}

TEST_F(BfacfPage, TheFineZSliderShowsOnlyUpToTheCriticalValue) {
  // The critical value lies between the two tried: 0.25 swaps the fine slider for the caption, 0.2
  // swaps it back.
  const double saved = bfacf_settings.z;
  bfacf_settings.z = 0.25;
  coarse->slider->callback();
  EXPECT_EQ(fine->hidden, 1);
  EXPECT_EQ(caption->hidden, 0);
  bfacf_settings.z = 0.2;
  coarse->slider->callback();
  EXPECT_EQ(fine->hidden, 0);
  EXPECT_EQ(caption->hidden, 1);
  bfacf_settings.z = saved;
}

TEST_F(BfacfPage, ShowBitsSwitchTheSpecialDisplaysAndTheKnot) {
  const int saved_bits = bfacf_settings.show_bits;
  // The two bit sets, 18 and 41, share no bit, so each of the three displays is seen both on and
  // off. Every display gets a line each time, in a fixed order; the knot's mode drops to 0 here,
  // while the second set runs an init line instead.
  const auto saved_mode = knot_drawing_mode;
  bfacf_settings.show_bits = 16 | 2;
  knot_drawing_mode = 18;
  apply_show_bits();
  EXPECT_EQ(ran, (std::vector<std::string>{"special -energy", "special +rog", "special -swrithe"}));
  EXPECT_EQ(knot_drawing_mode, 0u);
  ran.clear();
  bfacf_settings.show_bits = 1 | 8 | 32;
  apply_show_bits();
  EXPECT_EQ(ran, (std::vector<std::string>{"special +energy", "special -rog", "special +swrithe", "bfacf init knotmode"}));
  bfacf_settings.show_bits = saved_bits;
  knot_drawing_mode = saved_mode;
}
}  // namespace
