/*
 * Opens, sizes and draws the control panel's GLUT window, which is entry 1 of window_table.
 * Drawing works in panel units: the projection maps them to the window, and the pixel scales, in
 * units per pixel, convert bitmap text widths so that labels can be placed. A reshape updates the
 * sizes, scales and font, and the next frame notices the new size and has the button labels laid
 * out again. draw_control_panel makes the window current, draws the frame with the active widgets
 * and then swaps the buffers. The GL and GLUT calls act on the current window, so the panel's must
 * be current when they run.
 */
#include "shell/panel_window.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "command/line_executor.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "render/portals.h"
#include "render/window_table.h"
#include "shell/panel_input.h"
#include "shell/text_drawing.h"
#include "shell/windows.h"

int cpanel_drawing_enabled = 1;
int cpanel_mouse_enabled = 1;
// In radians; draw_cpanel_frame converts it to degrees for glRotated.
double cpanel_angle = 0;
void* cpanel_font = GLUT_BITMAP_HELVETICA_12;

namespace {
// Height over width, about 1.93.
constexpr double kPanelAspect = 827.0 / 429.0;
// The size at the last frame drawn; -1 matches no real size, so the first frame lays out the
// labels.
int drawn_width = -1, drawn_height = -1;

void to_stdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// While the panel's input is off every colour is drawn at half strength.
void panel_colour(PackedColour c, bool dimmable = true) {
  int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = (c >> 24) & 0xFF;
  if (dimmable && !cpanel_mouse_enabled) {
    // For example 0xEE becomes 0x77. Alpha is made opaque, so ghosted colours lose their
    // transparency while dimmed.
    r >>= 1, g >>= 1, b >>= 1;
    a = 255;
  }
  glColor4ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b), static_cast<GLubyte>(a));
}

void panel_text(const std::string& text, double x, double y) {
  // The stroke font has no place in the panel: while it is on, panel texts are not drawn.
  if (stroke_font_on) return;
  draw_string_in_font(cpanel_font, text.c_str(), x, y, 0.2);
}

void outline(double x, double y, double w, double h) {
  glBegin(GL_LINE_LOOP);
  glVertex2d(x, y);
  glVertex2d(x + w, y);
  glVertex2d(x + w, y + h);
  glVertex2d(x, y + h);
  glEnd();
}

// Draws 22 ridges on an upright cylinder of diameter 1, which the caller scales to the track and
// turns. Each ridge covers 30% of its step of about 16.4 degrees. The corners run
// counter-clockwise seen from outside, so with face culling on the ridges at the back are dropped.
void draw_thumbwheel() {
  constexpr int kRidges = 22;
  const double step = 2 * M_PI / kRidges;
  glBegin(GL_QUADS);
  for (int i = 0; i < kRidges; ++i) {
    const double a = i * step, b = a + 0.3 * step;
    glVertex3d(0.5 * std::sin(a), -0.5, 0.5 * std::cos(a));
    glVertex3d(0.5 * std::sin(b), -0.5, 0.5 * std::cos(b));
    glVertex3d(0.5 * std::sin(b), 0.5, 0.5 * std::cos(b));
    glVertex3d(0.5 * std::sin(a), 0.5, 0.5 * std::cos(a));
  }
  glEnd();
}

// Draws the value box of the slider being typed into: a white field, the text, and a red line as
// wide as a "0" under the cursor's place.
void draw_slider_entry(const PanelSlider& s) {
  const WindowRecord& w = window_table[1];
  glLineWidth(2);
  glColor3ub(255, 255, 255);
  glBegin(GL_QUADS);
  glVertex3d(s.value_x, s.value_y, 0.1);
  glVertex3d(s.value_x + s.value_width, s.value_y, 0.1);
  glVertex3d(s.value_x + s.value_width, s.value_y + s.value_height, 0.1);
  glVertex3d(s.value_x, s.value_y + s.value_height, 0.1);
  glEnd();
  const double tx = s.value_x + 1.02, ty = s.value_y + s.value_height / 3;
  glColor3ub(0, 0, 0);
  panel_text(cpanel_entry_text, tx, ty);
  const std::string before = cpanel_entry_text.substr(0, static_cast<std::size_t>(cpanel_entry_cursor));
  // The text before the cursor is measured in pixels and scaled to panel units: at 0.4 units a
  // pixel, 30 pixels move the cursor 12 units.
  const double cx = tx + bitmap_string_width(cpanel_font, before.c_str()) * w.pixel_scale_x;
  const double zero = bitmap_string_width(cpanel_font, "0") * w.pixel_scale_x;
  glColor3ub(255, 0, 0);
  glBegin(GL_LINES);
  glVertex3d(cx, ty - 0.7, 0.2);
  glVertex3d(cx + zero, ty - 0.7, 0.2);
  glEnd();
  glLineWidth(1);
}

