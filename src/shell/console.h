// The Command Window console: a ring of message lines whose bottom line shows the prompt and
// the line being typed. Without a Command Window its text goes to standard output.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/parameters.h"  // PackedColour

constexpr int kConsoleLines = 57;
constexpr int kConsoleLineSize = 130;
constexpr int kConsoleLineLength = 128;  // characters a line holds before it wraps

extern int command_window_present;
extern int console_drawing_enabled;
// The ring: console_line is the bottom line of the window; the line above it on screen is
// (console_line + 1) mod 57, and so on upwards.
extern std::array<std::array<char, kConsoleLineSize>, kConsoleLines> console_lines;
extern int console_line;
extern int console_column;

struct ConsoleStyle {
  int cursor_shown = 1;
  int cursor_column = -1;  // no cursor until the input line is first shown
  PackedColour background = 0xFF333333u;
  PackedColour cursor_colour = 0xFF0000FFu;
  PackedColour text_colour = 0xFFFFFFFFu;
  int font_number = 6;
  double char_width = 9.0;
  double cursor_height = 15.0;
  double line_spacing = 21.0;
};
extern ConsoleStyle console_style;

// One message: appended to the ring when the Command Window exists, else to standard output.
void console_write(const char* text);
void clear_console();
// The text of the line k rows above the bottom line (k = 0 is the bottom line).
std::string console_row(int k);
// The window shows the ring's lines wrapped to its width (at a blank where a line has one),
// so nothing is cut at the right edge; it can be scrolled back through them.
// A row on the screen: the piece of a ring line it shows (start and length in characters), and
// its y in the window (0 for rows that are not placed).
struct ConsoleRow {
  int ring_index;
  double y;
  int start = 0;
  int length = 0;
};
// Every row of the ring's lines written since it was cleared (and the current one) for a window
// of the given width, bottom first: a line too wide for the window becomes several rows, an
// empty one is one row.
std::vector<ConsoleRow> console_layout(double window_width);
// The rows a window of the given size draws, bottom first, scrolled back by `scroll` rows:
// from the y of 9 up by the line spacing, stopping after the first row above the window.
std::vector<ConsoleRow> console_rows_drawn(double window_width, double window_height, int scroll);
// How many rows the window is scrolled back (0: the bottom, where the input line is).
extern int console_scroll;
// Scrolls back (rows > 0) or forward by rows, as far as the ring reaches; the Command Window
// is drawn again. A page is the rows the window shows but one.
void scroll_console(int rows);
void scroll_console_pages(int pages);
// The Command Window's wheel: three rows back (away from the user) or forward a notch.
void console_mouse_wheel(int wheel, int direction, int x, int y);
void display_command_window();
// The Command Window's frame drawn into its back buffer, not shown (the current window must
// be the Command Window); false when there is nothing to draw.
bool draw_command_window_frame();
void show_input_line(const std::string& input, int cursor);
int console_font_string_width(const char* text);
void register_console_commands();
