// The control panel's widgets as `panel info` lists them, for the tests that read a page's
// layout: their rectangles, and the pairs whose drawn rectangles overlap; panel units in the
// panel window's pixels; and a fixture with the program started and its panel up.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_harness.h"

namespace e2e {
// One line of `panel info`: its kind, its label, its rectangle and the width of its text, in
// panel units (160 across, y upwards).
struct ListedWidget {
  std::string kind, label;
  double x = 0, y = 0, w = 0, h = 0, text = 0;
  double right() const { return x + w; }
  double top() const { return y + h; }
};

inline std::vector<ListedWidget> listed_widgets(const std::string& info) {
  std::vector<ListedWidget> out;
  std::istringstream in(info.substr(info.rfind("List of visible panel objects:\n") == std::string::npos
                                        ? 0
                                        : info.rfind("List of visible panel objects:\n")));
  std::string line;
  while (std::getline(in, line)) {
    ListedWidget w;
    std::size_t at = line.rfind(" at (");
    if (at == std::string::npos) continue;
    if (line.rfind("BUTTON ", 0) == 0) {
      w.kind = "button";
      // "OFF/ON": a button whose two labels are alike is listed as "L/L", a toggle by both.
      const std::string both = line.substr(7, at - 7);
      const std::size_t half = both.size() / 2;
      const bool alike = both.size() % 2 == 1 && both[half] == '/' && both.compare(0, half, both, half + 1) == 0;
      w.label = alike ? both.substr(0, half) : both.substr(0, both.find('/'));
    } else if (line.rfind("RADIO BUTTON ", 0) == 0) {
      w.kind = "radio";
      w.label = line.substr(13, at - 13);
    } else if (line.rfind("SLIDER ", 0) == 0) {
      w.kind = "slider";
      w.label = line.substr(7, at - 7);
    } else {
      continue;
    }
    if (std::sscanf(line.c_str() + at, " at (%lf, %lf), size (%lf, %lf), text %lf wide", &w.x, &w.y, &w.w, &w.h,
                    &w.text) == 5)
      out.push_back(w);
  }
  return out;
}

inline const ListedWidget* find_widget(const std::vector<ListedWidget>& ws, const std::string& kind, const std::string& label) {
  for (const ListedWidget& w : ws)
    if (w.kind == kind && w.label == label) return &w;
  return nullptr;
}

// The drawn rectangle: a radio group's or a button's text may reach past its box.
inline std::array<double, 4> drawn(const ListedWidget& w) {
  const double right = w.kind == "radio" ? std::max(w.right(), w.x + w.text) : w.right();
  return {w.x, w.y, right, w.top()};
}

// The pairs of widgets below the tab rows (the navigation row and the page's own) whose drawn
// rectangles overlap by more than a hair.
inline std::vector<std::string> overlaps(const std::vector<ListedWidget>& ws) {
  const ListedWidget* tab = find_widget(ws, "button", "Main");
  const double below = tab ? tab->y : 1e9;
  std::vector<std::string> found;
  for (std::size_t i = 0; i < ws.size(); ++i)
    for (std::size_t j = i + 1; j < ws.size(); ++j) {
      const auto a = drawn(ws[i]), b = drawn(ws[j]);
      if (a[1] >= below || b[1] >= below) continue;
      const double dx = std::min(a[2], b[2]) - std::max(a[0], b[0]), dy = std::min(a[3], b[3]) - std::max(a[1], b[1]);
      if (dx > 1 && dy > 1) found.push_back(ws[i].label + " / " + ws[j].label);
    }
  return found;
}

// The panel window's pixels per panel unit (the panel is 160 units across).
inline double pixels_per_unit(int panel_width) { return panel_width / 160.0; }

// The panel point (panel units, y upwards) as the panel window's pixel (rows from the top),
// each coordinate cut to its whole part.
inline std::pair<int, int> panel_pixel(const Geometry& g, double x, double y) {
  const double s = pixels_per_unit(g.width);
  return {static_cast<int>(x * s), static_cast<int>(g.height - y * s)};
}

// The program started on the start script, its control panel and Command Window up; page()
// types a line and lists the widgets shown after it.
class StartedPanel : public testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"}, started_script());
    ASSERT_TRUE(run->panel_and_command_up(panel, command)) << run->output();
  }
  std::vector<ListedWidget> page(const std::string& line) {
    const std::string out = run->type_and_collect(command, line + "; panel info");
    EXPECT_TRUE(run->last_mark_seen()) << run->output();
    return listed_widgets(out);
  }
  std::unique_ptr<Skeinora> run;
  Window panel = 0, command = 0;
};

}  // namespace e2e
