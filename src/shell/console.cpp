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
int console_scroll = 0;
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

// The ring lines above the current one that hold something written since the ring was
// cleared: the window scrolls back through those, not into lines never written.
int lines_above = 0;

void new_line() {
  terminate_line();
  lines_above = std::min(lines_above + 1, kConsoleLines - 1);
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
  console_scroll = 0;
  lines_above = 0;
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

namespace {
constexpr double kLeftMargin = 9;  // where the text starts (the raster position's x)
constexpr double kRightMargin = 4;

// The width of a character in the console font; without a window (where GLUT has no font),
// the font's nominal character width.
double glyph_width(char c) {
  if (!graphics_on) return console_style.char_width;
  return glutBitmapWidth(bitmap_font_by_number(console_style.font_number), static_cast<unsigned char>(c));
}

const char* ring_text(int ring_index) { return console_lines[static_cast<std::size_t>(ring_index)].data(); }

// The pieces of one ring line, top first, each as wide as the room allows: broken after the
// last blank that fits, or inside a word that has none.
void wrap_line(int ring_index, double room, std::vector<ConsoleRow>& pieces) {
  const char* text = ring_text(ring_index);
  const int n = static_cast<int>(strnlen(text, kConsoleLineSize));
  if (n == 0) {
    pieces.push_back({ring_index, 0, 0, 0});
    return;
  }
  for (int start = 0; start < n;) {
    double width = 0;
    int end = start, last_blank = -1;
    while (end < n && (end == start || width + glyph_width(text[end]) <= room)) {
      if (text[end] == ' ') last_blank = end;
      width += glyph_width(text[end]);
      ++end;
    }
    if (end < n && last_blank > start) end = last_blank + 1;
    pieces.push_back({ring_index, 0, start, end - start});
    start = end;
  }
}

// Rows a window of this height shows whole: those whose y is inside it.
int rows_shown(double window_height) {
  const double spacing = console_style.line_spacing > 0 ? console_style.line_spacing : 1;
  return std::max(1, static_cast<int>((window_height - 9) / spacing) + 1);
}
}  // namespace

std::vector<ConsoleRow> console_layout(double window_width) {
  const double room = std::max(window_width - kLeftMargin - kRightMargin, 1.0);
  std::vector<ConsoleRow> rows, pieces;
  for (int k = 0; k <= lines_above; ++k) {
    pieces.clear();
    wrap_line((console_line + k) % kConsoleLines, room, pieces);
    rows.insert(rows.end(), pieces.rbegin(), pieces.rend());
  }
  return rows;
}

std::vector<ConsoleRow> console_rows_drawn(double window_width, double window_height, int scroll) {
  const std::vector<ConsoleRow> all = console_layout(window_width);
  std::vector<ConsoleRow> rows;
  double y = 9;
  for (std::size_t k = static_cast<std::size_t>(std::max(scroll, 0)); k < all.size(); ++k) {
    rows.push_back(all[k]);
    rows.back().y = y;
    if (y > window_height) break;
    y += console_style.line_spacing;
  }
  return rows;
}

void scroll_console(int rows) {
  const WindowRecord& w = window_table[kCommandSlot];
  const int total = static_cast<int>(console_layout(w.width).size());
  const int furthest = std::max(total - rows_shown(w.height), 0);
  console_scroll = std::clamp(console_scroll + rows, 0, furthest);
  if (window_open()) post_console_redisplay();
}

void console_mouse_wheel(int, int direction, int, int) { scroll_console(direction > 0 ? 3 : -3); }

void scroll_console_pages(int pages) {
  scroll_console(pages * std::max(rows_shown(window_table[kCommandSlot].height) - 1, 1));
}

void display_command_window() {
  if (draw_command_window_frame()) glutSwapBuffers();
}

bool draw_command_window_frame() {
  if (!graphics_on || !console_drawing_enabled) return false;
  const ConsoleStyle& s = console_style;
  set_clear_colour_packed(s.background);
  glClear(GL_COLOR_BUFFER_BIT);
  const WindowRecord& window = window_table[kCommandSlot];
  const std::vector<ConsoleRow> rows = console_rows_drawn(window.width, window.height, console_scroll);
  if (s.cursor_shown && s.cursor_column >= 0) {
    // The cursor sits under the character at its column of the input line, in the row of
    // the input line's pieces that holds that character (the last one past the end).
    const int at = s.cursor_column - 1;
    const char* text = ring_text(console_line);
    const int n = static_cast<int>(strnlen(text, kConsoleLineSize));
    const ConsoleRow* row = nullptr;
    for (const ConsoleRow& r : rows) {
      if (r.ring_index != console_line || at < r.start) continue;
      if (at < r.start + r.length || r.start + r.length == n) {
        row = &r;
        break;
      }
    }
    if (row) {
      double x = kLeftMargin;
      for (int k = row->start; k < at; ++k) x += glyph_width(k < n ? text[k] : ' ');
      colour_packed(s.cursor_colour);
      glRectd(x, row->y - 3, x + s.char_width, row->y - 3 + s.cursor_height);
    }
  }
  colour_packed(s.text_colour);
  void* font = bitmap_font_by_number(s.font_number);
  for (const ConsoleRow& row : rows) {
    if (row.length == 0) continue;
    const char* text = ring_text(row.ring_index);
    glRasterPos2f(static_cast<float>(kLeftMargin), static_cast<float>(row.y));
    for (int k = row.start; k < row.start + row.length; ++k) glutBitmapCharacter(font, static_cast<unsigned char>(text[k]));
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
