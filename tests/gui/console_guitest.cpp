// The Command Window drawn with a real GL context, the text helpers over the view, and the
// X clipboard with a second program at the other end. Runs in the gui_tests binary, whose
// main opens the windows as start-up does.
#define GL_GLEXT_PROTOTYPES 1  // glWindowPos2i
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/version.h"
#include "render/window_table.h"
#include "shell/clipboard.h"
#include "shell/console.h"
#include "shell/keyboard_input.h"
#include "shell/text_drawing.h"
// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
using Rgb = std::array<int, 3>;

// The console's frame, read back after its swap: the software renderer leaves the back
// buffer as it was drawn.
Rgb console_pixel(int x, int y) {
  make_window_current(2);
  display_command_window();
  glFinish();
  unsigned char p[3] = {0, 0, 0};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  make_view_current();
  return {p[0], p[1], p[2]};
}

// Pixels of a colour in a rectangle of the Command Window's last frame.
int count_console_pixels(int x0, int y0, int w, int h, Rgb colour) {
  make_window_current(2);
  display_command_window();
  glFinish();
  std::vector<unsigned char> p(static_cast<std::size_t>(w * h * 3));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x0, y0, w, h, GL_RGB, GL_UNSIGNED_BYTE, p.data());
  make_view_current();
  int n = 0;
  for (std::size_t k = 0; k + 2 < p.size(); k += 3)
    if (p[k] == colour[0] && p[k + 1] == colour[1] && p[k + 2] == colour[2]) ++n;
  return n;
}

class CommandWindow : public testing::Test {
 protected:
  void SetUp() override {
    command_window_present = 1;
    console_style = ConsoleStyle{};
    clear_console();
    reset_line_editor();
    prompt_string = "Skeinora> ";
  }
  void TearDown() override {
    reset_line_editor();
    command_window_present = 0;
  }
  static std::string run(const std::string& line) {
    clear_console();
    execute_command_line(line);
    // Everything printed, top line first.
    std::string text;
    for (int k = kConsoleLines - 1; k >= 0; --k) {
      std::string row = console_row(k);
      if (!row.empty() || k == 0) text += row + (k ? "\n" : "");
    }
    return text;
  }
};

TEST_F(CommandWindow, ShowsTheInputLineWithItsCursor) {
  const Rgb background = {51, 51, 51};
  EXPECT_EQ(console_pixel(300, 60), background);
  console_keyboard(1, 0, 0);  // as at start-up: the prompt appears
  for (char c : std::string("echo")) console_keyboard(static_cast<unsigned char>(c), 0, 0);
  console_keyboard(kKeyLeft, 0, 0);
  // The cursor block sits under the character at the cursor, one character in from the left.
  int column = static_cast<int>(prompt_string.size()) + 3 + 1;
  EXPECT_EQ(console_pixel(column * 9 + 1, 7), (Rgb{255, 0, 0}));
  EXPECT_EQ(console_pixel((column + 2) * 9 + 4, 7), background);
  // The prompt and the input are drawn in white on the bottom line, nothing above it.
  int width = static_cast<int>(prompt_string.size() + 4) * 9;
  EXPECT_GT(count_console_pixels(9, 6, width, 15, {255, 255, 255}), 50);
  EXPECT_EQ(count_console_pixels(9, 30, 400, 15, {255, 255, 255}), 0);
  // Printed lines move up by the line spacing.
  console_write("printed\n");
  EXPECT_GT(count_console_pixels(9, 27, 70, 15, {255, 255, 255}), 20);
  // Without the cursor or with drawing off, no red.
  run("wincom cursor 0");
  EXPECT_EQ(count_console_pixels(0, 0, 400, 30, {255, 0, 0}), 0);
}

