/*
 * Keeps the texts and buttons shown over the view in one list, draws them and runs the command of
 * a clicked one. A new text copies the current settings, so later changes of those do not reach
 * it. At each drawing its anchor (a pixel, a bead, a component end or a point in space) is turned
 * into a window point, and alignment and view size are added. The mouse test uses the same origin
 * and margins, so drawing and clicking must be changed together. begin_txt_overlay and
 * end_txt_overlay have to enclose the drawing, as they swap the matrices and put them back.
 */
#include "shell/txt_objects.h"

#include <GL/freeglut.h>

#include <cmath>
#include <deque>

#include "command/line_executor.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"
#include "export/image_files.h"
#include "lattice/strip_chart.h"
#include "render/camera.h"
#include "render/strip_chart_drawing.h"
#include "render/window_table.h"
#include "shell/cpanel_in_view.h"
#include "shell/interaction_modes.h"
#include "shell/text_drawing.h"
#include "shell/window_commands.h"

// A list, so that pointers to its objects stay valid while others are added or erased; order is
// age, the newest at the back.
std::list<TxtObject> txt_objects;
TxtSettings txt_settings;
// A count and not a flag, so that suppressed stretches can be nested; redraws are asked for again
// at zero.
int txt_redraws_suppressed = 0;
// Raised when a text gets a command and lowered by txt_init, not when the last button is deleted.
// It just lets the mouse test end early.
bool txt_buttons_exist = false;
double txt_last_mouse_activity = 0;

