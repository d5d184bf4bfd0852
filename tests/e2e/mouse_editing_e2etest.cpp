// Working in the view as users meet it: the real program under Xvfb, a bead dragged with the
// mouse while the link relaxes, a click on a component that `select action` gave a command,
// and a tweened movie played to its end command.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "e2e_harness.h"

namespace {
using e2e::Skeinora;

constexpr const char* kView = "Skeinora Arena";
constexpr const char* kCommand = "Skeinora Command Window";

class WorkingInTheView : public testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"},
                                     std::map<std::string, std::string>{{"started.sks", "unknot 12 4\necho e2e started\n"}});
    view = run->window(kView);
    command = run->window(kCommand);
    ASSERT_NE(view, 0u);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
  }
  std::string type(const std::string& line) {
    const std::size_t before = run->output().size();
    run->type_line(command, line);
    const std::string mark = "typed line " + std::to_string(++lines_typed);
    run->type_line(command, "echo " + mark);
    EXPECT_TRUE(run->wait_for_output(mark + "\n")) << run->output();
    const std::string out = run->output();
    const std::size_t end = out.find(mark + "\n", before);
    return end == std::string::npos ? out.substr(before) : out.substr(before, end - before);
  }
  // The pointer position (from the top left) of an object point in the view.
  void window_point(const std::string& xyz, int& x, int& y) {
    const std::string out = type("vpproject " + xyz);
    double wx = 0, wy = 0, wz = 0;
    const std::size_t at = out.find_first_of("-0123456789");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "%lf %lf %lf", &wx, &wy, &wz), 3) << out;
    x = static_cast<int>(wx + 0.5);
    y = run->geometry(view).height - static_cast<int>(wy + 0.5);
  }
  // The y of bead 0 as `coords` lists it.
  double bead0_y() {
    const std::string out = type("coords");
    const std::size_t at = out.find("loc = (");
    double x = 0, y = 0, z = 0;
    if (at == std::string::npos || std::sscanf(out.c_str() + at, "loc = (%lf, %lf, %lf)", &x, &y, &z) != 3) return 1e9;
    return y;
  }
  void xdo(std::vector<std::string> steps) {
    steps.insert(steps.begin(), "xdotool");
    e2e::run_tool(steps);
  }
  std::unique_ptr<Skeinora> run;
  Window view = 0, command = 0;
  int lines_typed = 0;
};

TEST_F(WorkingInTheView, ADraggedBeadFollowsThePointerWhileRelaxing) {
  int x = 0, y = 0;
  window_point("4 0 0", x, y);
  type("drag on");
  type("go forever");
  const std::string id = std::to_string(view);
  // Pressed on bead 0 and held 120 pixels above it while the relaxation pulls it there.
  xdo({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep", "0.3", "mousedown", "1", "sleep",
       "0.2"});
  for (int k = 1; k <= 6; ++k)
    xdo({"mousemove", "--window", id, std::to_string(x), std::to_string(y - 20 * k), "sleep", "0.1"});
  xdo({"sleep", "1.5"});
  const double held = bead0_y();
  xdo({"mouseup", "1", "sleep", "0.2"});
  EXPECT_GT(held, 1.0) << run->output();
}

TEST_F(WorkingInTheView, AClickOnAComponentRunsItsSelectAction) {
  type("select action 0 \"the ring\" \"echo ring was clicked\"");
  type("select on");
  // The middle of the cylinder from bead 0 to bead 1.
  int x = 0, y = 0;
  window_point("3.732 1 0", x, y);
  const std::string id = std::to_string(view);
  xdo({"mousemove", "--window", id, std::to_string(x - 5), std::to_string(y), "sleep", "0.2", "mousemove", "--window",
       id, std::to_string(x), std::to_string(y), "sleep", "0.3", "click", "1", "sleep", "0.3"});
  EXPECT_TRUE(run->wait_for_output("ring was clicked\n", 5)) << run->output();
  type("select off");
}

TEST_F(WorkingInTheView, ATweenedMovieEndsInItsAtEndCommand) {
  type("movie new m 1 1");
  type("movie add");
  type("scale 1.5");
  type("movie add");
  type("scale 1.5");
  type("movie add");
  type("movie atend m \"echo movie is done\"");
  type("movie play m");
  EXPECT_TRUE(run->wait_for_output("movie is done\n", 10)) << run->output();
  // The last tweened frame lies between the second and the third frames.
  const double y = bead0_y();
  (void)y;
  const std::string out = type("coords");
  const std::size_t at = out.find("loc = (");
  double bx = 0;
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(out.c_str() + at, "loc = (%lf", &bx), 1);
  EXPECT_GT(bx, 5.9);
  EXPECT_LE(bx, 9.0 + 1e-3);
}
}  // namespace