// GL keeps the current colour, so a disabled slider sets the ghost colour once here and the later
// colour changes are skipped. Any new colour change must be guarded in the same way.
void draw_slider(const PanelSlider& s) {
  const bool enabled = *s.enabled != 0;
  panel_colour(enabled ? s.knob_colour : cpanel_colours.ghost);
  if (s.flags & kSliderThumbwheel) {
    glPushMatrix();
    glTranslated(s.track_x + s.track_width / 2, s.track_y + s.track_height / 2, 0);
    glScaled(s.track_width, s.track_height, 1);
    glRotated(s.wheel_angle, 0, 1, 0);
    draw_thumbwheel();
    glPopMatrix();
  } else {
    glRectd(s.knob_x, s.knob_y, s.knob_x + s.knob_width, s.knob_y + s.knob_height);
  }
  if (enabled) panel_colour(cpanel_colours.svalue, false);
  if (typed_slider() == &s) {
    draw_slider_entry(s);
  } else if (s.int_data) {
    const std::string text = format_text("%d", *s.int_data);
    // Centres the number in the 20 unit box, taking 2.5 units for a character: "100" starts (20 -
    // 7.5) / 2 = 6.25 units in.
    panel_text(text, s.value_x + (20 - 2.5 * static_cast<double>(text.size())) / 2, s.value_y + s.value_height / 3);
  } else {
    panel_text(slider_value_text(*s.data), s.value_x, s.value_y + s.value_height / 3);
  }
  if (enabled) panel_colour(cpanel_colours.label);
  panel_text(s.label, s.label_x, s.label_y + s.label_height / 3);
  if (enabled) panel_colour(cpanel_colours.sbox);
  outline(s.x, s.y, s.width, s.height);
}

// Centres both labels in whole pixels and converts the result to panel units. With 0.4 units a
// pixel, an area 24 units wide is 60 pixels, and a label of 40 pixels starts 0.4 * 20 / 2 = 4
// units in. The text height is taken as 1.6 times the width of an "x".
void place_button_labels(PanelButton& b) {
  const WindowRecord& w = window_table[1];
  const double sx = w.pixel_scale_x, sy = w.pixel_scale_y;
  const int n = static_cast<int>(std::lround(b.area_width / sx));
  b.on_label_x = b.area_x + sx * (n - bitmap_string_width(cpanel_font, b.label_on.c_str())) / 2;
  b.off_label_x = b.area_x + sx * (n - bitmap_string_width(cpanel_font, b.label_off.c_str())) / 2;
  b.on_label_y = b.off_label_y = b.area_y + (b.area_height - 1.6 * sy * bitmap_string_width(cpanel_font, "x")) / 2;
  // Plain labels start at the left edge instead, so stacked labels line up.
  if (b.plain) b.on_label_x = b.off_label_x = b.x;
}

void draw_button(PanelWidget& widget) {
  PanelButton& b = *widget.button;
  // Labels are measured only when the flag is set, not at every frame. Code that changes the label
  // text, the font or the window size must set it again.
  if (widget.relayout) {
    widget.relayout = 0;
    place_button_labels(b);
  }
  const bool on = b.shows_on();
  panel_colour(!*b.enabled ? cpanel_colours.ghost : (on ? b.fill_on : b.fill_off));
  if (!b.plain && !b.tab) glRectd(b.x, b.y, b.x + b.width, b.y + b.height);
  panel_colour(on ? b.label_colour_on : b.label_colour_off);
  panel_text(b.shown_label(), on ? b.on_label_x : b.off_label_x, on ? b.on_label_y : b.off_label_y);
  if (b.tab) {
    // The tab of the page shown stays open towards its page.
    glBegin(current_cpanel_page == b.arg ? GL_LINE_STRIP : GL_LINE_LOOP);
    // The corner order matters: the path starts at the bottom right and ends at the bottom left,
    // so the edge that GL_LINE_STRIP leaves out is the bottom one.
    glVertex2d(b.x + b.width, b.y);
    glVertex2d(b.x + 0.9 * b.width, b.y + 0.9 * b.height);
    glVertex2d(b.x + 0.1 * b.width, b.y + 0.9 * b.height);
    glVertex2d(b.x, b.y);
    glEnd();
  }
}

