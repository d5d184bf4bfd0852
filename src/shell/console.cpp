#include "shell/console.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/argument_values.h"
#include "core/complain.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/version.h"
#include "render/view_display.h"
#include "render/window_table.h"
#include "shell/text_drawing.h"

int command_window_present = 0;
int console_drawing_enabled = 1;
std::array<std::array<char, kConsoleLineSize>, kConsoleLines> console_lines{};
int console_line = 0;
int console_column = 0;
ConsoleStyle console_style;

namespace {
constexpr int kCommandSlot = 2;
// A parameter listing lays its entries out in columns this wide, up to this column.
constexpr int kListingColumn = 30;
constexpr int kListingLastColumn = 97;

struct ConsoleFont {
  const char* name;
  double width, height, spacing;
};
constexpr ConsoleFont kConsoleFonts[kBitmapFontCount] = {
    {"Times Roman 10", 8, 13, 18}, {"Times Roman 24", 8, 13, 18},   {"Helvetica 10", 8, 13, 18},
    {"Helvetica 12", 8, 13, 18},   {"Helvetica 18", 9, 13, 33},     {"Fixed Width 8x13", 8, 13, 18},
    {"Fixed Width 9x15", 9, 15, 21}};

char* current_text() { return console_lines[static_cast<std::size_t>(console_line)].data(); }

void terminate_line() { current_text()[console_column] = 0; }

void new_line() {
  terminate_line();
  console_line = (console_line + kConsoleLines - 1) % kConsoleLines;
  console_column = 0;
  current_text()[0] = 0;
}

bool window_open() { return graphics_on && window_table[kCommandSlot].open; }

// Runs an action in the Command Window. Output can come while any window draws: the window
// that was current is current again afterwards, so the rest of its frame never lands here.
void in_command_window(void (*action)()) {
  if (!graphics_on) return;
  int previous = glutGetWindow();
  if (!make_window_current(kCommandSlot)) return;
  action();
  if (previous > 0)
    glutSetWindow(previous);
  else
    make_view_current();
}

// Draws the Command Window at once, not at the next turn of the main loop.
void draw_console_now() { in_command_window(display_command_window); }
void post_console_redisplay() { in_command_window(glutPostRedisplay); }

void colour_packed(PackedColour c) {
  glColor4ub(static_cast<GLubyte>(c & 0xFF), static_cast<GLubyte>((c >> 8) & 0xFF),
             static_cast<GLubyte>((c >> 16) & 0xFF), static_cast<GLubyte>((c >> 24) & 0xFF));
}
}  // namespace

void clear_console() {
  for (auto& line : console_lines) line[0] = 0;
  console_line = 0;
  console_column = 0;
}

void console_write(const char* text) {
  if (!text) return;
  if (!command_window_present) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    return;
  }
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\t') {
      terminate_line();
      draw_console_now();
    } else if (c == 8 || c == 127) {
      if (console_column > 0) --console_column;
    } else if (c == '\n') {
      if (parameter_listing && console_column <= kListingLastColumn) {
        if (console_column % kListingColumn != 0) {
          const int stop = std::min((console_column / kListingColumn + 1) * kListingColumn, kListingLastColumn);
          auto& line = console_lines[static_cast<std::size_t>(console_line)];
          for (auto k = static_cast<std::size_t>(console_column); k < static_cast<std::size_t>(stop); ++k) line[k] = ' ';
          console_column = std::max(console_column, stop);
        }
      } else {
        new_line();
      }
    } else {
      if (console_column >= kConsoleLineLength) new_line();
      current_text()[console_column++] = static_cast<char>(c);
    }
  }
  terminate_line();
  if (window_open()) post_console_redisplay();
}

std::string console_row(int k) {
  const auto& line = console_lines[static_cast<std::size_t>((console_line + k) % kConsoleLines)];
  return std::string(line.data(), strnlen(line.data(), line.size()));
}

int console_rows_drawn(double window_height, std::array<ConsoleRow, kConsoleLines>& rows) {
  int n = 0;
  double y = 9;
  for (int k = 0; k < kConsoleLines; ++k) {
    rows[static_cast<std::size_t>(n++)] = {(console_line + k) % kConsoleLines, y};
    if (y > window_height) break;
    y += console_style.line_spacing;
  }
  return n;
}

void display_command_window() {
  if (draw_command_window_frame()) glutSwapBuffers();
}

