/*
 * Keeps a list of drawing objects entered by vpshow and draws them, or a square grid, flat over
 * the view. Moves and lines keep the words they were typed as; their numbers are worked out at
 * draw time, and again only when the view's size or the list has changed. The command itself
 * therefore only edits the list and sets flags. Its draw option empties the list, so it has to
 * come before the moves and lines it is to show.
 */
#include "render/viewport_overlay.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/grids_frames.h"
#include "render/window_table.h"

std::vector<ViewportObject> viewport_objects;
int viewport_mode = 0;
bool viewport_debug = false;

namespace {
double viewport_extent[2] = {0, 0};
// Starts true so that the first draw resolves the words. Whatever alters the list must set it
// again, or new moves and lines would keep their initial coordinates of 0.
bool viewport_objects_changed = true;
double viewport_pen[2] = {0, 0};
bool reset_hook_added = false;

int prefix_code(char c) {
  switch (c) {
    case 'p': return 1;
    case '<': return 2;
    case '>': return 3;
    default: return 0;
  }
}

void view_extents(double* w, double* h) {
  const WindowRecord& r = window_table[0];
  int vw = r.viewport_width, vh = r.viewport_height;
  // No usable viewport is recorded for the view: fall back to the window size, which is 800 by 800
  // without graphics.
  if (vw <= 0 || vh <= 0) view_window_size(&vw, &vh);
  *w = vw;
  *h = vh;
}

void draw_viewport_lines() {
  if (viewport_debug) {
    std::printf("size of com is %d\n", static_cast<int>(viewport_objects.size()));
    std::fflush(stdout);
  }
  for (const ViewportObject& o : viewport_objects) {
    switch (o.kind) {
      case 1:
        viewport_pen[0] = o.a;
        viewport_pen[1] = o.b;
        break;
      case 2:
        // One begin and end pair per line, because glLineWidth is not allowed between them and a
        // width object may follow a line.
        glBegin(GL_LINES);
        glVertex3d(viewport_pen[0], viewport_pen[1], 0);
        glVertex3d(o.a, o.b, 0);
        glEnd();
        viewport_pen[0] = o.a;
        viewport_pen[1] = o.b;
        break;
      case 3:
        glColor3d(o.a, o.b, o.c);
        break;
      case 4:
        glLineWidth(static_cast<float>(o.a));
        break;
      default:
        break;
    }
  }
}

void append(unsigned kind, const std::string& x, const std::string& y, double a = 0, double b = 0, double c = 0) {
  ViewportObject o;
  o.kind = kind;
  o.x_word = x;
  o.y_word = y;
  o.a = a;
  o.b = b;
  o.c = c;
  viewport_objects.push_back(o);
  viewport_objects_changed = true;
}

constexpr const char* kVpshowForms =
    "vpshow none | grid | draw | moveto X Y | lineto X Y | width W | colour R G B | colour COLOUR | debug";

// The option and its words, read before anything is appended.
bool vpshow_words_valid(const CommandArgs& a) {
  if (a.argc == 0) return true;
  const std::string& w1 = a.words[1];
  if (w1 == "none" || w1 == "grid" || w1 == "draw" || w1 == "debug") return no_more_arguments(a, 1, kVpshowForms);
  if (w1 == "moveto" || w1 == "lineto") {
    for (int k = 1; k <= 2; ++k) {
      if (!argument_given(a, k, format_text("two coordinates: vpshow %s X Y", w1.c_str()).c_str())) return false;
      bool ok = true;
      // Only ok matters here, so the extent of 1 is arbitrary; the real one is applied at draw
      // time.
      parse_viewport_coordinate(a.words[static_cast<std::size_t>(k) + 1], 1, &ok);
      if (!ok) {
        complain(format_text("!`%s' is not a coordinate (N, pN per cent, <N or >N pixels from an edge): %s",
                             a.words[static_cast<std::size_t>(k) + 1].c_str(), kVpshowForms));
        return false;
      }
    }
    return no_more_arguments(a, 3, kVpshowForms);
  }
  if (w1 == "width") {
    double width = 0;
    return positive_real(a, 1, "a line width", &width) && no_more_arguments(a, 2, kVpshowForms);
  }
  if (w1 == "colour") {
    if (a.argc == 2) {
      int r, g, b;
      double fr, fg, fb;
      return parse_colour_rgb(a.words[2], &r, &g, &b, &fr, &fg, &fb) != 0;
    }
    if (a.argc != 4) {
      complain(format_text("!vpshow colour needs three numbers or a colour: %s", kVpshowForms));
      return false;
    }
    return number_arguments(a, 1, kVpshowForms);
  }
  return unknown_option(a, 0, kVpshowForms);
}

void vpshow_command(CommandArgs& a) {
  if (!vpshow_words_valid(a) || !windows_needed("vpshow")) return;
  // The hook is added at the first accepted vpshow and just once, however often the command runs.
  if (!reset_hook_added) {
    add_reset_hook(clear_viewport_objects, nullptr);
    reset_hook_added = true;
  }
  par::dirty = 1;
  const std::string& w1 = a.words[1];
  if (a.argc == 0 || w1 == "none") {
    viewport_mode = 0;
  } else if (w1 == "grid") {
    viewport_mode = 1;
  } else if (w1 == "draw") {
    viewport_mode = 2;
    viewport_objects.clear();
    viewport_pen[0] = viewport_pen[1] = 0;
    viewport_objects_changed = true;
  } else if (w1 == "moveto" || w1 == "lineto") {
    append(w1 == "moveto" ? 1 : 2, a.words[2], a.words[3]);
  } else if (w1 == "width") {
    append(4, "", "", a.doubles[1]);
  } else if (w1 == "colour") {
    // A named colour keeps its word, and update_viewport_objects fills in the three numbers. A
    // numeric one has an empty word, which tells the update to leave its values alone.
    append(3, a.argc == 2 ? a.words[2] : std::string(), "", a.doubles[1], a.doubles[2], a.doubles[3]);
  } else if (w1 == "debug") {
    viewport_debug = !viewport_debug;
  }
}
}  // namespace

