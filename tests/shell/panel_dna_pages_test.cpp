// The control panel's DNA looping pages without a display: both are built once and only with
// graphics, on their own subpanels; their buttons run the model's command lines (undoing the
// Holliday-junction colouring first), browsing wraps round the solution count, and the
// display page's background and "Show:" controls set the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "construct/dna_looping.h"
#include "core/command_registry.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "shell/panel_dna_pages.h"
#include "shell/panel_widgets.h"

namespace {
// Shared by all tests of the fixture and emptied in SetUp; a test that checks in stages clears it
// in between.
std::vector<std::string> ran;
// Writes a command back as one line, name first and then argc arguments, so that a test can
// compare whole lines and their order.
void record(CommandArgs& a) {
  std::string line = a.words[0];
  for (int k = 1; k <= a.argc; ++k) line += " " + a.words[static_cast<std::size_t>(k)];
  ran.push_back(line);
}

// Stand-ins for the commands the pages run, with the real ones put back afterwards.
class DnaPanelPages : public testing::Test {
 protected:
  // The tests overwrite fields of the global model freely; the whole model is copied here and put
  // back in TearDown.
  void SetUp() override {
    ran.clear();
    saved_model = dna_loop;
  }
  void TearDown() override { dna_loop = saved_model; }
  // The commands are replaced before SetUp runs and for the whole test, so a panel action leaves
  // only text in `ran` and touches neither files nor the view through them.
  const ScopedCommands stand_ins{{"ldna", "backface", "mcyl", "colour", "tfunc", "spec", "font", "nstring"}, record};
  DnaLoopModel saved_model;
};

// Collects the labels of one DNA subpanel by walking the global widget list. Both masks must match
// exactly, so a widget shared with another page or subpanel would not be counted. A radio group
// gives one entry for each of its labels, a button only its "on" label.
std::vector<std::string> labels(int subpanel) {
  std::vector<std::string> out;
  for (const PanelWidget* w = panel_widgets; w; w = w->next) {
    if (w->page_mask != kDnaPage || w->subpanel_mask != subpanel) continue;
    if (w->slider) out.push_back(w->slider->label);
    if (w->button) out.push_back(w->button->label_on);
    if (w->radio)
      for (const std::string& l : w->radio->labels) out.push_back(l);
  }
  return out;
}

// Compares whole strings, so a leading blank matters: " search" and "search", or " load" and
// "load", are different controls and each must be present.
bool holds(const std::vector<std::string>& seen, const char* label) {
  return std::find(seen.begin(), seen.end(), label) != seen.end();
}

TEST_F(DnaPanelPages, AreBuiltOnceWithGraphicsOnTheirOwnSubpanels) {
  // An earlier build in the same process would make the builders return early, so their memory of
  // it is dropped first.
  forget_dna_panels();
  const int saved_graphics = graphics_on;
  // A build without graphics must add nothing and must not count as the one build, or the calls
  // after graphics_on = 1 would leave the subpanels empty.
  graphics_on = 0;
  build_dna_search_panel();
  build_dna_display_panel();
  EXPECT_TRUE(labels(kDnaSearchSubpanel).empty());
  EXPECT_TRUE(ran.empty());
  graphics_on = 1;
  build_dna_search_panel();
  build_dna_display_panel();
  // Sizes after the first real build; the repeated calls below must leave them unchanged.
  const std::size_t search = labels(kDnaSearchSubpanel).size(), display = labels(kDnaDisplaySubpanel).size();
  build_dna_search_panel();
  build_dna_display_panel();
  graphics_on = saved_graphics;
  EXPECT_EQ(labels(kDnaSearchSubpanel).size(), search);
  EXPECT_EQ(labels(kDnaDisplaySubpanel).size(), display);
  // The display page turns back-face culling off once, when it is built.
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "backface f"), 1);

  const std::vector<std::string> s = labels(kDnaSearchSubpanel);
  for (const char* l : {" cone", " fangle", " length0", " length1", " close", " Nedges", "ACN",
                        " exclude intradomainal xings", " min", " max", " search", "set spar", "set ipar",
                        "set from file and search", "search", "stop", "inv", "dir", "pre", "HJ", "post",
                        " verbose output", " format", " num soln", " load", "load", "prev", "next", "default",
                        "planar", "bezier", "line", "remake", "--> Display"})
    EXPECT_TRUE(holds(s, l)) << l;
  const std::vector<std::string> d = labels(kDnaDisplaySubpanel);
  for (const char* l : {" height", " slices", " stacks", " arcs", " text", " Helvetica (sm)", " Other", " show",
                        " radius", " cyl-rad", " offset", " vscale", " bgvalue", "--> Search"})
    EXPECT_TRUE(holds(d, l)) << l;
}