// The corners run counter-clockwise from the bottom, so a filled diamond survives face culling.
void diamond(GLenum mode, double cx, double cy, double half) {
  glBegin(mode);
  glVertex2d(cx, cy - half);
  glVertex2d(cx + half, cy);
  glVertex2d(cx, cy + half);
  glVertex2d(cx - half, cy);
  glEnd();
}

void draw_radio(const PanelRadio& r) {
  const bool enabled = *r.enabled != 0;
  const PackedColour ghost = cpanel_colours.ghost;
  for (int i = 0; i < r.item_count; ++i) {
    // Rows count up from the bottom while item 0 belongs at the top: with three rows of 4 units,
    // item 0 starts 8 units up and item 2 at 0.
    const double row = r.row_height * (r.item_count - 1 - i);
    const double cx = r.x + r.marker_width / 2, cy = r.y + r.row_height / 2 + row;
    const double o = r.outer_half, n = r.inner_half;
    // The target is a bit mask for both styles, so an exclusive group with its third item chosen
    // holds 4, not 2. Items from 31 on have no usable bit in an int and are never drawn as
    // selected.
    const bool selected = i < 31 && (*r.target & (1 << i));
    if (r.style == kRadioExclusive) {
      panel_colour(enabled ? cpanel_colours.rbborder : ghost);
      diamond(GL_LINE_LOOP, cx, cy, o);
      if (selected) {
        panel_colour(enabled ? cpanel_colours.rbfill : ghost);
        diamond(GL_QUADS, cx, cy, n);
      }
    } else if (r.style == kRadioCheckBoxes) {
      panel_colour(enabled ? cpanel_colours.rbborder : ghost);
      outline(cx - o, cy - o, 2 * o, 2 * o);
      if (selected) {
        panel_colour(enabled ? cpanel_colours.rbfill : ghost);
        glRectd(cx - n, cy - n, cx + n, cy + n);
      }
    }
    panel_colour(enabled ? cpanel_colours.label : ghost);
    panel_text(r.labels[static_cast<std::size_t>(i)], r.x + r.marker_width, r.y + row + r.label_row_height / 3);
  }
}

void set_panel_projection() {
  const WindowRecord& w = window_table[1];
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(w.xmin, w.xmax, w.ymin, w.ymax, -50, 50);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A zero width or height keeps the old scale, which avoids a division by zero.
void update_pixel_scales(WindowRecord& w) {
  if (w.width > 0) w.pixel_scale_x = (w.xmax - w.xmin) / w.width;
  if (w.height > 0) w.pixel_scale_y = (w.ymax - w.ymin) / w.height;
}
}  // namespace

// Chooses the window's place and size and the panel units it shows. Two screen cases have fixed
// values and ignore x_limit; otherwise the width is 429, scaled down on screens up to 1282 wide. A
// 1024 by 800 screen gives 343 by 661.
PanelPlacement control_panel_placement(int screen_w, int screen_h, int x_limit) {
  PanelPlacement p;
  if (screen_w == 1440 && screen_h == 900) {
    p.x = 813, p.chosen_width = 344, p.chosen_height = 663;
  } else if (screen_h <= 776) {
    p.x = 633, p.chosen_width = 283, p.chosen_height = 545;
  } else {
    p.chosen_width = screen_w <= 1282 ? screen_w * 429 / 1280 : 429;
    p.chosen_height = p.chosen_width * 827 / 429;
    p.x = std::min(screen_w - p.chosen_width - 8, x_limit);
  }
  p.width = p.chosen_width;
  p.height = p.chosen_height;
  if (p.width > 428 || p.height > 825) {
    p.width = std::min(p.width, 428);
    p.height = std::min(p.height, 825);
  }
  const double w0 = p.chosen_width > 0 ? p.chosen_width : 1;
  // The units are divided by the chosen width, not the final one, so a window cut to the limits
  // shows slightly less of the panel at the same scale. 429 by 827 becomes 428 by 825, with xmax
  // about 159.6 and ymax about 307.7.
  p.xmax = kPanelWidth * p.width / w0;
  p.ymax = kPanelWidth * p.height / w0;
  return p;
}

