// The markers that recombo showsites, tclasp mark and parsites mark place at the sites they
// find: scenery objects in the marker group, labelled recombination sites, the scenery
// settings put back afterwards, and nothing placed without graphics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/recombination_options.h"
#include "lattice_test_support.h"
#include "shell/txt_command.h"

namespace {
struct Placed {
  std::string name;
  Vec3 at;
};
std::vector<Placed> placed;
std::vector<std::string> calls;  // the other hooks and the txt lines, in order
std::vector<bool> shown;          // each call of show_markers, with its labels flag

class SiteMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    lattice_test::start_front_end(1);
    placed.clear();
    calls.clear();
    shown.clear();
    site_marker_hooks.show_markers = [](bool labels) { shown.push_back(labels); };
    site_marker_hooks.add_scenery_at_point = [](const std::string& name, const Vec3& p) {
      placed.push_back({name, p});
      return 1;
    };
    site_marker_hooks.delete_scenery_group = [](int g) { calls.push_back("scenery delete " + std::to_string(g)); };
    site_marker_hooks.delete_text_group = [](int g) { calls.push_back("txt delete " + std::to_string(g)); };
    site_marker_hooks.push_or_pop_text_state = [](bool push) { calls.push_back(push ? "push" : "pop"); };
    site_marker_hooks.marker_scenery_settings = [](bool on) { calls.push_back(on ? "settings on" : "settings off"); };
    txt_stand_in.emplace("txt", [](CommandArgs& a) {
      std::string line = "txt";
      for (int k = 1; k <= a.argc; ++k) line += " " + a.words[k];
      calls.push_back(line);
    });
    graphics_on = 1;
  }
  void TearDown() override {
    graphics_on = 0;
    site_marker_hooks = SiteMarkerHooks{};
    txt_stand_in.reset();
    register_txt_commands();
    execute_command_line("clk init");
    bead_count = 0;
    component_count = 0;
  }
  static std::string run(const char* line) {
    testing::internal::CaptureStdout();
    execute_command_line(line);
    return testing::internal::GetCapturedStdout();
  }
  std::optional<ScopedCommands> txt_stand_in;
};

TEST_F(SiteMarkers, ShowsitesMarksEachSiteAtItsSquareAndLabelsItsDistance) {
  run("clk news NNNESSSW");
  calls.clear();
  const std::string out = run("clk recombo showsites");
  const int n = static_cast<int>(placed.size());
  ASSERT_GE(n, 1);
  EXPECT_NE(out.find("kount is " + std::to_string(n)), std::string::npos);
  const std::string group = std::to_string(kSiteMarkerGroup);
  // Per site: the text defaults pushed, five txt commands, the defaults popped.
  ASSERT_EQ(calls.size(), 4u + 7u * n) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[0], "settings on");
  EXPECT_EQ(calls[1], "scenery delete " + group);
  EXPECT_EQ(calls[2], "txt delete " + group);
  EXPECT_EQ(calls.back(), "settings off");
  // Once, after the markers: they and their labels are to be seen.
  EXPECT_EQ(shown, std::vector<bool>{true});
  for (int i = 0; i < n; ++i) {
    // Two opposite sides of a unit square of the ring: the marker is the square's centre.
    const Vec3 m = placed[i].at;
    EXPECT_EQ(placed[i].name, "|1");
    EXPECT_DOUBLE_EQ(m.x - std::floor(m.x), 0.5);
    EXPECT_DOUBLE_EQ(m.y - std::floor(m.y), 0.5);
    EXPECT_DOUBLE_EQ(m.z, std::floor(m.z));
    const std::vector<std::string> site(calls.begin() + 3 + 7 * i, calls.begin() + 10 + 7 * i);
    EXPECT_EQ(site[0], "push");
    EXPECT_EQ(site[1], "txt voffset 0 0 1");
    EXPECT_EQ(site[2], "txt group " + group);
    EXPECT_EQ(site[3], "txt font 4");
    EXPECT_EQ(site[4], "txt cent");
    char where[100];
    std::snprintf(where, sizeof where, "txt %f %f %f ", m.x, m.y, m.z);
    EXPECT_EQ(site[5].rfind(where, 0), 0u) << site[5];
    const std::string label = site[5].substr(std::string(where).size());
    EXPECT_TRUE(label == "inf" || std::stoi(label) >= 1) << label;
    EXPECT_EQ(site[6], "pop");
  }
}

TEST_F(SiteMarkers, ClaspsAndParallelSitesPlaceRoundMarkersAndNothingWithoutGraphics) {
  run("clk news SEENEDDSSWWUNNUUSUWWDDNE");
  calls.clear();
  run("clk tclasp mark");
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].name, "|0");
  EXPECT_EQ(calls, std::vector<std::string>({"settings on", "scenery delete " + std::to_string(kSiteMarkerGroup),
                                             "settings off"}));
  EXPECT_EQ(shown, std::vector<bool>{false});  // no labels to show
  placed.clear();
  const std::string ids = run("clk parsites mark");
  for (const Placed& p : placed) EXPECT_EQ(p.name, "|0");
  // Every parallel site prints its edge id and gets one marker.
  int lines = 0;
  for (char c : ids)
    if (c == '\n') ++lines;
  EXPECT_GE(lines, static_cast<int>(placed.size()));
  EXPECT_EQ(shown.size(), placed.empty() ? 1u : 2u);
  const std::size_t shown_with_graphics = shown.size();

  graphics_on = 0;
  placed.clear();
  calls.clear();
  run("clk tclasp mark");
  run("clk recombo showsites");
  EXPECT_TRUE(placed.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(shown.size(), shown_with_graphics);
}
}  // namespace
