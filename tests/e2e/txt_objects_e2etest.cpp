// Texts and buttons over the view as users meet them: the real program under Xvfb, `txt`
// lines run from a start-up script and typed, buttons pressed with the mouse (xdotool), the
// panel zoomed inside the view, the overlay read back from an `imgout` image, and the
// exhibit's interrupt action moved by the pointer.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace {
using e2e::Skeinora;

constexpr const char* kView = "Skeinora Arena";
constexpr const char* kCommand = "Skeinora Command Window";

// Every option form, in one script; its printed lines are compared whole.
const std::string kCommandScript = R"(echo SECTION placement
txt init
txt 10 300 Title
txt 10 a2 "two lines lower"
txt r a beside
txt l a left-of
txt right
txt 200 200 R1
txt r a R2
txt l a R3
txt centre
txt r a C1
txt left
txt set ypos 300
txt 5 a pending
txt 5 a after
txt -10 -10 corner
txt c-20 c-30 centred
txt k k kplaced
txt list
echo SECTION quotes and option words
txt init
txt 30 30 "'a b'"
txt 30 30 "'x"
txt colo red
txt color 0 1 0
txt colour 0 0 1 0.5
txt col 10 20
txt list
echo SECTION buttons
txt init
txt 20 40 Go "echo went"
txt 20 60 One x
txt 20 80 Two "echo two"
txt buttons
txt click Go
txt click Nothing
txt group 3
txt group
txt 50 50 G3 "echo g3"
txt click G3 3
txt click G3 4
txt exec G3 3
txt exec G3
txt exec
txt group 3 off
txt list
txt group 3 o
txt group all toggle
txt list
txt replace Go Stop "echo stopped"
txt replace Gone Stop "echo stopped"
txt buttons
txt replace Stop Again
txt list
echo SECTION errors and deletes
txt font 9
txt font 4
txt awake x
txt awake t
txt init x
txt zork
txt delete a
txt list
txt 1 1 abc
txt 1 1 abd
txt 1 1 xyz
txt 1 1 last
txt delete fi
txt delete ab
txt delete match x
txt list
txt group g
txt 1 1 g1
txt 1 1 g2
txt delete group g
txt list
txt delete last
txt list
echo SECTION set forms
txt init
txt set name
txt set dowker
txt 1 1 first
txt set SKbuild
txt set selected
txt set name
txt set zork
txt list
txt push
txt group pushed
txt pop
txt group
txt pop
echo done
)";
// Compared whole with what kCommandScript prints, so a changed line in one needs its counterpart
// here. Positions depend on the entry before: a line step is 25, so `a2` after y 300 gives 250,
// and sideways placement leaves a gap of 16. `beside` starts at 10 + 83 + 16 = 109, past the 83
// wide entry before it, and `left-of`, 34 wide, at 109 - 16 - 34 = 59. The number after the
// parenthesis turns from 2 to 65538 for an entry whose group is switched off.
const std::string kCommandOutput = R"(SECTION placement
 *** option `r' not available for centre aligned txt objects
1/0: >Title< (10.000000, 300.000000, 0.050000) 2 23 0.00 ><
2/0: >two lines lower< (10.000000, 250.000000, 0.050000) 2 83 0.00 ><
3/0: >beside< (109.000000, 225.000000, 0.050000) 2 37 0.00 ><
4/0: >left-of< (59.000000, 200.000000, 0.050000) 2 34 0.00 ><
5/0: >R1< (200.000000, 200.000000, 0.050000) 2 15 0.00 ><
6/0: >R2< (231.000000, 175.000000, 0.050000) 2 15 0.00 ><
7/0: >R3< (200.000000, 150.000000, 0.050000) 2 15 0.00 ><
8/0: >C1< (0.000000, 125.000000, 0.050000) 2 16 0.00 ><
9/0: >pending< (5.000000, 300.000000, 0.050000) 2 45 0.00 ><
10/0: >after< (5.000000, 275.000000, 0.050000) 2 24 0.00 ><
11/0: >corner< (-10.000000, -10.000000, 0.050000) 2 36 1.00 ><
12/0: >centred< (-20.000000, -30.000000, 0.050000) 2 42 0.50 ><
13/0: >kplaced< (0.000000, 325.000000, 0.050000) 2 44 0.00 ><
SECTION quotes and option words
1/0: >a b< (30.000000, 30.000000, 0.050000) 2 18 0.00 ><
2/0: >'x< (30.000000, 30.000000, 0.050000) 2 9 0.00 ><
3/0: >20< (0.000000, 10.000000, 0.050000) 2 14 0.00 ><
SECTION buttons
Go|echo went
Two|echo two
went
 *** no button with label `Nothing' in group 
