#include "shell/window_commands.h"

#include <GL/freeglut.h>

#include <numeric>

#include "command/lua_command.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/window_table.h"

void resize_window(int slot, int width, int height, int x, int y, int count) {
  if (!graphics_on || root_window_mode) return;
  if (!make_window_current(slot)) return;
  const int w0 = glutGet(GLUT_WINDOW_WIDTH), h0 = glutGet(GLUT_WINDOW_HEIGHT);
  const int x0 = glutGet(GLUT_WINDOW_X), y0 = glutGet(GLUT_WINDOW_Y);
  int w = w0, h = h0, px = x0, py = y0;
  if (count >= 1) w = h = width;
  if (count >= 2) h = height;
  if (count == 3) px = py = x;
  if (count >= 4) {
    px = x;
    py = y;
  }
  if (w < 1) w = w0;
  if (h < 1) h = h0;
  const WindowRecord& record = window_table[static_cast<std::size_t>(slot)];
  if (par::Debug)
    print_message_string(format_text("resizing %s to size (%d, %d) at origin (%d, %d)\n", record.name.c_str(), w, h, px, py));
  if (px != x0 || py != y0 || par::Debug) {
    glutPostRedisplay();
    glutPositionWindow(px, py);
  }
  if (w != w0 || h != h0 || par::Debug) {
    glutPostRedisplay();
    glutReshapeWindow(w, h);
    if (resize_hook) resize_hook(w, h);
  }
  make_view_current();
}

namespace {
bool has_colon(const std::string& word) { return word.find(':') != std::string::npos; }

// A:B read from a word; false when it is not two integers around a colon.
bool read_ratio(const std::string& word, int* a, int* b) { return std::sscanf(word.c_str(), "%d:%d", a, b) == 2; }

// The view resized to an aspect ratio: the given side, the other from the ratio, the given side
// grown by one until the other is whole.
void resize_to_ratio(int a, int b, int side, bool side_is_height) {
  if (a < 1 || b < 1 || side < 20) {
    complain("!one or more absurd values given");
    return;
  }
  const int g = std::gcd(a, b);
  a /= g;
  b /= g;
  if (a > 20 || b > 20) {
    complain_with_two("!uncomfortable with an aspect ratio of %d:%d", a, b);
    return;
  }
  int width = 0, height = 0;
  if (side_is_height) {
    while (side * a % b != 0) ++side;
    height = side;
    width = side * a / b;
  } else {
    while (side * b % a != 0) ++side;
    width = side;
    height = side * b / a;
  }
  if (par::verbose)
    print_message_string(format_text("resize view window to %dx%d (%d:%d aspect ratio)\n", width, height, a, b));
  resize_window(0, width, height, 0, 0, 2);
}

void resize_command(CommandArgs& a) {
  if (!graphics_on) return;
  const std::string &w1 = a.words[1], &w2 = a.words[2];
  if (!has_colon(w1) && !has_colon(w2)) {
    // NAME W H X Y: the values present are counted.
    const int slot = window_index_by_name(w1, false);
    if (slot == kNoSuchWindow || slot == kAllWindows) return;
    resize_window(slot, a.ints[1], a.ints[2], a.ints[3], a.ints[4], a.argc - 1);
    return;
  }
  int ra = 0, rb = 0;
  if (has_colon(w1)) {
    if (!read_ratio(w1, &ra, &rb)) {
      complain("!one or more absurd values given");
      return;
    }
    int height = a.argc >= 2 ? a.ints[1] : 0;
    if (height < 1 && make_view_current()) height = glutGet(GLUT_WINDOW_HEIGHT);
    resize_to_ratio(ra, rb, height, true);
  } else {
    if (!read_ratio(w2, &ra, &rb)) {
      complain("!one or more absurd values given");
      return;
    }
    resize_to_ratio(ra, rb, a.ints[0], false);
  }
}
}  // namespace

void register_window_commands() {
  // The other window commands (winfo, wlayout, screen, vport, ...) join this list when built.
  register_command("resize", resize_command);
}
