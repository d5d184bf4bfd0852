// The tool pages' actions and the pop-up menus' entries without a display: the commands the
// Computations buttons run and their shared notice, the projection messages, the torus
// auto-set formula, the Catalogue lines under a fixed seed, the Create Local writer and the
// command line of every menu entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/random_numbers.h"
#include "physics/crossing_engine.h"
#include "render/window_table.h"
#include "shell/menus.h"
#include "shell/panel_tool_pages.h"
#include "../file_text.h"

namespace {
namespace fs = std::filesystem;

// Commands that only note the line they were given, in place of the real ones.
std::vector<std::string> ran;
void record(CommandArgs& a) {
  std::string line = a.words[0];
  for (int k = 1; k <= a.argc; ++k) line += " " + a.words[static_cast<std::size_t>(k)];
  ran.push_back(line);
}
// The stand-ins stay while the returned object lives; the real commands come back after it.
ScopedCommands stand_in_for(std::initializer_list<const char*> names) {
  ran.clear();
  return ScopedCommands(names, record);
}

TEST(ComputationButtons, RunTheirCommandsAndOnlyTheFirstFiveClicksSayWhat) {
  const auto stand_ins = stand_in_for({"writhe", "homfly", "alex", "lnknum", "length", "angle", "thick", "energy", "dowker", "acn", "abn"});
  cpanel_click_notices = 0;
  testing::internal::CaptureStdout();
  for (int k : {4, 0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 9, 13, -1}) computation_button_callback(k);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ran, (std::vector<std::string>{"length", "writhe", "homfly", "alex", "lnknum", "angle", "thick", "energy",
                                           "dowker", "acn", "abn", "alex -1"}));
  // The notice names the command of each of the first five clicks, and no later one.
  const std::string notice = "\n\n\nClicking that button is equivalent to entering `%s' into the Command Window\n\n";
  for (const char* c : {"length", "writhe", "homfly", "alex", "lnknum"})
    EXPECT_NE(out.find(format_text(notice.c_str(), c)), std::string::npos) << c;
  EXPECT_EQ(out.find("entering `angle'"), std::string::npos) << out;
  // 9 with no preferences folder, and numbers of no button, run nothing and are not counted.
  EXPECT_EQ(cpanel_click_notices, 12);
}

TEST(CrossingProjectionChoice, ReportsTheProjectionAndKeepsTheIndexInStep) {
  const std::map<int, std::string> expected = {
      {1, "an orthogonal projection in the x direction (to the yz plane)"},
      {2, "an orthogonal projection in the y direction (to the zx plane)"},
      {4, "an orthogonal projection in the z direction (to the xy plane)"},
      {8, "a perspective projection in the view direction (to the camera view plane)"},
  };
  const std::string tail = ".\n     This is used for gauss, dowker, writhe, lnknum, and all polynomial calculations.\n";
  for (const auto& [bit, text] : expected) {
    EXPECT_EQ(xing_projection_message(bit), "\n\n *** crossing (xing) projection set to " + text + tail);
    int target = bit;
    testing::internal::CaptureStdout();
    xing_projection_radio_changed(4, &target);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(text), std::string::npos);
    EXPECT_EQ(xing_projection, bit);
    EXPECT_EQ(1 << xing_projection_index, bit);
  }
  EXPECT_STREQ(xing_projection_name(), "view");
  reset_xing_projection();
}

TEST(TorusAutoSet, BeadsFollowTheTypeWithinTheSliderRange) {
  EXPECT_EQ(torus_auto_set_beads(2, 3), 30);   // 24, raised to the least
  EXPECT_EQ(torus_auto_set_beads(4, 6), 76);   // (4 + 6 + 18 + 10) x 2
  EXPECT_EQ(torus_auto_set_beads(-4, 6), 76);  // signs do not count
  EXPECT_EQ(torus_auto_set_beads(5, 7), 43);
  EXPECT_EQ(torus_auto_set_beads(40, 40), 222);  // 210 x 40, lowered to the most
  // With auto set on, a change of N or M moves the bead count before anything is built.
  torus_page = TorusPageState{};
  torus_page.auto_set = 1;
  torus_page.n = 4;
  torus_page.m = 6;
  torus_type_slider_changed();
  EXPECT_EQ(torus_page.beads, 76);
  torus_page.auto_set = 0;
  torus_page.n = 2;
  torus_type_slider_changed();
  EXPECT_EQ(torus_page.beads, 76);
}

