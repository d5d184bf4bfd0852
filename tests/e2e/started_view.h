// A fixture for the cases that start the program with a start-up script and then type into
// its Command Window and act in its view: the run, both windows, and typing a line that waits
// for its output.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "e2e_harness.h"

namespace e2e {
class StartedView : public testing::Test {
 protected:
  // Starts the program on the script (which must end in "echo e2e started"), with the files
  // `given` in its working folder, and waits for both windows and the script's end.
  void start(const std::string& script, std::map<std::string, std::string> given = {}) {
    given["started.sks"] = script;
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"}, given);
    view = run->window("Skeinora Arena");
    command = run->window("Skeinora Command Window");
    ASSERT_NE(view, 0u);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
  }
  // Types the line and waits until a marker after it is printed; the output since then.
  std::string type(const std::string& line) {
    const std::string out = run->type_and_collect(command, line);
    EXPECT_TRUE(run->last_mark_seen()) << run->output();
    return out;
  }
  std::unique_ptr<Skeinora> run;
  Window view = 0, command = 0;
};
}  // namespace e2e
