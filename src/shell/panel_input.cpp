/*
 * Turns mouse and key events into actions on the control panel's widgets. A press finds the widget
 * under the point, notes it in the shared held record and sets cpanel_drag_state; motion and
 * release then follow that state, not what lies under the pointer. Events come either from the
 * panel's own window, in pixels that window_to_panel converts, or from a panel inside the view,
 * already in panel units, and both ways meet in the same handlers. A double click on a slider's
 * value starts typing, and while that state lasts the keys edit cpanel_entry_text instead of going
 * to the console.
 */
#include "shell/panel_input.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "command/command_files.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/window_table.h"
#include "shell/clipboard.h"
#include "shell/keyboard_input.h"
#include "shell/panel_main_pages.h"
#include "shell/panel_window.h"

// Tells which pointer in held is in force: slider while dragging or typing, button or radio during
// their presses.
int cpanel_drag_state = kDragIdle;
double slider_double_click_interval = 0.204;
std::string cpanel_entry_text;
// An insertion point from 0 to the length of the text; every edit of the text has to keep it in
// that range.
int cpanel_entry_cursor = 0;
// Called through a pointer, so that another time source can be put in its place.
double (*panel_input_clock)() = seconds_since_start;

namespace {
// What a press must remember for the events that follow it. The pointers are borrowed: the widgets
// own the blocks.
struct HeldWidgets {
  PanelSlider* slider = nullptr;  // dragged, or typed into
  PanelButton* button = nullptr;
  PanelRadio* radio = nullptr;
  double last_x = 0, last_y = 0;
  PackedColour saved_knob = 0;
  PackedColour saved_fill_on = 0, saved_fill_off = 0;
  int radio_item = 0;
  double radio_cx = 0, radio_cy = 0;
  bool radio_missed = true;
  // Lies further before time 0 than the double-click interval, so a first press at time 0 is not
  // taken for a second click.
  double last_slider_press = -1.02;
  double measure_x = 0, measure_y = 0;
} held;

// Digits and the point stop at this length; a leading minus is not counted against it and can make
// a ninth character.
constexpr std::size_t kEntryDigits = 8;

void redisplay_panel() { redisplay_window(1); }

// The sliders are synced before the redraw, so that it shows values changed by a callback or by
// typing.
void refresh_after_change() {
  if (!cpanel_on) return;
  sync_all_sliders();
  redisplay_panel();
}

void debug_to_stdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// The edges are left out, so a point on the border shared by two boxes is in neither.
bool strictly_inside(double px, double py, double x, double y, double w, double h) {
  return x < px && px < x + w && y < py && py < y + h;
}

// The marker test of a radio press and release against the held item's centre.
bool on_marker(const PanelRadio& r, double px, double py) {
  const double dx = px - held.radio_cx, dy = py - held.radio_cy, o = r.outer_half;
  if (r.style == kRadioCheckBoxes) return std::fabs(dx) <= o && std::fabs(dy) <= o;
  if (r.style == kRadioExclusive) return dx * dx + dy * dy <= o * o;
  return true;
}

void set_top_side_cursor() {
  if (graphics_on) glutSetCursor(GLUT_CURSOR_TOP_SIDE);
}

// GLUT defines the modifiers only while an input callback runs, so this is of use only from there.
bool shift_held() { return graphics_on && (glutGetModifiers() & GLUT_ACTIVE_SHIFT); }

// A held widget that has gone (widgets are never removed, so this cannot happen) drops the hold.
template <class Block>
Block* held_or_reset(Block* block, const char* what) {
  // The caller gets the null back and must return at once; the drag state is idle again by then.
  if (!block) {
    std::fputs(format_text("the_%s is null\n", what).c_str(), stdout);
    cpanel_drag_state = kDragIdle;
  }
  return block;
}

void report_impossible_state(bool in_view) {
  if (in_view)
    complain_at_source_line("THIS CAN'T HAPPEN!", __LINE__, "panel");
  else
    complain_at_source_line(format_text("THIS CAN'T HAPPEN! (pw is %d)", cpanel_drag_state).c_str(), __LINE__, "panel");
}
}  // namespace