bool draw_command_window_frame() {
  if (!graphics_on || !console_drawing_enabled) return false;
  const ConsoleStyle& s = console_style;
  set_clear_colour_packed(s.background);
  glClear(GL_COLOR_BUFFER_BIT);
  if (s.cursor_shown && s.cursor_column >= 0) {
    colour_packed(s.cursor_colour);
    double x = s.cursor_column * s.char_width;
    glRectd(x, 6, x + s.char_width, 6 + s.cursor_height);
  }
  colour_packed(s.text_colour);
  void* font = bitmap_font_by_number(s.font_number);
  std::array<ConsoleRow, kConsoleLines> rows;
  int n = console_rows_drawn(window_table[kCommandSlot].height, rows);
  for (int k = 0; k < n; ++k) {
    const char* line = console_lines[static_cast<std::size_t>(rows[static_cast<std::size_t>(k)].ring_index)].data();
    if (!line[0]) continue;
    glRasterPos2f(9.0f, static_cast<float>(rows[static_cast<std::size_t>(k)].y));
    for (const char* c = line; *c; ++c) glutBitmapCharacter(font, static_cast<unsigned char>(*c));
  }
  return true;
}

void show_input_line(const std::string& input, int cursor) {
  if (!command_window_present) return;
  std::string shown = (prompt_string + input).substr(0, kConsoleLineSize - 1);
  std::memcpy(current_text(), shown.c_str(), shown.size() + 1);
  console_style.cursor_column = static_cast<int>(prompt_string.size()) + cursor + 1;
  post_console_redisplay();
}

int console_font_string_width(const char* text) {
  return bitmap_string_width(bitmap_font_by_number(console_style.font_number), text);
}

namespace {
const char* const kTitleUsage = "  wincom title|name arena|control|command|all TITLE\n";
const char* const kFontUsage = "  wincom font 4|5|6   (default is 6)\n";
const char* const kColourUsage = "  wincom colour|color FONT_COLOUR\n";
const char* const kBackgroundUsage = "  wincom bgcolour|bgcolor BACKGROUND_COLOUR\n";
const char* const kCursorColourUsage = "  wincom ccolour|ccolor CURSOR_COLOUR\n";

void print_wincom_usage() {
  for (const char* line : {kTitleUsage, kFontUsage, kColourUsage, kBackgroundUsage, kCursorColourUsage})
    print_message(line);
}

// A colour option: exactly one colour word; a colour the parser refuses changes nothing.
void set_console_colour(CommandArgs& a, PackedColour* target, const char* usage) {
  if (a.argc != 2) {
    print_message(usage);
    return;
  }
  PackedColour packed = 0;
  if (parse_colour_spec(a.words[2], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &packed))
    *target = packed;
}

void set_console_font(int number) {
  const ConsoleFont& f = kConsoleFonts[number];
  console_style.font_number = number;
  console_style.char_width = f.width;
  console_style.cursor_height = f.height;
  console_style.line_spacing = f.spacing;
  print_message(format_text("%s %.0fx%.0f %.0f\n", f.name, f.width, f.height, f.spacing));
}

// wincom: the Command Window's title, font, colours and cursor; option words are exact.
void wincom_command(CommandArgs& a) {
  if (!windows_needed("wincom")) return;
  if (a.argc < 1) {
    print_wincom_usage();
    return;
  }
  const std::string& w = a.words[1];
  if (w == "font") {
    if (a.argc != 2) {
      print_message(kFontUsage);
    } else if (a.ints[1] < 0 || a.ints[1] >= kBitmapFontCount) {
      print_message("Usage: wincom font WHICH\n");
      print_message("where WHICH is from 0 to 6\n");
    } else {
      set_console_font(a.ints[1]);
    }
  } else if (a.argc == 3 && is_number_kind(a.kinds[0]) && a.doubles[0] == 2) {
    console_style.char_width = 2;
    console_style.cursor_height = a.doubles[1];
    console_style.line_spacing = a.doubles[2];
  } else if (w == "colour" || w == "color") {
    set_console_colour(a, &console_style.text_colour, kColourUsage);
  } else if (w == "bgcolour" || w == "bgcolor") {
    set_console_colour(a, &console_style.background, kBackgroundUsage);
  } else if (w == "ccolour" || w == "ccolor") {
    set_console_colour(a, &console_style.cursor_colour, kCursorColourUsage);
  } else if (w == "name" || w == "title") {
    if (a.argc < 3) {
      print_message(kTitleUsage);
      return;
    }
    std::string title = a.words[3];
    for (int k = 4; k <= a.argc; ++k) title += " " + a.words[static_cast<std::size_t>(k)];
    set_window_title(window_index_by_name(a.words[2], false), title);
  } else if (w == "cursor") {
    if (a.argc >= 2) console_style.cursor_shown = a.ints[1] != 0;
  } else if (w == "size") {
    // Accepted for old scripts; the window's size is set with resize.
  } else {
    print_message(format_text("unknown option `%s'\n", w.c_str()));
    print_wincom_usage();
    return;
  }
  post_console_redisplay();
}
}  // namespace

void register_console_commands() { register_command("wincom", wincom_command); }
