// The diagram batch check as a user runs it: the real program under Xvfb, `test diagram` typed
// with a small code file, one line rebuilt per idle call, and the pass and fail counts read
// from the text objects. A ";" in the file runs nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace {

TEST(DiagramCheck, EachLineIsRebuiltAndCountedAndItsTextRunsNothing) {
  // The builder's knots come back with the very codes they were drawn from.
  const std::map<std::string, std::string> given = {
      {"started.sks", "tfunction 1.1 \"echo e2e started\"\n"},
      {"init-diagram-test.sks", "dowker convention +\n"},
      {"codes.txt",
       "3 1   4 6 2\n"
       "4 1   4 6 8 2\n"
       "8 19  4 8 -12 2 -14 -16 -6 -10\n"
       "3 1   4 6 2;echo INJECTED\n"
       "5 1   4 6 2;7\n"}};
  // The check's init script stands in for the home's: the working folder serves it.
  e2e::Skeinora run({"-workfolder", "-start", "<started.sks"}, given);
  const Window command = run.window("Skeinora Command Window");
  ASSERT_NE(command, 0u);
  ASSERT_TRUE(run.wait_for_output("e2e started\n", 15)) << run.output();
  run.type_line(command, "test diagram codes.txt");
  std::string listed;
  for (int k = 0; k < 30; ++k) {
    listed = run.type_and_collect(command, "txt list");
    if (listed.find(">1 fail<") != std::string::npos) break;
  }
  EXPECT_NE(listed.find(">4 pass<"), std::string::npos) << listed;
  EXPECT_NE(listed.find(">1 fail<"), std::string::npos) << listed;
  // The last line's code is shown as numbers only.
  EXPECT_NE(listed.find(">4 6 2 7<"), std::string::npos) << listed;
  EXPECT_EQ(run.output().find("INJECTED"), std::string::npos) << run.output();
  EXPECT_NE(run.errors().find("5 1: safe is 1\n4 6 2;7\n4 6 2\n"), std::string::npos) << run.errors();
}

}  // namespace
