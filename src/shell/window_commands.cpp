/*
 * Command handlers that size, place, raise, clip and query the program's windows, mostly by way of
 * GLUT and a shared table of window records indexed by slot. A handler checks its arguments first,
 * then makes the target window current, because GLUT and OpenGL calls act on the current window,
 * and helpers that switch to another window switch back to the view (slot 0) at the end. Named
 * sizes, aspect ratios, preset layouts and screen moves all end in one resize routine that
 * compares the request with the known geometry. Cursor mode, tile mapping and the stack of saved
 * sizes persist between commands, and reset steps put the cursor and the tile mapping back to
 * their defaults.
 */
#include "shell/window_commands.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/lua_command.h"
#include "command/reset.h"
#include "core/clock.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/file_access.h"
#include "core/program_mode.h"
#include "core/atomic_output.h"
#include "render/camera.h"
#include "render/mouse_view.h"
#include "render/window_table.h"
#include "shell/windows.h"

// Only the first `count` of width, height, x and y are used, and the rest keep their present
// values. One value makes a square, and with three the x also serves as the y: 400, 300, 10 gives
// 400x300 at (10, 10). With count 0 nothing changes unless Debug is set.
void resize_window(int slot, int width, int height, int x, int y, int count) {
  if (!graphics_on || root_window_mode) return;
  if (!make_window_current(slot)) return;
  // The size as the reshape callbacks last recorded it: what the window system has told the
  // program, which a request still on its way has not changed yet.
  const WindowRecord& known = window_table[static_cast<std::size_t>(slot)];
  // A recorded size that is not positive is no use for comparison, so GLUT is asked instead. The
  // glutGet calls here depend on the slot having just been made current.
  const int w0 = known.width > 0 ? known.width : glutGet(GLUT_WINDOW_WIDTH);
  const int h0 = known.height > 0 ? known.height : glutGet(GLUT_WINDOW_HEIGHT);
  const int x0 = glutGet(GLUT_WINDOW_X), y0 = glutGet(GLUT_WINDOW_Y);
  int w = w0, h = h0, px = x0, py = y0;
  if (count >= 1) w = h = width;
  if (count >= 2) h = height;
  if (count == 3) px = py = x;
  if (count >= 4) {
    px = x;
    py = y;
  }
  // A width or height of zero or less means "leave this side as it is". Positions have no such
  // rule, since negative ones are legitimate.
  if (w < 1) w = w0;
  if (h < 1) h = h0;
  const WindowRecord& record = window_table[static_cast<std::size_t>(slot)];
  if (par::Debug)
    print_message_string(format_text("resizing %s to size (%d, %d) at origin (%d, %d)\n", record.name.c_str(), w, h, px, py));
  // Position and size are requested separately and only when they differ, so a pure move sends no
  // reshape. Debug forces both requests even when nothing changes.
  if (px != x0 || py != y0 || par::Debug) {
    glutPostRedisplay();
    glutPositionWindow(px, py);
  }
  if (w != w0 || h != h0 || par::Debug) {
    glutPostRedisplay();
    glutReshapeWindow(w, h);
    if (resize_hook) resize_hook(w, h);
  }
  // Callers expect the view to be current afterwards, whichever slot was resized.
  make_view_current();
}

