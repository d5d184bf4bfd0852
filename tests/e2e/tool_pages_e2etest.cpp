// The tool pages of the control panel and the pop-up menus as users meet them: the real
// program under Xvfb, typed `panel` lines, buttons clicked by label, a right click sent with
// xdotool, and the files written read back by Ghostscript.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
using e2e::count_of;
using e2e::Skeinora;

constexpr const char* kView = "Skeinora Arena";

// The override-redirect windows (menus, tooltips) directly below the root, all of them or
// those mapped: their boxes (x, y, width, height on the root), in stacking order.
std::vector<std::array<int, 4>> menu_windows(bool mapped_only, std::vector<Window>* ids = nullptr) {
  std::vector<std::array<int, 4>> boxes;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return boxes;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    for (unsigned k = 0; k < n; ++k) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[k], &a) && a.override_redirect &&
          (!mapped_only || a.map_state == IsViewable)) {
        boxes.push_back({a.x, a.y, a.width, a.height});
        if (ids) ids->push_back(children[k]);
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(d);
  return boxes;
}
int override_redirect_windows(bool mapped_only) { return static_cast<int>(menu_windows(mapped_only).size()); }
std::vector<std::array<int, 4>> mapped_menu_boxes() { return menu_windows(true); }

class ToolPagesRun : public testing::Test {
 protected:
  void start(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"-start", "<started.sks"};
    args.insert(args.end(), extra.begin(), extra.end());
    run = std::make_unique<Skeinora>(args, e2e::started_script());
  }
  void start_with_windows() {
    start();
    ASSERT_TRUE(run->panel_and_command_up(panel, command)) << run->output();
  }
  bool type_and_wait(const std::string& line) { return run->type_and_wait(command, line); }
  // The number of widgets `panel info` lists for the page shown.
  int widgets_listed() {
    const std::string before = run->output();
    if (!type_and_wait("panel info")) return -1;
    const std::string out = run->output().substr(before.size());
    return static_cast<int>(count_of(out, " bytes.\n")) - 1;  // the total line ends alike
  }
  std::unique_ptr<Skeinora> run;
  Window panel = 0, command = 0;
};

TEST_F(ToolPagesRun, PagesAreBuiltOnceAtTheirFirstEntry) {
  start_with_windows();
  for (const char* page : {"comp", "export", "cons", "tc"}) {
    ASSERT_TRUE(type_and_wait(std::string("panel set ") + page)) << page;
    const int first = widgets_listed();
    ASSERT_TRUE(type_and_wait("panel set main"));
    ASSERT_TRUE(type_and_wait(std::string("panel set ") + page));
    EXPECT_EQ(widgets_listed(), first) << page;
    // Each page adds its own widgets to the tabs and the navigation row every page shows.
    EXPECT_GT(first, 30) << page;
  }
  const std::string out = run->output();
  EXPECT_EQ(count_of(out, "with \" auto create\" on, every slider change builds it again"), 2u) << out;
  EXPECT_NE(out.find("BUTTON  3 / 3  at"), std::string::npos) << out;  // a key of the keypad
  EXPECT_NE(out.find("RADIO BUTTON  x at"), std::string::npos) << out;  // the projection choice
}