TEST(DecorativeKnots, LinesFollowTheFlagsAndTheDrawOfAFixedSeed) {
  catalogue_page_flags = CataloguePageFlags{};
  seed_rand(7);
  const std::vector<std::string> all = decorative_knot_lines(2);
  EXPECT_EQ(all, (std::vector<std::string>{"delete all", "ortho", "sradius=.4", "vscale=.23", "untran",
                                           "knot cd \\ri[3/8] d", "fitto 16", "centre mass"}));
  // 1xx always draws from c, 0xx always from d, with the range of the column.
  EXPECT_EQ(decorative_knot_lines(102)[5], "knot cd \\ri[3/8] c");
  EXPECT_EQ(decorative_knot_lines(105)[5], "knot cd \\ri[5/5] c");
  EXPECT_EQ(decorative_knot_lines(8)[5], "knot cd \\ri[8/8] d");
  // 2xx takes c or d with equal chance; the same seed repeats the same choices.
  auto draws = [] {
    std::string letters;
    for (int k = 0; k < 40; ++k) letters += decorative_knot_lines(205)[5].back();
    return letters;
  };
  seed_rand(11);
  const std::string first = draws();
  seed_rand(11);
  EXPECT_EQ(draws(), first);
  EXPECT_NE(first.find('c'), std::string::npos);
  EXPECT_NE(first.find('d'), std::string::npos);
  catalogue_page_flags = CataloguePageFlags{0, 0, 0, 0};
  EXPECT_EQ(decorative_knot_lines(4), (std::vector<std::string>{"delete all", "knot cd \\ri[4/4] d"}));
  catalogue_page_flags = CataloguePageFlags{};
}

class CreateLocal : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("sk-local-" + std::to_string(::getpid()));
    fs::create_directories(root / "dist");
    fs::create_directories(root / "work");
    saved_here = fs::current_path();
    saved_read = read_path_list;
    fs::current_path(root / "work");
    read_path_list = {{(root / "dist").string()}};
    std::ofstream(root / "dist" / "DemoA-template.sks") << "% a template\nbutton panel DemoA\n";
  }
  void TearDown() override {
    fs::current_path(saved_here);
    read_path_list = saved_read;
    fs::remove_all(root);
  }
  fs::path root, saved_here;
  SearchPathList saved_read;
};

TEST_F(CreateLocal, CopiesTheTemplateAfterADatedFirstLine) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(create_local_file("DemoA.sks"));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string text = file_text("DemoA.sks");
  ASSERT_EQ(text.rfind("% created file ", 0), 0u) << text;
  const std::size_t end = text.find('\n');
  EXPECT_GT(end, 20u);  // a date follows
  EXPECT_EQ(text.substr(end + 1), "% a template\nbutton panel DemoA\n");
  EXPECT_NE(out.find("created `DemoA.sks' in current working directory\n"), std::string::npos) << out;
  EXPECT_NE(out.find("you may have to rerun Skeinora after editing the file\n"), std::string::npos) << out;
  // Nothing but the file is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(CreateLocal, NeverTouchesAnExistingFileAndNeedsItsTemplate) {
  std::ofstream("DemoA.sks") << "mine\n";
  const long long before = complaint_count;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(create_local_file("DemoA.sks"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("file `DemoA.sks' already exists"), std::string::npos);
  EXPECT_EQ(file_text("DemoA.sks"), "mine\n");
  // DemoB has no template here: nothing is made.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(create_local_file("DemoB.sks"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("DemoB-template.sks"), std::string::npos);
  EXPECT_FALSE(fs::exists("DemoB.sks"));
  EXPECT_EQ(complaint_count, before + 2);
  // The menu entry for value 1 is DemoA.sks.
  testing::internal::CaptureStdout();
  create_local_menu_callback(1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("already exists"), std::string::npos);
}