group 3
g3
 *** no button with label `G3' in group 4
g3
 *** wrong number of arguments
1/0: >Go< (20.000000, 40.000000, 0.050000) 2 16 0.00 >echo went<
2/0: >One< (20.000000, 60.000000, 0.050000) 2 24 0.00 ><
3/0: >Two< (20.000000, 80.000000, 0.050000) 2 23 0.00 >echo two<
4/3: >G3< (50.000000, 50.000000, 0.050000) 65538 16 0.00 >echo g3<
1/0: >Go< (20.000000, 40.000000, 0.050000) 65538 16 0.00 >echo went<
2/0: >One< (20.000000, 60.000000, 0.050000) 65538 24 0.00 ><
3/0: >Two< (20.000000, 80.000000, 0.050000) 65538 23 0.00 >echo two<
4/3: >G3< (50.000000, 50.000000, 0.050000) 65538 16 0.00 >echo g3<
no button found with label `Gone'
Stop|echo stopped
Two|echo two
G3|echo g3
1/0: >Stop< (20.000000, 40.000000, 0.050000) 65538 25 0.00 >echo stopped<
2/0: >One< (20.000000, 60.000000, 0.050000) 65538 24 0.00 ><
3/0: >Two< (20.000000, 80.000000, 0.050000) 65538 23 0.00 >echo two<
4/3: >G3< (50.000000, 50.000000, 0.050000) 65538 16 0.00 >echo g3<
5/3: >Again< (82.000000, 0.000000, 0.050000) 2 33 0.00 ><
SECTION errors and deletes
 *** invalid number, use from 0 to 6
 *** unknown option `x'
awake time is -1.1 seconds after timer
 *** unknown option `init'
 *** unknown option `zork'
9/3: >last< (1.000000, 1.000000, 0.050000) 2 28 0.00 ><
9/3: >last< (1.000000, 1.000000, 0.050000) 2 28 0.00 ><
SECTION set forms
 *** no txt objects to set
 *** knot is not named
1/0: >Skeinora Version 1.0220 (build 5092m)< (1.000000, 1.000000, 0.050000) 32770 218 0.00 ><
group 0
 *** nothing to pop
done
)";

// The log's lines from `from` on, prompts and empty lines left out.
std::string lines_from(const std::string& log, const std::string& from) {
  // Starts at the first occurrence of the marker, so whatever the program prints at start-up stays
  // out of the comparison. A log without the marker gives an empty string, which then fails
  // against the expected text.
  const std::size_t at = log.find(from);
  if (at == std::string::npos) return {};
  std::string out, line;
  std::istringstream in(log.substr(at));
  // A line that begins with the prompt is dropped whole, with anything that follows the prompt on
  // it. Each line kept gets a line end, even a last one that had none in the log.
  while (std::getline(in, line))
    if (!line.empty() && line.rfind("Skeinora>", 0) != 0) out += line + "\n";
  return out;
}

// The script runs from start-up with nothing typed, so its output comes in script order and can be
// compared as one text.
TEST(TxtCommand, EveryFormPlacesListsAndComplainsAsTyped) {
  Skeinora run({"-start", "<cmds.sks"}, {{"cmds.sks", kCommandScript}});
  // The line end in front makes the marker a whole line of its own. It is the script's last echo,
  // so everything before it has been printed by then.
  ASSERT_TRUE(run.wait_for_output("\ndone\n", 30)) << run.output();
  EXPECT_EQ(lines_from(run.output(), "SECTION placement"), kCommandOutput);
}

// The labels follow the knot while an ordinary text stays. The script lists the texts three times,
// after LABELS, AFTER and OFF, and the checks below read the log by these markers.
TEST(TxtCommand, CrossingLabelsGoWhenTheKnotChanges) {
  Skeinora run({"-start", "<k.sks"}, {{"k.sks", "torus 2 3 60\ntxt on\ntxt xing 1\nxing\necho LABELS\ntxt list\n"
                                                 "txt 5 5 stays\ntorus 2 5 60\necho AFTER\ntxt list\nxing\n"
                                                 "txt xing 0\necho OFF\ntxt list\necho done\n"}});
  ASSERT_TRUE(run.wait_for_output("\ndone\n", 30)) << run.output();
  const std::string out = run.output();
  // The part from LABELS up to AFTER. It should hold eight line ends: the marker's own, the six
  // labels, and one further line printed before AFTER.
  const std::string labels = out.substr(out.find("LABELS"), out.find("AFTER") - out.find("LABELS"));
  // Three crossings of the trefoil: a number and a sign each, in the crossing labels' group.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), '\n'), 1 + 6 + 1) << labels;
  EXPECT_NE(labels.find("1/1849920988: >1< ("), std::string::npos) << labels;
  EXPECT_NE(labels.find("6/1849920988: >-< ("), std::string::npos) << labels;
  // `stays` was added after six labels and so is number 7. It keeps that number once they are
  // gone, and standing directly behind the marker shows that no label is listed before it.
  EXPECT_NE(out.find("AFTER\n7/0: >stays< (5.000000, 5.000000, 0.050000) 2 29 0.00 ><\n"), std::string::npos) << out;
  // The second `xing` ran on the new knot before `txt xing 0`. With `done` directly behind the one
  // entry, none of its labels can be left in the list.
  EXPECT_NE(out.find("OFF\n7/0: >stays< (5.000000, 5.000000, 0.050000) 2 29 0.00 ><\ndone"), std::string::npos) << out;
}

// Each test gets a program of its own, started in SetUp and ended with the fixture. Tests type
// through type_and_wait and point through move_to, click_at and mouse, then judge by the whole log
// or by a picture of the view.
class ViewRun : public testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"},
                                     std::map<std::string, std::string>{{"started.sks", "echo e2e started\n"}});
    view = run->window(kView);
    command = run->window(kCommand);
    ASSERT_NE(view, 0u);
    ASSERT_NE(command, 0u);
    // The start-up script's echo shows that the program has got through the script before a test
    // types its first line.
    ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
    // Read once, and used by move_to and by the tests for their pixel rows; a test that resizes
    // the view would have to read it again.
    height = run->geometry(view).height;
  }
  bool type_and_wait(const std::string& line) {
    run->type_line(command, line);
    const std::string mark = "ran line " + std::to_string(++lines_typed);
    run->type_line(command, "echo " + mark);
    return run->wait_for_output(mark + "\n");
  }
  // xdotool steps in the view; y is measured from the view's bottom, as texts are placed.
  void mouse(const std::vector<std::string>& steps) {
    // All steps go to one xdotool run, which carries them out in order, pauses included. Its
    // result is not looked at, so a failed run shows only in the test's later checks.
    std::vector<std::string> args = {"xdotool"};
    args.insert(args.end(), steps.begin(), steps.end());
    e2e::run_tool(args);
  }
  // X counts y from the top, so a text placed at y 104 is reached at height - 104. The pause lets
  // the program take in the movement before a button step follows.
  std::vector<std::string> move_to(int x, int y_up) {
    return {"mousemove", "--window", std::to_string(view), std::to_string(x), std::to_string(height - y_up), "sleep",
            "0.2"};
  }
  void click_at(int x, int y_up) {
    std::vector<std::string> s = move_to(x, y_up);
    // Press and release are sent apart with a pause between, so the button is held for a moment;
    // the last pause leaves time for the release to be handled.
    for (const char* w : {"mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "0.3"}) s.push_back(w);
    mouse(s);
  }
  // Counts over the log since the program started, so expected numbers add up through a test and
  // an unchanged number means nothing new ran.
  std::size_t count(const std::string& text) const {
    const std::string out = run->output();
    std::size_t n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }

  std::unique_ptr<Skeinora> run;
  Window view = 0, command = 0;
  int height = 0;
  int lines_typed = 0;
};

TEST_F(ViewRun, ButtonsRunOnPressAndReleaseOverThemOnly) {
  // Helvetica 12: each label is well over 10 pixels wide, its box 5 below and 12 above y.
  ASSERT_TRUE(type_and_wait("txt on; txt 100 100 AAAA \"echo pressed A\"; txt 300 100 BBBB \"echo pressed B\""));
  // Ten pixels right of the text's start and 4 above its y, well inside a box that reaches from 95
  // to 112.
  click_at(110, 104);
  ASSERT_TRUE(type_and_wait("echo after A"));
  EXPECT_EQ(count("pressed A\n"), 1u) << run->output();
  // Pressed on one, released on the other: neither runs.
  std::vector<std::string> s = move_to(110, 104);
  for (const char* w : {"mousedown", "1", "sleep", "0.2"}) s.push_back(w);
  // The move goes into the same xdotool run as the press and the release, so button 1 is still
  // down when the pointer arrives on the other label.
  const std::vector<std::string> there = move_to(310, 104);
  s.insert(s.end(), there.begin(), there.end());
  for (const char* w : {"mouseup", "1", "sleep", "0.3"}) s.push_back(w);
  mouse(s);
  ASSERT_TRUE(type_and_wait("echo after drag"));
  EXPECT_EQ(count("pressed A\n"), 1u) << run->output();
  EXPECT_EQ(count("pressed B\n"), 0u) << run->output();
  // A hidden button, and every button while the overlay is off, are not hit.
  ASSERT_TRUE(type_and_wait("txt group 0 off"));
  click_at(110, 104);
  ASSERT_TRUE(type_and_wait("txt group 0 on; txt off"));
  click_at(310, 104);
  ASSERT_TRUE(type_and_wait("txt on"));
  // The same point as the click before it, now with the overlay on. This one must hit, which shows
  // that the earlier miss came from `txt off` and not from the place.
  click_at(310, 104);
  ASSERT_TRUE(type_and_wait("echo after all"));
  // Still the single run from the first click: a hit on the hidden button would make it two.
  EXPECT_EQ(count("pressed A\n"), 1u) << run->output();
  EXPECT_EQ(count("pressed B\n"), 1u) << run->output();
}

// The right-most column of a row that differs from the background, or -1.
int right_edge(const RgbPicture& pic, int row, const std::uint8_t* background) {
  // Rows count from the top of the picture. The three channel differences are summed, so against
  // 0x44 (68) a pixel of 70, 70, 70 gives 6 and passes as background, while 71, 70, 70 gives 7 and
  // is the edge. A picture of width 0 gives -1.
  for (int x = pic.width - 1; x >= 0; --x) {
    const std::uint8_t* p = &pic.rgb[3 * (static_cast<std::size_t>(row) * pic.width + x)];
    if (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 6)
      return x;
  }
  return -1;
}

TEST_F(ViewRun, ARightDragOf300PixelsDoublesThePanelInTheView) {
  ASSERT_TRUE(type_and_wait("txt subwindows on"));
  RgbPicture before;
  const std::uint8_t grey[3] = {0x44, 0x44, 0x44};
  const int row = height - 3;  // 3 pixels above the bottom, inside the backdrop
  // The wait's own result is not used: the last capture stays in `before`, and the check after it
  // fails if the panel never showed up.
  Skeinora::wait_until(
      [&] {
        before = run->capture(view);
        return before.width > 0 && right_edge(before, row, grey) >= 300;
      },
      5);
  // Scale 2 at first: 160 panel units are 320 pixels from the left edge.
  EXPECT_NEAR(right_edge(before, row, grey), 319, 1);
  // Pressed at (100, 100), the panel point (50, 50); at scale 4 it stays under the pointer,
  // so the panel spans from -100 to 540.
  std::vector<std::string> s = move_to(100, 100);
  for (const char* w : {"mousedown", "3", "sleep", "0.2"}) s.push_back(w);
  // The drag goes 300 pixels in three movements, each with its pause, while button 3 stays down.
  for (int x : {200, 300, 400}) {
    const std::vector<std::string> m = move_to(x, 100);
    s.insert(s.end(), m.begin(), m.end());
  }
  for (const char* w : {"mouseup", "3", "sleep", "0.3"}) s.push_back(w);
  mouse(s);
  RgbPicture after;
  // The limit of 500 lies between the old edge at 319 and the final one near 539, so a picture
  // from before the zoom does not end the wait.
  Skeinora::wait_until(
      [&] {
        after = run->capture(view);
        return after.width > 0 && right_edge(after, row, grey) > 500;
      },
      5);
  // The left edge is at 100 - 50 * 4 = -100 and the right one at -100 + 160 * 4 = 540, so the last
  // column covered is 539.
  EXPECT_NEAR(right_edge(after, row, grey), 539, 1);
}

TEST_F(ViewRun, TheOverlayIsInTheImageOutput) {
  // Over black the blended fill has known values: 0.6 * 0.25 * 255 is about 38, and the other two
  // channels come to 63 and 135 in the same way.
  ASSERT_TRUE(type_and_wait("background = 0"));
  ASSERT_TRUE(type_and_wait("txt on; txt fill on; txt font 4; txt 200 300 WWWWWWWW; imgout ov.png"));
  ASSERT_TRUE(run->wait_for_output("image written to file `ov.png'")) << run->output();
  RgbPicture pic;
  ASSERT_TRUE(test_images::read_png((run->work() / "ov.png").string(), pic));
  // The box below is given in view pixels, which fit the image only if it is as high as the view.
  ASSERT_EQ(pic.height, height);
  int white = 0, fill = 0, elsewhere = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const std::uint8_t* p = &pic.rgb[3 * (static_cast<std::size_t>(y) * pic.width + x)];
      // Image rows run from the top while texts are placed from the bottom, so row 0 becomes
      // height - 1.
      const int up = pic.height - 1 - y;
      // The box leaves a margin of 15 pixels left of and below the text's origin at (200, 300).
      const bool in_box = x >= 185 && x <= 360 && up >= 285 && up <= 330;
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) in_box ? ++white : ++elsewhere;
      // The fill colour (0.25, 0.41, 0.88) at alpha 0.6 over black.
      if (std::abs(p[0] - 38) < 6 && std::abs(p[1] - 63) < 6 && std::abs(p[2] - 135) < 6) in_box ? ++fill : ++elsewhere;
    }
  EXPECT_GT(white, 100);
  EXPECT_GT(fill, 500);
  // White and fill pixels outside the box share this counter, so zero means that neither colour
  // strays.
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(ViewRun, TheInterruptRunsOncePerFiredTimedFunction) {
  ASSERT_TRUE(type_and_wait("exhibit interrupt \"echo visitor\""));
  ASSERT_TRUE(run->wait_for_output("Exhibit interrupt action set to `echo visitor'.\n"));
  // Start-up's timed functions have fired: the first movement runs the action, the next not.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Three separate movements, of which only the first may run the action.
  mouse(move_to(400, 400));
  mouse(move_to(420, 420));
  mouse(move_to(440, 440));
  ASSERT_TRUE(type_and_wait("echo moved"));
  EXPECT_EQ(count("exhibit interrupted, executing `echo visitor'.\n"), 1u) << run->output();
  ASSERT_TRUE(type_and_wait("tfunction 0.1 \"echo fired\""));
  // The function must have fired before the pointer moves again, since its firing is what lets the
  // action run once more.
  ASSERT_TRUE(run->wait_for_output("fired\n"));
  mouse(move_to(400, 400));
  mouse(move_to(420, 420));
  ASSERT_TRUE(type_and_wait("echo moved again"));
  // The count includes the run from the first half, so two means one more run for the two later
  // movements.
  EXPECT_EQ(count("exhibit interrupted, executing `echo visitor'.\n"), 2u) << run->output();
}
}  // namespace