TEST_F(ToolPagesRun, ComputationAndExportButtonsSayWhatTheyRunAndRunIt) {
  start_with_windows();
  ASSERT_TRUE(type_and_wait("knot number 2; panel set comp"));
  ASSERT_TRUE(type_and_wait("panel click writhe; panel click length; panel click \"linking number\""));
  ASSERT_TRUE(type_and_wait("panel click angle; panel click dowker; panel click writhe"));
  std::string out = run->output();
  EXPECT_EQ(count_of(out, "Clicking that button is equivalent to entering `"), 5u) << out;
  EXPECT_NE(out.find("entering `lnknum' into the Command Window"), std::string::npos) << out;
  // The sixth click runs its command without the notice.
  const std::string sixth = out.substr(out.rfind("clicking on writhe at"));
  EXPECT_EQ(sixth.find("Clicking that button"), std::string::npos) << sixth;
  EXPECT_NE(sixth.find("writhe is -3\n"), std::string::npos) << sixth;
  ASSERT_TRUE(type_and_wait("panel set export; panel click psout"));
  ASSERT_TRUE(run->wait_for_file("psout.eps"));
  out = run->output();
  EXPECT_NE(out.find("*** Executed command `psout'. Use this command in the\nSkeinora Command Window"),
            std::string::npos)
      << out;
  const std::string png = (run->work() / "psout.png").string();
  ASSERT_EQ(e2e::run_tool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r36",
                           "-sOutputFile=" + png, (run->work() / "psout.eps").string()}),
            0);
  EXPECT_TRUE(e2e::fs::exists(png));
  // An export that fails (a folder stands where its file would go) complains, and is not
  // announced as run.
  e2e::fs::create_directory(run->work() / "knot.jvx");
  ASSERT_TRUE(type_and_wait("panel click jvxout; panel click \"draw flat\""));
  out = run->output();
  EXPECT_EQ(out.find("*** Executed command `jvxout'"), std::string::npos) << out;
  EXPECT_NE(out.find("Use the `ncur' and `nseg' sliders to set the surface refinement.\n"), std::string::npos) << out;
  // The OBJ button writes the link's mesh without telling the user its command is deprecated.
  ASSERT_TRUE(type_and_wait("panel click objout"));
  ASSERT_TRUE(run->wait_for_file("knot.obj"));
  out = run->output();
  EXPECT_EQ(out.find("deprecated"), std::string::npos) << out;
  EXPECT_NE(out.find("*** Executed command `export knot'."), std::string::npos) << out;
  const std::string obj = e2e::read_text(run->work() / "knot.obj");
  EXPECT_GT(count_of(obj, "\nv "), 100u);
  EXPECT_GT(count_of(obj, "\nf "), 100u);
}

TEST_F(ToolPagesRun, KeypadAndConstructionButtonsBuildLinks) {
  start_with_windows();
  // The integer tangle 3, closed by its numerator: one component in the arena.
  ASSERT_TRUE(type_and_wait("panel set tc; panel click \" 3 \"; panel click \" N \"; info"));
  std::string out = run->output();
  EXPECT_NE(out.find("clicking on  N  at"), std::string::npos) << out;
  EXPECT_NE(out.find(" 1 component, 32 beads\n"), std::string::npos) << out;
  // The Constructions page starts at the (2, 3) torus knot of 100 beads.
  ASSERT_TRUE(type_and_wait("panel set cons; panel click create; info"));
  out = run->output();
  EXPECT_NE(out.find("clicking on create at"), std::string::npos) << out;
  EXPECT_NE(out.find(" 1 component, 100 beads\n"), std::string::npos) << out;
}

TEST_F(ToolPagesRun, TheCataloguePageShowsItsButtonsOnlyWithTheDecorativeCatalogue) {
  // A read path without the home's folders: the decorative catalogue is not found.
  setenv("SKEINORA_PATH", ".", 1);
  start_with_windows();
  unsetenv("SKEINORA_PATH");
  ASSERT_TRUE(type_and_wait("panel set cat; panel info"));
  EXPECT_EQ(run->output().find("c5/d5"), std::string::npos) << run->output();
  // The builder tries once: a catalogue installed later does not bring the page back.
  e2e::fs::create_directories(run->work() / "d3");
  std::ofstream(run->work() / "d3" / "0.k");
  ASSERT_TRUE(type_and_wait("panel set main; panel set cat; panel info"));
  EXPECT_EQ(run->output().find("c5/d5"), std::string::npos) << run->output();
}

