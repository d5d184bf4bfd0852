// The Command Window's line editor, driven through its keyboard callback without windows.
#include <gtest/gtest.h>

#include <string>

#include "core/command_registry.h"
#include "core/entangling_password.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/version.h"
#include "shell/clipboard.h"
#include "shell/console.h"
#include "shell/keyboard_input.h"
#include "shell/register_all.h"

namespace {
constexpr unsigned char kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kBackspace = 8, kCtrlK = 11, kReturn = 13,
                        kCtrlU = 21, kCtrlV = 22, kCtrlX = 24, kDelete = 127;

void type(const std::string& text) {
  for (char c : text) console_keyboard(static_cast<unsigned char>(c), 0, 0);
}
void press(unsigned char key, int times = 1) {
  for (int k = 0; k < times; ++k) console_keyboard(key, 0, 0);
}
// Enters a line and returns what it printed.
std::string enter(const std::string& text) {
  type(text);
  testing::internal::CaptureStdout();
  press(kReturn);
  return testing::internal::GetCapturedStdout();
}

class LineEditor : public testing::Test {
 protected:
  void SetUp() override {
    graphics_on = 0;
    command_window_present = 0;
    initialize_parameters();
    register_all_commands();
    reset_line_editor();
  }
  static std::string line() { return console_input_line(); }
  static int cursor() { return console_cursor_position(); }
};

TEST_F(LineEditor, InsertsAtTheCursorAndMovesIt) {
  type("helo");
  EXPECT_EQ(line(), "helo");
  EXPECT_EQ(cursor(), 4);
  press(kKeyLeft);
  type("l");
  EXPECT_EQ(line(), "hello");
  EXPECT_EQ(cursor(), 4);
  press(kCtrlA);
  type(">");
  EXPECT_EQ(line(), ">hello");
  EXPECT_EQ(cursor(), 1);
  press(kCtrlE);
  EXPECT_EQ(cursor(), 6);
  press(kKeyRight);  // not past the end
  EXPECT_EQ(cursor(), 6);
  press(kCtrlA);
  press(kKeyLeft);  // not below 0
  EXPECT_EQ(cursor(), 0);
}

TEST_F(LineEditor, KeysAbove127AreStoredAsBytes) {
  press(0xE9);
  press(0xFF);
  ASSERT_EQ(line().size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(line()[0]), 0xE9);
  EXPECT_EQ(static_cast<unsigned char>(line()[1]), 0xFF);
}

TEST_F(LineEditor, DeletionKeys) {
  struct Case {
    const char* name;
    const char* text;
    int left;  // Left presses after typing
    unsigned char key;
    const char* line;
    int cursor;
  };
  const Case cases[] = {
      {"backspace at the end", "abcd", 0, kBackspace, "abc", 3},
      {"delete inside", "abcd", 2, kDelete, "acd", 1},
      {"backspace at the start", "abcd", 4, kBackspace, "abcd", 0},
      {"ctrl-d at the cursor", "abcd", 2, kCtrlD, "abd", 2},
      {"ctrl-d at the end", "abcd", 0, kCtrlD, "abcd", 4},
      {"ctrl-k to the end", "abcd", 3, kCtrlK, "a", 1},
      {"ctrl-u the whole line", "abcd", 2, kCtrlU, "", 0},
      {"backspace on an empty line", "", 0, kBackspace, "", 0},
  };
  for (const Case& c : cases) {
    reset_line_editor();
    type(c.text);
    press(kKeyLeft, c.left);
    press(c.key);
    EXPECT_EQ(line(), c.line) << c.name;
    EXPECT_EQ(cursor(), c.cursor) << c.name;
  }
}

TEST_F(LineEditor, TheLineHoldsNinetyNineCharacters) {
  type(std::string(99, 'x'));
  EXPECT_EQ(line(), std::string(99, 'x'));
  type("y");  // the 100th key changes nothing
  EXPECT_EQ(line(), std::string(99, 'x'));
  EXPECT_EQ(cursor(), 99);
  // With room again one more key goes in, and then the line is full again.
  press(kBackspace);
  press(kCtrlE);
  type("z");
  EXPECT_EQ(line(), std::string(98, 'x') + "z");
  type("w");
  EXPECT_EQ(line().size(), 99u);
}

TEST_F(LineEditor, ReturnEchoesRunsAndClearsTheLine) {
  EXPECT_EQ(enter("echo hi there"), prompt_string + "echo hi there\nhi there\n");
  EXPECT_EQ(line(), "");
  EXPECT_EQ(cursor(), 0);
  EXPECT_EQ(history_line(0), "echo hi there");
  EXPECT_EQ(history_slot_in_use(), 1);
}

TEST_F(LineEditor, APasswordIsEchoedAndKeptInTheHistoryAsStars) {
  const std::string saved = entangling_password;
  EXPECT_EQ(enter("entangling -password Hemlock; echo set"),
            prompt_string + "entangling -password *******; echo set\nPassword is `*******'\nset\n");
  EXPECT_EQ(entangling_password, "Hemlock");
  EXPECT_EQ(history_line(0), "entangling -password *******; echo set");
  // The recalled line holds stars: running it again keeps the password.
  press(kKeyUp);
  EXPECT_EQ(line(), "entangling -password *******; echo set");
  const std::string again = enter("");
  EXPECT_EQ(again.find("Hemlock"), std::string::npos);
  EXPECT_NE(again.find("masked"), std::string::npos) << again;
  EXPECT_EQ(entangling_password, "Hemlock");
  entangling_password = saved;
}

TEST_F(LineEditor, AnEmptyLineRunsButJoinsNoHistory) {
  EXPECT_EQ(enter(""), prompt_string + "\n");
  EXPECT_EQ(history_slot_in_use(), 0);
  // It still redraws: a change made before it is seen by the redraw check.
  static int checks = 0;
  checks = 0;
  check_for_dirt_hook = [] { ++checks; };
  enter("");
  check_for_dirt_hook = nullptr;
  EXPECT_EQ(checks, 1);
}

TEST_F(LineEditor, UpAndDownBrowseTheHistory) {
  for (const char* l : {"echo one", "echo two", "echo three"}) enter(l);
  press(kKeyUp);
  EXPECT_EQ(line(), "echo three");
  EXPECT_EQ(cursor(), 10);
  press(kKeyUp);
  EXPECT_EQ(line(), "echo two");
  press(kKeyUp);
  EXPECT_EQ(line(), "echo one");
  press(kKeyUp);  // past the oldest line: empty slots
  EXPECT_EQ(line(), "");
  EXPECT_EQ(history_browse_offset(), 4);
  press(kKeyDown);
  EXPECT_EQ(line(), "echo one");
  press(kKeyDown);
  press(kKeyDown);
  EXPECT_EQ(line(), "echo three");
  press(kKeyDown);  // down from the first browsed line: a new, empty line
  EXPECT_EQ(line(), "");
  EXPECT_EQ(history_browse_offset(), 0);
  press(kKeyDown);
  EXPECT_EQ(history_browse_offset(), 0);
  // Browsing stops at the size of the ring.
  press(kKeyUp, 80);
  EXPECT_EQ(history_browse_offset(), kHistoryLines - 1);
  // Entering a line ends browsing.
  enter("echo four");
  EXPECT_EQ(history_browse_offset(), 0);
  press(kKeyUp);
  EXPECT_EQ(line(), "echo four");
}

TEST_F(LineEditor, TheHistoryIsARingOf54Lines) {
  for (int k = 0; k < kHistoryLines + 2; ++k) enter("echo " + std::to_string(k));
  EXPECT_EQ(history_slot_in_use(), 2);
  EXPECT_EQ(history_line(0), "echo 54");
  EXPECT_EQ(history_line(2), "echo 2");
  press(kKeyUp, kHistoryLines - 1);
  EXPECT_EQ(line(), "echo 3");
}

TEST_F(LineEditor, CopyCutAndPasteTheLine) {
  type("echo clip");
  press(kCtrlC);
  EXPECT_EQ(line(), "echo clip");
  press(kCtrlU);
  press(kCtrlV);
  EXPECT_EQ(line(), "echo clip");
  press(kCtrlA);
  press(kCtrlV);  // pasted at the cursor
  EXPECT_EQ(line(), "echo clipecho clip");
  EXPECT_EQ(cursor(), 9);
  press(kCtrlX);
  EXPECT_EQ(line(), "");
  press(kCtrlV);
  EXPECT_EQ(line(), "echo clipecho clip");
  // A pasted text stops at its first line end, leaves control characters out and fills the
  // line no further than its limit.
  reset_line_editor();
  set_clipboard_text("a\tb\nrest");
  press(kCtrlV);
  EXPECT_EQ(line(), "ab");
  reset_line_editor();
  set_clipboard_text(std::string(150, 'q'));
  press(kCtrlV);
  EXPECT_EQ(line(), std::string(99, 'q'));
  // An empty line copies nothing and cuts nothing.
  reset_line_editor();
  press(kCtrlX);
  press(kCtrlV);
  EXPECT_EQ(line(), std::string(99, 'q'));
}

TEST_F(LineEditor, ShownLineIsThePromptAndTheInput) {
  command_window_present = 1;
  clear_console();
  type("echo abc");
  press(kKeyLeft, 2);
  EXPECT_EQ(console_row(0), prompt_string + "echo abc");
  EXPECT_EQ(console_style.cursor_column, static_cast<int>(prompt_string.size()) + 6 + 1);
  // Printed text overwrites the shown input from the write column on; the next key shows
  // the input again, in the line that is then current.
  console_write("note\n");
  EXPECT_EQ(console_row(1), "note");
  EXPECT_EQ(console_row(0), "");
  press(kCtrlE);
  EXPECT_EQ(console_row(0), prompt_string + "echo abc");
  command_window_present = 0;
}
}  // namespace