// Returns false and leaves the outputs alone when the ratio is within a factor of 1.1 of the
// wanted one or a size is below 1. Otherwise it keeps either the width or the height, whichever
// gives the smaller area: 400 by 400 offers 400 by 771 or 207 by 400, and the second wins.
bool panel_aspect_fix(int width, int height, int* new_width, int* new_height) {
  if (width < 1 || height < 1) return false;
  const double ratio = static_cast<double>(height) / width / kPanelAspect;
  if (ratio >= 1 / 1.1 && ratio <= 1.1) return false;
  const int a = static_cast<int>(std::lround(width * kPanelAspect));
  const int b = static_cast<int>(std::lround(height / kPanelAspect));
  int w = width, h = a;
  if (static_cast<long long>(height) * b < static_cast<long long>(width) * a) {
    w = b;
    h = height;
  }
  // The smallest window, still close to the panel's ratio.
  if (w < 40) {
    w = 40;
    h = 77;
  }
  *new_width = w;
  *new_height = h;
  return true;
}

// Gives fewer decimals to larger numbers so that the text fits the value box: 0.05 shows as
// 0.0500, 3.14159 as 3.14, 25 as 25.0 and 250 as 250. Infinities, NaN and values from a million up
// use the short %.3g form.
std::string slider_value_text(double v) {
  if (v >= 1000000 || !std::isfinite(v)) return format_text("%.3g", v);
  int decimals = 4;
  if (v != 0) decimals = std::clamp(4 - static_cast<int>(std::log10(std::fabs(v)) + 2), 0, 4);
  // Builds the format itself, such as "  %6.2f"; a negative number gets one column more for its
  // sign.
  const std::string format = format_text("  %%%1d.%1df", v < 0 ? 7 : 6, decimals);
  return format_text(format.c_str(), v);
}

void* panel_font_for_width(int width) {
  if (width < 387) return GLUT_BITMAP_HELVETICA_10;
  if (width < 517) return GLUT_BITMAP_HELVETICA_12;
  return GLUT_BITMAP_HELVETICA_18;
}

// Leaves the bitmap font as it is while the stroke font is on.
void choose_cpanel_font(int width) {
  if (!stroke_font_on) cpanel_font = panel_font_for_width(width);
}

void open_control_panel_window(int x_limit) {
  if (!graphics_on) return;
  cpanel_on = 1;
  cpanel_last_subpanel.fill(1);
  // The page with bit number 9 opens first on subpanel mask 8, not on 1 like the others.
  cpanel_last_subpanel[9] = 8;
  WindowRecord& w = window_table[1];
  PanelPlacement p;
  if (root_window_mode) {
    const WindowRecord& root = window_table[3];
    const int side = root_subwindow_side(root.width);
    // In root window mode the panel takes the strip to the right of the first side pixels. Both
    // sizes are at least 2, so the division for ymax is safe from zero.
    p.x = side;
    p.chosen_width = p.width = std::max(2, root.width - side);
    p.chosen_height = p.height = std::max(2, side);
    p.xmax = kPanelWidth;
    p.ymax = kPanelWidth * static_cast<double>(p.height) / p.width;
  } else {
    p = control_panel_placement(screen_size[0], screen_size[1], x_limit);
  }
  w.open = 1;
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
  if (root_window_mode) {
    w.id = glutCreateSubWindow(window_table[3].id, p.x, 0, p.width, p.height);
  } else {
    glutInitWindowPosition(p.x, 15);
    glutInitWindowSize(p.width, p.height);
    w.id = glutCreateWindow("Skeinora Control Panel");
  }
  // The limits must be set before set_panel_projection and before the reshape call, which both
  // read them.
  w.xmin = w.ymin = 0;
  w.xmax = p.xmax;
  w.ymax = p.ymax;
  set_panel_projection();
  glEnable(GL_CULL_FACE);
  glutDisplayFunc(draw_control_panel);
  glutReshapeFunc(reshape_control_panel);
  glutMouseFunc(cpanel_mouse);
  glutMotionFunc(cpanel_motion);
  glutKeyboardFunc(cpanel_keyboard);
  glutSpecialFunc(cpanel_special_key);
  // Called directly to fill in the window's size and pixel scales before the first frame; the
  // zeros only skip the viewport call.
  reshape_control_panel(0, 0);
  glutPostRedisplay();
  cpanel_font = GLUT_BITMAP_HELVETICA_12;
  // Runs before the first page is selected, so widgets that these commands add to page 1 are in
  // its active list.
  execute_command_line("tfunc .2 <@interface/init.sks");
  select_cpanel_page(1, 1);
  make_view_current();
}

