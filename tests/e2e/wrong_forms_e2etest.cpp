// Wrong lines typed with the windows open, where the window-only commands read their words:
// each gets its complaint, naming the word, and changes nothing it was not asked to.
#include <gtest/gtest.h>

#include <string>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
using WrongFormsWithWindows = e2e::StartedPanel;

TEST_F(WrongFormsWithWindows, EachWrongLineIsNamedInItsComplaint) {
  ASSERT_TRUE(run->type_and_wait(command, "torus 2 3; panel set main"));
  const struct {
    const char* line;
    const char* said;
  } cases[] = {
      {"panel click nosuch", " *** no button `nosuch' on this page"},
      {"panel click Main x", " *** `x' is not a button's number"},
      {"panel angle abc", " *** `abc' is not an angle in degrees"},
      {"panel info extra", " *** `extra' is more than panel takes: panel info"},
      {"panel set main x", " *** `x' is not a subpanel number"},
      {"resize view abc", " *** `abc' is not a width"},
      {"window", " *** window needs push or pop"},
      {"window up", " *** unknown option `up'"},
      {"font 2.5", " *** `2.5' is not a font number (0 to 6, or 21 for the stroke font)"},
      {"txt bead here hello", " *** `here' is not a place along the link (a bead number)"},
      {"cursor 7", " *** `7' is not a cursor mode from 0 to 2"},
      {"scissor a b", " *** `a' is not an x position"},
      {"vport abc", " *** `abc' is not an option of vport"},
      {"bindkey abc \"echo k\"", " *** `abc' is not a key: bindkey takes one character"},
      {"fullscreen x", " *** `x' is not an option of fullscreen"},
      {"txt hide abc", " *** `abc' is not a time in seconds"},
      {"txt bcomp 9 hello", " *** `9' is not a component of the link (only 0)"},
      {"scenery offset 1 x 3", " *** `x' is not a coordinate"},
      {"block create b at 1 x 3", " *** `x' is not a coordinate"},
      {"tscheck abc", " *** `abc' is not a time in seconds"},
      {"help popup x.txt handoff more", " *** `more' is more than help takes"},
  };
  for (const auto& c : cases) {
    const std::string said = run->type_and_collect(command, c.line);
    EXPECT_TRUE(run->last_mark_seen()) << c.line << "\n" << run->output();
    EXPECT_NE(said.find(c.said), std::string::npos) << c.line << " said:\n" << said;
  }
  // The refused lines changed nothing: the panel still shows the main page, the link is the
  // trefoil, and a right form still works.
  const std::string listed = run->type_and_collect(command, "panel click");
  EXPECT_NE(listed.find(" at "), std::string::npos) << listed;
  const std::string info = run->type_and_collect(command, "info");
  EXPECT_NE(info.find("1 component"), std::string::npos) << info;
  const std::string popped = run->type_and_collect(command, "window push; window pop");
  EXPECT_EQ(popped.find(" *** "), std::string::npos) << popped;
}
}  // namespace
