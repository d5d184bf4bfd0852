// The expansion of an equivalence class answers however vast the class: at its time limit it
// stops and says what the class holds. The engine's walk is stood in for by a command that
// moves the program clock on, so the case does not wait.
#include "lattice/eqclass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/command_registry.h"
#include "lattice_test_support.h"

namespace {
class EqClassExpansion : public testing::Test {
 protected:
  void SetUp() override {
    lattice_test::start_front_end(0);
    execute_command_line("clk jitter 0");
    clock_start_ = program_clock.start_ns;
    eq_classes.clear();
    eqclass_settings = EqClassSettings{};
  }
  void TearDown() override {
    program_clock.start_ns = clock_start_;
    eq_classes.clear();
    eqclass_settings = EqClassSettings{};
    execute_command_line("clk init");
    reset_global_state();
  }

 private:
  std::int64_t clock_start_ = 0;
};

// The front end as it is, but each walk of the engine takes a minute and a second on the
// program clock.
void slow_walk(CommandArgs& a) {
  find_command("clk")->handler(a);
  if (a.words[1] == "step") program_clock.start_ns -= 61'000'000'000LL;
}

TEST_F(EqClassExpansion, AWalkPastTheTimeLimitStopsAndSaysWhatTheClassHolds) {
  EqClass c;
  c.add("NNNEEESSSWWW");
  c.knot_length = 12;
  eq_classes.push_back(c);
  const ScopedCommands walk("bfacf", slow_walk);
  testing::internal::CaptureStdout();
  expand_eq_class(&eq_classes.back());
  std::istringstream in(testing::internal::GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  // One walk: its word (the engine's canonical form of the first) is new; then the limit.
  EXPECT_EQ(lines[lines.size() - 2],
            "expansion stopped after 60.00 seconds, its time limit (`eqclass expand' grows the last class further)");
  EXPECT_EQ(lines.back(), "eq class #0 holds 2 members");
  EXPECT_EQ(eq_classes.back().members.size(), 2u);
}
}  // namespace
