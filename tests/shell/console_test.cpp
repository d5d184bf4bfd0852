// The console ring of the Command Window, without a window: text, wrapping, backspace,
// the parameter-listing columns, which rows a window of a given size draws, how lines wider
// than the window wrap and how far it scrolls back.
#include "shell/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/window_table.h"

namespace {
class ConsoleRing : public testing::Test {
 protected:
  void SetUp() override {
    graphics_on = 0;
    command_window_present = 1;
    parameter_listing = 0;
    console_style = ConsoleStyle{};
    clear_console();
  }
  void TearDown() override {
    command_window_present = 0;
    parameter_listing = 0;
  }
};

TEST_F(ConsoleRing, LinesScrollUpwardsThroughTheRing) {
  console_write("first\nsecond\nthird");
  EXPECT_EQ(console_row(0), "third");
  EXPECT_EQ(console_row(1), "second");
  EXPECT_EQ(console_row(2), "first");
  EXPECT_EQ(console_row(3), "");
  // After a full turn the oldest lines are overwritten.
  for (int k = 0; k < kConsoleLines; ++k) console_write(("line " + std::to_string(k) + "\n").c_str());
  EXPECT_EQ(console_row(1), "line 56");
  EXPECT_EQ(console_row(kConsoleLines - 1), "line 1");
}

TEST_F(ConsoleRing, A128CharacterLineAndANewlineLeaveAnEmptyCurrentLine) {
  console_write((std::string(128, 'a') + "\n").c_str());
  EXPECT_EQ(console_row(1), std::string(128, 'a'));
  EXPECT_EQ(console_row(0), "");
  // A longer text goes on in the next line after 128 characters.
  console_write(std::string(130, 'b').c_str());
  EXPECT_EQ(console_row(1), std::string(128, 'b'));
  EXPECT_EQ(console_row(0), "bb");
}

TEST_F(ConsoleRing, BackspaceMovesBackAndTheNextTextOverwrites) {
  console_write("\b");  // at column 0 nothing happens
  EXPECT_EQ(console_column, 0);
  console_write("abc\b");
  EXPECT_EQ(console_row(0), "ab");
  console_write("X");
  EXPECT_EQ(console_row(0), "abX");
  console_write("\x7f\x7fY");
  EXPECT_EQ(console_row(0), "aY");
}

TEST_F(ConsoleRing, ATabLeavesNoMark) {
  console_write("a\tb\n");
  EXPECT_EQ(console_row(1), "ab");
}

TEST_F(ConsoleRing, AParameterListingComesOutInColumnsOf30) {
  parameter_listing = 1;
  console_write("a\nb\n");
  EXPECT_EQ(console_row(0), "a" + std::string(29, ' ') + "b" + std::string(29, ' '));
  // A newline at a column that is a multiple of 30 adds nothing.
  console_write("\n");
  EXPECT_EQ(console_column, 60);
  console_write("c\n");
  EXPECT_EQ(console_column, 90);
  // The last column stops at 97; past it a newline ends the line.
  console_write("d\n");
  EXPECT_EQ(console_column, 97);
  console_write("e\n");
  EXPECT_EQ(console_row(1).size(), 98u);
  EXPECT_EQ(console_row(1).back(), 'e');
  EXPECT_EQ(console_row(0), "");
}

TEST_F(ConsoleRing, ASmallWindowDrawsItsRowsAndOneBeyond) {
  for (int k = 0; k < 10; ++k) console_write("line\n");
  const std::vector<ConsoleRow> rows = console_rows_drawn(616, 126, 0);
  ASSERT_EQ(rows.size(), 7u);
  const double want[] = {9, 30, 51, 72, 93, 114, 135};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_DOUBLE_EQ(rows[k].y, want[k]);
    EXPECT_EQ(rows[k].ring_index, (console_line + static_cast<int>(k)) % kConsoleLines);
  }
  // A tall window draws the whole ring, once it is written all round.
  for (int k = 0; k < kConsoleLines + 3; ++k) console_write("line\n");
  EXPECT_EQ(console_rows_drawn(616, 5000, 0).size(), static_cast<std::size_t>(kConsoleLines));
}

// The rows' texts, top first, of what a window of this size shows scrolled back by `scroll`.
std::vector<std::string> shown_rows(double width, double height, int scroll) {
  std::vector<std::string> texts;
  for (const ConsoleRow& r : console_rows_drawn(width, height, scroll))
    if (r.y <= height) texts.insert(texts.begin(), console_row((r.ring_index - console_line + kConsoleLines) % kConsoleLines).substr(
                                                        static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.length)));
  return texts;
}

// Lines wider than the window (9 pixels a character here, 9 of margin on the left and 4 on the
// right) are wrapped after the last blank that fits, or inside a word without one; an empty
// line is a row of its own.
TEST_F(ConsoleRing, LinesWiderThanTheWindowWrapAtABlank) {
  const struct {
    std::string line;
    std::vector<std::string> rows;
  } cases[] = {
      {"short", {"short"}},
      {"abcdefghij", {"abcdefghij"}},
      {"abcdefghijk", {"abcdefghij", "k"}},
      {"one two three four", {"one two ", "three four"}},
      {"aaaaaaaaaaaaaaaaaaaaaaaaa", {"aaaaaaaaaa", "aaaaaaaaaa", "aaaaa"}},
      {"", {""}},
  };
  // 103 pixels: ten characters fit between the margins.
  for (const auto& c : cases) {
    clear_console();
    console_write((c.line + "\n").c_str());
    std::vector<std::string> rows = shown_rows(103, 9 + 21 * (static_cast<int>(c.rows.size())), 0);
    ASSERT_EQ(rows.size(), c.rows.size() + 1) << c.line;
    rows.pop_back();  // the current line, empty
    EXPECT_EQ(rows, c.rows) << c.line;
  }
}

// Scrolled back by a number of rows, the window shows the rows above; scrolling goes no
// further than the ring's first row and no lower than the bottom.
TEST_F(ConsoleRing, ScrollingBackShowsTheRowsAbove) {
  for (int k = 1; k <= 10; ++k) console_write(("line " + std::to_string(k) + "\n").c_str());
  // Three rows shown whole: the last two lines and the current (empty) one.
  EXPECT_EQ(shown_rows(616, 51, 0), (std::vector<std::string>{"line 9", "line 10", ""}));
  EXPECT_EQ(shown_rows(616, 51, 4), (std::vector<std::string>{"line 5", "line 6", "line 7"}));
  const WindowRecord kept = window_table[2];
  window_table[2].width = 616;
  window_table[2].height = 51;
  scroll_console_pages(1);
  EXPECT_EQ(console_scroll, 2);
  // The ten lines and the current one, three of them shown: back by eight rows at most.
  scroll_console(1000);
  EXPECT_EQ(console_scroll, 8);
  scroll_console(-2000);
  EXPECT_EQ(console_scroll, 0);
  window_table[2] = kept;
}

TEST_F(ConsoleRing, WithoutTheCommandWindowTextGoesToStandardOutput) {
  command_window_present = 0;
  testing::internal::CaptureStdout();
  console_write("to stdout\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
  EXPECT_EQ(console_row(0), "");
}
}  // namespace
