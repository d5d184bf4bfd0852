// The shared button switch's rules, the drawing-mode check boxes and the max-dr check, the
// `button` layout engine and the help-text reader, without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "../fresh_state.h"
#include "command/user_buttons.h"
#include "core/command_registry.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "physics/relaxation_step.h"
#include "shell/help_window.h"
#include "shell/panel_main_pages.h"

namespace {
using namespace drawing_bits;

// The callback gets the value before the click and a pointer to the value after it, which it
// corrects in place. The box just turned on wins and only what conflicts with it is cleared:
// adding points to beads and cylinders drops the beads but keeps the cylinders.
TEST(DrawingModeBoxes, KeepTheTubeRepresentationsExclusive) {
  struct Case {
    int before, after, expected;
  } cases[] = {
      {int(kSmoothTubes), int(kSmoothTubes | kLines), int(kLines)},                  // lines over smooth
      {int(kBeads | kCylinders), int(kBeads | kCylinders | kPoints), int(kPoints | kCylinders)},  // points turns beads off
      {int(kPoints), int(kPoints | kBeads), int(kBeads)},
      {int(kLines), int(kLines | kCylinders), int(kCylinders)},
      {int(kCylinders), int(kCylinders | kJoinedCylinders), int(kJoinedCylinders)},
      {int(kSmoothTubes | kForces), int(kForces), int(kForces)},  // turning off touches nothing
  };
  for (const Case& c : cases) {
    int target = c.after;
    drawing_mode_radio_changed(c.before, &target);
    EXPECT_EQ(target, c.expected) << c.before << " -> " << c.after;
  }
}

// The check remembers between calls whether it has warned, so the order of the calls here matters:
// too large twice, then small enough twice.
TEST(MaxDrCheck, WarnsOnceAndSaysWhenItIsSatisfiedAgain) {
  const int saved_mode = collision_mode;
  collision_mode = 4;
  // The limit is 0.995 * 0.12 = 0.1194, so a max_dr equal to close is already too large, while 0.1
  // further down is within it.
  par::close = 0.12;
  par::max_dr = 0.12;
  par::panic = 0;
  check_max_dr_against_close();
  EXPECT_EQ(par::panic, 1);  // 0.12 > 0.995 * 0.12
  // Cleared by hand so that a second warning would show as a new 1.
  par::panic = 0;
  check_max_dr_against_close();
  EXPECT_EQ(par::panic, 0);  // once only
  par::max_dr = 0.1;
  testing::internal::CaptureStdout();
  check_max_dr_against_close();
  check_max_dr_against_close();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string note = "relationship between max-dr and close is now satisfactory";
  EXPECT_NE(out.find(note), std::string::npos);
  // The first and last occurrence are the same, so two calls printed the note once.
  EXPECT_EQ(out.find(note), out.rfind(note));
  collision_mode = saved_mode;
}

TEST(ButtonLayout, ShortFormRowsWrapSpansPositionsAndPushPop) {
  clear_user_buttons();
  // No panel is attached (a panel test may have attached one), so only the geometry is computed.
  struct DetachedPanel {
    // Takes the hooks out and leaves empty ones; the destructor puts them back when the test ends.
    UserButtonHooks kept = std::exchange(user_button_hooks, UserButtonHooks{});
    ~DetachedPanel() { user_button_hooks = kept; }
  } detached;
  // The numeric values that go with the command's words; commands that take no number get zeros.
  const double none[9] = {};
  run_button_command("panel", "main", "", none, 2);
  run_button_command("section", "Tools", "", none, 2);
  EXPECT_DOUBLE_EQ(button_layout.next_x, 5 + 102 + 5);
  EXPECT_DOUBLE_EQ(button_layout.next_y, 275);
  EXPECT_DOUBLE_EQ(button_layout.standard_width(), 33.75);
  // What the short form hands the full form: x -2 after a section, then -1; y the row's.
  ButtonBox first = place_user_button(-2, -1, 0, 0);
  EXPECT_DOUBLE_EQ(first.x, 5);
  EXPECT_DOUBLE_EQ(first.y, 260);
  EXPECT_DOUBLE_EQ(first.h, 10);
  double xs[3];
  for (double& x : xs) x = place_user_button(-1, -1, 0, 0).x;
  EXPECT_DOUBLE_EQ(xs[0], 43.75);
  EXPECT_DOUBLE_EQ(xs[1], 82.5);
  EXPECT_DOUBLE_EQ(xs[2], 121.25);
  const ButtonBox wrapped = place_user_button(-1, -1, 0, 0);
  EXPECT_DOUBLE_EQ(wrapped.x, 5);
  EXPECT_DOUBLE_EQ(wrapped.y, 245);
  // A width of -2 asks for two columns: both widths and the gap between them, 72.5.
  const ButtonBox span = place_user_button(-1, -1, -2, 0);
  EXPECT_DOUBLE_EQ(span.w, 2 * 33.75 + 5);
  // Columns count from 0, so position 3 is the fourth: 5 + 3 * 38.75 = 121.25.
  double pos[9] = {0, 3};
  run_button_command("pos", "3", "", pos, 2);
  EXPECT_DOUBLE_EQ(button_layout.next_x, 121.25);
  // A button placed at explicit coordinates between push and pop must not disturb the running
  // position, neither x nor y.
  run_button_command("push", "", "", none, 1);
  place_user_button(20, 100, 10, 10);
  run_button_command("pop", "", "", none, 1);
  EXPECT_DOUBLE_EQ(button_layout.next_x, 121.25);
  EXPECT_DOUBLE_EQ(button_layout.next_y, 245);
  testing::internal::CaptureStdout();
  run_button_command("", "", "", none, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "not enough arguments\n");
  run_button_command("blank", "+", "", none, 2);
  EXPECT_EQ(button_layout.blank, '+');
  clear_user_buttons();
}

// A one-shot button stays in the list, disabled; the two removing flags take theirs out. Buttons
// are pressed by the number given at registration, not by list position: the third still answers
// to 2 after the second has gone.
TEST(ButtonPress, FlagsDisableOrRemoveAfterThePress) {
  clear_user_buttons();
  register_user_button("noop", kUserButtonOneShot, 0, nullptr);
  register_user_button("noop", kUserButtonRemove, 1, nullptr);
  register_user_button("noop", kUserButtonRemoveRefresh, 2, nullptr);
  press_user_button(0);
  press_user_button(1);
  press_user_button(2);
  // Must stop the test on failure, since front() of an empty vector is undefined.
  ASSERT_EQ(user_buttons.size(), 1u);
  EXPECT_EQ(user_buttons.front().enabled, 0);
  clear_user_buttons();
}

// Feeds a string to the reader through a temporary file. The rewind is needed between writing and
// reading the same stream, and closing the file is left to the caller of read_help_text.
HelpText read_text(const std::string& text, bool lua) {
  std::FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  HelpText h = read_help_text(f, lua);
  std::fclose(f);
  return h;
}

// Marker lines themselves are never shown. In plain text a line ends at its first tab; in a Lua
// file only text between the help markers counts, and these may have blanks or a carriage return
// around them.
TEST(HelpTextReader, MarkersLuaBlocksTabsAndSizes) {
  EXPECT_EQ(read_text("one\ntwo\n", false).lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(read_text("a\n%`-\nhidden\n%`+\nb\n", false).lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read_text("/* x\ny\n*/\nshown\n", false).lines, (std::vector<std::string>{"shown"}));
  EXPECT_EQ(read_text("tab\there\n", false).lines, (std::vector<std::string>{"tab"}));
  EXPECT_TRUE(read_text("print(1)\n", true).lines.empty());
  EXPECT_EQ(read_text("x = 1\n  BEGIN HELP \r\nhelp me\nEND HELP\ny\n", true).lines,
            (std::vector<std::string>{"help me"}));
  // Five characters at 9 each give 45.
  EXPECT_EQ(read_text("12345\n", false).widest, 45);
  const HelpWindowSize two = help_window_size(2, 50, 100, 1440, 900);
  EXPECT_EQ(two.width, 487);
  EXPECT_EQ(two.height, 122);
  // A text far larger than the 1440 by 900 given is held inside it, at 1430 by 790.
  const HelpWindowSize tall = help_window_size(200, 2000, 100, 1440, 900);
  EXPECT_EQ(tall.width, 1430);
  EXPECT_EQ(tall.height, 790);
}
}  // namespace

namespace {
int twfix_runs = 0;

// The Main page's "twfix" button straightens the twist of every component through `twfix`.
TEST(MainPageButtons, TwistFixingRunsTheTwfixCommand) {
  // A stand-in, in place of the real command while the test runs.
  const ScopedCommands twfix("twfix", [](CommandArgs&) { ++twfix_runs; });
  // Reset here so that the test also holds when it is repeated in one process.
  twfix_runs = 0;
  cpanel_button_callback(114);
  EXPECT_EQ(twfix_runs, 1);
}
}  // namespace
