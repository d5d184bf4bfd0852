// The control panel's widgets: sliders, buttons (also static labels and page tabs) and radio
// groups, all in one list in creation order, each bound to a variable of the feature that made
// it. Positions and sizes are panel units: the panel is 160 units wide, origin at the bottom
// left. Pages and subpanels are one-bit masks; the active list links the widgets of the page
// and subpanel shown. Nothing here draws: the geometry and the value mapping run without GL.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/parameters.h"  // PackedColour

constexpr int kPanelWidth = 160;
constexpr int kPanelPages = 32;

// Slider flag bits.
constexpr unsigned kSliderLog = 0x01, kSliderLinear = 0x02, kSliderPower = 0x04, kSliderScaleBits = 0x07;
constexpr unsigned kSliderHorizontal = 0x80, kSliderThumbwheel = 0x100, kSliderNarrowLabel = 0x800;
constexpr int kSliderLabelLimit = 31;

enum PanelWidgetType { kPanelSlider = 0, kPanelButton = 1, kPanelRadio = 2 };
enum PanelRadioStyle { kRadioExclusive = 0, kRadioCheckBoxes = 1 };

struct PanelSlider {
  double x = 0, y = 0, height = 0, width = 0;  // the outer box
  double track_x = 0, track_y = 0, track_height = 0, track_width = 0;
  double value_x = 0, value_y = 0, value_height = 0, value_width = 0;
  double label_x = 0, label_y = 0, label_height = 0, label_width = 0;
  double position = 0;  // 0 at the track's left end, 1 at its right end
  double position2 = 0;
  double wheel_angle = 0;  // degrees, for thumbwheels
  double x_from = 0, x_to = 0, y_from = 0, y_to = 0;
  double knob_x = 0, knob_y = 0, knob_height = 0, knob_width = 0;
  unsigned flags = 0;
  double exponent = 2.0, min = 0, max = 1;
  double ln_min = 0, ln_max = 0, min_root = 0, max_root = 0;
  double* data = nullptr;
  int* int_data = nullptr;
  int integer_only = 0;
  double initial_value = 0;
  int initial_int = 0;
  double own_value = 0;  // the double an integer slider keeps beside its integer
  void (*callback)() = nullptr;
  PackedColour knob_colour = 0;
  int storage_size = 0;
  int* enabled = nullptr;
  std::string label;
};

struct PanelButton {
  double x = 0, y = 0, width = 0, height = 0;
  double area_x = 0, area_y = 0, area_height = 0, area_width = 0;  // where the label is centred
  double on_label_x = 0, on_label_y = 0, off_label_x = 0, off_label_y = 0;
  int eps_font_on = 0, eps_font_off = 0;
  PackedColour fill_on = 0, fill_off = 0, press_colour = 0, label_colour_on = 0, label_colour_off = 0;
  std::string label_on, label_off;
  int* state = nullptr;
  int pressed = 0;
  int* relayout = nullptr;
  void (*callback)(int arg) = nullptr;
  int arg = 0;
  int plain = 0;
  int tab = 0;
  int* enabled = nullptr;
  int storage_size = 0;
  // What the button shows now, and so the label it answers to: a toggle shows label_on while
  // its state is set and label_off otherwise (a button without a variable has one label).
  bool shows_on() const { return state && *state != 0; }
  const std::string& shown_label() const { return shows_on() ? label_on : label_off; }
};

struct PanelRadio {
  double x = 0, y = 0, height = 0, width = 0;
  int item_count = 0;
  int style = kRadioExclusive;
  double inner_half = 0, outer_half = 0;
  double marker_width = 0, label_width = 0;
  double row_height = 0, label_row_height = 0;
  int* target = nullptr;
  int own_target = 0;  // the int of a group made without one
  int storage_size = 0;
  int* enabled = nullptr;
  void (*callback)(int old_value, int* target) = nullptr;
  std::vector<std::string> labels;
};

struct PanelWidget {
  PanelWidget* prev = nullptr;
  PanelWidget* next = nullptr;
  PanelWidget* next_active = nullptr;
  int type = kPanelButton;
  int page_mask = 0, subpanel_mask = 1;
  int enabled = 1;
  int hidden = 0;
  int relayout = 1;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the hit box (strict)
  std::unique_ptr<PanelSlider> slider;
  std::unique_ptr<PanelButton> button;
  std::unique_ptr<PanelRadio> radio;
  // The bytes the widget occupies: the record and its block (with a button's label copies).
  int storage_bytes() const;
  bool hit(double px, double py) const { return x0 < px && px < x1 && y0 < py && py < y1; }
};