TEST(MenuEntries, EveryValueRunsItsFixedLine) {
  const std::map<int, std::string> layouts = {{22, "<@Tyrn_layout.sks"}, {3, "wlay stan"},    {4, "wlay left"},
                                              {5, "wlay right"},        {7, "wlay compact"}, {6, "wlay full"},
                                              {10, "<@2jan06a.sks"},     {8, "wlay multiscreen"},
                                              {11, "<@sstereo-init.sks"}, {1, "winfo SKwinfo"}, {2, "<@SKwinfo.sks"},
                                              {0, ""},                  {12, ""}};
  for (const auto& [value, line] : layouts) EXPECT_EQ(menu_entry_line(MenuKind::kWindowLayout, value), line) << value;
  const std::map<int, std::string> pages = {{0, "panel set 0 0"},   {12, "panel set 12 0"},   {309, "panel set 9 3"},
                                            {209, "panel set 9 2"}, {119, "panel set 19 1"},  {-1, ""},
                                            {-1024, "panel memo"},  {-1025, "<@cpanel_in_view.sks"}};
  for (const auto& [value, line] : pages) EXPECT_EQ(menu_entry_line(MenuKind::kControlPanel, value), line) << value;
  EXPECT_EQ(menu_entry_line(MenuKind::kDeveloperLayout, 0), "<@winfos/home-left.sks");
  EXPECT_EQ(menu_entry_line(MenuKind::kDeveloperLayout, 8), "<@winfos/top-full.sks");
  EXPECT_EQ(menu_entry_line(MenuKind::kDeveloperLayout, 9), "");
  EXPECT_EQ(menu_entry_line(MenuKind::kRoot, 1), "reset all");
  EXPECT_EQ(menu_entry_line(MenuKind::kRoot, 7), "");

  // The callbacks run those lines: layouts at once, pages only while the panel is open.
  const auto stand_ins = stand_in_for({"wlay", "panel", "winfo", "www", "reset"});
  for (int v : {3, 4, 5, 7, 6, 8, 1, 0}) window_layout_menu_callback(v);
  EXPECT_EQ(ran, (std::vector<std::string>{"wlay stan", "wlay left", "wlay right", "wlay compact", "wlay full",
                                           "wlay multiscreen", "winfo SKwinfo"}));
  ran.clear();
  const int was_open = window_table[1].open;
  window_table[1].open = 0;
  cpanel_menu_callback(22);
  EXPECT_TRUE(ran.empty());
  window_table[1].open = 1;
  for (int v : {22, 309, -1, -1024}) cpanel_menu_callback(v);
  window_table[1].open = was_open;
  EXPECT_EQ(ran, (std::vector<std::string>{"panel set 22 0", "panel set 9 3", "panel memo"}));
  ran.clear();
  root_menu_callback(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"reset all"}));
}

TEST(MenuEntries, AddressesComeFromTheInstallationsTable) {
  SearchPathList saved = read_path_list;
  const std::string saved_home = home_directory;
  home_directory = SKEINORA_TEST_DATA "/../resources";
  read_path_list = {{home_directory + "/basic"}};
  const auto stand_ins = stand_in_for({"www"});
  for (int v = 0; v <= 4; ++v) lua_menu_callback(v);
  ASSERT_EQ(ran.size(), 5u);
  for (const std::string& line : ran)
    EXPECT_TRUE(line.find("www.lua.org") != std::string::npos || line.find("/Lua_(") != std::string::npos) << line;
  EXPECT_EQ(ran[0], "www www.lua.org");
  // The documents are our own files of the home, opened as file: targets.
  ran.clear();
  for (int v : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 14, 16, 17, 18, 19, 20}) www_menu_callback(v);
  for (int v : {1, 2}) video_menu_callback(v);
  open_sketching_tutorial(0);  // the Sketch page's "basic sketching"
  ASSERT_EQ(ran.size(), 19u);
  for (const std::string& line : ran) EXPECT_EQ(line, "www file:" + home_directory + "/doc/Help.txt");
  EXPECT_TRUE(fs::exists(home_directory + "/doc/Help.txt"));
  ran.clear();
  www_menu_callback(3);  // no such entry
  EXPECT_TRUE(ran.empty());
  // Extras: nothing is announced, so no value starts anything.
  extras_menu_callback(9);
  extras_menu_callback(10);
  read_path_list = saved;
  home_directory = saved_home;
}
}  // namespace
