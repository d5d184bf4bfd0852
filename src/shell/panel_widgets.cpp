/*
 * Keeps the control panel's widgets as one linked list in creation order and maps slider values to
 * knob positions and back. The add functions fill in a widget's geometry, bind it to the caller's
 * variables and append it to the list, while widget_store owns the memory. select_cpanel_page then
 * threads a second list, through next_active, of the widgets whose page and subpanel masks match
 * the page shown. Sliders cache their knob position, so sync_slider or refresh_cpanel must run
 * after a bound variable changes elsewhere. The bound variables are held by pointer and must
 * outlive their widgets.
 */
#include "shell/panel_widgets.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/complain.h"
#include "core/utility_helpers.h"
#include "render/window_table.h"

PanelColours cpanel_colours = default_panel_colours();
const std::array<PanelColourRole, 13> panel_colour_roles = {{
    {"svalue", &PanelColours::svalue},
    {"sbox", &PanelColours::sbox},
    {"sbutton", &PanelColours::sbutton},
    {"label", &PanelColours::label},
    {"rbfill", &PanelColours::rbfill},
    {"rbborder", &PanelColours::rbborder},
    {"press", &PanelColours::press},
    {"high", &PanelColours::high},
    {"low", &PanelColours::low},
    {"highlab", &PanelColours::highlab},
    {"lowlab", &PanelColours::lowlab},
    {"ghost", &PanelColours::ghost},
    {"bgcolour", &PanelColours::bgcolour},
}};
PackedColour default_button_colour = kDefaultButtonColour;
// Copied into each slider as it is made, so a later change affects new sliders only.
double default_slider_exponent = 2.0;

PanelWidget* panel_widgets = nullptr;
PanelWidget* active_panel_widgets = nullptr;
int current_cpanel_page = 0, current_cpanel_subpanel = 0;
// Holds a subpanel mask for each page, indexed by the bit number of the page mask. The entries
// start at 0, which matches no widget, so they must be filled with 1 before open_cpanel_page
// relies on them.
std::array<int, kPanelPages> cpanel_last_subpanel{};
int cpanel_on = 0;
void (*cpanel_draw_hook)(int) = nullptr;
void (*cpanel_enter_hook)(int, int) = nullptr;
void (*cpanel_leave_hook)(int, int) = nullptr;
void (*cpanel_other_hook)(int, int) = nullptr;

namespace {
// The widgets are owned here and live for the run; the list links them in creation order.
std::vector<std::unique_ptr<PanelWidget>>& widget_store() {
  static std::vector<std::unique_ptr<PanelWidget>> store;
  return store;
}
PanelWidget* panel_tail = nullptr;
int shared_button_state = 0;

// Takes ownership and links the widget at the end of the list. The store holds pointers, so a
// widget keeps its address when the vector grows, and the list links and the pointers into widget
// fields stay valid.
PanelWidget* append_widget(std::unique_ptr<PanelWidget> w) {
  PanelWidget* p = w.get();
  p->prev = panel_tail;
  if (panel_tail)
    panel_tail->next = p;
  else
    panel_widgets = p;
  panel_tail = p;
  widget_store().push_back(std::move(w));
  return p;
}

// A widget whose hit box is its box (x, y) w wide and h high.
std::unique_ptr<PanelWidget> new_widget(int type, int page_mask, int subpanel_mask, double x, double y, double w,
                                        double h) {
  auto widget = std::make_unique<PanelWidget>();
  widget->type = type;
  widget->page_mask = page_mask;
  widget->subpanel_mask = subpanel_mask;
  widget->x0 = x;
  widget->x1 = x + w;
  widget->y0 = y;
  widget->y1 = y + h;
  return widget;
}

// Turns a track position into a value, the inverse of the mapping in sync_slider. A log scale from
// 1 to 100 gives 10 at position 0.5; a power scale with exponent 2 from 0 to 100 has roots 0 and
// 10, so 0.5 gives 5 squared, 25. The logarithms and roots are those sync_slider stored, so it
// must have run since min, max or exponent last changed.
double scale_value_at(const PanelSlider& s, double position) {
  switch (s.flags & kSliderScaleBits) {
    case kSliderLog: return std::exp(s.ln_min + position * (s.ln_max - s.ln_min));
    case kSliderPower: return std::pow(s.min_root + position * (s.max_root - s.min_root), s.exponent);
    default: return s.min + position * (s.max - s.min);
  }
}

void place_knob(PanelSlider& s) {
  s.knob_x = s.x_from + s.position * (s.x_to - s.x_from);
  s.knob_y = s.y_from + s.position * (s.y_to - s.y_from);
}
}  // namespace

