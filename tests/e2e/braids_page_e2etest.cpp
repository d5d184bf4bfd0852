// The braid block of the Constructions page as users meet it: the real program under Xvfb,
// started through its start-up script, the page opened and its buttons clicked by typed lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e_harness.h"

namespace {
using e2e::Skeinora;

class BraidsPage : public testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"},
                                     std::map<std::string, std::string>{{"started.sks", "tfunction 1.1 \"echo e2e started\"\n"}});
    command = run->window("Skeinora Command Window");
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
  }
  bool type_and_wait(const std::string& line) {
    run->type_line(command, line);
    const std::string mark = "ran line " + std::to_string(++lines_typed);
    run->type_line(command, "echo " + mark);
    return run->wait_for_output(mark + "\n");
  }
  std::unique_ptr<Skeinora> run;
  Window command = 0;
  int lines_typed = 0;
};

TEST_F(BraidsPage, GeneratorButtonsBuildTheWordAndRaiseTheStrings) {
  ASSERT_TRUE(type_and_wait("verbose = 2; panel set cons"));
  // The first press with the mouse: the button "a" heads the row of generators, three rows
  // below the page's top (under the title and the reset row).
  const Window panel = run->window("Skeinora Control Panel");
  ASSERT_NE(panel, 0u);
  const e2e::Geometry g = run->geometry(panel);
  const double units = 160.0 / g.width, ymax = 160.0 * g.height / g.width;
  const double x_units = 2.5 + (156.0 / 11 - 1) / 2, y_units = ymax - 3 * 8 - 4 - 2 * 8 + 3.5;
  const std::string id = std::to_string(panel);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(static_cast<int>(x_units / units)),
                 std::to_string(static_cast<int>(g.height - y_units / units)), "sleep", "0.3", "click", "1", "sleep",
                 "0.3"});
  ASSERT_TRUE(run->wait_for_output("panel braid a000000000 on 3 strings\n")) << run->output();
  ASSERT_TRUE(type_and_wait("panel click B; panel click a"));
  std::string out = run->output();
  EXPECT_NE(out.find("\nBraiding initialized.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("panel braid a000000000 on 3 strings\n"), std::string::npos) << out;
  EXPECT_NE(out.find("panel braid aBa0000000 on 3 strings\n"), std::string::npos) << out;
  ASSERT_TRUE(type_and_wait("panel click delete; panel click k"));
  out = run->output();
  EXPECT_NE(out.find("panel braid aB00000000 on 3 strings\n"), std::string::npos) << out;
  EXPECT_NE(out.find("panel braid aBk0000000 on 12 strings\n"), std::string::npos) << out;
  // The knot shown is the braid of twelve open strings.
  ASSERT_TRUE(type_and_wait("info"));
  EXPECT_NE(run->output().find(" 12 components, "), std::string::npos) << run->output();
}
}  // namespace