// The colour roles of the panel, by keyword.
struct PanelColours {
  PackedColour svalue, sbox, sbutton, label, rbfill, rbborder, press, high, low, highlab, lowlab, ghost, bgcolour;
};
extern PanelColours cpanel_colours;
// The keywords in the order of the colour file, with their roles.
struct PanelColourRole {
  const char* keyword;
  PackedColour PanelColours::*role;
};
extern const std::array<PanelColourRole, 13> panel_colour_roles;
PanelColours default_panel_colours();
constexpr PackedColour pack_rgba(int r, int g, int b, int a = 255) {
  return static_cast<PackedColour>(r) | static_cast<PackedColour>(g) << 8 | static_cast<PackedColour>(b) << 16 |
         static_cast<PackedColour>(a) << 24;
}
// The fill of new buttons, until `panel colour low` or `button` changes it.
constexpr PackedColour kDefaultButtonColour = pack_rgba(0x99, 0x88, 0x77);
extern PackedColour default_button_colour;
extern double default_slider_exponent;

extern PanelWidget* panel_widgets;         // the head of the list of all widgets
extern PanelWidget* active_panel_widgets;  // the head of the active list
extern int current_cpanel_page, current_cpanel_subpanel;
extern std::array<int, kPanelPages> cpanel_last_subpanel;
extern int cpanel_on;
// The page hooks; null hooks are not called.
extern void (*cpanel_draw_hook)(int page);
extern void (*cpanel_enter_hook)(int page, int subpanel);
extern void (*cpanel_leave_hook)(int page, int subpanel);
extern void (*cpanel_other_hook)(int page, int subpanel);
void set_cpanel_draw_hook(void (*hook)(int));
void set_cpanel_enter_hook(void (*hook)(int, int));
void set_cpanel_leave_hook(void (*hook)(int, int));
void set_cpanel_other_hook(void (*hook)(int, int));

PanelWidget* add_slider(unsigned flags, double* data, int* int_data, const char* label, void (*callback)(), int page_mask,
                        double x, double y, double h, double w, double min, double max);
PanelWidget* add_slider_in_subpanel(unsigned flags, double* data, int* int_data, const char* label,
                                    void (*callback)(), int page_mask, int subpanel_mask, double x, double y, double h,
                                    double w, double min, double max);
PanelWidget* add_radio(int style, int* target, const char* labels, int page_mask, double x, double y, double w,
                       double h);
PanelWidget* add_radio_in_subpanel(int style, int* target, const char* labels, void (*callback)(int, int*),
                                   int page_mask, int subpanel_mask, double x, double y, double w, double h);
PanelWidget* add_button(int* state, void (*callback)(int), int arg, const char* label_on, const char* label_off,
                        PackedColour fill_on, PackedColour fill_off, int page_mask, double x, double y, double w,
                        double h);
PanelWidget* add_button_in_subpanel(int* state, void (*callback)(int), int arg, const char* label_on,
                                    const char* label_off, PackedColour fill_on, PackedColour fill_off, int page_mask,
                                    int subpanel_mask, double x, double y, double w, double h);
PanelWidget* add_panel_label(const char* text, int page_mask, double x, double y, double w, double h);
PanelWidget* add_panel_label_in_subpanel(const char* text, int page_mask, int subpanel_mask, double x, double y,
                                         double w, double h);
PanelWidget* add_cpanel_tab(int* state, void (*callback)(int), int arg, const char* label_on, const char* label_off,
                            PackedColour label_colour, int page_mask, double x, double y, double w, double h);

// Shows a page and subpanel: the hooks when either changes, the active list rebuilt, a redraw.
void select_cpanel_page(int page_mask, int subpanel_mask);
void open_cpanel_page(int page_mask);
// With the panel open: every slider follows its variable, and the panel is redrawn.
void refresh_cpanel();
void sync_all_sliders();
// Variable to knob; a value a logarithmic or power scale cannot take parks the knob at the
// track's end and leaves the variable alone.
void sync_slider(PanelSlider& s);
// Knob to variable, from a new knob x: the position, the knob and the variable (a value the
// scale cannot give keeps the variable).
void move_slider_knob(PanelSlider& s, double knob_x);
void relayout_panel_buttons();
// Every widget's relayout flag, as after a resize or a font change.
void relayout_all_widgets();
// The value of a slider's variable (the integer's for an integer slider).
double slider_value(const PanelSlider& s);
// The shared state of buttons made without a state variable.
int& stateless_button_state();

// Every widget removed and the selection back to nothing (for tests and a fresh start).
void clear_panel_widgets();