// The state is tested as well because held.slider can outlast the typing: Enter and Escape change
// the state and leave the pointer.
PanelSlider* typed_slider() { return cpanel_drag_state == kDragTyping ? held.slider : nullptr; }

void reset_panel_input() {
  held = HeldWidgets{};
  cpanel_drag_state = kDragIdle;
  cpanel_entry_text.clear();
  cpanel_entry_cursor = 0;
}

void window_to_panel(int x, int y, double* px, double* py) {
  const WindowRecord& w = window_table[1];
  // Window pixels count down from the top and panel units up from the bottom. In a window 400 high
  // at 0.25 units per pixel, pixel row 100 becomes 75.
  double ux = w.pixel_scale_x * x, uy = w.pixel_scale_y * (w.height - y);
  // A turned panel is undone by turning the point back about the panel's centre. At a quarter
  // turn, a point 10 to the right of the centre becomes one 10 below it.
  if (cpanel_angle != 0) {
    const double cx = (w.xmin + w.xmax) / 2, cy = (w.ymin + w.ymax) / 2;
    const double dx = ux - cx, dy = uy - cy, c = std::cos(cpanel_angle), s = std::sin(cpanel_angle);
    ux = cx + c * dx + s * dy;
    uy = cy - s * dx + c * dy;
  }
  if (par::Debug >= 1000) debug_to_stdout("r");
  *px = ux;
  *py = uy;
}

// Where widgets overlap, the first one in the active list gets the press.
PanelWidget* widget_at(double px, double py) {
  for (PanelWidget* w = active_panel_widgets; w; w = w->next_active)
    if (!w->hidden && w->hit(px, py)) return w;
  return nullptr;
}

void press_widget(PanelWidget* w, double px, double py) {
  if (w->radio)
    press_radio(w->radio.get(), px, py);
  else if (w->button)
    press_button(w->button.get());
  else if (w->slider)
    press_slider(w->slider.get(), px, py);
}

void press_slider(PanelSlider* s, double px, double py) {
  if (!*s->enabled) return;
  const double now = panel_input_clock();
  // The time of the last press is shared by all sliders, so the first click may have been on
  // another one. A quick second press to the left of the value box is handled as a plain press.
  if (now - held.last_slider_press < slider_double_click_interval && px > s->value_x) {
    slider_double_click(s, px, py);
    return;
  }
  // Noted before the knob test, because the first click of a double click falls on the value or
  // label box, where nothing is grabbed.
  held.last_slider_press = now;
  // A thumbwheel can be taken anywhere on its track, another slider by its knob alone.
  const bool grabbed = (s->flags & kSliderThumbwheel)
                           ? strictly_inside(px, py, s->track_x, s->track_y, s->track_width, s->track_height)
                           : strictly_inside(px, py, s->knob_x, s->knob_y, s->knob_width, s->knob_height);
  if (!grabbed) {
    refresh_after_change();
    return;
  }
  held.last_x = px;
  held.last_y = py;
  // Saved before the drag colour replaces it; the release puts it back.
  held.saved_knob = s->knob_colour;
  s->knob_colour = kKnobDragColour;
  held.slider = s;
  cpanel_drag_state = kDragSlider;
}

void drag_slider(double px, double py) {
  PanelSlider* s = held_or_reset(held.slider, "slider");
  if (!s) return;
  // Moving by the pointer's step keeps the grip where it was: a knob at 40 held at 43 goes to 45
  // when the pointer reaches 48.
  move_slider_knob(*s, s->knob_x + px - held.last_x);
  held.last_x = px;
  held.last_y = py;
  if (s->callback) s->callback();
  redisplay_if_dirty();
  redisplay_panel();
  make_view_current();
}

void press_button(PanelButton* b) {
  if (!*b->enabled) return;
  // Both fills are saved before the press colour overwrites them. The button's action waits for
  // the release.
  held.saved_fill_on = b->fill_on;
  held.saved_fill_off = b->fill_off;
  held.button = b;
  b->pressed = 1;
  cpanel_drag_state = kDragButton;
  b->fill_on = b->fill_off = b->press_colour;
  redisplay_panel();
}