PanelColours default_panel_colours() {
  PanelColours c{};
  // pack_rgba puts red in the lowest byte and alpha in the highest, so this colour is 0xFF0088EE.
  // Code that unpacks a colour must use the same order.
  c.svalue = pack_rgba(0xEE, 0x88, 0x00);
  c.sbox = pack_rgba(0xCC, 0x33, 0x00);
  c.sbutton = pack_rgba(0x00, 0x77, 0xBB);
  c.label = pack_rgba(0xFF, 0x99, 0x00);
  c.rbfill = pack_rgba(0xFF, 0x99, 0x00);
  c.rbborder = pack_rgba(0xCC, 0x33, 0x00);
  c.press = pack_rgba(0xB0, 0xB0, 0xB0);
  // The buttons' own colours: a colour file written before any is set brings them back.
  c.high = c.low = kDefaultButtonColour;
  c.highlab = c.lowlab = pack_rgba(0, 0, 0);
  c.ghost = pack_rgba(0x77, 0x77, 0x77, 0x88);
  c.bgcolour = pack_rgba(0x00, 0x00, 0x33);
  return c;
}

int PanelWidget::storage_bytes() const {
  int bytes = static_cast<int>(sizeof(PanelWidget));
  if (slider) bytes += slider->storage_size;
  if (button) bytes += button->storage_size;
  if (radio) bytes += radio->storage_size;
  return bytes;
}

void set_cpanel_draw_hook(void (*hook)(int)) { cpanel_draw_hook = hook; }
void set_cpanel_enter_hook(void (*hook)(int, int)) { cpanel_enter_hook = hook; }
void set_cpanel_leave_hook(void (*hook)(int, int)) { cpanel_leave_hook = hook; }
void set_cpanel_other_hook(void (*hook)(int, int)) { cpanel_other_hook = hook; }

int& stateless_button_state() { return shared_button_state; }

// The integer is the authority when there is one; data then points at the slider's own copy, which
// may lag behind until the next sync.
double slider_value(const PanelSlider& s) { return s.int_data ? *s.int_data : (s.data ? *s.data : 0.0); }

// Recomputes the knob from the variable and writes no bound variable. An integer is first copied
// into own_value, because data points there and the scale code below reads only data. On a linear
// scale from 0 to 50 the value 20 gives position 0.4.
void sync_slider(PanelSlider& s) {
  if (s.int_data) s.own_value = *s.int_data;
  const double v = s.data ? *s.data : 0.0;
  double position = 0;
  switch (s.flags & kSliderScaleBits) {
    case kSliderLog:
      // Stored for scale_value_at, so a later drag uses the same end points as this sync.
      s.ln_min = std::log(s.min);
      s.ln_max = std::log(s.max);
      position = (std::log(v) - s.ln_min) / (s.ln_max - s.ln_min);
      break;
    case kSliderPower: {
      const double p = 1.0 / s.exponent;
      s.min_root = std::pow(s.min, p);
      s.max_root = std::pow(s.max, p);
      position = (std::pow(v, p) - s.min_root) / (s.max_root - s.min_root);
      break;
    }
    default: position = (v - s.min) / (s.max - s.min); break;
  }
  // A value outside the scale's domain (0 or less for a logarithm) has no place on the
  // track: the knob rests at the nearer end instead of at an infinite position.
  if (!std::isfinite(position)) position = v >= s.max ? 1.0 : 0.0;
  s.position = position;
  place_knob(s);
}

