// Buttons of the control panel that start something that goes on: the DNA search that retries
// until it succeeds and its "stop" button, the 4D page's movie whose step fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
using e2e::count_of;
using e2e::Skeinora;

using PanelActions = e2e::StartedPanel;

// A search for loops no configuration has (two rings of ten edges cross at most 100 times in
// any view, so their acn is below 200) retries every 0.2 seconds; the search page's
// "stop" ends it (its timer reset cancels the waiting retry).
TEST_F(PanelActions, DnaStopButtonEndsTheRetryingSearch) {
  ASSERT_TRUE(run->type_and_wait(command, "ldna acnI 200 210; ldna try 0.1; panel set cons 1"));
  ASSERT_TRUE(Skeinora::wait_until([&] { return count_of(run->output(), "Trying again in 0.20 seconds") >= 2; }, 20))
      << run->output();
  ASSERT_TRUE(run->type_and_wait(command, "panel click stop"));
  EXPECT_NE(run->output().find("1 timer event with priority less than 100 cancelled"), std::string::npos)
      << run->output();
  const std::string pending = run->type_and_collect(command, "tfunc");
  EXPECT_NE(pending.find("0 pending tfuncs"), std::string::npos) << pending;
  EXPECT_EQ(pending.find("ldna try"), std::string::npos) << pending;
}

// Without a positioned spin plane every step of the movie complains: the complaint is shown
// once and the movie ends, its button offering "Start movie" again.
TEST_F(PanelActions, FourDMovieWhoseStepFailsComplainsOnceAndStops) {
  ASSERT_TRUE(run->type_and_wait(command, "torus 2 3; panel set 4d"));
  ASSERT_TRUE(run->type_and_wait(command, "panel click \"Start movie\""));
  ASSERT_TRUE(run->wait_for_output("The 4D movie stopped: its step failed.")) << run->output();
  // Lines typed after the stop run in turn; no step ran between them.
  ASSERT_TRUE(run->type_and_wait(command, "echo one"));
  ASSERT_TRUE(run->type_and_wait(command, "echo two"));
  EXPECT_EQ(count_of(run->output(), "Spin plane not positioned!"), 1u) << run->output();
  // The button is off again: a second press starts the movie (and its first step) anew.
  ASSERT_TRUE(run->type_and_wait(command, "panel click \"Start movie\""));
  EXPECT_EQ(count_of(run->output(), "The 4D movie stopped"), 2u) << run->output();
}

// A button whose label changes with its state answers to the label it shows, and is listed
// by it: the movie button shows "Start movie" while no movie runs, and its other label is
// no button on the page.
TEST_F(PanelActions, AButtonAnswersToTheLabelItShows) {
  ASSERT_TRUE(run->type_and_wait(command, "torus 2 3; panel set 4d"));
  const std::string listed = run->type_and_collect(command, "panel click");
  EXPECT_NE(listed.find("\nStart movie at "), std::string::npos) << listed;
  EXPECT_EQ(listed.find("Stop movie"), std::string::npos) << listed;
  const std::string refused = run->type_and_collect(command, "panel click \"Stop movie\"");
  EXPECT_NE(refused.find(" *** no button `Stop movie' on this page; its buttons are "), std::string::npos) << refused;
  EXPECT_NE(refused.find("`Start movie'"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("The 4D movie"), std::string::npos) << refused;
  const std::string clicked = run->type_and_collect(command, "panel click \"Start movie\"");
  EXPECT_NE(clicked.find("clicking on Start movie at "), std::string::npos) << clicked;
  EXPECT_TRUE(run->wait_for_output("The 4D movie stopped: its step failed.")) << run->output();
}
}  // namespace