TEST_F(ToolPagesRun, EveryDecorativeButtonOfTheCataloguePageLoadsAKnot) {
  start_with_windows();
  ASSERT_TRUE(type_and_wait("panel set cat; panel info"));
  std::string out = run->output();
  for (const char* label : {"BUTTON d3-d8/d3-d8", "BUTTON c5/d5/c5/d5", "BUTTON c8/c8", "RADIO BUTTON  basic",
                            "RADIO BUTTON  fitto 16"})
    EXPECT_NE(out.find(label), std::string::npos) << label << "\n" << out;
  // Each button, with the folders it may draw from.
  std::vector<std::pair<std::string, std::string>> buttons = {{"d3-d8", "d"}, {"c3-c8", "c"}, {"all", "cd"}};
  for (int n = 3; n <= 8; ++n) {
    const std::string c = "c" + std::to_string(n), d = "d" + std::to_string(n);
    buttons.insert(buttons.end(), {{d, "d"}, {c, "c"}, {c + "/" + d, "cd"}});
  }
  const Window view = run->window(kView);
  for (const auto& [label, letters] : buttons) {
    const std::size_t before = run->output().size();
    ASSERT_TRUE(type_and_wait("panel click \"" + label + "\"")) << label;
    const std::string part = run->output().substr(before);
    const std::size_t at = part.find("knot loaded from `");
    ASSERT_NE(at, std::string::npos) << label << "\n" << part;
    const std::string file = part.substr(at + 18, part.find('\'', at + 18) - at - 18);
    EXPECT_NE(letters.find(file[0]), std::string::npos) << label << " loaded " << file;
    if (label.find('-') == std::string::npos && label != "all") {
      EXPECT_EQ(file[1], label[1]) << label << " loaded " << file;
    }
    EXPECT_EQ(part.find("***"), std::string::npos) << label << "\n" << part;
  }
  // The last knot is drawn: a tube across the view.
  EXPECT_GT(e2e::drawn_pixels(run->settled_capture(view)), 5000);
}

TEST_F(ToolPagesRun, TheCataloguePageChoosesTheFolderThatKnotNumbersLoadFrom) {
  start_with_windows();
  ASSERT_TRUE(type_and_wait("panel set cat; panel info"));
  const std::string out = run->output();
  // The choice " basic| ms| mseq| mscl" from the top, four rows in the box that panel info gives.
  const std::vector<e2e::ListedWidget> ws = e2e::listed_widgets(out);
  const e2e::ListedWidget* basic = e2e::find_widget(ws, "radio", " basic");
  ASSERT_NE(basic, nullptr) << out;
  const double x = basic->x, y = basic->y, h = basic->h;
  const e2e::Geometry g = run->geometry(panel);
  const double pixels_per_unit = e2e::pixels_per_unit(g.width);
  const std::string id = std::to_string(panel);
  const std::pair<int, const char*> choices[] = {{1, "ms/4.1"}, {3, "mscl/4.1"}, {2, "mseq/4.1"}, {0, "4.1"}};
  for (const auto& [row, file] : choices) {
    const int px = static_cast<int>(std::lround((x + 3) * pixels_per_unit));
    const int py = static_cast<int>(std::lround(g.height - (y + h - (row + 0.5) * h / 4) * pixels_per_unit));
    e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(px), std::to_string(py), "sleep", "0.2",
                   "mousedown", "1", "sleep", "0.1", "mouseup", "1", "sleep", "0.3"});
    const std::size_t before = run->output().size();
    ASSERT_TRUE(type_and_wait("knot number 3; id")) << file;
    const std::string part = run->output().substr(before);
    EXPECT_NE(part.find(std::string("knot loaded from `") + file + "'"), std::string::npos) << file << "\n" << part;
    EXPECT_NE(part.find("the knot is 4_1"), std::string::npos) << file << "\n" << part;
  }
}