namespace {
constexpr int kMaxSide = 32767;  // larger sides are refused before anything is computed

bool has_colon(const std::string& word) { return word.find(':') != std::string::npos; }

// A:B read from a word; false when it is not two integers around a colon.
bool read_ratio(const std::string& word, int* a, int* b) { return std::sscanf(word.c_str(), "%d:%d", a, b) == 2; }

// The view resized to an aspect ratio: the given side, the other from the ratio, the given side
// grown by one until the other is whole.
void resize_to_ratio(int a, int b, int side, bool side_is_height) {
  // The minimum of 20 also catches a zero or negative side typed by the user, since pixel_argument
  // lets those through.
  if (a < 1 || b < 1 || side < 20 || side > kMaxSide) {
    complain("!one or more absurd values given");
    return;
  }
  // Reducing first means the limit of 20 applies to the lowest terms: 1920:1080 becomes 16:9 and
  // is accepted. It also makes a and b coprime, which the loops below rely on to stop quickly.
  const int g = std::gcd(a, b);
  a /= g;
  b /= g;
  if (a > 20 || b > 20) {
    complain_with_two("!uncomfortable with an aspect ratio of %d:%d", a, b);
    return;
  }
  long long width = 0, height = 0, s = side;
  // With a and b coprime, the given side must grow to a multiple of the opposite ratio term, which
  // takes fewer than 20 steps. For 16:9 and height 100 the loop stops at 108, giving 192x108; for
  // 4:3 and width 502 it stops at 504, giving 504x378.
  if (side_is_height) {
    while (s * a % b != 0) ++s;
    height = s;
    width = s * a / b;
  } else {
    while (s * b % a != 0) ++s;
    width = s;
    height = s * b / a;
  }
  // The given side was within the limit, but growing it or deriving the other from it can pass the
  // limit, so both are checked again.
  if (width > kMaxSide || height > kMaxSide) {
    complain("!one or more absurd values given");
    return;
  }
  if (par::verbose)
    print_message_string(format_text("resize view window to %dx%d (%d:%d aspect ratio)\n", static_cast<int>(width),
                                     static_cast<int>(height), a, b));
  // Count 2 passes only the size, so the view keeps its position and the two zeros are ignored.
  resize_window(0, static_cast<int>(width), static_cast<int>(height), 0, 0, 2);
}

// Argument `index` as a side or a position in pixels, within what a window can have.
bool pixel_argument(const CommandArgs& a, int index, const char* what, int* out) {
  return integer_argument(a, index, -kMaxSide, kMaxSide, what, out);
}

// A colon in either of the first two words selects the ratio forms; otherwise the first word is a
// window name. If both words have a colon, the first is taken as the ratio and the second fails as
// a height.
void resize_command(CommandArgs& a) {
  if (!windows_needed("resize")) return;
  // words[0] is the command itself, so argument k, as the checking helpers count it, is words[k +
  // 1].
  const std::string &w1 = a.words[1], &w2 = a.words[2];
  if (!has_colon(w1) && !has_colon(w2)) {
    // NAME W H X Y: the values present are counted.
    const char* usage = "resize NAME [W [H [X [Y]]]], resize A:B [H] or resize W A:B";
    if (!argument_given(a, 0, "a window name or an aspect ratio") || !no_more_arguments(a, 5, usage)) return;
    int values[4] = {0, 0, 0, 0};
    const char* what[4] = {"a width", "a height", "an x position", "a y position"};
    for (int k = 1; k < a.argc; ++k)
      if (!pixel_argument(a, k, what[k - 1], &values[k - 1])) return;
    const int slot = window_index_by_name(w1, false);
    if (slot == kNoSuchWindow || slot == kAllWindows) return;
    // The name is not a dimension, hence argc - 1: `resize view 400 300` passes count 2 and leaves
    // the position alone.
    resize_window(slot, values[0], values[1], values[2], values[3], a.argc - 1);
    return;
  }
  if (!no_more_arguments(a, 2, "resize A:B [H] or resize W A:B")) return;
  int ra = 0, rb = 0;
  if (has_colon(w1)) {
    if (!read_ratio(w1, &ra, &rb)) {
      complain("!one or more absurd values given");
      return;
    }
    int height = 0;
    if (a.argc >= 2 && !pixel_argument(a, 1, "a height", &height)) return;
    // A height left out, or one below 1, falls back to the view's recorded height, so `resize 4:3`
    // keeps the height as nearly as the ratio allows.
    if (height < 1) height = window_table[0].height;
    resize_to_ratio(ra, rb, height, true);
  } else {
    if (!read_ratio(w2, &ra, &rb)) {
      complain("!one or more absurd values given");
      return;
    }
    int width = 0;
    if (!pixel_argument(a, 0, "a width", &width)) return;
    resize_to_ratio(ra, rb, width, false);
  }
}
}  // namespace

