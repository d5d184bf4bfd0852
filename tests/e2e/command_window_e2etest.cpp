// The Command Window read as users read it: lines wider than the window wrap instead of
// running past its right edge (the first line and `help' among them), and Page Up and Down,
// Shift with the arrows and the mouse wheel scroll back through what was printed. The real
// program under Xvfb, keys typed and the wheel turned with xdotool, the window captured.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "e2e_harness.h"
#include "started_view.h"

namespace {
// The console's geometry with its default font (9 by 15): text starts 9 pixels in, rows sit
// 21 pixels apart from y = 9 up (window coordinates, upwards).
constexpr int kLeft = 9, kGlyph = 9, kFirstRow = 9, kRowSpacing = 21;

bool is_text(const RgbPicture& pic, int x, int y) {
  const std::uint8_t* p = &pic.rgb[static_cast<std::size_t>(3 * (y * pic.width + x))];
  return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// The characters of each row the window shows whole, top row first: from the rightmost text
// pixel of the row's band (0 for an empty row).
std::vector<int> row_lengths(const RgbPicture& pic) {
  std::vector<int> lengths;
  for (int base = kFirstRow; base + 11 < pic.height; base += kRowSpacing) {
    int right = -1;
    for (int y = pic.height - 1 - (base + 11); y <= pic.height - 1 - (base - 3); ++y)
      for (int x = 0; x < pic.width; ++x)
        if (is_text(pic, x, y)) right = std::max(right, x);
    lengths.insert(lengths.begin(), right < kLeft ? 0 : (right - kLeft) / kGlyph + 1);
  }
  return lengths;
}

// Text pixels in the last columns of the window: a line cut at the right edge leaves some.
long text_at_right_edge(const RgbPicture& pic) {
  long n = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = pic.width - 3; x < pic.width; ++x) n += is_text(pic, x, y);
  return n;
}

// Thirty lines of x, one to thirty long, the longest last.
std::string staircase_script() {
  std::string s;
  for (int n = 1; n <= 30; ++n) s += "echo " + std::string(static_cast<std::size_t>(n), 'x') + "\n";
  return s;
}

class CommandWindowText : public e2e::StartedView {
 protected:
  void SetUp() override {
    start("tfunction 1.1 \"echo e2e started\"\n", {{"staircase.sks", staircase_script()}});
  }
  RgbPicture shown() { return run->settled_capture(command); }
  RgbPicture after_key(const std::string& key) {
    run->press_key(command, key);
    return shown();
  }
  // A notch of the wheel over the Command Window: button 4 away from the user, 5 towards.
  RgbPicture after_wheel(int button) {
    const std::string id = std::to_string(command);
    e2e::run_tool({"xdotool", "mousemove", "--window", id, "300", "60", "sleep", "0.2", "click", std::to_string(button),
                   "sleep", "0.2"});
    return shown();
  }
};

// From the first line on, nothing is cut at the right edge: the line where help is, every page
// of `help' and the bottom again each keep their text inside the window.
TEST_F(CommandWindowText, LongLinesWrapAndEveryPageOfHelpCanBeRead) {
  const RgbPicture first = shown();
  ASSERT_GT(first.width, 0);
  EXPECT_EQ(text_at_right_edge(first), 0) << "the first line runs past the right edge";
  const std::string help = type("help");
  ASSERT_NE(help.find(" torus "), std::string::npos) << help;
  const RgbPicture bottom = shown();
  EXPECT_EQ(text_at_right_edge(bottom), 0);
  // Page by page to the top of what was printed: `help' and the lines before it.
  std::vector<RgbPicture> pages = {bottom};
  for (int k = 0; k < 20; ++k) {
    const RgbPicture page = after_key("Page_Up");
    if (page.rgb == pages.back().rgb) break;  // the top
    pages.push_back(page);
    EXPECT_EQ(text_at_right_edge(page), 0) << "page " << k + 1;
  }
  // Its 38 lines, some wrapped, fill more than six pages of five rows.
  EXPECT_GE(pages.size(), 8u);
  // As many pages down come back to the bottom; a typed key shows the input line at once.
  RgbPicture back;
  for (std::size_t k = 1; k < pages.size(); ++k) back = after_key("Page_Down");
  EXPECT_TRUE(back.rgb == bottom.rgb);
  after_key("Page_Up");
  EXPECT_EQ(row_lengths(after_key("a")).back(), static_cast<int>(std::string("Skeinora> a").size()));
}

// Scrolled back by a page, Shift with an arrow and the wheel, the window shows the rows above
// as they were printed, and comes back down to where it was.
TEST_F(CommandWindowText, PageKeysShiftArrowsAndTheWheelScrollBack) {
  type("<staircase.sks");
  const RgbPicture bottom = shown();
  const std::vector<int> rows = row_lengths(bottom);
  ASSERT_EQ(rows.size(), 6u);
  // The three longest lines, the marker line with its echo, and the input line.
  EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 3), (std::vector<int>{28, 29, 30}));
  // Back a page (the six rows shown but one): the lines of 23 to 28.
  const auto staircase = [](int top) {
    std::vector<int> want;
    for (int n = top; n < top + 6; ++n) want.push_back(n);
    return want;
  };
  EXPECT_EQ(row_lengths(after_key("Page_Up")), staircase(23));
  EXPECT_EQ(row_lengths(after_key("shift+Up")), staircase(22));
  EXPECT_EQ(row_lengths(after_wheel(4)), staircase(19));
  EXPECT_EQ(row_lengths(after_wheel(5)), staircase(22));
  EXPECT_EQ(row_lengths(after_key("shift+Down")), staircase(23));
  EXPECT_TRUE(after_key("Page_Down").rgb == bottom.rgb);
}
}  // namespace
