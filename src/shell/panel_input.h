// Mouse and keyboard input of the control panel: dragging a slider, holding and releasing a
// button, choosing a radio item, typing a slider's value and resetting it by a double click.
// Only one widget is ever held. The handlers take panel units where their names say so and
// run without GLUT, so tests call them directly.
#pragma once
#include <string>

#include "shell/panel_widgets.h"

enum CpanelDragState { kDragIdle = -1, kDragSlider = 0, kDragButton = 1, kDragRadio = 2, kDragTyping = 3 };
extern int cpanel_drag_state;
extern double slider_double_click_interval;  // seconds
extern std::string cpanel_entry_text;
extern int cpanel_entry_cursor;
constexpr PackedColour kKnobDragColour = pack_rgba(0x44, 0xBB, 0xFF);

// The slider typed into (null when none).
PanelSlider* typed_slider();
// Window pixels (y down) to panel units, turned back by the panel's angle.
void window_to_panel(int x, int y, double* px, double* py);
// The first active widget whose hit box holds the point.
PanelWidget* widget_at(double px, double py);

// GLUT callbacks of the panel window.
void cpanel_mouse(int button, int state, int x, int y);
void cpanel_motion(int x, int y);
void cpanel_keyboard(unsigned char key, int x, int y);
void cpanel_special_key(int key, int x, int y);
void cpanel_mouse_release(int x, int y);
// The same for the panel drawn in the view window; x and y in panel units.
int cpanel_view_mouse(int button, int state, double x, double y);
void drag_cpanel_in_view(double x, double y);
void release_cpanel_in_view(double x, double y);

// Widget actions.
void press_widget(PanelWidget* w, double px, double py);
void press_slider(PanelSlider* s, double px, double py);
void press_button(PanelButton* b);
void press_radio(PanelRadio* r, double px, double py);
void drag_slider(double px, double py);
void track_button_press(double px, double py);  // panel units
void release_button();
void release_radio(double px, double py);
void slider_double_click(PanelSlider* s, double px, double py);
void start_slider_entry(PanelSlider* s);
void commit_slider_entry();
// A key while a value is typed (the keys of cpanel_keyboard once typing has begun).
void slider_entry_key(unsigned char key);
// The input state back to idle with nothing held (for tests).
void reset_panel_input();
// The clock that press_slider reads, in seconds (the program clock unless a test sets one).
extern double (*panel_input_clock)();