// ---- The other window commands ----
std::vector<std::pair<int, int>> window_size_stack;
// A tile number N given to `vport tile` is turned into factor * N + offset before it is placed.
// The last tile count is remembered so that a later count of 0 can reuse it.
int viewport_map_factor = 1, viewport_map_offset = 0, viewport_last_tiles = 0;

namespace {
// Until a mode has been stored, -1 matches none of the mode tests in set_cursor_mode, so
// reapplying it leaves the cursor alone outside vj_mode.
int stored_cursor_mode = -1;
constexpr int kMaxTiles = 1000;

// The slot is used as an index unchecked; callers must pass 0 to kWindowSlots - 1.
bool slot_open(int slot) {
  const WindowRecord& w = window_table[static_cast<std::size_t>(slot)];
  return w.open && w.id != kWindowNotCreated;
}

}  // namespace

// With `apply` below 1 the mode passed in is ignored and the stored one is applied again;
// otherwise the new mode is stored. Mode 0 shows the inherited cursor, mode 1 hides it except
// during drags, and mode 2 hides it during drags too. Without graphics the function returns before
// storing anything.
void set_cursor_mode(int mode, int apply) {
  if (!graphics_on || !make_view_current()) return;
  if (apply < 1)
    mode = stored_cursor_mode;
  else
    stored_cursor_mode = mode;
  // vj_mode overrides what is shown, but the requested mode has already been stored and can be
  // reapplied later.
  if (vj_mode) {
    glutSetCursor(GLUT_CURSOR_NONE);
    return;
  }
  // The view's drags show their own cursor in the normal modes and none in mode 2.
  if (mode == 0 || mode == 1) drag_cursor = GLUT_CURSOR_LEFT_RIGHT;
  if (mode == 2) drag_cursor = GLUT_CURSOR_NONE;
  if (mode == 0) glutSetCursor(GLUT_CURSOR_INHERIT);
  if (mode == 1 || mode == 2) glutSetCursor(GLUT_CURSOR_NONE);
  if (mode == 2 && shm_mode)
    for (int slot : {1, 2})
      if (make_window_current(slot)) glutSetCursor(GLUT_CURSOR_TEXT);
  make_view_current();
}