// Leaving the box disarms the button and coming back arms it again, so a press can be cancelled by
// sliding off before letting go.
void track_button_press(double px, double py) {
  PanelButton* b = held_or_reset(held.button, "button");
  if (!b) return;
  if (strictly_inside(px, py, b->x, b->y, b->width, b->height)) {
    b->pressed = 1;
    b->fill_on = b->fill_off = b->press_colour;
  } else {
    b->pressed = 0;
    b->fill_on = held.saved_fill_on;
    b->fill_off = held.saved_fill_off;
  }
  redisplay_panel();
}

void release_button() {
  PanelButton* b = held_or_reset(held.button, "button");
  if (!b) return;
  b->fill_on = held.saved_fill_on;
  b->fill_off = held.saved_fill_off;
  // A release outside the box does nothing more. Inside, the state flips between 0 and 1 before
  // the callback runs, so the callback sees the new value.
  if (b->pressed) {
    *b->state = 1 - *b->state;
    if (b->callback) {
      b->callback(b->arg);
      last_script_name = b->label_off;
    }
  }
  b->pressed = 0;
}

void press_radio(PanelRadio* r, double px, double py) {
  if (!*r->enabled) return;
  held.last_x = px;
  held.last_y = py;
  if (px > r->x + r->marker_width) return;  // on the item labels
  held.radio = r;
  cpanel_drag_state = kDragRadio;
  // Rows count from the bottom and items from the top. With four rows of 5.5 from y = 0, a press
  // at 12 is in row 2, so item 4 - 1 - 2 = 1, with its centre at 13.75.
  int row = static_cast<int>((py - r->y) / r->row_height);
  row = row < 0 ? 0 : (row > r->item_count ? r->item_count : row);
  held.radio_item = r->item_count - 1 - row;
  held.radio_cx = r->x + r->marker_width / 2;
  held.radio_cy = r->y + r->row_height * (row + 0.5);
  // The press must hit the marker itself; a miss is remembered, and the release then changes
  // nothing.
  held.radio_missed = !on_marker(*r, px, py);
}

void release_radio(double px, double py) {
  PanelRadio* r = held_or_reset(held.radio, "radio");
  if (!r) return;
  if (held.radio_missed || !on_marker(*r, px, py)) return;
  // A press on the top edge of the box counts as a row above the items: no item to choose.
  const int item = held.radio_item;
  // Kept for the callback, which can use it to take the change back.
  const int old = *r->target;
  if (item >= 0 && item < r->item_count && item < 31) {
    // A check box flips its own bit and an exclusive item replaces the whole mask: choosing item 1
    // turns 5 into 7 in the first case and into 2 in the second.
    if (r->style == kRadioCheckBoxes)
      *r->target ^= 1 << item;
    else if (r->style == kRadioExclusive)
      *r->target = 1 << item;
  }
  // Runs even when the same exclusive item was chosen again, so a callback that cares must compare
  // the values.
  if (r->callback) r->callback(old, r->target);
}

void slider_double_click(PanelSlider* s, double px, double py) {
  if (strictly_inside(px, py, s->value_x, s->value_y, s->value_width, s->value_height)) {
    start_slider_entry(s);
  } else if (strictly_inside(px, py, s->label_x, s->label_y, s->label_width, s->label_height)) {
    // A double click on the label restores the initial value. For an integer slider both the int
    // and its double copy are set, or the two would disagree.
    if (s->int_data) {
      *s->int_data = s->initial_int;
      *s->data = s->initial_int;
    } else {
      *s->data = s->initial_value;
    }
    if (s->callback) s->callback();
  }
  refresh_after_change();
}

