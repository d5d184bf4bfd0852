// Wrong words typed at the view's commands with the windows open: each line gets its one
// complaint in the Command Window, never the headless "needs the windows", and the view keeps
// the picture it had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../export/image_decoders.h"
#include "typed_run.h"

namespace {

// Counts pixels, not channels: a pixel adds one however many of its three channels are off.
// Pictures of different sizes give -1, so a caller expecting 0 fails on a resized view as well.
long differing_pixels(const RgbPicture& a, const RgbPicture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return -1;
  long differ = 0;
  // The bytes are promoted to int before the subtraction, so a darker second picture gives a
  // negative difference instead of wrapping. The limit is strict: 100 against 108 counts as equal,
  // 100 against 109 as different.
  for (std::size_t i = 0; i < a.rgb.size(); i += 3)
    differ += std::abs(a.rgb[i] - b.rgb[i]) > 8 || std::abs(a.rgb[i + 1] - b.rgb[i + 1]) > 8 ||
              std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 8;
  return differ;
}

class WrongWords : public e2e::TypedRun {};

TEST_F(WrongWords, EachGetsItsComplaintAndTheViewStays) {
  const RgbPicture before = typed_picture({"torus 2 3 120"});
  // With a nearly empty view the comparison at the end would prove little, so the knot has to be
  // visible first.
  ASSERT_GT(e2e::drawn_pixels(before), 3000);
  const struct {
    const char* line;
    const char* complaint;
  } cases[] = {
      {"zbuffer abc", "`abc' is not on or off: zbuffer on|off"},
      {"backface 2", "`2' is not on or off: backface on|off"},
      {"blend xx one", "unknown blending functions"},
      {"zfunc nosuch", "Unknown option."},
      {"fog nosuch", "unknown option `nosuch'"},
      {"cmask 1", "cmask needs three or four numbers"},
      {"light nosuch", "`nosuch' is not an option of light"},
      {"glop polygonmode q", "`q' is not an option of glop: fill, line, point"},
      {"clrfun x", "Unknown option."},
      {"head abc", "`abc' is not an option of head"},
      {"accbuffer abc", "`abc' is not an option of accbuffer"},
      {"vpshow sideways", "`sideways' is not an option of vpshow"},
      {"matrgb b x y z", "`x' is not a colour value"},
      {"alpha b x", "`x' is not an opacity from 0 to 1"},
      {"fly follow 99", "`99' is not a component of the link (only 0)"},
      {"blink nosuch.k other.k", "`nosuch.k' is not a knot file that can be found"},
      {"texture appmode q", "unknown texture application mode `q'"},
      {"show nosuch", "`nosuch' is not a display of show"},
      {"mcyl 0 -1", "`-1' is not a tube radius above 0"},
      {"rotate q 90", "`q' is not an option of rotate"},
  };
  // All the lines go to the same running program, so one picture at the end covers them together.
  // A wrong complaint lets the loop go on, while an unseen mark ends the test.
  for (const auto& c : cases) {
    const std::string said = run->type_and_collect(command, c.line);
    ASSERT_TRUE(run->last_mark_seen()) << c.line << "\n" << run->output();
    EXPECT_NE(said.find(c.complaint), std::string::npos) << c.line << " said:\n" << said;
    EXPECT_EQ(said.find("needs the windows"), std::string::npos) << c.line << " said:\n" << said;
  }
  // The right form of one of them still answers without a complaint.
  const std::string said = run->type_and_collect(command, "zbuffer on");
  EXPECT_EQ(said.find("***"), std::string::npos) << said;
  // No lines are typed for this second picture, so it shows the state left by the loop and by
  // "zbuffer on".
  EXPECT_EQ(differing_pixels(before, typed_picture({})), 0) << "the wrong lines changed the view";
}

}  // namespace
