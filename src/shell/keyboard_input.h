// Keyboard input: the Command Window's line editor with its history, the special keys shared
// by the view and the Command Window, the view window's own keys, key bindings and full screen.
// The editor runs without GLUT, so it can be driven by calling console_keyboard directly.
#pragma once
#include <string>

constexpr int kInputLineLimit = 99;  // characters the input line holds
constexpr int kHistoryLines = 54;
// The keys the special-key callback hands to the editor for the arrows.
constexpr unsigned char kKeyUp = 200, kKeyRight = 201, kKeyDown = 202, kKeyLeft = 203;

void console_keyboard(unsigned char key, int x, int y);
void special_key_callback(int key, int x, int y);
void view_key_down(unsigned char key, int x, int y);
void view_key_up(unsigned char key, int x, int y);
void bound_key_up(unsigned char key, int x, int y);
// Puts the view window's key callbacks of the normal interaction mode on the current window
// (as set_interaction_mode does for mode 0).
void install_view_key_callbacks();
// Types a text into the input line at the cursor (a paste): up to its first line end,
// without control characters, as far as the line has room.
void console_insert_text(const std::string& text);
void leave_fullscreen();
void set_fullscreen(const std::string& word);
void bind_key(const std::string& key_word, const std::string& command, int argc);

// What the editor holds (for the control panel and for tests).
const std::string& console_input_line();
int console_cursor_position();
int history_slot_in_use();  // memory_line: the slot the next entered line goes to
int history_browse_offset();
const std::string& history_line(int slot);
bool fullscreen_is_on();
// An empty line and an empty history, as at start-up.
void reset_line_editor();

// Where later features plug in. Each is called only when set.
extern void (*check_for_dirt_hook)();                                   // the redraw check
extern void (*refresh_cpanel_hook)();                                   // the control panel
extern void (*run_function_key_hook)(int shift, int control, int key);  // F1 to F12 bindings
// The mouse editor's letter keys; without it view keys go to the Lua keyboard callback.
extern void (*edit_mode_key_hook)(unsigned char key, int down, int x, int y);

void register_keyboard_commands();
