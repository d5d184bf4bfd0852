// Stepping through the history as the panel's back and forward buttons do: the targets after
// each step, and an entry added after going back discarding the newer ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_registry.h"
#include "knotio/history.h"

namespace {
std::vector<std::string> ran;

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_history();
    ran.clear();
    saved_executor = command_line_executor;
    command_line_executor = [](const std::string& line) {
      ran.push_back(line);
      return 1;
    };
  }
  void TearDown() override {
    command_line_executor = saved_executor;
    clear_history();
  }
  int (*saved_executor)(const std::string&) = nullptr;
};

TEST_F(History, BackForwardAndAddingAfterGoingBack) {
  for (const char* c : {"a", "b", "c", "d"}) history_save_command(c);
  EXPECT_EQ(history_back_serial(), 2);
  EXPECT_EQ(history_forward_serial(), -1);
  history_back();  // retrieves c
  history_back();  // retrieves b
  EXPECT_EQ(ran, std::vector<std::string>({"c", "b"}));
  EXPECT_EQ(history_back_serial(), 0);
  EXPECT_EQ(history_forward_serial(), 2);
  history_forward();
  EXPECT_EQ(ran.back(), "c");
  history_back();
  // Adding now (b is current) drops c and d; forward is gone.
  history_save_command("e");
  ASSERT_EQ(history_entries.size(), 3u);
  EXPECT_EQ(history_entries.back().text, "e");
  EXPECT_EQ(history_forward_serial(), -1);
  EXPECT_EQ(history_back_serial(), 1);
  history_forward();  // complains: nothing ahead
  EXPECT_EQ(ran.back(), "b");
}

TEST_F(History, TheSameCommandTwiceIsOneEntryAndDeleteMovesBack) {
  history_save_command("x");
  const double first = history_entries.back().time;
  history_save_command("x");
  ASSERT_EQ(history_entries.size(), 1u);
  EXPECT_GE(history_entries.back().time, first);
  history_save_command("y");
  delete_last_history_entry();
  ASSERT_EQ(history_entries.size(), 1u);
  EXPECT_EQ(history_back_serial(), -1);
  delete_last_history_entry();
  delete_last_history_entry();  // complains: empty
  EXPECT_TRUE(history_entries.empty());
  history_enabled = false;
  history_save_command("z");
  EXPECT_TRUE(history_entries.empty());
  history_enabled = true;
}
}  // namespace