// knob_x is the knob's left edge. The slider's callback is not run here, so a caller that moves
// the knob must run it itself if the feature has to react.
void move_slider_knob(PanelSlider& s, double knob_x) {
  double position = (knob_x - s.x_from) / (s.x_to - s.x_from);
  if (!std::isfinite(position)) position = 0;  // a track no longer than the knob
  // A thumbwheel is not held to the track: its position may pass 0 or 1, so its value can go
  // beyond min and max.
  if (!(s.flags & kSliderThumbwheel))
    position = std::fmin(1.0, std::fmax(0.0, position));
  else
    s.wheel_angle = position * 102.2;
  s.position = position;
  place_knob(s);
  const double value = scale_value_at(s, position);
  if (!std::isfinite(value) || !s.data) return;  // the scale cannot give a value here
  *s.data = value;
  // The integer and its double get the same rounded value, but the position stays unrounded. The
  // knob therefore follows a drag smoothly and drops to the rounded value's place at the next
  // sync_slider.
  if (s.int_data) {
    const int i = round_to_int(value);
    *s.int_data = i;
    *s.data = i;
  }
}

// Makes a slider for a double or an integer; when both pointers are given, data wins and the
// slider is not an integer one. The height comes before the width here, unlike in the radio and
// button functions. Returns null, with nothing added, when both pointers are null.
PanelWidget* add_slider_in_subpanel(unsigned flags, double* data, int* int_data, const char* label,
                                    void (*callback)(), int page_mask, int subpanel_mask, double x, double y, double h,
                                    double w, double min, double max) {
  if (!data && !int_data) {
    complain("!Error: Can't have both data and int_data NULL!");
    return nullptr;
  }
  auto widget = new_widget(kPanelSlider, page_mask, subpanel_mask, x, y, w, h);
  auto s = std::make_unique<PanelSlider>();
  const double label_width = (flags & kSliderNarrowLabel) ? 10.2 : 23.0;
  // The 24 is the value box of 20 plus four gaps of 1: before the track, on both sides of the
  // value box and after the label. With w = 100 and the wide label the track is 53, the value box
  // runs from x + 55 to x + 75 and the label from x + 76 to x + 99.
  const double track = w - 24 - label_width;
  s->x = x, s->y = y, s->height = h, s->width = w;
  s->track_x = x + 1, s->track_y = y + 1, s->track_width = track, s->track_height = h - 2;
  s->value_x = x + 2 + track, s->value_y = y + 1, s->value_width = 20, s->value_height = h - 2;
  s->label_x = x + 3 + track + 20, s->label_y = y + 1, s->label_width = label_width, s->label_height = h - 2;
  s->knob_width = s->knob_height = h - 2;
  s->x_from = x + 1;
  // The travel is shorter than the track by the knob's width, so the knob's right edge stops at
  // the track's end. With a track of 53 and h = 5 the knob is 3 wide and its left edge moves from
  // x + 1 to x + 51.
  s->x_to = x + 1 + track - (h - 2);
  s->y_from = s->y_to = y + 1;
  s->flags = flags;
  s->exponent = default_slider_exponent;
  s->min = min;
  s->max = max;
  if (data) {
    s->data = data;
    s->initial_value = *data;
  } else {
    s->int_data = int_data;
    s->integer_only = 1;
    s->initial_int = *int_data;
    s->own_value = *int_data;
    // data points into the slider itself. That holds because only the unique_ptr moves afterwards;
    // copying the PanelSlider would leave the copy pointing at the old one.
    s->data = &s->own_value;
  }
  s->callback = callback;
  s->knob_colour = cpanel_colours.sbutton;
  s->storage_size = static_cast<int>(sizeof(PanelSlider));
  s->enabled = &widget->enabled;
  s->label = std::string(label ? label : "").substr(0, kSliderLabelLimit);
  // Must follow the range, the exponent, the data pointers and the track ends, since all of them
  // go into the first knob position.
  sync_slider(*s);
  widget->slider = std::move(s);
  return append_widget(std::move(widget));
}

PanelWidget* add_slider(unsigned flags, double* data, int* int_data, const char* label, void (*callback)(), int page_mask,
                        double x, double y, double h, double w, double min, double max) {
  return add_slider_in_subpanel(flags, data, int_data, label, callback, page_mask, 1, x, y, h, w, min, max);
}