TEST_F(CommandWindow, WincomSetsFontsColoursAndTitles) {
  EXPECT_EQ(run("wincom font 5"), "Fixed Width 8x13 8x13 18\n");
  EXPECT_EQ(console_style.line_spacing, 18);
  EXPECT_EQ(run("wincom font 9"), "Usage: wincom font WHICH\nwhere WHICH is from 0 to 6\n");
  EXPECT_EQ(console_style.font_number, 5);
  EXPECT_EQ(run("wincom font"), "  wincom font 4|5|6   (default is 6)\n");
  EXPECT_EQ(run("wincom 2 11 25"), "");
  EXPECT_EQ(console_style.char_width, 2);
  EXPECT_EQ(console_style.cursor_height, 11);
  EXPECT_EQ(console_style.line_spacing, 25);
  run("wincom bgcolour rgb:0/0/1");
  run("wincom color rgb:1/1/0");
  console_style.cursor_shown = 0;
  EXPECT_EQ(console_pixel(500, 60), (Rgb{0, 0, 255}));
  console_write("yellow text");
  EXPECT_GT(count_console_pixels(9, 6, 120, 15, {255, 255, 0}), 20);
  // A colour the parser refuses leaves the setting as it was.
  run("wincom ccolour nosuchcolourname");
  EXPECT_EQ(console_style.cursor_colour, 0xFF0000FFu);
  EXPECT_EQ(run("wincom colour"), "  wincom colour|color FONT_COLOUR\n");
  // Exact option words: an abbreviation is unknown.
  EXPECT_EQ(run("wincom col red").substr(0, 23), "unknown option `col'\n  ");
  EXPECT_EQ(run("wincom title view"), "  wincom title|name arena|control|command|all TITLE\n");
  EXPECT_EQ(run("wincom name nowhere Other").substr(0, 34), "*** no window with name `nowhere'\n");
  EXPECT_EQ(run("wincom size"), "");
}

TEST_F(CommandWindow, TheViewFontAndTextHelpers) {
  make_view_current();
  EXPECT_EQ(bitmap_string_width(GLUT_BITMAP_9_BY_15, ""), 0);
  EXPECT_EQ(bitmap_string_width(GLUT_BITMAP_9_BY_15, "abc"), 27);
  EXPECT_EQ(console_font_string_width("abcd"), 36);
  execute_command_line("font 5");
  EXPECT_EQ(view_font, GLUT_BITMAP_8_BY_13);
  EXPECT_EQ(font_string_width("xy"), 16);
  // The same number again only changes the size.
  view_font = GLUT_BITMAP_HELVETICA_10;
  execute_command_line("font 5 7.5");
  EXPECT_EQ(view_font, GLUT_BITMAP_HELVETICA_10);
  EXPECT_EQ(view_font_size, 7.5);
  // The stroke font silences draw_text_at; a bitmap font brings it back.
  auto raster_x_after = [](const char* text) {
    glWindowPos2i(100, 100);
    draw_text_at(0, 0, text, 0, 0, 0);
    float p[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, p);
    return p[0];
  };
  execute_command_line("font 21");
  EXPECT_TRUE(stroke_font_on);
  EXPECT_EQ(view_font_size, 16.0);
  EXPECT_EQ(raster_x_after("abc"), 100.0f);
  execute_command_line("font 6");
  EXPECT_FALSE(stroke_font_on);
  EXPECT_EQ(raster_x_after("abc"), 127.0f);
  // Numbers without a font change nothing but are remembered.
  execute_command_line("font 12");
  EXPECT_EQ(view_font, GLUT_BITMAP_9_BY_15);
  EXPECT_EQ(view_font_number, 12);
  execute_command_line("font 3");
}