void start_slider_entry(PanelSlider* s) {
  cpanel_drag_state = kDragTyping;
  held.slider = s;
  std::string text;
  if (s->int_data) {
    text = format_text("%d", *s->int_data);
  } else {
    // Trailing zeros go but the point stays: 2.5 is offered as "2.5" and 3 as "3.".
    text = format_text("%f", *s->data);
    while (!text.empty() && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
  }
  // Seven characters leave room to type one more; 1234.5678 is offered as "1234.56".
  cpanel_entry_text = text.substr(0, 7);
  cpanel_entry_cursor = static_cast<int>(cpanel_entry_text.size());
  redisplay_panel();
}

void commit_slider_entry() {
  // Set before the early returns, so that typing ends however the commit turns out.
  cpanel_drag_state = kDragIdle;
  PanelSlider* s = held.slider;
  if (!s) {
    complain("!null slider pointer discovered!");
    return;
  }
  if (cpanel_entry_text.empty()) return;
  // A text that is no number (a lone minus sign or point) leaves the variable as it was.
  const char* text = cpanel_entry_text.c_str();
  // The conversion leaves end at the start of the text when it finds no number, which is how a
  // lone minus sign is told from a real 0.
  char* end = nullptr;
  if (s->int_data) {
    const long v = std::strtol(text, &end, 10);
    if (end != text) {
      *s->int_data = static_cast<int>(v);
      *s->data = *s->int_data;
    }
  } else {
    const double v = std::strtod(text, &end);
    if (end != text) *s->data = v;
  }
  // The callback comes before the refresh, so that a limit it applies to the variable is in place
  // when the sliders are synced.
  if (s->callback) s->callback();
  refresh_after_change();
  redisplay_if_dirty();
}

// Edits the text at the cursor by ASCII code. Enter commits, Escape leaves the variable untouched,
// and keys that break the rules for a number change nothing.
void slider_entry_key(unsigned char key) {
  std::string& t = cpanel_entry_text;
  const std::size_t cursor = static_cast<std::size_t>(cpanel_entry_cursor);
  switch (key) {
    case 13: commit_slider_entry(); break;
    case 27: cpanel_drag_state = kDragIdle; break;
    case 8:
      if (cursor > 0) {
        t.erase(cursor - 1, 1);
        --cpanel_entry_cursor;
      }
      break;
    case 127:
      // Removes the character after the cursor, so the cursor itself stays; backspace has to step
      // it back.
      if (cursor < t.size()) t.erase(cursor, 1);
      break;
    case kKeyRight:
      if (cursor < t.size()) ++cpanel_entry_cursor;
      break;
    case kKeyLeft:
      if (cursor > 0) --cpanel_entry_cursor;
      break;
    // Ctrl-C and Ctrl-X are taken here without any change to the text.
    case 3:
    case 24: break;
    // Pasting "1,250.5" into an empty entry gives "1250.5", or "12505" for an integer slider,
    // which refuses the point.
    case 22:
      // A paste types the clipboard's characters, each under the rules of a typed key.
      if (auto text = clipboard_text(0.5))
        for (char c : *text)
          if ((c >= '0' && c <= '9') || c == '-' || c == '.') slider_entry_key(static_cast<unsigned char>(c));
      break;
    case '-':
      // A minus is accepted at the very front and once, so a text such as "5-3" cannot be typed in
      // that order.
      if (cursor == 0 && (t.empty() || t[0] != '-')) {
        t.insert(0, 1, '-');
        ++cpanel_entry_cursor;
      }
      break;
    case '.':
      // One point at most, and none for an integer slider.
      if (t.find('.') == std::string::npos && t.size() < kEntryDigits && held.slider && !held.slider->int_data) {
        t.insert(cursor, 1, '.');
        ++cpanel_entry_cursor;
      }
      break;
    default:
      if (key >= '0' && key <= '9' && t.size() < kEntryDigits) {
        t.insert(cursor, 1, static_cast<char>(key));
        ++cpanel_entry_cursor;
      } else {
        return;  // ignored: nothing to redraw
      }
  }
  redisplay_panel();
}

void cpanel_keyboard(unsigned char key, int x, int y) {
  if (cpanel_drag_state != kDragTyping) {
    console_keyboard(key, x, y);
    return;
  }
  slider_entry_key(key);
}

// GLUT reports arrow keys through a callback separate from ordinary characters, so cursor movement
// is needed here as well as in slider_entry_key.
void cpanel_special_key(int key, int x, int y) {
  if (cpanel_drag_state != kDragTyping) {
    special_key_callback(key, x, y);
    return;
  }
  if (key == GLUT_KEY_RIGHT) {
    if (cpanel_entry_cursor < static_cast<int>(cpanel_entry_text.size())) ++cpanel_entry_cursor;
  } else if (cpanel_entry_cursor > 0) {
    --cpanel_entry_cursor;
  }
  redisplay_panel();
}

void cpanel_mouse(int button, int state, int x, int y) {
  if (!cpanel_mouse_enabled) return;
  // The middle button, or Shift with the left, measures: each release prints the point and its
  // distance from the previous one, and no widget is touched.
  if (button == GLUT_MIDDLE_BUTTON || (button == GLUT_LEFT_BUTTON && shift_held())) {
    set_top_side_cursor();
    if (state == GLUT_UP) {
      double px = 0, py = 0;
      window_to_panel(x, y, &px, &py);
      print_message(format_text("x = %.1f, y = %.1f, dx = %.1f, dy = %.1f\n", px, py, px - held.measure_x,
                                py - held.measure_y));
      held.measure_x = px;
      held.measure_y = py;
    }
    return;
  }
  if (button != GLUT_LEFT_BUTTON) return;
  // Releases go on without a hit test, since they belong to the widget held since the press.
  if (state == GLUT_UP) {
    cpanel_mouse_release(x, y);
    return;
  }
  undo_armed = 1;
  fps_frame_count = 0;
  double px = 0, py = 0;
  window_to_panel(x, y, &px, &py);
  if (par::Debug >= 101) debug_to_stdout(format_text("mouse down at (%.2f, %.2f)\n", px, py));
  if (PanelWidget* w = widget_at(px, py))
    press_widget(w, px, py);
  else
    fix_control_panel_aspect();
}

namespace {
// The end of a press, with the point in panel units.
void finish_release(double px, double py) {
  redisplay_panel();
  switch (cpanel_drag_state) {
    case kDragIdle:
    // Typing has to survive the release, because the second click of the double click that started
    // it is still to be let go.
    case kDragTyping: return;
    case kDragSlider:
      // The value was already applied during the drag, so just the colour is left to restore.
      if (held.slider) held.slider->knob_colour = held.saved_knob;
      held.slider = nullptr;
      break;
    case kDragButton:
      release_button();
      held.button = nullptr;
      break;
    case kDragRadio:
      release_radio(px, py);
      held.radio = nullptr;
      break;
    default: report_impossible_state(false); break;
  }
  // Drawn again because the release may have changed colours, marks or values since the first
  // request.
  redisplay_panel();
  cpanel_drag_state = kDragIdle;
  // A widget that built or loaded a link ran no command line of its own: its new link is
  // fitted to the view once the press has ended.
  settle_new_link();
  redisplay_if_dirty();
}
}  // namespace

void cpanel_mouse_release(int x, int y) {
  double px = 0, py = 0;
  // Converted for a radio alone, as it is the one that tests the release point; a button relies on
  // the pressed flag kept by the motion events.
  if (cpanel_drag_state == kDragRadio) window_to_panel(x, y, &px, &py);
  finish_release(px, py);
}

void release_cpanel_in_view(double x, double y) { finish_release(x, y); }

// Returns 1 when a left press landed on a widget and 0 otherwise, releases included, so the caller
// can tell whether the panel took the press.
int cpanel_view_mouse(int button, int state, double x, double y) {
  if (button != GLUT_LEFT_BUTTON) return 0;
  if (state == GLUT_UP) {
    release_cpanel_in_view(x, y);
    return 0;
  }
  PanelWidget* w = widget_at(x, y);
  if (!w) return 0;
  press_widget(w, x, y);
  return 1;
}

// Sliders and buttons follow the pointer. A radio compares just its press and release points, and
// typing ignores motion.
void cpanel_motion(int x, int y) {
  double px = 0, py = 0;
  switch (cpanel_drag_state) {
    case kDragSlider:
      window_to_panel(x, y, &px, &py);
      drag_slider(px, py);
      break;
    case kDragButton:
      window_to_panel(x, y, &px, &py);
      track_button_press(px, py);
      break;
    case kDragIdle:
    case kDragRadio:
    case kDragTyping: break;
    default: report_impossible_state(false); break;
  }
}

// The counterpart of cpanel_motion for a panel inside the view, where the point needs no
// conversion; a new drag state needs a case in both.
void drag_cpanel_in_view(double x, double y) {
  switch (cpanel_drag_state) {
    case kDragSlider: drag_slider(x, y); break;
    case kDragButton: track_button_press(x, y); break;
    case kDragIdle:
    case kDragRadio:
    case kDragTyping: break;
    default: report_impossible_state(true); break;
  }
}