TEST_F(DnaPanelPages, BrowsingWrapsRoundTheCountAndLoadsZeroPaddedNames) {
  // Ten solutions are numbered 0 to 9, and names are padded to three digits, so 7 becomes "007".
  dna_loop.browse_digits = 3;
  dna_loop.browse_count = 10;
  EXPECT_EQ(dna_solution_name(7), "007");
  // One past 9 gives 0 and one before 0 gives 9. A step of 0 loads the current solution again,
  // which is why "ldna read 009" stands twice in the expected lines.
  dna_loop.browse_current = 9;
  dna_browse_step(1);
  EXPECT_EQ(dna_loop.browse_current, 0);
  dna_browse_step(-1);
  EXPECT_EQ(dna_loop.browse_current, 9);
  dna_browse_step(0);
  // The slider loads a number inside the count; outside it wraps round without loading.
  dna_loop.browse_current = 12;
  dna_browse_slider_changed();
  EXPECT_EQ(dna_loop.browse_current, 0);
  // Wrapping goes to the opposite end and is no remainder: 12 became 0, not 2, and -1 becomes 9.
  dna_loop.browse_current = -1;
  dna_browse_slider_changed();
  EXPECT_EQ(dna_loop.browse_current, 9);
  dna_loop.browse_current = 4;
  dna_browse_slider_changed();
  EXPECT_EQ(ran, (std::vector<std::string>{"ldna read 000", "ldna read 009", "ldna read 009", "ldna read 004"}));
  testing::internal::CaptureStdout();
  // A new digit count changes only how the range is printed: four digits, and a last number of
  // browse_count - 1 = 9.
  dna_loop.browse_digits = 4;
  dna_browse_digits_changed();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Browsing solutions 0000 to 0009.\n");
}

TEST_F(DnaPanelPages, ActionsUndoTheJunctionColouringFirstAndFetchingNeedsASolution) {
  const int saved_silent = par::silent;
  // With the junction bit set, the three lines that undo the colouring must come before the
  // action's own "spec -vwt". The action must also leave par::silent as it found it.
  dna_loop.draw_mode = 1;
  dna_loop.loop_type = dna_loop_bits::kInverse | dna_loop_bits::kJunction;
  dna_panel_action(107);
  EXPECT_EQ(ran, (std::vector<std::string>{"mcyl off", "colour off", "tfunc reset", "spec -vwt"}));
  EXPECT_EQ(par::silent, saved_silent);
  // Switching pages (codes below 101) leaves the colouring alone.
  ran.clear();
  dna_panel_action(2);
  EXPECT_EQ(ran, (std::vector<std::string>{"spec -vwt"}));

  // With no solution there is nothing to fetch: the action reports it and sets loop_type to 0
  // instead of keeping kDirect. Both output streams are captured, so the message may go to either.
  dna_loop.solution = 0;
  dna_loop.loop_type = dna_loop_bits::kDirect;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  dna_panel_action(105);
  const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("No solution found."), std::string::npos) << said;
  EXPECT_EQ(dna_loop.loop_type, 0);
}

TEST_F(DnaPanelPages, BackgroundAndShowControlsSetTheView) {
  const PackedColour saved_background = par::background;
  const double saved_bg = par::bgvalue;
  const std::uint32_t saved_mode = knot_drawing_mode;
  // Values outside 0 to 1 are clamped, in the parameter as well as in the colour: 1.7 gives grey
  // 255 and -2 gives 0. Half of 255 is 127.5 and must come out as 128.
  for (const auto& [value, grey] : {std::pair<double, int>{1.7, 255}, {0.5, 128}, {-2, 0}}) {
    par::bgvalue = value;
    dna_background_changed();
    EXPECT_EQ(par::background, pack_rgba(grey, grey, grey, 255)) << value;
    EXPECT_GE(par::bgvalue, 0.0);
    EXPECT_LE(par::bgvalue, 1.0);
  }
  // Points and cones alone leave the knot's own drawing mode at 0; adding the arcs bit to the same
  // value makes it 1.
  int mode = dna_loop_bits::kPoints | dna_loop_bits::kCones;
  dna_draw_mode_changed(1, &mode);
  EXPECT_EQ(knot_drawing_mode, 0u);
  mode |= dna_loop_bits::kArcs;
  dna_draw_mode_changed(0, &mode);
  EXPECT_EQ(knot_drawing_mode, 1u);
  // The fixture restores only the model, so the view's globals are put back by hand.
  par::background = saved_background;
  par::bgvalue = saved_bg;
  knot_drawing_mode = saved_mode;
}
}  // namespace