// Splits labels at the bars and gives each item one bit of the target, item 0 being bit 0. Without
// a target the group uses its own integer, which starts at 0 with nothing selected.
PanelWidget* add_radio_in_subpanel(int style, int* target, const char* labels, void (*callback)(int, int*),
                                   int page_mask, int subpanel_mask, double x, double y, double w, double h) {
  auto widget = new_widget(kPanelRadio, page_mask, subpanel_mask, x, y, w, h);
  auto r = std::make_unique<PanelRadio>();
  // Every '|' starts a new item, so "a||b" holds an empty item between a and b.
  std::string_view text = labels ? labels : "";
  for (std::size_t start = 0;;) {
    const std::size_t bar = text.find('|', start);
    r->labels.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  r->item_count = static_cast<int>(r->labels.size());
  r->x = x, r->y = y, r->width = w, r->height = h;
  r->style = style;
  // The loop above adds at least one item, even for null or empty labels, so this never divides by
  // zero. With h = 12 and three items a row is 4 high, the marker column 4 wide, and the marker's
  // half sizes are 1.6 inside and 1.8 outside.
  r->row_height = h / r->item_count;
  r->label_row_height = r->row_height;
  r->marker_width = r->row_height;
  r->label_width = w - r->row_height;
  r->inner_half = 0.4 * r->row_height;
  r->outer_half = 0.45 * r->row_height;
  r->target = target ? target : &r->own_target;
  r->callback = callback;
  r->storage_size = static_cast<int>(sizeof(PanelRadio));
  r->enabled = &widget->enabled;
  widget->radio = std::move(r);
  return append_widget(std::move(widget));
}

PanelWidget* add_radio(int style, int* target, const char* labels, int page_mask, double x, double y, double w,
                       double h) {
  return add_radio_in_subpanel(style, target, labels, nullptr, page_mask, 1, x, y, w, h);
}

PanelWidget* add_button_in_subpanel(int* state, void (*callback)(int), int arg, const char* label_on,
                                    const char* label_off, PackedColour fill_on, PackedColour fill_off, int page_mask,
                                    int subpanel_mask, double x, double y, double w, double h) {
  auto widget = new_widget(kPanelButton, page_mask, subpanel_mask, x, y, w, h);
  auto b = std::make_unique<PanelButton>();
  b->x = x, b->y = y, b->width = w, b->height = h;
  // The label is centred in the middle 80% of the width and 60% of the height, which leaves a
  // margin on each side.
  b->area_x = x + 0.1 * w, b->area_y = y + 0.2 * h, b->area_height = 0.6 * h, b->area_width = 0.8 * w;
  b->label_on = label_on ? label_on : "";
  b->label_off = label_off ? label_off : "";
  b->fill_on = fill_on;
  b->fill_off = fill_off;
  if (!state) {
    // Buttons without a variable share one state, and show one look in both states.
    state = &shared_button_state;
    b->label_off = b->label_on;
    b->fill_off = fill_on;
  }
  b->state = state;
  // Label and press colours are copied at creation, so changing cpanel_colours alone does not
  // recolour existing buttons.
  b->label_colour_on = b->label_colour_off = cpanel_colours.lowlab;
  b->press_colour = cpanel_colours.press;
  b->relayout = &widget->relayout;
  b->callback = callback;
  b->arg = arg;
  b->enabled = &widget->enabled;
  // Each label counts one byte more than its length, for a terminating zero.
  b->storage_size = static_cast<int>(sizeof(PanelButton) + b->label_on.size() + 1 + b->label_off.size() + 1);
  widget->button = std::move(b);
  return append_widget(std::move(widget));
}

PanelWidget* add_button(int* state, void (*callback)(int), int arg, const char* label_on, const char* label_off,
                        PackedColour fill_on, PackedColour fill_off, int page_mask, double x, double y, double w,
                        double h) {
  return add_button_in_subpanel(state, callback, arg, label_on, label_off, fill_on, fill_off, page_mask, 1, x, y, w, h);
}

// A label is a button with no callback and no state, drawn as text only because plain is set.
PanelWidget* add_panel_label_in_subpanel(const char* text, int page_mask, int subpanel_mask, double x, double y,
                                         double w, double h) {
  const PackedColour bg = cpanel_colours.bgcolour;
  PanelWidget* widget = add_button_in_subpanel(nullptr, nullptr, 0, text, text, bg, bg, page_mask, subpanel_mask, x, y,
                                               w, h);
  PanelButton& b = *widget->button;
  b.plain = 1;
  b.label_colour_on = b.label_colour_off = cpanel_colours.label;
  b.press_colour = bg;
  // An empty hit box: a label never takes a press, not even on its corner.
  widget->x1 = widget->x0 - 1;
  widget->y1 = widget->y0 - 1;
  return widget;
}

PanelWidget* add_panel_label(const char* text, int page_mask, double x, double y, double w, double h) {
  return add_panel_label_in_subpanel(text, page_mask, 1, x, y, w, h);
}

// The subpanel mask -1 has every bit set, so the tab shows in all nonzero subpanels of its pages.
// draw_button compares arg with the current page mask to see which tab is open, so arg should be
// the mask of the tab's page.
PanelWidget* add_cpanel_tab(int* state, void (*callback)(int), int arg, const char* label_on, const char* label_off,
                            PackedColour label_colour, int page_mask, double x, double y, double w, double h) {
  const PackedColour bg = cpanel_colours.bgcolour;
  PanelWidget* widget =
      add_button_in_subpanel(state, callback, arg, label_on, label_off, bg, bg, page_mask, -1, x, y, w, h);
  PanelButton& b = *widget->button;
  b.tab = 1;
  b.label_colour_on = b.label_colour_off = label_colour;
  return widget;
}

void select_cpanel_page(int page_mask, int subpanel_mask) {
  if (page_mask != current_cpanel_page || subpanel_mask != current_cpanel_subpanel) {
    // The hooks run before the current page variables change, so a hook that reads them still sees
    // the old page. Page mask 0 runs the leave hook only, and the active list below comes out
    // empty.
    if (current_cpanel_page && cpanel_leave_hook) cpanel_leave_hook(current_cpanel_page, current_cpanel_subpanel);
    if (page_mask) {
      if (cpanel_enter_hook) cpanel_enter_hook(page_mask, subpanel_mask);
      if (cpanel_other_hook) cpanel_other_hook(page_mask, subpanel_mask);
    }
  }
  cpanel_last_subpanel[static_cast<std::size_t>(find_bit_index(page_mask))] = subpanel_mask;
  current_cpanel_page = page_mask;
  current_cpanel_subpanel = subpanel_mask;
  // Built after the hooks, so widgets that an enter hook has just made are included. link points
  // at the pointer to fill next, first the list head and then the last match's next_active, so the
  // first match needs no special case.
  PanelWidget** link = &active_panel_widgets;
  for (PanelWidget* w = panel_widgets; w; w = w->next)
    if ((page_mask & w->page_mask) && (subpanel_mask & w->subpanel_mask)) {
      *link = w;
      link = &w->next_active;
    }
  *link = nullptr;
  redisplay_window(1);
}

// Goes back to the subpanel last shown on this page, as select_cpanel_page recorded it.
void open_cpanel_page(int page_mask) {
  select_cpanel_page(page_mask, cpanel_last_subpanel[static_cast<std::size_t>(find_bit_index(page_mask))]);
}

void sync_all_sliders() {
  for (PanelWidget* w = panel_widgets; w; w = w->next)
    if (w->slider) sync_slider(*w->slider);
}

// Does nothing while the panel is off, so sliders may then hold old positions.
void refresh_cpanel() {
  if (!cpanel_on) return;
  sync_all_sliders();
  redisplay_window(1);
}

// Button label positions are the only cached layout, and draw_button recomputes them when it finds
// this flag set.
void relayout_panel_buttons() {
  for (PanelWidget* w = panel_widgets; w; w = w->next)
    if (w->button) w->relayout = 1;
}

void relayout_all_widgets() {
  for (PanelWidget* w = panel_widgets; w; w = w->next) w->relayout = 1;
}

// Destroys the widgets, so pointers returned by the add functions dangle afterwards. The page
// hooks and cpanel_on are kept, and no leave hook runs.
void clear_panel_widgets() {
  panel_widgets = active_panel_widgets = panel_tail = nullptr;
  widget_store().clear();
  current_cpanel_page = current_cpanel_subpanel = 0;
  cpanel_last_subpanel.fill(1);
  shared_button_state = 0;
}
