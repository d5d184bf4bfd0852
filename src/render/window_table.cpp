/*
 * Holds the window records and turns a slot or name into calls on the right GLUT window. GLUT acts
 * on whichever window is current, so the redraw routines for a slot go through make_window_current
 * and post nothing when it refuses. Without graphics no GLUT call is made, and sizes come from the
 * overrides or a fixed default.
 */
#include "render/window_table.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"

std::array<WindowRecord, kWindowSlots> window_table;
std::array<bool (*)(), kWindowSlots> window_frame_drawers{};
const std::map<std::string, int> window_names = {{"view", 0},    {"arena", 0},   {"cpanel", 1}, {"panel", 1},
                                                 {"command", 2}, {"monitor", 2}, {"all", kAllWindows}};
const std::vector<std::string> layout_screen_sizes = {"1440x900",  "1680x1050", "1728x1117", "1920x1080",
                                                      "2720x1024", "3120x1050", "3120x1950"};
int screen_size[4] = {0, 0, 0, 0};
int view_size = 800;
double view_aspect = 1.0;

namespace {
int screen_width_override = 0, screen_height_override = 0;
constexpr int kHeadlessViewSide = 800;

bool valid_slot(int slot) { return slot >= 0 && slot < kWindowSlots; }

}  // namespace

void reset_window_table() {
  for (int k = 0; k < kWindowSlots; ++k) {
    window_table[static_cast<std::size_t>(k)] = WindowRecord{};
    window_table[static_cast<std::size_t>(k)].name = format_text("Window #%d", k);
  }
}

// Setter and getter in one: a nonzero argument is stored and 0 returned, so screen_width(1440)
// gives 0 and screen_width(0) then gives 1440. With neither override nor graphics the answer is 0,
// meaning unknown.
int screen_width(int override_width) {
  if (override_width) {
    screen_width_override = override_width;
    return 0;
  }
  if (screen_width_override) return screen_width_override;
  return graphics_on ? glutGet(GLUT_SCREEN_WIDTH) : 0;
}

int screen_height(int override_height) {
  if (override_height) {
    screen_height_override = override_height;
    return 0;
  }
  if (screen_height_override) return screen_height_override;
  return graphics_on ? glutGet(GLUT_SCREEN_HEIGHT) : 0;
}

int window_index_by_name(const std::string& name, bool quiet) {
  auto it = window_names.find(name);
  if (it != window_names.end()) return it->second;
  if (!quiet) {
    print_message(format_text("*** no window with name `%s'\nchoose from:", name.c_str()));
    for (const auto& [n, slot] : window_names) print_message(format_text(" %s", n.c_str()));
    print_message("\n");
  }
  return kNoSuchWindow;
}

bool make_window_current(int slot) {
  if (!graphics_on || !valid_slot(slot)) return false;
  const WindowRecord& w = window_table[static_cast<std::size_t>(slot)];
  if (!w.open || w.id == kWindowNotCreated) return false;
  if (glutGetWindow() != w.id) glutSetWindow(w.id);
  return true;
}

ViewContext::ViewContext() {
  // Before the view opens GLUT may not have started: no GLUT call then.
  if (!graphics_on || !view_window_open()) return;
  previous_ = glutGetWindow();
  ready_ = make_view_current();
}

ViewContext::~ViewContext() {
  // If the view was not made current there is nothing to undo. previous_ is 0 when no window was
  // current, and 0 is no window to go back to.
  if (ready_ && previous_ > 0 && glutGetWindow() != previous_) glutSetWindow(previous_);
}

void view_window_size(int* width, int* height) {
  const WindowRecord& v = window_table[0];
  // Both sides must be positive: a window that is open but not yet sized counts as unknown, and
  // the fallback replaces width and height together.
  bool real = graphics_on && v.open && v.width > 0 && v.height > 0;
  if (width) *width = real ? v.width : kHeadlessViewSide;
  if (height) *height = real ? v.height : kHeadlessViewSide;
}

void set_window_title(int slot, const std::string& title) {
  if (!graphics_on) return;
  if (slot == kAllWindows) {
    for (int k : {0, 1, 2}) set_window_title(k, title);
    return;
  }
  if (!valid_slot(slot)) return;
  int target = slot;
  // In root mode slot 0 becomes slot 3 while slots 1 and 2 are dropped, so kAllWindows sets the
  // root title once.
  if (root_window_mode && slot != 3) {
    if (slot != 0) return;
    target = 3;
  }
  const WindowRecord& w = window_table[static_cast<std::size_t>(target)];
  // The root window is taken on its id alone, whatever its open flag says.
  if (!w.open && target != 3) return;
  if (w.id == kWindowNotCreated) return;
  int current = glutGetWindow();
  glutSetWindow(w.id);
  glutSetWindowTitle(title.c_str());
  if (current) glutSetWindow(current);
}

void redisplay_window(int slot) {
  if (!graphics_on) return;
  // Set before the window check, so the mark is made even when the view is not open.
  if (slot == 0) par::dirty = 1;
  if (!make_window_current(slot)) return;
  glutPostRedisplay();
  // The view ends up current, not the window that was current before the call.
  if (slot != 0) make_view_current();
}

void redisplay_view() {
  if (!graphics_on) return;
  par::dirty = 1;
  if (make_view_current()) glutPostRedisplay();
}

void redisplay_view_alt() { redisplay_view(); }

void post_view_redisplay() {
  if (make_view_current()) glutPostRedisplay();
}

bool view_window_open() { return window_table[0].open && window_table[0].id != kWindowNotCreated; }

void post_redisplay() {
  if (graphics_on && glutGetWindow()) glutPostRedisplay();
}
