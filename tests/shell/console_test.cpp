// The console ring of the Command Window, without a window: text, wrapping, backspace,
// the parameter-listing columns and which rows a window of a given height draws.
#include "shell/console.h"

#include <gtest/gtest.h>

#include <string>

#include "core/parameters.h"
#include "core/program_mode.h"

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
  std::array<ConsoleRow, kConsoleLines> rows;
  int n = console_rows_drawn(126, rows);
  ASSERT_EQ(n, 7);
  const double want[] = {9, 30, 51, 72, 93, 114, 135};
  for (int k = 0; k < n; ++k) {
    EXPECT_DOUBLE_EQ(rows[static_cast<std::size_t>(k)].y, want[k]);
    EXPECT_EQ(rows[static_cast<std::size_t>(k)].ring_index, (console_line + k) % kConsoleLines);
  }
  // A tall window draws the whole ring.
  EXPECT_EQ(console_rows_drawn(5000, rows), kConsoleLines);
}

TEST_F(ConsoleRing, WithoutTheCommandWindowTextGoesToStandardOutput) {
  command_window_present = 0;
  testing::internal::CaptureStdout();
  console_write("to stdout\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
  EXPECT_EQ(console_row(0), "");
}
}  // namespace
