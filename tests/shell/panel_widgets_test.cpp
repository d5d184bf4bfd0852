// The control panel without a window: widget geometry, the slider scales, page selection,
// the input handlers called as the window's callbacks would call them, and what the panel
// writes (colour file, memo, EPS numbers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/window_table.h"
#include "shell/keyboard_input.h"
#include "shell/panel_command.h"
#include "shell/panel_eps.h"
#include "shell/panel_input.h"
#include "shell/panel_pages.h"
#include "shell/panel_widgets.h"
#include "shell/panel_window.h"

namespace {
double fake_now = 100.0;
double fake_clock() { return fake_now; }

std::vector<std::string> hook_calls;
void record_enter(int page, int sub) { hook_calls.push_back("enter " + std::to_string(page) + "/" + std::to_string(sub)); }
void record_leave(int page, int sub) { hook_calls.push_back("leave " + std::to_string(page) + "/" + std::to_string(sub)); }
void record_other(int page, int sub) { hook_calls.push_back("other " + std::to_string(page) + "/" + std::to_string(sub)); }

int callback_count = 0;
void count_callback() { ++callback_count; }
int last_arg = -1;
void button_callback(int arg) { last_arg = arg; }
int radio_old = -1, radio_new = -1;
void radio_callback(int old_value, int* target) {
  radio_old = old_value;
  radio_new = *target;
}

class Panel : public testing::Test {
 protected:
  void SetUp() override {
    graphics_on = 0;
    clear_panel_widgets();
    reset_panel_input();
    cpanel_colours = default_panel_colours();
    set_cpanel_enter_hook(nullptr);
    set_cpanel_leave_hook(nullptr);
    set_cpanel_other_hook(nullptr);
    set_cpanel_draw_hook(nullptr);
    hook_calls.clear();
    callback_count = 0;
    last_arg = radio_old = radio_new = -1;
    panel_input_clock = fake_clock;
    fake_now = 100.0;
    cpanel_on = 0;
    cpanel_mouse_enabled = 1;
    cpanel_angle = 0;
    cpanel_memo_on = 1;
    // A panel 344 by 663 pixels, as on a 1440 x 900 screen.
    WindowRecord& w = window_table[1];
    w.xmin = w.ymin = 0;
    w.xmax = 160;
    w.ymax = 160.0 * 663 / 344;
    w.width = 344;
    w.height = 663;
    w.pixel_scale_x = w.xmax / w.width;
    w.pixel_scale_y = w.ymax / w.height;
  }
  void TearDown() override {
    clear_panel_widgets();
    panel_input_clock = nullptr;
    reset_panel_input();
    cpanel_on = 0;
  }
  // Window pixels of a panel point (y down), the inverse of window_to_panel at angle 0.
  static void panel_to_window(double px, double py, int* x, int* y) {
    const WindowRecord& w = window_table[1];
    *x = static_cast<int>(std::lround(px / w.pixel_scale_x));
    *y = static_cast<int>(std::lround(w.height - py / w.pixel_scale_y));
  }
};

TEST_F(Panel, SliderBoxesFollowTheLabelWidth) {
  double v = 5;
  PanelSlider& s = *add_slider(0x82, &v, nullptr, "speed", nullptr, 1, 10, 20, 8, 120, 0, 10)->slider;
  // Track 120 - 24 - 23 = 73 long; value and label boxes end at x + w - 1.
  EXPECT_DOUBLE_EQ(s.track_x, 11);
  EXPECT_DOUBLE_EQ(s.track_width, 73);
  EXPECT_DOUBLE_EQ(s.track_height, 6);
  EXPECT_DOUBLE_EQ(s.value_x, 85);
  EXPECT_DOUBLE_EQ(s.label_x, 106);
  EXPECT_DOUBLE_EQ(s.label_x + s.label_width, 10 + 120 - 1);
  EXPECT_DOUBLE_EQ(s.knob_width, 6);
  EXPECT_DOUBLE_EQ(s.x_from, 11);
  EXPECT_DOUBLE_EQ(s.x_to, 11 + 73 - 6);
  EXPECT_DOUBLE_EQ(s.knob_x, 11 + 0.5 * (73 - 6));  // 5 of 0..10
  double n = 1;
  PanelSlider& narrow = *add_slider(0x982, &n, nullptr, "a label far longer than thirty-one characters", nullptr, 1, 0,
                                    0, 8, 120, 0, 10)->slider;
  EXPECT_DOUBLE_EQ(narrow.track_width, 120 - 24 - 10.2);
  EXPECT_EQ(narrow.label, std::string("a label far longer than thirty-one characters").substr(0, 31));
  EXPECT_EQ(add_slider(0x82, nullptr, nullptr, "none", nullptr, 1, 0, 0, 8, 120, 0, 1), nullptr);
}

TEST_F(Panel, SliderScalesMapTheVariableToTheKnobAndBack) {
  double v = 10;
  PanelSlider& log = *add_slider(0x81, &v, nullptr, "log", nullptr, 1, 0, 0, 8, 120, 1, 100)->slider;
  EXPECT_NEAR(log.position, 0.5, 1e-12);  // 10 is halfway from 1 to 100 on a logarithm
  const double middle = (log.x_from + log.x_to) / 2;
  move_slider_knob(log, middle);
  EXPECT_NEAR(v, 10, 1e-9);
  // Past either end the knob stops at the end and the value at the scale's limit.
  move_slider_knob(log, log.x_to + 50);
  EXPECT_DOUBLE_EQ(log.position, 1);
  EXPECT_NEAR(v, 100, 1e-9);
  move_slider_knob(log, log.x_from - 50);
  EXPECT_NEAR(v, 1, 1e-12);

  double p = 25;
  PanelSlider& power = *add_slider(0x84, &p, nullptr, "pow", nullptr, 1, 0, 0, 8, 120, 0, 100)->slider;
  EXPECT_NEAR(power.position, 0.5, 1e-12);  // sqrt(25) is half of sqrt(100)

  // A thumbwheel turns on past its ends and the value follows.
  double t = 0;
  PanelSlider& wheel = *add_slider(0x182, &t, nullptr, "wheel", nullptr, 1, 0, 0, 8, 120, 0, 10)->slider;
  move_slider_knob(wheel, wheel.x_to + (wheel.x_to - wheel.x_from));
  EXPECT_DOUBLE_EQ(wheel.position, 2);
  EXPECT_DOUBLE_EQ(wheel.wheel_angle, 204.4);
  EXPECT_DOUBLE_EQ(t, 20);

  // An integer slider rounds half away from zero and keeps its double beside the integer.
  int k = 3;
  PanelSlider& ints = *add_slider(0x82, nullptr, &k, "int", nullptr, 1, 0, 0, 8, 120, 0, 10)->slider;
  move_slider_knob(ints, ints.x_from + 0.45 * (ints.x_to - ints.x_from));
  EXPECT_EQ(k, 5);  // 4.5 rounds to 5
  EXPECT_DOUBLE_EQ(*ints.data, 5);
  k = 8;
  sync_all_sliders();
  EXPECT_DOUBLE_EQ(ints.position, 0.8);
}

TEST_F(Panel, ValuesOutsideTheScalesDomainParkTheKnob) {
  double v = 0;
  PanelSlider& log = *add_slider(0x81, &v, nullptr, "log", nullptr, 1, 0, 0, 8, 120, 1, 100)->slider;
  EXPECT_DOUBLE_EQ(log.position, 0);
  EXPECT_TRUE(std::isfinite(log.knob_x));
  v = -3;
  sync_slider(log);
  EXPECT_DOUBLE_EQ(log.knob_x, log.x_from);
  // A scale with no values (a logarithm from 0) leaves the variable alone when dragged.
  double w = 5;
  PanelSlider& broken = *add_slider(0x81, &w, nullptr, "from0", nullptr, 1, 0, 0, 8, 120, 0, 10)->slider;
  move_slider_knob(broken, broken.x_from + 10);
  EXPECT_DOUBLE_EQ(w, 5);
  // A value beyond the range of a linear slider puts the knob beyond its track.
  double big = 20;
  PanelSlider& lin = *add_slider(0x82, &big, nullptr, "lin", nullptr, 1, 0, 0, 8, 120, 0, 10)->slider;
  EXPECT_DOUBLE_EQ(lin.position, 2);
}

TEST_F(Panel, RadioLabelsAndButtonLooks) {
  int target = 0;
  PanelRadio& r = *add_radio(kRadioExclusive, &target, " Orthographic| Perspective", 1, 0, 0, 40, 10)->radio;
  EXPECT_EQ(r.item_count, 2);
  EXPECT_EQ(r.labels[0], " Orthographic");
  EXPECT_DOUBLE_EQ(r.row_height, 5);
  EXPECT_DOUBLE_EQ(r.outer_half, 2.25);
  PanelRadio& empty = *add_radio(kRadioCheckBoxes, nullptr, "a||b", 1, 0, 0, 40, 9)->radio;
  EXPECT_EQ(empty.labels, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(*empty.target, 0);

  int state = 0;
  PanelButton& b = *add_button(&state, nullptr, 0, "On", "Off", 1, 2, 1, 0, 0, 20, 10)->button;
  EXPECT_EQ(b.label_off, "Off");
  EXPECT_DOUBLE_EQ(b.area_x, 2);
  EXPECT_DOUBLE_EQ(b.area_height, 6);
  PanelButton& shared = *add_button(nullptr, nullptr, 0, "Go", "ignored", 1, 2, 1, 0, 0, 20, 10)->button;
  EXPECT_EQ(shared.label_off, "Go");
  EXPECT_EQ(shared.fill_off, 1u);
  EXPECT_EQ(shared.state, &stateless_button_state());
  PanelWidget* label = add_panel_label("text", 1, 5, 5, 20, 10);
  EXPECT_FALSE(label->hit(5, 5));
  EXPECT_FALSE(label->hit(5.01, 5.01));
  PanelWidget* tab = add_cpanel_tab(nullptr, nullptr, 8, "Surf", "Surf", 7, 1, 0, 0, 20, 10);
  EXPECT_EQ(tab->subpanel_mask, -1);
  EXPECT_EQ(tab->button->label_colour_on, 7u);
}

TEST_F(Panel, PagesAndSubpanelsChooseTheActiveWidgets) {
  double v = 0;
  PanelWidget* main_and_surf = add_slider(0x82, &v, nullptr, "a", nullptr, 9, 0, 0, 8, 120, 0, 1);
  PanelWidget* sub2 = add_slider_in_subpanel(0x82, &v, nullptr, "b", nullptr, 8, 2, 0, 10, 8, 120, 0, 1);
  PanelWidget* every = add_button_in_subpanel(nullptr, nullptr, 0, "all", "all", 0, 0, 8, -1, 0, 20, 20, 10);
  auto active = [] {
    std::vector<PanelWidget*> out;
    for (PanelWidget* w = active_panel_widgets; w; w = w->next_active) out.push_back(w);
    return out;
  };
  set_cpanel_enter_hook(record_enter);
  set_cpanel_leave_hook(record_leave);
  set_cpanel_other_hook(record_other);
  select_cpanel_page(1, 1);
  EXPECT_EQ(active(), (std::vector<PanelWidget*>{main_and_surf}));
  select_cpanel_page(8, 2);
  EXPECT_EQ(active(), (std::vector<PanelWidget*>{sub2, every}));
  EXPECT_EQ(hook_calls, (std::vector<std::string>{"enter 1/1", "other 1/1", "leave 1/1", "enter 8/2", "other 8/2"}));
  // The same page again calls no hooks, but the list is rebuilt and remembered.
  hook_calls.clear();
  select_cpanel_page(8, 2);
  EXPECT_TRUE(hook_calls.empty());
  EXPECT_EQ(cpanel_last_subpanel[3], 2);
  select_cpanel_page(1, 1);
  open_cpanel_page(8);
  EXPECT_EQ(current_cpanel_subpanel, 2);
}

TEST_F(Panel, PageNamesAndNumbers) {
  const std::pair<const char*, int> names[] = {{"m", 0},  {"Ma", 0},  {"MAIN", 0}, {"map", 20}, {"t", 14},
                                               {"ts", 9}, {"cel", 23}, {"d", 4},   {"c", 16},   {"b", 6},
                                               {"dyna", 12}, {"31", 31}, {"7", 7}};
  for (const auto& [word, page] : names) EXPECT_EQ(cpanel_page_number(word), page) << word;
  int page = 5;
  EXPECT_TRUE(parse_cpanel_name("17", &page));
  EXPECT_EQ(page, 5);  // a number is left to the caller
  EXPECT_FALSE(parse_cpanel_name("nosuch", &page));
  EXPECT_EQ(page, 0);
  // Numbers beyond any page are refused before anything shifts by them.
  for (const char* word : {"32", "40", "99999999999", "-1", "nosuch"}) EXPECT_EQ(cpanel_page_number(word), -1) << word;
}

TEST_F(Panel, DraggingASliderMovesItsVariableWithinItsRange) {
  double v = 0;
  PanelWidget* w = add_slider(0x82, &v, nullptr, "lin", count_callback, 1, 10, 20, 8, 120, 0, 10);
  PanelSlider& s = *w->slider;
  select_cpanel_page(1, 1);
  // Beside the knob on the track nothing moves.
  press_slider(&s, s.knob_x + 20, s.knob_y + 1);
  EXPECT_EQ(cpanel_drag_state, kDragIdle);
  fake_now += 1;
  // On the knob a drag starts; through the window callbacks in pixels, past the right end.
  int x = 0, y = 0;
  panel_to_window(s.knob_x + 1, s.knob_y + 1, &x, &y);
  cpanel_mouse(0, 0, x, y);
  EXPECT_EQ(cpanel_drag_state, kDragSlider);
  EXPECT_EQ(s.knob_colour, kKnobDragColour);
  cpanel_motion(x + 1000, y);
  EXPECT_DOUBLE_EQ(v, 10);
  EXPECT_EQ(callback_count, 1);
  cpanel_mouse(0, 1, x + 1000, y);
  EXPECT_EQ(cpanel_drag_state, kDragIdle);
  EXPECT_EQ(s.knob_colour, cpanel_colours.sbutton);
  // Input switched off: presses do nothing.
  cpanel_mouse_enabled = 0;
  fake_now += 1;
  cpanel_mouse(0, 0, x, y);
  EXPECT_EQ(cpanel_drag_state, kDragIdle);
}

TEST_F(Panel, ButtonsToggleOnlyWhenReleasedInside) {
  int state = 0;
  PanelButton& b = *add_button(&state, button_callback, 42, "On", "Off", 1, 2, 1, 0, 0, 20, 10)->button;
  press_button(&b);
  EXPECT_EQ(b.fill_on, b.press_colour);
  track_button_press(30, 5);  // moved out of the button
  EXPECT_EQ(b.fill_on, 1u);
  release_button();
  EXPECT_EQ(state, 0);
  EXPECT_EQ(last_arg, -1);
  press_button(&b);
  track_button_press(10, 5);
  release_button();
  EXPECT_EQ(state, 1);
  EXPECT_EQ(last_arg, 42);
  // A disabled button ignores the press.
  *b.enabled = 0;
  press_button(&b);
  EXPECT_EQ(b.pressed, 0);
}

TEST_F(Panel, RadioChoicesNeedPressAndReleaseOnTheMarker) {
  int target = 1;
  PanelWidget* w = add_radio_in_subpanel(kRadioExclusive, &target, "one|two", radio_callback, 1, 1, 0, 0, 40, 10);
  PanelRadio& r = *w->radio;
  // Items from the top: "two" is the lower row, its marker centred at (2.5, 2.5).
  press_radio(&r, 10, 2.5);  // on the label: nothing
  EXPECT_EQ(cpanel_drag_state, kDragIdle);
  press_radio(&r, 2.5, 2.5);
  release_radio(4.9, 4.9);  // outside the circle
  EXPECT_EQ(target, 1);
  EXPECT_EQ(radio_old, -1);
  press_radio(&r, 2.5, 2.5);
  release_radio(3, 2);
  EXPECT_EQ(target, 2);
  EXPECT_EQ((std::pair{radio_old, radio_new}), (std::pair{1, 2}));
  // The chosen item again: the callback comes with the same value.
  press_radio(&r, 2.5, 2.5);
  release_radio(2.5, 2.5);
  EXPECT_EQ((std::pair{radio_old, radio_new}), (std::pair{2, 2}));
  int boxes = 0;
  PanelRadio& c = *add_radio(kRadioCheckBoxes, &boxes, "a|b|c", 1, 0, 20, 30, 9)->radio;
  press_radio(&c, 1.5 + 1.3, 20 + 7.5 + 1.3);  // inside the square of item 0
  release_radio(1.5, 27.5);
  press_radio(&c, 1.5, 21.5);
  release_radio(1.5, 21.5);
  EXPECT_EQ(boxes, 0b101);
}

TEST_F(Panel, DoubleClicksTypeOrResetAValue) {
  double v = 2.5;
  int k = 7;
  PanelSlider& a = *add_slider(0x82, &v, nullptr, "a", count_callback, 1, 0, 0, 8, 120, 0, 10)->slider;
  PanelSlider& b = *add_slider(0x82, nullptr, &k, "b", count_callback, 1, 0, 10, 8, 120, 0, 10)->slider;
  // Two presses on two sliders 0.1 s apart, the second on its value box, start typing there.
  press_slider(&a, a.knob_x + 1, a.knob_y + 1);
  fake_now += 0.1;
  press_slider(&a, a.value_x + 1, a.value_y + 1);
  EXPECT_EQ(typed_slider(), &a);
  EXPECT_EQ(cpanel_entry_text, "2.5");
  // Escape leaves it, and the label box of the other resets it to its first value.
  slider_entry_key(27);
  k = 3;
  fake_now += 1;
  press_slider(&b, b.knob_x + 1, b.knob_y + 1);
  fake_now += 0.1;
  press_slider(&b, b.label_x + 1, b.label_y + 1);
  EXPECT_EQ(k, 7);
  EXPECT_EQ(callback_count, 1);
  // A real slider starting at 3 shows "3." to type into.
  v = 3;
  start_slider_entry(&a);
  EXPECT_EQ(cpanel_entry_text, "3.");
}

TEST_F(Panel, TypedValuesFollowTheEntryRules) {
  double v = 5;
  int k = 5;
  PanelSlider& real = *add_slider(0x82, &v, nullptr, "r", count_callback, 1, 0, 0, 8, 120, 0, 10)->slider;
  PanelSlider& integer = *add_slider(0x82, nullptr, &k, "i", nullptr, 1, 0, 10, 8, 120, 0, 10)->slider;
  start_slider_entry(&real);
  EXPECT_EQ(cpanel_entry_text, "5.");
  cpanel_entry_text = "5";
  cpanel_entry_cursor = 0;
  slider_entry_key('-');
  slider_entry_key(kKeyLeft);
  slider_entry_key('-');  // a second minus sign is refused
  EXPECT_EQ(cpanel_entry_text, "-5");
  slider_entry_key(kKeyRight);
  slider_entry_key(kKeyRight);
  slider_entry_key('.');
  slider_entry_key('.');  // one point only
  for (char c : std::string("123456789")) slider_entry_key(static_cast<unsigned char>(c));
  EXPECT_EQ(cpanel_entry_text, "-5.12345");  // a ninth character is refused
  slider_entry_key(8);
  slider_entry_key(13);
  EXPECT_DOUBLE_EQ(v, -5.1234);
  EXPECT_EQ(callback_count, 1);
  EXPECT_EQ(cpanel_drag_state, kDragIdle);
  start_slider_entry(&integer);
  slider_entry_key('.');
  EXPECT_EQ(cpanel_entry_text, "5");
  slider_entry_key('2');
  slider_entry_key(13);
  EXPECT_EQ(k, 52);
  // A lone minus sign is no number: the value stays.
  start_slider_entry(&integer);
  cpanel_entry_text = "-";
  slider_entry_key(13);
  EXPECT_EQ(k, 52);
}

TEST_F(Panel, TurnedPanelsTakePointsTurnedBack) {
  cpanel_angle = M_PI;
  double px = 0, py = 0;
  window_to_panel(0, 0, &px, &py);  // the top left corner of the window
  EXPECT_NEAR(px, 160, 1e-9);
  EXPECT_NEAR(py, 0, 1e-9);
}

TEST_F(Panel, WindowSizesForTheScreens) {
  const PanelPlacement a = control_panel_placement(1280, 1024, 934);
  EXPECT_EQ((std::vector<int>{a.x, a.width, a.height}), (std::vector<int>{843, 428, 825}));
  EXPECT_NEAR(a.xmax, 159.63, 0.005);
  EXPECT_NEAR(a.ymax, 307.69, 0.005);
  const PanelPlacement b = control_panel_placement(1440, 900, 908);
  EXPECT_EQ((std::vector<int>{b.x, b.width, b.height}), (std::vector<int>{813, 344, 663}));
  EXPECT_NEAR(b.ymax, 308.4, 0.05);
  const PanelPlacement c = control_panel_placement(1024, 768, 700);
  EXPECT_EQ((std::vector<int>{c.x, c.width, c.height}), (std::vector<int>{633, 283, 545}));
  int w = 0, h = 0;
  EXPECT_TRUE(panel_aspect_fix(500, 500, &w, &h));
  EXPECT_EQ((std::pair{w, h}), (std::pair{259, 500}));
  EXPECT_FALSE(panel_aspect_fix(344, 663, &w, &h));
}

TEST_F(Panel, ValueTextsHaveTheirDecimals) {
  EXPECT_EQ(slider_value_text(0.5), "   0.500");
  EXPECT_EQ(slider_value_text(5), "    5.00");
  EXPECT_EQ(slider_value_text(12.3), "    12.3");
  EXPECT_EQ(slider_value_text(250), "     250");
  EXPECT_EQ(slider_value_text(0.001), "  0.0010");
  EXPECT_EQ(slider_value_text(0), "  0.0000");
  EXPECT_EQ(slider_value_text(-2), "    -2.00");
  EXPECT_EQ(slider_value_text(2e6), "2e+06");
  EXPECT_EQ(eps_slider_value_text(2e6), "  2000000");
  EXPECT_EQ(eps_slider_value_text(0), "  0.0000");
  EXPECT_EQ(eps_font_index(10), 0);
}

TEST_F(Panel, ColourFileMemoAndColourNames) {
  const std::string text = panel_colour_file_text();
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "panel colour svalue #ee8800\n");
  EXPECT_NE(text.find("panel colour bgcolour #000033\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
  int state = 1;
  PanelButton& b = *add_button(&state, nullptr, 0, "x", "y", 1, 2, 1, 0, 0, 20, 10)->button;
  PanelButton& tab = *add_cpanel_tab(nullptr, nullptr, 0, "t", "t", pack_rgba(1, 2, 3), 1, 0, 20, 20, 10)->button;
  // "h" is high, "lowl" lowlab; each reaches the buttons, and only its own colour of them.
  set_panel_colour("h", "#102030");
  set_panel_colour("lowl", "#405060");
  EXPECT_EQ(cpanel_colours.high, pack_rgba(0x10, 0x20, 0x30));
  EXPECT_EQ(cpanel_colours.highlab, pack_rgba(0, 0, 0));
  EXPECT_EQ(b.fill_on, pack_rgba(0x10, 0x20, 0x30));
  EXPECT_EQ(b.fill_off, 2u);
  EXPECT_EQ(b.label_colour_off, pack_rgba(0x40, 0x50, 0x60));
  EXPECT_EQ(tab.fill_on, cpanel_colours.bgcolour);
  EXPECT_EQ(tab.label_colour_on, pack_rgba(1, 2, 3));
  // The label role is the tabs' and static labels' only; the buttons keep their looks.
  set_panel_colour("label", "#123456");
  EXPECT_EQ(tab.label_colour_on, pack_rgba(0x12, 0x34, 0x56));
  EXPECT_EQ(tab.fill_off, cpanel_colours.bgcolour);
  EXPECT_EQ((std::vector<PackedColour>{b.fill_on, b.fill_off, b.label_colour_off}),
            (std::vector<PackedColour>{pack_rgba(0x10, 0x20, 0x30), 2u, pack_rgba(0x40, 0x50, 0x60)}));
  const PanelColours before = cpanel_colours;
  par::silent = 0;
  set_panel_colour("set", "#ffffff");
  EXPECT_EQ(cpanel_colours.label, before.label);
  EXPECT_EQ(par::silent, 0);
  // Inverting twice gives every colour back, alpha included.
  const std::string original = panel_colour_file_text();
  invert_panel_colours();
  EXPECT_EQ(cpanel_colours.svalue, pack_rgba(0x11, 0x77, 0xFF));
  EXPECT_EQ(cpanel_colours.ghost >> 24, 0x88u);
  EXPECT_EQ(b.fill_off, 0x00FFFFFDu);  // its own colour inverted, alpha kept
  invert_panel_colours();
  EXPECT_EQ(panel_colour_file_text(), original);
  EXPECT_EQ(cpanel_colours.ghost, before.ghost);
  EXPECT_EQ(b.fill_off, 2u);

  cpanel_last_subpanel.fill(1);
  cpanel_last_subpanel[9] = 8;
  cpanel_last_subpanel[12] = 4;
  current_cpanel_page = 1 << 12;
  current_cpanel_subpanel = 4;
  EXPECT_EQ(cpanel_memo_text(),
            "require cPanelTabLayout 7\n\npanel lastsubpanel 9 3\npanel lastsubpanel 12 2\npanel set 12 2\npanel memo 1\n");
  current_cpanel_page = 1 << 2;  // Sketch is not entered again at start-up
  EXPECT_EQ(cpanel_memo_text().find("panel set"), std::string::npos);
}

TEST_F(Panel, TabBarTwoRowsForEachGroup) {
  const double y0 = build_cpanel_tabs();
  const double w = 160.0 / 7, h = w * 0.875 * 0.5;
  EXPECT_NEAR(y0, window_table[1].ymax - 2 * h, 1e-9);
  EXPECT_EQ(build_cpanel_tabs(), 0);
  select_cpanel_page(1 << 3, 1);  // Surf, of group B: its row below
  std::vector<std::string> lower;
  for (PanelWidget* t = active_panel_widgets; t; t = t->next_active)
    if (t->y0 == y0) lower.push_back(t->button->label_on);
  EXPECT_EQ(lower, (std::vector<std::string>{"Edit", "Surf", "Celtic", "Cat", "CLK", "Ravelix", "DemoB"}));
}
}  // namespace