TEST_F(ToolPagesRun, ARightClickOnTheCommandWindowOpensTheMenu) {
  start_with_windows();
  ASSERT_EQ(override_redirect_windows(true), 0);
  const e2e::Geometry g = run->geometry(command);
  const std::string id = std::to_string(command);
  e2e::run_tool({"xdotool", "mousemove", "--window", id, std::to_string(g.width / 2), std::to_string(g.height / 2),
                 "sleep", "0.2", "click", "3"});
  EXPECT_TRUE(Skeinora::wait_until([] { return override_redirect_windows(true) > 0; }, 5));
  // The menu is drawn whole without the pointer moving over it: its first row (not black, as
  // a menu drawn before its window had its size shows) is the menu's face.
  std::vector<Window> ids;
  menu_windows(true, &ids);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_TRUE(Skeinora::wait_until(
      [&] {
        const RgbPicture pic = run->capture(ids[0]);
        return pic.width > 10 && e2e::count_pixels_in(pic, 2, 2, pic.width - 2, 8, [](int r, int g, int b) {
                                   return r + g + b < 60;
                                 }) < (pic.width - 4) * 6 / 4;
      },
      3));
  // A click outside closes it (Escape would reach the Command Window, which ends the program
  // on it); the program goes on.
  const Window view = run->window(kView);
  e2e::run_tool({"xdotool", "mousemove", "--window", std::to_string(view), "20", "20", "sleep", "0.2", "click", "1",
                 "sleep", "0.3"});
  EXPECT_TRUE(Skeinora::wait_until([] { return override_redirect_windows(true) == 0; }, 5));
  ASSERT_TRUE(type_and_wait("echo still here"));
}

TEST_F(ToolPagesRun, CreateLocalFromThePanelsMenuWritesTheStarterScriptOnce) {
  start_with_windows();
  // The menu's entries are rows of equal height inside a thin border: the root menu has nine
  // (Window Layout, Control Panel, WWW, YouTube, Manuals, Create Local, Lua, reset all, exit).
  auto row_centre = [](const std::array<int, 4>& box, int rows, int row) {
    const double h = (box[3] - 4) / static_cast<double>(rows);
    return std::pair<int, int>{box[0] + box[2] / 3, box[1] + 2 + static_cast<int>(h * row + h / 2)};
  };
  auto choose_create_local = [&] {
    e2e::run_tool({"xdotool", "mousemove", "--window", std::to_string(panel), "150", "400", "sleep", "0.2", "click",
                   "3"});
    std::vector<std::array<int, 4>> boxes;
    EXPECT_TRUE(Skeinora::wait_until([&] { return (boxes = mapped_menu_boxes()).size() == 1; }, 5));
    if (boxes.size() != 1) return;
    const auto [x, y] = row_centre(boxes[0], 9, 5);
    e2e::run_tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    EXPECT_TRUE(Skeinora::wait_until([&] { return (boxes = mapped_menu_boxes()).size() == 2; }, 5));
    for (const auto& box : boxes)
      if (box[3] < 100) {  // the submenu of three entries; skeinorarc.sks first
        const auto [sx, sy] = row_centre(box, 3, 0);
        e2e::run_tool({"xdotool", "mousemove", std::to_string(sx), std::to_string(sy), "sleep", "0.3", "click", "1"});
      }
  };
  choose_create_local();
  ASSERT_TRUE(run->wait_for_output("created `skeinorarc.sks' in current working directory\n")) << run->output();
  const std::string text = e2e::read_text(run->work() / "skeinorarc.sks");
  EXPECT_EQ(text.rfind("% created file ", 0), 0u) << text;
  EXPECT_NE(text.find("% A resource file of this working directory"), std::string::npos) << text;
  // Chosen again, it leaves the file alone.
  e2e::fs::resize_file(run->work() / "skeinorarc.sks", 5);
  choose_create_local();
  ASSERT_TRUE(run->wait_for_output("file `skeinorarc.sks' already exists")) << run->output();
  EXPECT_EQ(e2e::fs::file_size(run->work() / "skeinorarc.sks"), 5u);
}

TEST_F(ToolPagesRun, ExhibitModeHasNoMenus) {
  start({"-exhibit"});
  const Window view = run->window(kView);
  ASSERT_NE(view, 0u);
  ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
  EXPECT_EQ(override_redirect_windows(false), 0);
  const e2e::Geometry g = run->geometry(view);
  e2e::run_tool({"xdotool", "mousemove", "--window", std::to_string(view), std::to_string(g.width / 2),
                 std::to_string(g.height / 2), "sleep", "0.2", "click", "3", "sleep", "0.5"});
  EXPECT_EQ(override_redirect_windows(true), 0);
}
}  // namespace