namespace {
// Placement memory: kept between creations, and by txt_init too.
struct Placement {
  // The `r` and `l` words place a text beside last_x, and `a` places it below last_y.
  // last_y_anchor remembers which edge last_y was counted from: 0 the bottom, 0.5 the middle, 1
  // the top.
  double last_x = 0, last_width = 0, last_y = 0, last_y_anchor = 0;
  double pending_y = 0;
  bool pending = false;
} placement;

// What push and pop keep: not the border and selected colours, the gap, the default alpha,
// the space character or the other flags.
struct TxtSavedState {
  TxtColour colour, fill_colour;
  double hide_delay;
  bool fill, select, silent;
  unsigned extra_mode;
  std::string group;
  bool awake_from_timer;
  double awake_delay;
  int alignment;
  double fixed_width, lineskip, depth;
  int font_number;
  double lifetime;
  Vec3 view_offset;
};
// Used as a stack. txt_init does not empty it, so a state pushed before a reset can still be
// popped after it.
std::deque<TxtSavedState> saved_states;

int next_id = 1;
// The id of the button the mouse went down on, 0 for none, which works because ids start at 1. An
// id is kept and not a pointer, as the object may be deleted before the release.
int pressed_id = 0;
bool cursor_hidden = false;
TxtColour last_sent;
bool colour_sent = false;
bool blend_was_on = false;
// The hover label sits outside the list; its text is its own copy.
TxtObject hover_label;
bool hover_made = false;

double view_width() { return window_table[0].viewport_width > 0 ? window_table[0].viewport_width : window_table[0].width; }
double view_height() {
  return window_table[0].viewport_height > 0 ? window_table[0].viewport_height : window_table[0].height;
}

void* settings_font() {
  void* f = bitmap_font_by_number(txt_settings.font_number);
  // A font number that yields no font falls back to font 3, so measuring has a font to work with.
  return f ? f : bitmap_font_by_number(3);
}

void set_margins(TxtObject& o) {
  // Margins scale with the font: an M 12 pixels wide gives 6 at the left, right and bottom and 15
  // at the top. The top is larger because the text starts at its baseline and the letters rise
  // above it.
  const double m = bitmap_string_width(o.font, "M");
  o.margin_left = o.margin_right = o.margin_bottom = 0.5 * m;
  o.margin_top = 1.25 * m;
}

void apply_alignment(TxtObject& o) {
  // The shift is built from the stored width, so txt_measure has to run first. A text 100 wide
  // moves 50 to the left when centred and 100 when right aligned.
  o.align_offset = Vec3{};
  if (o.alignment == 1) o.align_offset.x = -o.width;
  if (o.alignment == 2) o.align_offset.x = -o.width / 2.0;
}

// A number after a placement letter ("a2", "c-20"); the fallback when there is none.
double number_after_letter(const std::string& word, double fallback) {
  if (word.size() < 2) return fallback;
  char* end = nullptr;
  const double v = std::strtod(word.c_str() + 1, &end);
  // strtod leaves end at its start when it finds no number, so "a" and "ax" give the fallback,
  // while "c-20" gives -20.
  return end == word.c_str() + 1 ? fallback : v;
}

void send_colour(const TxtColour& c) {
  // Skips the call when the colour is already set. That holds only as long as nothing else sets
  // the GL colour, so txt_render_all clears colour_sent before each round.
  if (colour_sent && c == last_sent) return;
  glColor4d(c.r, c.g, c.b, c.a);
  last_sent = c;
  colour_sent = true;
}

// The window point of an object without its alignment, or false when its anchor is gone.
bool anchor_window_point(const TxtObject& o, double p[3]) {
  if (o.mode & TXT_WINDOW) {
    p[0] = o.position.x;
    p[1] = o.position.y;
    p[2] = o.position.z;
    return true;
  }
  Vec3 a{};
  if (o.mode & TXT_BEAD) {
    const int k = o.anchor_index;
    // Tested at each drawing, because the link may have lost beads since the text was made. The
    // object stays in the list and shows again once its bead exists.
    if (k < 0 || k >= bead_count) return false;
    const Vec3& p0 = bead_positions[k];
    const Vec3& p1 = bead_positions[bead_next[k]];
    const double f = o.bead_fraction;
    // With f = 0.25 the point is three quarters of bead k and one quarter of the bead after it.
    a = Vec3{(1 - f) * p0.x + f * p1.x, (1 - f) * p0.y + f * p1.y, (1 - f) * p0.z + f * p1.z};
  } else if (o.mode & (TXT_COMP_FIRST | TXT_COMP_LAST)) {
    const int c = o.anchor_index;
    if (c < 0 || c >= component_count) return false;
    a = bead_positions[(o.mode & TXT_COMP_FIRST) ? component_table[c].first : component_table[c].last];
  } else if (o.mode & TXT_SPACE) {
    a = o.position;
  } else {
    return false;
  }
  if (o.mode & TXT_VIEW_OFFSET) {
    // Along the viewing ray through the anchor's pixel: positive moves away from the viewer.
    double w[3] = {0, 0, 0};
    const double obj[3] = {a.x, a.y, a.z};
    project_to_window(w, obj);
    // The ray runs through the whole pixel nearest the anchor, from window depth 0 to depth 1, so
    // n lies on the near plane and f on the far one.
    const double near_w[3] = {std::round(w[0]), std::round(w[1]), 0.0};
    const double far_w[3] = {near_w[0], near_w[1], 1.0};
    double n[3], f[3];
    unproject_from_window(n, near_w);
    unproject_from_window(f, far_w);
    const double d[3] = {f[0] - n[0], f[1] - n[1], f[2] - n[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0) {
      // Dividing by the length makes view_offset.z a distance in model units: an offset of 2 on a
      // ray 50 long gives s = 0.04, a step of exactly 2. The x and y of the offset are not used
      // here.
      const double s = o.view_offset.z / len;
      a = Vec3{a.x + s * d[0], a.y + s * d[1], a.z + s * d[2]};
    }
  }
  const double obj[3] = {a.x, a.y, a.z};
  project_to_window(p, obj);
  return true;
}

bool hidden_by_autohide(const TxtObject& o, double now) {
  // The idle time is shared by all texts, but the delay is the object's own, which is how
  // `hideall` makes them vanish one by one.
  return txt_settings.autohide && now > txt_last_mouse_activity + o.hide_delay;
}

// The box of a drawn object: x0, y0 of its text's start, before the width pad.
void object_origin(const TxtObject& o, const double p[3], double* x0, double* y0) {
  *x0 = p[0] + o.align_offset.x + o.anchor_x * view_width();
  *y0 = p[1] + o.align_offset.y + o.anchor_y * view_height();
}

void stop_display_filled(TxtObject&) {
  // The Dowker-code and crossing-information texts are the objects' own strings: nothing
  // outside holds them, so there is no display to stop.
}
}  // namespace

void txt_redisplay() {
  if (!txt_redraws_suppressed) request_view_redisplay();
}

void txt_measure(TxtObject& o) {
  o.width = bitmap_string_width(o.font, o.text.c_str());
  o.width_pad = 0;
  if (o.fixed_width > 0) {
    // A text 60 wide in a fixed width of 100 gets a pad of 20 and counts as 100 wide, so it sits
    // in the middle of its box. One wider than the fixed width gets a negative pad and sticks out
    // on both sides.
    o.width_pad = (o.fixed_width - o.width) / 2;
    o.width = static_cast<int>(o.fixed_width);
  }
}

void txt_set_pending_y(double y) {
  placement.pending_y = y;
  placement.pending = true;
  // A negative height counts down from the top edge, so the anchor is set along with it; the next
  // `a` text reads both.
  placement.last_y_anchor = y >= 0 ? 0.0 : 1.0;
}

// Builds the object completely before it joins the list, so a refused bead or component number
// leaves no trace and returns null. index is read for component texts and t for bead texts. When
// xspec or yspec holds a placement letter, it replaces the x or y passed in. The pointer returned
// is valid until the object is erased.
TxtObject* create_txt_object(unsigned mode, int index, const std::string& text, const std::string& command,
                             const std::string* xspec, const std::string* yspec, double t, double x, double y,
                             double z) {
  TxtObject o;
  if (mode & TXT_BEAD) {
    // floor splits t into a bead and a fraction from 0 up to 1: 3.25 gives bead 3 and 0.25. With
    // -0.5 the bead is -1, which is refused. Whether the bead exists at the moment is left to the
    // drawing.
    const int k = round_to_int(std::floor(t));
    if (k < 0 || k > bead_capacity) {
      complain("!illegal value for bead number");
      return nullptr;
    }
    o.anchor_index = k;
    o.bead_fraction = t - k;
  } else if (mode & (TXT_COMP_FIRST | TXT_COMP_LAST)) {
    if (index < 0 || index > component_capacity) {
      complain("!illegal value for component number");
      return nullptr;
    }
    o.anchor_index = index;
  }
  const TxtSettings& s = txt_settings;
  const double now = seconds_since_start();
  o.expire_time = now + s.lifetime;
  o.id = next_id++;
  o.group = s.group;
  o.colour = s.colour;
  o.fill_colour = s.fill_colour;
  o.border_colour = s.border_colour;
  o.selected_colour = s.selected_colour;
  o.selected_fill_colour = s.selected_fill_colour;
  o.hide_delay = s.hide_delay;
  o.font = settings_font();
  o.fixed_width = s.fixed_width;
  o.view_offset = s.view_offset;
  o.alignment = s.alignment;
  o.mode = mode | s.extra_mode;
  if (s.fill) o.mode |= TXT_FILL;
  if (s.select) o.mode |= TXT_SELECT;
  if (s.silent) o.mode |= TXT_SILENT;
  set_margins(o);
  // The text stays empty here, because txt_render_aux writes the elapsed time at each drawing.
  if (text == "TIMER") {
    o.mode |= TXT_TIMER;
    o.timer_start = now;
  } else {
    o.text = text;
    if (s.space_char)
      for (char& c : o.text)
        if (c == s.space_char) c = ' ';
  }
  // A command of fewer than two characters is dropped, and the object is then a plain text.
  if (command.size() >= 2) {
    o.command = command;
    txt_buttons_exist = true;
  }
  // Has to come after the text is final and before the placement, which steps by the width.
  txt_measure(o);
  const double gap = s.hspace, m = o.margin_left;
  if (xspec && !xspec->empty()) {
    const char h = static_cast<char>(std::tolower(static_cast<unsigned char>((*xspec)[0])));
    if ((h == 'r' || h == 'l') && s.alignment == 2) {
      complain(format_text("!option `%c' not available for centre aligned txt objects", (*xspec)[0]));
    } else if (h == 'r') {
      // x is the left edge, or the right edge when right aligned, which decides whose width to
      // step by. Left aligned with last_x 10, last_width 40, m 6 and gap 4, the text goes to 66:
      // both boxes' margins and the gap fit between.
      x = placement.last_x + (s.alignment == 1 ? o.width : placement.last_width) + 2 * m + gap;
    } else if (h == 'l') {
      // The mirror case: left aligned, a text 30 wide before one at 100, with m 6 and gap 4,
      // starts at 54.
      x = placement.last_x - (s.alignment == 1 ? placement.last_width : o.width) - 2 * m - gap;
    } else if (h == 'c') {
      x = number_after_letter(*xspec, 0);
      o.anchor_x = 0.5;
    }
    // Remembered only when a placement word was given, so texts made from plain coordinates do not
    // move the row that `r` and `l` continue.
    placement.last_x = x;
    placement.last_width = o.width;
  }
  if (yspec && !yspec->empty()) {
    const char v = (*yspec)[0];
    if (v == 'a') {
      // A height set by `set ypos` wins over the line skip, once; the flag is then cleared and the
      // next `a` counts on from there.
      if (placement.pending) {
        y = placement.pending_y;
        placement.pending = false;
      } else {
        // With a line skip of 18 and the last text at 200, `a` gives 182 and `a2` gives 164.
        y = placement.last_y - number_after_letter(*yspec, 1) * s.lineskip;
      }
      // The edge is inherited too, so a column begun at -20 from the top goes on at -38 from the
      // top.
      o.anchor_y = placement.last_y_anchor;
    } else if (v == 'k') {
      double top = -1e300;
      bool all_high = true;
      for (const TxtObject& other : txt_objects) {
        top = std::max(top, other.position.y);
        if (other.position.y <= 50) all_high = false;
      }
      // `k` stacks upwards, 25 above the highest text: with texts at 30 and 80 the new one goes to
      // 105. If every text lies above 50, or there is none, the bottom is free and the text goes
      // to 30.
      y = (txt_objects.empty() || all_high) ? 30 : top + 25;
    } else if (v == 'c') {
      y = number_after_letter(*yspec, 0);
      o.anchor_y = 0.5;
    }
  }
  o.position = Vec3{x, y, z};
  if (mode & TXT_WINDOW) {
    const bool x_centred = xspec && !xspec->empty() && std::tolower(static_cast<unsigned char>((*xspec)[0])) == 'c';
    const bool y_centred = yspec && !yspec->empty() && (*yspec)[0] == 'c';
    // A negative coordinate counts from the far edge: -30 is 30 pixels left of the right side, and
    // stays so when the window is resized. Centred words are left out, because there the minus
    // means left of or below the middle.
    if (x < 0 && !x_centred) o.anchor_x = 1.0;
    if (y < 0 && !y_centred) o.anchor_y = 1.0;
  }
  // Counted from the program's time origin, this moment may already have passed, and the text then
  // shows at once.
  o.awake_time = (s.awake_from_timer ? time_origin : now) + s.awake_delay;
  apply_alignment(o);
  // Replaces a text of the same mode at the same place. It runs before the new object is added,
  // which would otherwise match itself.
  if (s.clobber) {
    for (auto it = txt_objects.begin(); it != txt_objects.end(); ++it)
      if (it->mode == o.mode && are_vectors_close(it->position, o.position)) {
        delete_txt_object(it);
        break;
      }
  }
  txt_objects.push_back(std::move(o));
  placement.last_y = y;
  placement.last_y_anchor = txt_objects.back().anchor_y;
  if (s.overlay_on) txt_redisplay();
  return &txt_objects.back();
}

void delete_txt_object(std::list<TxtObject>::iterator it) {
  stop_display_filled(*it);
  // Forgets a press on this button, so that its release later finds nothing to run.
  if (pressed_id == it->id) pressed_id = 0;
  txt_objects.erase(it);
  txt_redisplay();
}

void txt_delete_flagged() {
  bool any = false;
  for (auto it = txt_objects.begin(); it != txt_objects.end();) {
    if (it->mode & TXT_KNOT_DEPENDENT) {
      it = txt_objects.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  // Erases directly and asks for one redraw at the end, not one for each text.
  if (any) txt_redisplay();
}

// Asks for no redraw, so callers that need one follow with txt_redisplay.
void txt_delete_group_named(const std::string& group) {
  for (auto it = txt_objects.begin(); it != txt_objects.end();)
    it = it->group == group ? txt_objects.erase(it) : std::next(it);
}

void txt_delete_group(int group) { txt_delete_group_named(std::to_string(group)); }

void txt_init() {
  txt_objects.clear();
  next_id = 1;
  pressed_id = 0;
  hover_label.text.clear();
  // Read before the settings are replaced, since the mouse listener and a hidden cursor are not
  // part of them. apply_txt_autohide then brings both into line with the fresh value.
  const bool was_autohide = txt_settings.autohide;
  txt_settings = TxtSettings{};
  if (anaglyph_on) {
    txt_settings.fill_colour.r = txt_settings.fill_colour.g = txt_settings.fill_colour.b = 0.5133;
    txt_settings.selected_fill_colour.r = txt_settings.selected_fill_colour.g =
        txt_settings.selected_fill_colour.b = 0.5767;
  }
  txt_buttons_exist = false;
  if (was_autohide) apply_txt_autohide();
  if (exhibit_mode) cpanel_in_view = 0;
}

void txt_push_or_pop_state(bool push) {
  TxtSettings& s = txt_settings;
  if (push) {
    // The values are matched by position, so their order must follow the fields of TxtSavedState;
    // a field added there needs its place here and a line in the pop below.
    saved_states.push_back(TxtSavedState{s.colour, s.fill_colour, s.hide_delay, s.fill, s.select, s.silent,
                                         s.extra_mode, s.group, s.awake_from_timer, s.awake_delay, s.alignment,
                                         s.fixed_width, s.lineskip, s.depth, s.font_number, s.lifetime,
                                         s.view_offset});
    return;
  }
  if (saved_states.empty()) {
    complain("nothing to pop");
    return;
  }
  // A reference into the stack, so the entry can be removed only after the last field is copied.
  const TxtSavedState& v = saved_states.back();
  s.colour = v.colour;
  s.fill_colour = v.fill_colour;
  s.hide_delay = v.hide_delay;
  s.fill = v.fill;
  s.select = v.select;
  s.silent = v.silent;
  s.extra_mode = v.extra_mode;
  s.group = v.group;
  s.awake_from_timer = v.awake_from_timer;
  s.awake_delay = v.awake_delay;
  s.alignment = v.alignment;
  s.fixed_width = v.fixed_width;
  s.lineskip = v.lineskip;
  s.depth = v.depth;
  s.font_number = v.font_number;
  s.lifetime = v.lifetime;
  s.view_offset = v.view_offset;
  saved_states.pop_back();
}

void begin_txt_overlay() {
  // Done while the scene's matrices are still loaded. The drawing that follows projects beads and
  // points in space to pixels, which would go wrong with the overlay's own matrices.
  pick_matrices_stale = 1;
  refresh_pick_matrices();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel, with y upwards. Near 0 and far -1 turn a vertex z into 2z - 1, so with
  // the default depth range z is the window depth itself: 0 in front, 1 at the back.
  glOrtho(0, view_width(), 0, view_height(), 0, -1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  blend_was_on = glIsEnabled(GL_BLEND);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void end_txt_overlay() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Lighting is on afterwards whatever it was before, while blending returns to its earlier state.
  glEnable(GL_LIGHTING);
  if (!blend_was_on) glDisable(GL_BLEND);
}

void txt_render_aux(TxtObject& o, double now) {
  if ((o.mode & TXT_HIDDEN) || now < o.awake_time || hidden_by_autohide(o, now)) return;
  if (o.mode & TXT_TIMER) {
    // The string grows as time passes, so width and alignment are worked out again, or a centred
    // timer would drift.
    o.text = "for " + format_duration(now - o.timer_start);
    txt_measure(o);
    apply_alignment(o);
  }
  double p[3];
  if (!anchor_window_point(o, p)) return;
  double x0 = 0, y0 = 0;
  object_origin(o, p, &x0, &y0);
  const bool selected = (o.mode & TXT_SELECTED) != 0;
  send_colour(selected ? o.selected_colour : o.colour);
  draw_string_in_font(o.font, o.text.c_str(), x0 + o.width_pad, y0, p[2]);
  if (o.mode & TXT_FILL) {
    send_colour(selected ? o.selected_fill_colour : o.fill_colour);
    // The box is drawn after the text but 0.01 deeper, and it is the depth test that keeps it
    // behind the letters.
    const double z = p[2] + 0.01;
    glBegin(GL_QUADS);
    glVertex3d(x0 - o.margin_left, y0 - o.margin_bottom, z);
    glVertex3d(x0 + o.width + o.margin_right, y0 - o.margin_bottom, z);
    glVertex3d(x0 + o.width + o.margin_right, y0 + o.margin_top, z);
    glVertex3d(x0 - o.margin_left, y0 + o.margin_top, z);
    glEnd();
  }
}

void txt_render_all() {
  if (!graphics_on || image_output_busy) return;
  const double now = seconds_since_start();
  // Expired texts are removed here, before the overlay switch is looked at, so they go even while
  // the overlay is off.
  for (auto it = txt_objects.begin(); it != txt_objects.end();)
    it = it->expire_time < now ? txt_objects.erase(it) : std::next(it);
  if (now > txt_last_mouse_activity + txt_settings.cursor_hide_delay && !cursor_hidden) {
    set_cursor_mode(1, 1);
    cursor_hidden = true;
  }
  if (!txt_settings.overlay_on) {
    if (cpanel_in_view) draw_cpanel_in_view(true);
    return;
  }
  begin_txt_overlay();
  // The scene has set its own colours since the last round, so the first text must send its colour
  // again.
  colour_sent = false;
  for (TxtObject& o : txt_objects) txt_render_aux(o, now);
  if (hover_made && !hover_label.text.empty()) txt_render_aux(hover_label, now);
  if (strip_chart.on) draw_plot();
  if (cpanel_in_view) draw_cpanel_in_view(false);
  end_txt_overlay();
}

// Returns true when the event was used, by the panel or by a button. A command runs on release,
// and only if the press was on the same button.
bool txt_button_mouse(int button, int state, int x, int y) {
  if (cpanel_in_view) {
    double px = 0, py = 0;
    if (cpanel_in_view_mouse(&px, &py, button, state, x, y)) return true;
  }
  if (!txt_buttons_exist || !txt_settings.overlay_on) return false;
  txt_last_mouse_activity = seconds_since_start();
  // Mouse positions count from the top and the overlay from the bottom: in a view 600 high, y =
  // 580 becomes 20.
  const double wy = view_height() - y;
  for (auto it = txt_objects.begin(); it != txt_objects.end(); ++it) {
    TxtObject& o = *it;
    if (o.command.empty() || !(o.mode & TXT_WINDOW) || (o.mode & TXT_HIDDEN)) continue;
    double p[3];
    if (!anchor_window_point(o, p)) continue;
    double x0 = 0, y0 = 0;
    object_origin(o, p, &x0, &y0);
    if (!(x0 - o.margin_left < x && x < x0 + o.width + o.margin_right && y0 - o.margin_bottom < wy &&
          wy < y0 + o.margin_top))
      continue;
    if (state == GLUT_DOWN) {
      pressed_id = o.id;
      return true;
    }
    if (o.id == pressed_id) {
      // Cleared before the command runs, which may delete the button or make new ones. The loop is
      // left straight afterwards for the same reason.
      pressed_id = 0;
      run_txt_button(o);
      return true;
    }
  }
  // Reached when no button took the event, so a press that was dragged off its button is
  // forgotten.
  pressed_id = 0;
  return false;
}

void run_txt_button(TxtObject& o) {
  if (o.mode & TXT_SELECT) {
    // Selection works like a set of radio buttons: marking one clears the others of its group.
    for (TxtObject& other : txt_objects)
      if (other.group == o.group) other.mode &= ~TXT_SELECTED;
    o.mode |= TXT_SELECTED;
    par::dirty = 1;
  }
  txt_last_mouse_activity = seconds_since_start();
  if (o.command.empty()) return;
  // The button may be deleted by its own command: run a copy.
  const std::string line = o.command;
  // Read before the command runs, because o may no longer exist afterwards.
  const bool quiet = (o.mode & TXT_SILENT) != 0;
  const int saved = par::silent;
  if (quiet) par::silent = 1;
  execute_command_line(line);
  if (quiet) par::silent = saved;
  if (par::dirty) request_view_redisplay();
}

void note_mouse_activity(int, int) {
  txt_last_mouse_activity = seconds_since_start();
  // The cursor mode is changed only if it was hidden, not at every movement.
  if (cursor_hidden) {
    set_cursor_mode(0, 1);
    cursor_hidden = false;
  }
}

void apply_txt_autohide() {
  if (txt_settings.autohide) {
    set_passive_motion_listener(kPassiveAutohide, note_mouse_activity);
    txt_last_mouse_activity = seconds_since_start();
    txt_settings.cursor_hide_delay = txt_settings.hide_delay;
  } else {
    // Switching autohide off gives the cursor back for good.
    set_passive_motion_listener(kPassiveAutohide, nullptr);
    txt_settings.cursor_hide_delay = TxtSettings{}.cursor_hide_delay;
    if (cursor_hidden) {
      set_cursor_mode(0, 1);
      cursor_hidden = false;
    }
  }
}

// Calls with 1 and 0 must come in pairs around the labelling. The push comes first, because the
// group set here and the font, fill and alignment set by txt_label_xing are put back by the pop.
void bracket_xing_labels(int on) {
  if (on) {
    ++txt_redraws_suppressed;
    txt_push_or_pop_state(true);
    txt_delete_group_named(CROSSING_LABEL_GROUP);
    txt_settings.group = CROSSING_LABEL_GROUP;
  } else {
    txt_push_or_pop_state(false);
    if (txt_redraws_suppressed > 0) --txt_redraws_suppressed;
  }
}

void txt_label_xing(int sign, int number, double x, double y, double angle) {
  const bool overlay = txt_settings.overlay_on;
  // While this is off, create_txt_object asks for no redraw; the earlier value is put back at the
  // end.
  txt_settings.overlay_on = false;
  txt_settings.font_number = 3;
  txt_settings.fill = txt_settings.select = false;
  txt_settings.alignment = 2;
  if (x > 0 && y > 0) {
    const double z = txt_settings.depth;
    const std::string num = number == 0 ? std::string() : std::to_string(std::abs(number));
    // The number stands 18 pixels from the crossing in the direction of angle, and the sign 18
    // pixels away a quarter turn further: for angle 0 at (x + 18, y) and (x, y + 18). Number 0
    // gives an empty text.
    TxtObject* a =
        create_txt_object(TXT_WINDOW, 0, num, "", nullptr, nullptr, 0, x + 18 * std::cos(angle), y + 18 * std::sin(angle), z);
    TxtObject* b = create_txt_object(TXT_WINDOW, 0, sign == 1 ? "+" : "-", "", nullptr, nullptr, 0,
                                     x + 18 * std::cos(angle + M_PI / 2), y + 18 * std::sin(angle + M_PI / 2), z);
    // Labels stand where the crossings were: a change of the link takes them away.
    if (a) a->mode |= TXT_KNOT_DEPENDENT;
    if (b) b->mode |= TXT_KNOT_DEPENDENT;
  }
  txt_settings.overlay_on = overlay;
}

void txt_show_lk_tw_wr(int lk2, int tw2, int wr2) {
  txt_settings.font_number = 4;
  txt_settings.colour = TxtColour{1, 1, 1, 1};
  // The three values come in doubled, so that halves can be told: 6, -4 and 10 are shown as 3, -2
  // and 5. If one of them is odd, the text is a question mark.
  const bool even = lk2 % 2 == 0 && tw2 % 2 == 0 && wr2 % 2 == 0;
  const std::string text =
      even ? format_text("Lk = %d, Tw = %d, Wr = %d\n", lk2 / 2, tw2 / 2, wr2 / 2) : std::string("?\n");
  create_txt_object(TXT_WINDOW, 0, text, "", nullptr, nullptr, 0, view_width() / 2, 108, txt_settings.depth);
}

void mark_xing_strand(int, int) {}

void get_txt_position(double out[3], int id) {
  // The origin is the answer when no text has this id.
  out[0] = out[1] = out[2] = 0;
  for (const TxtObject& o : txt_objects)
    if (o.id == id) {
      const double w[3] = {o.position.x, o.position.y, o.position.z};
      unproject_from_window(out, w);
      return;
    }
}

void txt_show_hover_label(const char* text, double x, double y) {
  if (!text) {
    // Null takes the label away: the drawing skips it while its text is empty.
    hover_label.text.clear();
    return;
  }
  if (!hover_made) {
    hover_made = true;
    hover_label.font = bitmap_font_by_number(4);
    set_margins(hover_label);
  }
  hover_label.font = bitmap_font_by_number(4);
  hover_label.text = text;
  hover_label.mode = TXT_WINDOW | TXT_FILL;
  // y comes counted from the top and is turned over, with the label raised 10.2 pixels: in a view
  // 600 high, y = 200 gives 410.2.
  hover_label.position = Vec3{x, view_height() + 10.2 - y, 0.05};
  hover_label.colour = TxtColour{0, 0, 0, 1};
  hover_label.fill_colour = TxtColour{1, 1, 1, 0.7};
  hover_label.hide_delay = 0;
  // Long past, so the test for the awake time lets the label through at once.
  hover_label.awake_time = -1e300;
  hover_label.expire_time = 1e300;
  hover_label.fixed_width = 0;
  hover_label.alignment = 2;
  // Measured first, since centring takes half of the new width.
  txt_measure(hover_label);
  apply_alignment(hover_label);
}