TEST_F(CommandWindow, LabelScriptsReturnToWhereTheyBegan) {
  make_view_current();
  auto raster = [] {
    float p[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, p);
    return std::array<float, 2>{p[0], p[1]};
  };
  glWindowPos2i(50, 50);
  draw_tex_label("t_{0}", 0, nullptr);
  float after_t = 50.0f + glutBitmapWidth(GLUT_BITMAP_HELVETICA_12, 't');
  EXPECT_EQ(raster()[0], after_t);
  EXPECT_EQ(raster()[1], 50.0f);
  // The label font is back: the next character is as wide as in Helvetica 12.
  draw_tex_label("m", 0, nullptr);
  EXPECT_EQ(raster()[0], after_t + glutBitmapWidth(GLUT_BITMAP_HELVETICA_12, 'm'));
  // A superscript is drawn higher and in the script font, until its closing brace.
  glWindowPos2i(50, 50);
  draw_tex_label("^{2", 0, nullptr);
  EXPECT_NEAR(raster()[1], 50.0f + 0.3f * 11, 0.01);
  EXPECT_EQ(raster()[0], 50.0f + glutBitmapWidth(GLUT_BITMAP_HELVETICA_10, '2'));
  draw_tex_label("}", 0, nullptr);
  EXPECT_EQ(raster()[1], 50.0f);
  // A stray closing brace pops nothing it did not push.
  draw_tex_label("}}", 0, nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Backquote letters switch fonts; a backquote before another character draws it.
  glWindowPos2i(50, 50);
  draw_tex_label("`Pa``", 0, nullptr);
  EXPECT_EQ(raster()[0], 50.0f + 9 + 9);
  draw_tex_label("`h", 0, nullptr);
}

// A second program that owns the clipboard, or asks for it, talking plain Xlib.
struct OtherProgram {
  Display* d = XOpenDisplay(nullptr);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom property = XInternAtom(d, "OTHER", False);
  ~OtherProgram() { XCloseDisplay(d); }

  // Owns the clipboard with the text and answers one request.
  void own_and_serve(const std::string& text) {
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
    for (;;) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionRequest) continue;
      XSelectionRequestEvent& r = e.xselectionrequest;
      XChangeProperty(d, r.requestor, r.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = r.requestor;
      reply.selection = r.selection;
      reply.target = r.target;
      reply.property = r.property;
      reply.time = r.time;
      XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
      XSync(d, False);
      return;
    }
  }
  std::string fetch() {
    XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
    XFlush(d);
    for (;;) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionNotify) continue;
      if (e.xselection.property == None) return "(refused)";
      Atom type;
      int format;
      unsigned long n, left;
      unsigned char* data = nullptr;
      XGetWindowProperty(d, w, property, 0, 1024, True, AnyPropertyType, &type, &format, &n, &left, &data);
      std::string text(reinterpret_cast<char*>(data), n);
      XFree(data);
      return text;
    }
  }
};

// Waits until the pipe has something to read, serving clipboard requests meanwhile.
bool wait_serving(int fd) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    serve_clipboard_requests();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) return true;
  }
  return false;
}

TEST_F(CommandWindow, PastesWhatAnotherProgramCopied) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    OtherProgram other;
    XSetSelectionOwner(other.d, other.clipboard, other.w, CurrentTime);
    XSync(other.d, False);
    char one = 1;
    if (write(ready[1], &one, 1) != 1) _exit(1);
    other.own_and_serve("echo from elsewhere\nsecond line");
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  for (char c : std::string("x ")) console_keyboard(static_cast<unsigned char>(c), 0, 0);
  console_keyboard(22, 0, 0);  // Ctrl-V: typed up to the first line end
  EXPECT_EQ(console_input_line(), "x echo from elsewhere");
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(CommandWindow, AnotherProgramPastesWhatWasCopied) {
  for (char c : std::string("echo mine")) console_keyboard(static_cast<unsigned char>(c), 0, 0);
  console_keyboard(3, 0, 0);  // Ctrl-C
  EXPECT_EQ(console_input_line(), "echo mine");
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  pid_t child = fork();
  if (child == 0) {
    OtherProgram other;
    std::string text = other.fetch();
    if (write(result[1], text.data(), text.size()) < 0) _exit(1);
    _exit(0);
  }
  ASSERT_TRUE(wait_serving(result[0]));
  char buf[64] = {0};
  ssize_t n = read(result[0], buf, sizeof buf - 1);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "echo mine");
  waitpid(child, nullptr, 0);
  close(result[0]);
  close(result[1]);
}
}  // namespace
