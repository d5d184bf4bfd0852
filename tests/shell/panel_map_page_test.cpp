// The control panel's proximity-map page without a display: it is built once and only with
// graphics, its radio groups and buttons run the map's command lines, the heat-map group
// follows the map's number, and the pop-up menu offers the page once a map command ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "core/command_registry.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "shell/menus.h"
#include "shell/panel_map_page.h"
#include "shell/panel_widgets.h"
#include "workspace/proximity_map.h"
#include "workspace/proximity_map_window.h"

namespace {
constexpr int kMapPage = 1 << 20;

std::vector<std::string> ran;
void record(CommandArgs& a) {
  std::string line = a.words[0];
  for (int k = 1; k <= a.argc; ++k) line += " " + a.words[static_cast<std::size_t>(k)];
  ran.push_back(line);
}

// Stand-ins for the commands the page runs, with the real ones put back afterwards.
class MapPanelPage : public testing::Test {
 protected:
  void SetUp() override { ran.clear(); }
  const ScopedCommands stand_ins{{"map", "clrfun", "disp"}, record};
};

std::vector<const PanelWidget*> page_widgets() {
  std::vector<const PanelWidget*> out;
  for (const PanelWidget* w = panel_widgets; w; w = w->next)
    if (w->page_mask == kMapPage) out.push_back(w);
  return out;
}

std::vector<std::string> labels(const std::vector<const PanelWidget*>& widgets) {
  std::vector<std::string> out;
  for (const PanelWidget* w : widgets) {
    if (w->slider) out.push_back(w->slider->label);
    if (w->button) out.push_back(w->button->label_on);
    if (w->radio)
      for (const std::string& l : w->radio->labels) out.push_back(l);
  }
  return out;
}

TEST_F(MapPanelPage, IsBuiltOnceWithGraphicsAndItsControlsRunTheMapLines) {
  forget_map_panel();
  const int saved_graphics = graphics_on;
  graphics_on = 0;
  build_map_panel();
  EXPECT_TRUE(page_widgets().empty());
  graphics_on = 1;
  build_map_panel();
  const std::size_t count = page_widgets().size();
  build_map_panel();
  graphics_on = saved_graphics;
  EXPECT_EQ(page_widgets().size(), count);
  const std::vector<std::string> seen = labels(page_widgets());
  for (const char* l : {" xoff", " yoff", " scale", " angle", "untran", " hstart", " hrange", " cldist", " M",
                        " steps", " D", " W", "mode:", "heatmap:", " edges", " angle", " 4", "paint", "no paint",
                        "toggle drawing mode"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), l), seen.end()) << l;

  // The kind group holds the kind's bit; a value of 9 or more is put back.
  int kind = kMapLattice;
  map_mode_radio_changed(kMapEdges, &kind);
  int bad = 16;
  map_mode_radio_changed(kMapBeads, &bad);
  EXPECT_EQ(bad, kMapBeads);
  int heat = 1 << 3;
  map_heatmap_radio_changed(1, &heat);
  heat = 1;
  map_heatmap_radio_changed(8, &heat);
  for (int id : {0, 1, 2}) map_panel_button(id);
  EXPECT_EQ(ran, (std::vector<std::string>{"map mode 4", "map heatmap 3", "map heatmap 0", "clrfun zf", "disp t",
                                           "clrfun n", "clrfun zf", "disp t", "map untran"}));

  // The heat-map group shows the number the map command set.
  const int saved_heatmap = map_heatmap;
  map_heatmap = 2;
  sync_map_panel();
  for (const PanelWidget* w : page_widgets())
    if (w->radio && w->radio->labels.size() == 5) {
      EXPECT_EQ(*w->radio->target, 1 << 2);
    }
  map_heatmap = saved_heatmap;
}

TEST_F(MapPanelPage, ToggleDrawingModeSwitchesBetweenTubesAndCylindersWithBeads) {
  const std::uint32_t saved = knot_drawing_mode;
  for (const auto& [before, after] : {std::pair<std::uint32_t, std::uint32_t>{1, 18}, {18, 1}, {5, 1}}) {
    knot_drawing_mode = before;
    map_panel_button(3);
    EXPECT_EQ(knot_drawing_mode, after) << before;
  }
  knot_drawing_mode = saved;
}

TEST(MapPanelMenu, OffersTheMapPageOnceAMapCommandRan) {
  const int saved = map_used;
  const auto has_map = [] {
    const auto e = cpanel_menu_entries();
    const auto at = std::find(e.begin(), e.end(), std::pair<std::string, int>{"Proximity Maps", 20});
    // It stands first in the experimental section, before "DNA Looping".
    return at != e.end() && at + 1 != e.end() && (at + 1)->first == "DNA Looping";
  };
  map_used = 0;
  EXPECT_FALSE(has_map());
  map_used = 1;
  EXPECT_TRUE(has_map());
  EXPECT_EQ(menu_entry_line(MenuKind::kControlPanel, 20), "panel set 20 0");
  map_used = saved;
}
}  // namespace
