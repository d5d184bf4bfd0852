/*
 * Walks the top-level X windows, picks the visible freeglut menus by title, and clears each with
 * exposure events on. A set of window and size pairs keeps a menu from being cleared again on
 * every call until the set is emptied.
 */
#include "shell/menu_redraw.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>

#include "core/program_mode.h"

namespace {
Display* menu_display = nullptr;
bool display_tried = false;
std::set<std::tuple<unsigned long, int, int>> shown_menus;  // window, width, height

Display* display() {
  if (display_tried) return menu_display;
  // Marked before the attempt, so a display that failed to open is not tried again at each tick.
  display_tried = true;
  const char* name = std::getenv("DISPLAY");
  if (name && *name) menu_display = XOpenDisplay(name);
  return menu_display;
}

bool is_menu_window(Display* d, Window w) {
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return false;
  const bool menu = std::strcmp(name, "freeglut menu") == 0;
  XFree(name);
  return menu;
}
}  // namespace

void redraw_new_menu_windows() {
  if (!graphics_on) return;
  Display* d = display();
  if (!d) return;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return;
  for (unsigned k = 0; k < n; ++k) {
    XWindowAttributes a;
    // Menus are override-redirect windows, so this test drops ordinary ones before their names are
    // fetched.
    if (!XGetWindowAttributes(d, children[k], &a) || !a.override_redirect || a.map_state != IsViewable) continue;
    if (!is_menu_window(d, children[k])) continue;
    if (!shown_menus.insert({children[k], a.width, a.height}).second) continue;
    // Width and height 0 from the origin mean the whole window; True asks for the Expose event.
    XClearArea(d, children[k], 0, 0, 0, 0, True);
  }
  if (children) XFree(children);
  XFlush(d);
}

void forget_menu_windows() { shown_menus.clear(); }