// Does nothing while the panel is shown in the view, where set_cpanel_view_size sets the size. The
// recorded size comes from GLUT rather than from the arguments, which serve only the viewport.
void reshape_control_panel(int width, int height) {
  if (!graphics_on || cpanel_in_view) return;
  WindowRecord& w = window_table[1];
  if (width >= 1 && height >= 1) glViewport(0, 0, width, height);
  w.width = glutGet(GLUT_WINDOW_WIDTH);
  w.height = glutGet(GLUT_WINDOW_HEIGHT);
  w.x = glutGet(GLUT_WINDOW_X);
  w.y = glutGet(GLUT_WINDOW_Y);
  w.viewport_width = w.width;
  w.viewport_height = w.height;
  update_pixel_scales(w);
  w.name = "cpanel";
  choose_cpanel_font(w.width);
}

// Takes sizes in pixels, rounds them and does the work of a reshape without asking GLUT. The panel
// limits stay, so only the units per pixel change.
void set_cpanel_view_size(double width, double height) {
  WindowRecord& w = window_table[1];
  w.width = static_cast<int>(std::lround(width));
  w.height = static_cast<int>(std::lround(height));
  relayout_all_widgets();
  update_pixel_scales(w);
  choose_cpanel_font(w.width);
}

void fix_control_panel_aspect() {
  if (!graphics_on) return;
  static int count = 0, previous_ms = -100000;
  const int now = glutGet(GLUT_ELAPSED_TIME);
  // Counts calls that follow each other within 20 seconds; a longer pause starts the count again.
  // The start value of previous_ms makes the first call do so too.
  if (now - previous_ms > 20000) count = 0;
  ++count;
  if (par::Debug) {
    to_stdout(format_text("iii: %d %d %d\n", now, previous_ms, count));
    if (count > 5) {
      previous_ms = now;
      to_stdout("Ignoring fix_control_panel_aspect ().\n");
      return;
    }
  }
  previous_ms = now;
  int w = 0, h = 0;
  if (!panel_aspect_fix(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT), &w, &h)) return;
  if (par::Debug) to_stdout(format_text("Reshaping control panel to (%d, %d).\n", w, h));
  // Only asks for the new size; the recorded size and scales follow when GLUT calls
  // reshape_control_panel.
  glutReshapeWindow(w, h);
}

// Draws the hook's content first, so it lies under the widgets, then the active widgets in
// creation order. The text size is shared with the rest of the program, so it is restored at the
// end.
void draw_cpanel_widgets() {
  glNormal3d(0, 0, 1);
  if (cpanel_draw_hook) cpanel_draw_hook(current_cpanel_page);
  const double saved_size = view_font_size;
  view_font_size = 3.0;
  for (PanelWidget* w = active_panel_widgets; w; w = w->next_active) {
    if (w->hidden) continue;
    if (w->slider)
      draw_slider(*w->slider);
    else if (w->button)
      draw_button(*w);
    else if (w->radio)
      draw_radio(*w->radio);
  }
  view_font_size = saved_size;
}

// Returns false when nothing was drawn, which tells the caller not to swap the buffers.
bool draw_cpanel_frame() {
  if (!graphics_on || !cpanel_on || !cpanel_drawing_enabled || cpanel_in_view) return false;
  const WindowRecord& w = window_table[1];
  // The reshape callback does not flag the labels itself, so a new size is noticed here.
  if (w.width != drawn_width || w.height != drawn_height) {
    relayout_all_widgets();
    drawn_width = w.width;
    drawn_height = w.height;
  }
  const PackedColour bg = cpanel_colours.bgcolour;
  glClearColor((bg & 0xFF) / 255.0f, ((bg >> 8) & 0xFF) / 255.0f, ((bg >> 16) & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glPushMatrix();
  if (cpanel_angle != 0) {
    const double cx = (w.xmin + w.xmax) / 2, cy = (w.ymin + w.ymax) / 2;
    // Moves the centre to the origin, turns and moves back, so the panel turns about its own
    // middle.
    glTranslated(cx, cy, 0);
    glRotated(cpanel_angle * 180 / M_PI, 0, 0, 1);
    glTranslated(-cx, -cy, 0);
  }
  draw_cpanel_widgets();
  glPopMatrix();
  // Drawn after the matrix is restored, so cpanel_angle does not turn the portals.
  display_portals(current_cpanel_page);
  return true;
}

void draw_control_panel() {
  if (!cpanel_wanted || !graphics_on) return;
  if (!make_window_current(1)) return;
  // With lighting on, GL would ignore the glColor calls that give the widgets their colours.
  if (glIsEnabled(GL_LIGHTING)) {
    to_stdout("draw_control_panel(): lighting got enabled!!  turning it off...");
    glDisable(GL_LIGHTING);
  }
  if (!draw_cpanel_frame()) return;
  // The swap acts on the current window, so it must come before the view is made current again.
  glutSwapBuffers();
  make_view_current();
}

