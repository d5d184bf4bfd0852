// How an until run whose condition never comes ends: at the time limit when none was given
// (and says that this was the default), at an interrupt (Ctrl-C), or at the user's stop
// between trials, never at one that the repeated command asks for itself. The program clock
// is moved on and the interrupt raised by stand-in commands, so no case waits.
#include "command/if_until.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "command/line_executor.h"
#include "core/clock.h"
#include "core/display_requests.h"

namespace {
class UntilEnds : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    clock_start_ = program_clock.start_ns;
    until_reset();
  }
  void TearDown() override {
    display_hooks.answer_window_events = nullptr;
    until_reset();
    // The clock the cases moved on runs as before for the tests after them.
    program_clock.start_ns = clock_start_;
    FreshState::TearDown();
  }

 private:
  std::int64_t clock_start_ = 0;
};

// The lines the work prints.
std::vector<std::string> printed_by(const std::function<void()>& work) {
  testing::internal::CaptureStdout();
  work();
  std::istringstream in(testing::internal::GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void move_clock_past_a_minute(CommandArgs&) { program_clock.start_ns -= 61'000'000'000LL; }
void interrupt_the_program(CommandArgs&) { std::raise(SIGINT); }
void ask_to_stop(CommandArgs&) { request_until_stop(); }
void nothing(CommandArgs&) {}

TEST_F(UntilEnds, AtTheDefaultLimitAnInterruptOrTheUsersStop) {
  const ScopedCommands until("until", until_command);
  const ScopedCommands jump("jump", move_clock_past_a_minute), interrupt("interrupt", interrupt_the_program),
      stop("stopper", ask_to_stop), idle("idle", nothing);
  const struct {
    const char* settings;  // run before, on a line of its own
    const char* command;   // the repeated command
    bool stop_between;     // the user's stop comes between the trials
    std::vector<std::string> said;  // patterns of the lines printed
  } cases[] = {
      {"", "jump", false,
       {"Until operation `jump' aborted after 60\\.0 seconds \\(1 trials\\), condition not achieved\\.",
        "\\(60\\.00 seconds is the time limit when none is given: `until timelimit SECONDS' or `until timelimit none' "
        "sets another\\)"}},
      {"until timelimit 30", "jump", false,
       {"Time limit set to 30.00 seconds.",
        "Until operation `jump' aborted after 30\\.0 seconds \\(1 trials\\), condition not achieved\\."}},
      {"", "interrupt", false,
       {"Until operation `interrupt' interrupted after [0-9.]+ seconds \\(1 trials\\), condition not achieved."}},
      {"", "idle", true,
       {"Until operation `idle' stopped after [0-9.]+ seconds \\(1 trials\\), condition not achieved."}},
      // Asked by the repeated command itself, the stop is no stop: the trials limit ends it.
      {"until trialslimit 3", "stopper", false,
       {"Trials limit set to 3 trials.",
        "Until operation `stopper' aborted after 3 trials \\([0-9.]+ seconds\\), condition not achieved."}},
  };
  for (const auto& c : cases) {
    until_reset();
    display_hooks.answer_window_events = nullptr;
    if (c.stop_between) display_hooks.answer_window_events = [] { request_until_stop(); };
    const std::vector<std::string> lines = printed_by([&] {
      if (*c.settings) execute_command_line(c.settings);
      execute_command_line(std::string("until Ncomps 5 ") + c.command);
    });
    ASSERT_EQ(lines.size(), c.said.size()) << c.command;
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_TRUE(std::regex_match(lines[k], std::regex(c.said[k]))) << lines[k] << "\n" << c.said[k];
    EXPECT_FALSE(until_running());
    // After the run an interrupt is the program's again, as it was before it.
    struct sigaction now{};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << c.command;
  }
}

// Without a run nothing is stopped, and the next run is not stopped by an earlier request.
TEST_F(UntilEnds, AStopWithoutARunIsNoneAndDoesNotCarryOver) {
  EXPECT_FALSE(request_until_stop());
  const ScopedCommands until("until", until_command), idle("idle", nothing);
  const std::vector<std::string> lines = printed_by([] {
    execute_command_line("until trialslimit 2");
    execute_command_line("until Ncomps 5 idle");
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("Until operation `idle' aborted after 2 trials", 0), 0u) << lines[1];
}
}  // namespace
