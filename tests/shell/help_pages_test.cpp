// The control panel's Help button: the shipped cpanel_help.sks gives every page a help page of
// its own, and the DNA looping subpanels theirs, each a shipped file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/program_mode.h"
#include "shell/help_window.h"
#include "shell/panel_widgets.h"

namespace {
namespace fs = std::filesystem;
const fs::path kBasic = fs::path(SKEINORA_TEST_DATA) / "../resources/basic";

class HelpPages : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_graphics_ = graphics_on;
    saved_page_ = current_cpanel_page;
    saved_subpanel_ = current_cpanel_subpanel;
    saved_file_ = cpanel_help_file;
    std::ifstream in(kBasic / "cpanel_help.sks");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '%') continue;
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.size() >= 3 && w[0] == "help") script_.push_back(w);
    }
  }
  void TearDown() override {
    graphics_on = saved_graphics_;
    current_cpanel_page = saved_page_;
    current_cpanel_subpanel = saved_subpanel_;
    cpanel_help_file = saved_file_;
  }
  // What the Help button would show on a page: the script's lines run as the button runs them.
  std::string file_for(int page, int subpanel) {
    graphics_on = 1;  // the help command does nothing without graphics; its panel option draws nothing
    current_cpanel_page = 1 << page;
    current_cpanel_subpanel = 1 << subpanel;
    cpanel_help_file.clear();
    for (std::vector<std::string> w : script_) {
      w.resize(5);
      int argc = 0;
      for (std::size_t k = 1; k < w.size(); ++k)
        if (!w[k].empty()) argc = static_cast<int>(k);
      run_help_command(w[1], w[2], w[3], w[4], argc);
    }
    return cpanel_help_file;
  }
  std::vector<std::vector<std::string>> script_;
  int saved_graphics_ = 0, saved_page_ = 0, saved_subpanel_ = 0;
  std::string saved_file_;
};

TEST_F(HelpPages, EveryPageHasItsOwnShippedPage) {
  ASSERT_FALSE(script_.empty());
  // Main, 4D, Sketch, Surf, Broken, Edit, DemoA, Ravelix, DemoB, Dyna, TCalc, Lorenz, Cat,
  // ProComp, CLK, Cons, map, Export, Comp and Celtic.
  for (int page : {0, 1, 2, 3, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}) {
    const std::string file = file_for(page, 0);
    EXPECT_NE(file, "help/cpanel.txt") << "page " << page << " has no page of its own";
    EXPECT_TRUE(fs::is_regular_file(kBasic / file)) << "page " << page << ": " << file;
  }
  EXPECT_EQ(file_for(19, 0), "help/cons.txt");
  EXPECT_EQ(file_for(19, 1), "help/dna.txt");
  EXPECT_EQ(file_for(19, 2), "help/dna.txt");
  // A page without a text of its own shows the panel's general one.
  EXPECT_EQ(file_for(13, 0), "help/cpanel.txt");
}
}  // namespace