namespace {
void cursor_command(CommandArgs& a) {
  if (!windows_needed("cursor")) return;
  int mode = 0;
  if (a.argc >= 1 && (!integer_argument(a, 0, 0, 2, "a cursor mode", &mode) || !no_more_arguments(a, 1, "cursor [0|1|2]")))
    return;
  // The argument count doubles as the apply flag: a bare `cursor` passes 0 and reapplies the
  // stored mode, while `cursor 1` passes 1 and stores it.
  set_cursor_mode(mode, a.argc);
}

// One line a window, slot 9 down to 0: the script that puts the windows back.
bool save_window_layout(const std::string& given) {
  std::string name = given;
  // The size test comes first because the compare starts at size - 4, which would wrap around for
  // a shorter name. "lay" becomes "lay.sks", and "lay.sks" stays as it is.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".sks") != 0) name += ".sks";
  AtomicOutput out;
  if (!out.open(name)) return false;
  for (int slot = kWindowSlots - 1; slot >= 0; --slot) {
    if (!slot_open(slot)) continue;
    const WindowRecord& w = window_table[static_cast<std::size_t>(slot)];
    // The fields follow the NAME W H X Y order that resize_command reads, so running the file
    // restores both size and position. Changing either order breaks saved layouts.
    std::fprintf(out.file(), "resize %s %d %d %d %d\n", w.name.c_str(), w.width, w.height, w.x, w.y);
  }
  if (!out.commit()) return false;
  print_message_string(format_text("Window layout saved to file `%s'.\n", name.c_str()));
  return true;
}

void winfo_command(CommandArgs& a) {
  if (!windows_needed("winfo") || !no_more_arguments(a, 2, "winfo [FILE], winfo screen [FILE], winfo -arena TITLE or winfo -command TITLE"))
    return;
  if (a.argc == 2 && a.words[1] == "-arena") {
    set_window_title(0, a.words[2]);
    return;
  }
  if (a.argc == 2 && a.words[1] == "-command") {
    set_window_title(2, a.words[2]);
    return;
  }
  // The geometry is recorded before the listing and the saved layout read it from the table. The
  // title forms above return earlier because they need none of it.
  record_window_geometry();
  if (a.argc >= 1 && a.words[1] == "screen") {
    const std::string line = format_text("%d %d\n", screen_width(0), screen_height(0));
    // When a file is named it is written first, and a failed write also suppresses the printed
    // line.
    if (a.argc >= 2) {
      if (!write_whole_file_on_path(a.words[2], line, false)) return;
    }
    print_message_string(line);
    return;
  }
  print_message(format_text("Screen size = (%d, %d).\n", screen_width(0), screen_height(0)));
  for (int slot = kWindowSlots - 1; slot >= 0; --slot) {
    if (!slot_open(slot)) continue;
    const WindowRecord& w = window_table[static_cast<std::size_t>(slot)];
    print_message_string(format_text(
        "%s:  ID = %d, size = (%d, %d), orig = (%d, %d), min = (%.2f, %.2f), max = (%.2f, %.2f).\n", w.name.c_str(),
        w.id, w.width, w.height, w.x, w.y, w.xmin, w.ymin, w.xmax, w.ymax));
  }
  if (a.argc >= 1) save_window_layout(a.words[1]);
}

void switch_gl_feature(CommandArgs& a, bool on) {
  int slot = 0;
  if (a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a window slot", &slot)) return;
  // The range test must come before slot_open, which indexes the table with this value. Reading
  // the argument with the full int range leaves the refusal to this complaint.
  if (slot < 0 || slot >= kWindowSlots) {
    complain("!Bad value for parameter.");
    return;
  }
  if (!windows_needed(on ? "enable" : "disable") || !no_more_arguments(a, 2, "enable|disable WHAT [SLOT]")) return;
  if (!slot_open(slot)) {
    complain("!Window not opened.");
    return;
  }
  if (a.argc < 1) {
    complain("!Needs an argument.");
    return;
  }
  if (slot != 0) {
    complain("!only supported for View Window");
    return;
  }
  make_view_current();
  const std::string& w = a.words[1];
  auto set = [on](GLenum cap) { on ? glEnable(cap) : glDisable(cap); };
  if (match_option(w, "dithering")) {
    set(GL_DITHER);
  } else if (match_option(w, "normalize")) {
    set(GL_NORMALIZE);
  } else if (match_option(w, "blending")) {
    set(GL_BLEND);
  } else if (match_option(w, "lighting")) {
    set(GL_LIGHTING);
    // Lighting needs at least one light source switched on to have more than ambient effect.
    // Disabling lighting leaves light 0 enabled, which has no effect while lighting is off.
    if (on) glEnable(GL_LIGHT0);
  } else {
    print_message_string(format_text("Unknown option `%s'\n", w.c_str()));
  }
  glutPostRedisplay();
}
void enable_command(CommandArgs& a) { switch_gl_feature(a, true); }
void disable_command(CommandArgs& a) { switch_gl_feature(a, false); }

void wintest_command(CommandArgs& a) {
  if (!windows_needed("wintest") || !no_more_arguments(a, 0, "wintest")) return;
  for (int slot = kWindowSlots - 1; slot >= 0; --slot) {
    if (!slot_open(slot)) continue;
    // A copy, so the values printed and the values requested agree even if the table entry changes
    // while the window is being resized.
    const WindowRecord w = window_table[static_cast<std::size_t>(slot)];
    print_message(format_text("Resizing window %d (%s) to (%d, %d) at (%d, %d).\n", slot, w.name.c_str(), w.width,
                              w.height, w.x, w.y));
    resize_window(slot, w.width, w.height, w.x, w.y, 4);
  }
}

// Takes position before size, as the layout table lists them, and swaps them into the order of
// resize_window. A closed slot is skipped, so a layout works with whichever windows are open.
void place_if_open(int slot, int x, int y, int w, int h) {
  if (!graphics_on || !slot_open(slot)) return;
  resize_window(slot, w, h, x, y, 4);
  redisplay_window(slot);
}

void wlayout_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  static bool fullscreen_told = false;
  struct Layout {
    const char* word;
    int command[4], panel[4], view[4];  // x, y, width, height
  };
  static const Layout kLayouts[] = {
      {"right", {990, 614, 290, 388}, {990, 23, 290, 566}, {4, 23, 979, 979}},
      {"standard", {4, 877, 1271, 126}, {843, 23, 428, 825}, {4, 23, 826, 826}},
      {"left", {4, 614, 290, 388}, {4, 23, 290, 566}, {298, 23, 979, 979}},
  };
  const char* usage = "wlayout standard|right|left|fullscreen|compact|sstereo";
  if (!no_more_arguments(a, 1, usage)) return;
  // The layouts place windows that a run without graphics does not have.
  const bool places_windows = a.argc >= 1 && (match_option(w, "right") || match_option(w, "standard") ||
                                              match_option(w, "left") || match_option(w, "fullscreen") ||
                                              match_option(w, "compact") || match_option(w, "sstereo"));
  if (places_windows && !windows_needed("wlayout")) return;
  // Slots 2, 1 and 0 are the command, panel and view rectangles of a layout. These words are tried
  // before the ones below, in table order.
  for (const Layout& l : kLayouts)
    if (a.argc >= 1 && match_option(w, l.word)) {
      place_if_open(2, l.command[0], l.command[1], l.command[2], l.command[3]);
      place_if_open(1, l.panel[0], l.panel[1], l.panel[2], l.panel[3]);
      place_if_open(0, l.view[0], l.view[1], l.view[2], l.view[3]);
      record_window_geometry();
      return;
    }
  if (a.argc >= 1 && match_option(w, "fullscreen")) {
    if (!fullscreen_told) {
      fullscreen_told = true;
      print_message("\n\n\n **** Press the `End' key to return from fullscreen mode. ****\n\n");
      // The first time only, the program waits in place for about a second so that the message can
      // be read before the screen is covered.
      const double until = seconds_since_start() + 1.02;
      while (seconds_since_start() < until) {
      }
    }
    // A `pop` without a slot raises slot 0 last, so the view is on top when fullscreen is run.
    execute_command_line("pop");
    execute_command_line("fullscreen");
  } else if (a.argc >= 1 && match_option(w, "compact")) {
    // Each line gives W H X Y. The view spans x 6 to 406 and the panel starts at 407 and ends at
    // 617, which is also the right edge of the command window below them (6 + 611).
    execute_command_line("resize command 611 165 6 499");
    execute_command_line("resize cpanel 210 400 407 76");
    execute_command_line("resize view 400 400 6 76");
  } else if (a.argc >= 1 && match_option(w, "sstereo")) {
    run_own_script("sstereo_winfo.sks");
  } else if (a.argc >= 1 && match_option(w, "multiscreen")) {
    complain("!Not implemented yet.");
  } else {
    complain("!Unknown option, choose from: standard right left fullscreen compact");
  }
  record_window_geometry();
}

void scissor_command(CommandArgs& a) {
  if (!windows_needed("scissor") || !no_more_arguments(a, 4, "scissor [X Y [W [H]]]")) return;
  int values[4] = {0, 0, 0, 0};
  const char* what[4] = {"an x position", "a y position", "a width", "a height"};
  for (int k = 0; k < a.argc; ++k)
    if (!pixel_argument(a, k, what[k], &values[k])) return;
  if (!make_view_current()) return;
  // Fewer than two numbers give no corner to clip from, so clipping is switched off.
  if (a.argc < 2) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  const WindowRecord& v = window_table[0];
  const int x = values[0], y = values[1];
  // A size left out leaves the same margin on the opposite side: in a view 800 wide, x = 50 gives
  // 700. A size of 0 instead reaches the far edge, here 750.
  int w = a.argc >= 3 ? values[2] : v.width - 2 * x;
  int h = a.argc >= 4 ? values[3] : v.height - 2 * y;
  if (a.argc == 3) h = v.height - 2 * y;
  if (w == 0) w = v.width - x;
  if (h == 0) h = v.height - y;
  glEnable(GL_SCISSOR_TEST);
  // glScissor rejects negative sizes, so a corner too far in gives an empty rectangle instead of a
  // GL error. Its y is counted from the bottom of the window.
  glScissor(x, y, std::max(w, 0), std::max(h, 0));
}

// The screens the display has: one, the X screen, without a way to ask for more.
struct ScreenRecord {
  int x, y, width, height, ratio_w, ratio_h;
};
std::vector<ScreenRecord> list_screens() {
  std::vector<ScreenRecord> screens;
  if (!graphics_on) return screens;
  const int w = glutGet(GLUT_SCREEN_WIDTH), h = glutGet(GLUT_SCREEN_HEIGHT);
  // An unknown size gives an empty list, which also keeps the gcd below from being 0 and dividing
  // by it.
  if (w < 1 || h < 1) return screens;
  const int g = std::gcd(w, h);
  screens.push_back({0, 0, w, h, w / g, h / g});
  return screens;
}

void move_to_screen(const std::vector<ScreenRecord>& screens, int n) {
  if (n < 0 || n >= static_cast<int>(screens.size())) {
    complain_with_int("!no screen %d found!", n);
    return;
  }
  const ScreenRecord& s = screens[static_cast<std::size_t>(n)];
  print_message(format_text("moving to screen %d (%d x %d at %d, %d)\n", n, s.width, s.height, s.x, s.y));
  // Saved before the loop because moving slot 0 may change its record, and the other windows are
  // placed relative to the view's old x.
  const int view_x = window_table[0].x;
  for (int slot : {0, 1, 2}) {
    if (!slot_open(slot)) continue;
    const WindowRecord& w = window_table[static_cast<std::size_t>(slot)];
    // The view lands 4 pixels from the screen's left edge and the others keep their horizontal
    // distance from it. With the view at 100 and the panel at 939, a screen at x = 0 puts them at
    // 4 and 843. The recorded y is passed on without adding the screen's.
    resize_window(slot, w.width, w.height, s.x + 4 + (w.x - view_x), w.y, 4);
    redisplay_window(slot);
  }
}

void screen_command(CommandArgs& a) {
  const std::vector<ScreenRecord> screens = list_screens();
  if (graphics_on) record_window_geometry();
  if (a.argc < 1) {
    for (std::size_t k = 0; k < screens.size(); ++k) {
      const ScreenRecord& s = screens[k];
      print_message(format_text("%d: %d x %d (%d:%d, %.2f) at %d, %d\n", static_cast<int>(k), s.width, s.height,
                                s.ratio_w, s.ratio_h, static_cast<double>(s.width) / s.height, s.x, s.y));
    }
    return;
  }
  if (!no_more_arguments(a, 1, "screen [N|last|main]")) return;
  if (match_option(a.words[1], "last")) {
    // With no screens this passes -1, which move_to_screen refuses.
    move_to_screen(screens, static_cast<int>(screens.size()) - 1);
  } else if (match_option(a.words[1], "main")) {
    if (!screens.empty()) print_message(format_text("%dx%d\n", screens[0].ratio_w, screens[0].ratio_h));
  } else if (is_number_kind(a.kinds[0])) {
    int n = 0;
    if (!integer_argument(a, 0, INT_MIN, INT_MAX, "a screen number", &n)) return;
    move_to_screen(screens, n);
  } else {
    unknown_option(a, 0, "N, last, main");
  }
}

void push_pop_command(CommandArgs& a) {
  const bool push = a.words[0] == "push";
  if (!windows_needed(push ? "push" : "pop")) return;
  if (a.argc < 1) {
    // Slot 0 comes last so that the view ends on top. Each line carries a slot, so the nested
    // calls take the branch below and do not recurse again.
    for (const char* line : {"pop 1", "pop 2", "pop 0"}) execute_command_line(line);
    return;
  }
  int slot = 0;
  if (!integer_argument(a, 0, 0, kWindowSlots - 1, "a window slot", &slot) ||
      !no_more_arguments(a, 1, push ? "push [SLOT]" : "pop [SLOT]") || !make_window_current(slot))
    return;
  push ? glutPushWindow() : glutPopWindow();
  make_view_current();
}

void pixaspect_command(CommandArgs& a) {
  if (a.argc < 1) {
    print_message(format_text("Current pixel aspect ratio is %f = %f / %f, (x / y).\n", pixel_aspect[0] / pixel_aspect[1],
                              pixel_aspect[0], pixel_aspect[1]));
    return;
  }
  double x = 1, y = 1;
  if (!positive_real(a, 0, "a pixel aspect factor", &x) || (a.argc >= 2 && !positive_real(a, 1, "a pixel aspect factor", &y)) ||
      !no_more_arguments(a, 2, "pixaspect [X [Y]]"))
    return;
  // Stored only once both factors have been read, so a bad second one changes nothing. A Y left
  // out counts as 1.
  pixel_aspect[0] = x;
  pixel_aspect[1] = y;
  // Reshaping the view at its recorded size applies the new ratio at once; without graphics the
  // ratio is only stored.
  if (graphics_on && make_view_current()) reshape_view_window(window_table[0].width, window_table[0].height);
}

// Works in two passes: the first only parses and refuses bad input, the second changes state. Both
// test the option word, so a new option must be added to both.
void vport_command(CommandArgs& a) {
  if (!windows_needed("vport")) return;
  // Every number is read before the viewport changes.
  const std::string& option = a.words[1];
  int values[4] = {0, 0, 0, 0};
  const bool tile = option == "tile" || option == "stile";
  if (a.argc >= 1 && option == "reset") {
    if (!no_more_arguments(a, 1, "vport reset")) return;
  } else if (a.argc >= 1 && (option == "map" || tile)) {
    if (!no_more_arguments(a, 3, option == "map" ? "vport map FACTOR OFFSET" : "vport tile|stile K [N]")) return;
    for (int k = 1; k < a.argc; ++k)
      if (!integer_argument(a, k, INT_MIN, INT_MAX, k == 1 ? (tile ? "a tile number" : "a factor") : (tile ? "a number of tiles" : "an offset"), &values[k]))
        return;
  } else if (a.argc == 4) {
    const char* what[4] = {"a width", "a height", "an x position", "a y position"};
    for (int k = 0; k < 4; ++k)
      if (!pixel_argument(a, k, what[k], &values[k])) return;
  } else if (a.argc >= 1 && !is_number_kind(a.kinds[0])) {
    unknown_option(a, 0, "reset, map F O, tile K [N], stile K [N] or W H X Y");
    return;
  }
  if (!make_view_current()) return;
  pick_matrices_stale = 1;
  const WindowRecord& v = window_table[0];
  const std::string& w = a.words[1];
  // These start as the whole view, which is what `reset` hands to glViewport unchanged.
  long long x = 0, y = 0, width = v.width, height = v.height;
  if (a.argc >= 1 && w == "reset") {
    viewport_map_factor = 1;
    viewport_map_offset = 0;
    glDisable(GL_SCISSOR_TEST);
  } else if (a.argc >= 1 && w == "map") {
    viewport_map_factor = values[1];
    viewport_map_offset = values[2];
    print_message(format_text("Viewport mapping set to %d N + %d.\n", viewport_map_factor, viewport_map_offset));
    // The mapping takes effect at the next `tile` or `stile`; the present viewport stays.
    return;
  } else if (a.argc >= 2 && (w == "tile" || w == "stile")) {
    int n = a.argc >= 3 ? values[2] : 4;
    // N left out means 4, while an explicit 0 reuses the last accepted N, or 4 if there has been
    // none.
    if (a.argc >= 3 && n == 0) n = viewport_last_tiles > 0 ? viewport_last_tiles : 4;
    if (n < 1 || n > kMaxTiles) {
      complain("!Bad value for number of tiles.");
      return;
    }
    viewport_last_tiles = n;
    const long long tiles = static_cast<long long>(n) * n;
    // 64-bit arithmetic holds the product of any two ints. The absolute value and the remainder
    // bring the result into 0 to N * N - 1, so a number past the last tile wraps round: with N =
    // 4, 17 becomes 1.
    const long long number = std::llabs(static_cast<long long>(viewport_map_factor) * values[1] + viewport_map_offset) % tiles;
    // The view is cut into N by N tiles, numbered from the bottom left, row by row upwards. In an
    // 800x600 view with N = 4, tile 6 is 200x150 at column 2, row 1, so at (400, 150). Pixels left
    // over by the integer division stay outside the tiles.
    width = v.width / n;
    height = v.height / n;
    x = (number % n) * width;
    y = (number / n) * height;
    // A viewport does not confine glClear, but a scissor rectangle does, so `stile` keeps clears
    // inside the tile. The test stays enabled until something such as `vport reset` switches it
    // off.
    if (w == "stile") {
      glEnable(GL_SCISSOR_TEST);
      glScissor(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    }
  } else if (a.argc == 4) {
    x = values[2];
    y = values[3];
    // A width or height below 1 stretches from the given corner to the view's far edge.
    width = values[0] < 1 ? v.width - x : values[0];
    height = values[1] < 1 ? v.height - y : values[1];
    if (width > kMaxSide || height > kMaxSide || std::llabs(x) > kMaxSide || std::llabs(y) > kMaxSide) {
      complain("!one or more absurd values given");
      return;
    }
  } else {
    complain("!Needs more parameters.");
    return;
  }
  glViewport(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
  glutPostRedisplay();
  if (par::Debug)
    print_message(format_text("Setting view window viewport to size (%d, %d) at (%d, %d).\n", static_cast<int>(width),
                              static_cast<int>(height), static_cast<int>(x), static_cast<int>(y)));
}

void window_command(CommandArgs& a) {
  if (!windows_needed("window")) return;
  if (!argument_given(a, 0, "push or pop") || !no_more_arguments(a, 1, "window push|pop")) return;
  if (a.words[1] == "push") {
    if (!make_view_current()) return;
    window_size_stack.emplace_back(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
  } else if (a.words[1] == "pop") {
    if (window_size_stack.empty()) {
      print_message("nothing to pop\n");
      return;
    }
    const auto [w, h] = window_size_stack.back();
    // The entry is dropped before the reshape, so it is gone even if the view cannot be made
    // current. Only sizes are kept on the stack, not positions.
    window_size_stack.pop_back();
    if (make_view_current()) glutReshapeWindow(w, h);
  } else {
    complain_with_string("!unknown option `%s'", a.words[1].c_str());
  }
}

void clear_command(CommandArgs& a) {
  if (windows_needed("clear") && no_more_arguments(a, 0, "clear")) execute_command_line("#102 echo");
}
}  // namespace

void register_window_commands() {
  register_command("cursor", cursor_command);
  register_command("winfo", winfo_command);
  register_command("enable", enable_command);
  register_command("disable", disable_command);
  register_command("wintest", wintest_command);
  register_command("wlayout,wlay", wlayout_command);
  register_command("scissor", scissor_command);
  register_command("screen,screens", screen_command);
  // A comma separates names that share one handler; this one tells push from pop by words[0].
  register_command("push,pop", push_pop_command);
  register_command("pixaspect", pixaspect_command);
  register_command("resize", resize_command);
  register_command("vport", vport_command);
  register_command("window", window_command);
  register_command("clear", clear_command);
  // Passing 1 for `apply` also stores mode 0, so a later bare `cursor` does not bring back the
  // mode from before the reset.
  add_reset_step(ResetPlace::kWindowCallbacks, [] { set_cursor_mode(0, 1); });
  // The view's whole window again: no scissor, tiles numbered N, and unless the view is kept
  // the viewport (and the stereo camera) of the window's present size.
  add_reset_step(ResetPlace::kViewport, [] {
    viewport_map_factor = 1;
    viewport_map_offset = 0;
    if (!make_view_current()) return;
    glDisable(GL_SCISSOR_TEST);
    if (!keep_view_on_reset) reshape_view_window(0, 0);
  });
}