// Extent 800 spans -800 to 800, two units to a pixel: `p75' gives 800 * (150 / 100 - 1) = 400,
// `<20' gives 40 - 800 = -760, `>20' gives 760, and `120' stays 120. The plain form ignores the
// extent, so it keeps its distance from the centre when the window is resized.
double parse_viewport_coordinate(const std::string& word, double extent, bool* ok) {
  const int kind = word.empty() ? 0 : prefix_code(word[0]);
  std::string rest;
  for (char c : word)
    if (c != '<' && c != '>' && c != 'p') rest += c;
  char* end = nullptr;
  const double v = std::strtod(rest.c_str(), &end);
  if (ok) *ok = end != rest.c_str();
  switch (kind) {
    case 1: return extent * (2 * v / 100 - 1);
    case 2: return 2 * v - extent;
    case 3: return extent - 2 * v;
    default: return v;
  }
}

void update_viewport_objects() {
  for (ViewportObject& o : viewport_objects) {
    if (o.kind == 1 || o.kind == 2) {
      o.a = parse_viewport_coordinate(o.x_word, viewport_extent[0], nullptr);
      o.b = parse_viewport_coordinate(o.y_word, viewport_extent[1], nullptr);
    } else if (o.kind == 3 && !o.x_word.empty()) {
      int r, g, b;
      parse_colour_rgb(o.x_word, &r, &g, &b, &o.a, &o.b, &o.c);
    }
  }
}

void draw_viewport_objects() {
  if (viewport_debug) {
    std::printf("draw_viewport_objects");
    std::fflush(stdout);
  }
  double w, h;
  view_extents(&w, &h);
  // Exact comparison is enough: both sides come from whole pixel counts with no arithmetic in
  // between.
  if (w != viewport_extent[0] || h != viewport_extent[1] || viewport_objects_changed) {
    viewport_extent[0] = w;
    viewport_extent[1] = h;
    update_viewport_objects();
    viewport_objects_changed = false;
  }
  // Placed after the update, so the coordinates are worked out even without graphics.
  if (!graphics_on) return;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-w, w, -h, h, -5, 5);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Colour, line width, lighting and depth test are changed below; saving them keeps the changes
  // from reaching whatever is drawn next.
  glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glColor3d(1, 1, 1);
  glLineWidth(1);
  if (viewport_mode == 1) {
    // The smaller side sets the scale on both axes, so the squares stay square: at 800 by 600, s =
    // 600 * 0.095803 = 57.48.
    const double s = std::min(w, h) * 0.095803;
    glScaled(s, s, s);
    draw_square_grid(grid_settings.major_colour, grid_settings.minor_colour, par::grmajor, par::grminor, par::grsize);
  } else if (viewport_mode == 2) {
    draw_viewport_lines();
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  // The matrix mode is not among the pushed attributes, so it is set by hand.
  glMatrixMode(GL_MODELVIEW);
}

void clear_viewport_objects() {
  viewport_mode = 0;
  viewport_objects.clear();
  viewport_objects_changed = true;
}

void register_vpshow_commands() { register_command("vpshow", vpshow_command); }
