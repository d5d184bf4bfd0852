/*
 * Filters a help file down to the lines meant for the reader and shows them in a second GLUT
 * window that scrolls by dragging. The help command and the panel's help both end in
 * show_help_file, which reads the text, stores it in help_lines and opens the window. The reshape
 * callback computes one layout that both the drawing and the pointer test read, so the button is
 * lit exactly where it is drawn. Only one help window exists at a time, and help_window_id is 0
 * when there is none.
 */
#include "shell/help_window.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command/command_files.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "render/window_table.h"
#include "shell/keyboard_input.h"
#include "shell/panel_pages.h"
#include "shell/panel_widgets.h"

// Replaced whenever a help file is opened, even when no window follows because graphics are off.
std::vector<std::string> help_lines;
int help_window_id = 0;
// Nonzero sends the help window's special keys to the program's own special_key_callback instead
// of handling F1 here.
int help_handoff = 0;
// While nonzero, F1 in the help window writes whatsnew.dat; the control panel's help clears it.
int whats_new_mode = 1;
// Filled by the `help panel` lines that cpanel_help.sks runs, then read by show_cpanel_help.
std::string cpanel_help_file;

namespace {
constexpr double kLineStep = 17.31;
// Longest piece taken by one read: a longer line is split, and each further piece is treated as a
// line of its own.
constexpr int kHelpLineLimit = 221;
constexpr const char* kCloseLabel = "close window";

// The layout of the Data model, in coordinates centred on the window with y upward.
struct Layout {
  double label_x = 0, label_y = 0;
  double box_x0 = 0, box_x1 = 0, box_y0 = 0, box_y1 = 0;
  // Baselines at or above upper_limit are skipped; the first one below lower_limit ends the text.
  double text_x = 0, first_baseline = 0, upper_limit = 0, lower_limit = 0;
  int width = 0, height = 0;
} layout;

int hovered = 0, warning = 0;
long previous_distance = 1L << 40;
// Pixels the text has moved up, 0 showing its top. press_offset and press_y hold the state at the
// press, so a drag is measured from there and not from the last motion event.
double scroll_offset = 0, press_offset = 0;
int press_y = 0;

int close_label_width() {
  return graphics_on ? glutBitmapLength(GLUT_BITMAP_HELVETICA_18, reinterpret_cast<const unsigned char*>(kCloseLabel))
                     : 0;
}

void draw_string(void* font, double x, double y, double z, const std::string& text) {
  glRasterPos3d(x, y, z);
  for (unsigned char c : text) glutBitmapCharacter(font, c);
}

void reshape_help_window(int w, int h) {
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Near 0.5 and far -0.5 make the smaller z the nearer one. The label at -0.2 therefore passes
  // over the button at 0, while the warning frame at 0.2 lies behind it.
  glOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, 0.5, -0.5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, w, h);
  const double lw = close_label_width();
  layout.width = w;
  layout.height = h;
  layout.label_x = -lw / 2;
  // For a height of 400 the label's baseline is at -180, the button spans -187 to -160, and
  // lower_limit is -142.5.
  layout.label_y = -h / 2.0 + 20;
  layout.box_x0 = layout.label_x - 5;
  layout.box_x1 = lw / 2 + 5;
  layout.box_y0 = layout.label_y - 7;
  layout.box_y1 = layout.label_y + 20;
  layout.text_x = 5 - w / 2.0;
  layout.first_baseline = h / 2.0 - 15;
  layout.upper_limit = h / 2.0 + 10;
  layout.lower_limit = layout.box_y1 + 17.5;
}

void display_help_window() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (hovered)
    glColor3d(1, 0.8, 0.6);
  else
    glColor3d(1, 0.6, 0.4);
  glRectd(layout.box_x0, layout.box_y0, layout.box_x1, layout.box_y1);
  // Drawn after the button but farther away, so the depth test leaves only its 5 pixel border
  // visible.
  if (warning) {
    glColor3d(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex3d(layout.box_x0 - 5, layout.box_y0 - 5, 0.2);
    glVertex3d(layout.box_x1 + 5, layout.box_y0 - 5, 0.2);
    glVertex3d(layout.box_x1 + 5, layout.box_y1 + 5, 0.2);
    glVertex3d(layout.box_x0 - 5, layout.box_y1 + 5, 0.2);
    glEnd();
  }
  glColor3d(1, 1, 1);
  double y = layout.first_baseline + scroll_offset;
  for (const std::string& line : help_lines) {
    // The two hint lines take the place of the first line that would run into the button, and
    // nothing after it is drawn.
    if (y < layout.lower_limit) {
      draw_string(GLUT_BITMAP_8_BY_13, layout.text_x, y - kLineStep, 0, "More....");
      draw_string(GLUT_BITMAP_8_BY_13, layout.text_x, y - 2 * kLineStep, 0, "(click and drag text)");
      break;
    }
    // Lines scrolled off the top are not drawn but still move y, which keeps the rest in place.
    if (y < layout.upper_limit) draw_string(GLUT_BITMAP_9_BY_15, layout.text_x, y, 0, line);
    y -= kLineStep;
  }
  glColor3d(0, 0, 0);
  draw_string(GLUT_BITMAP_HELVETICA_18, layout.label_x, layout.label_y, -0.2, kCloseLabel);
  glutSwapBuffers();
}

void help_window_mouse(int, int state, int, int y) {
  if (state == GLUT_DOWN) {
    press_y = y;
    press_offset = scroll_offset;
  }
  // The click's own position is not tested: hovered is what the last motion without a button
  // found.
  if (hovered) close_help_window();
}

void help_window_motion(int, int y) {
  // Window y grows downward, so a press at 300 dragged up to 250 adds 50 pixels of scroll. The
  // floor of 0 stops the first line from dropping below its starting place.
  scroll_offset = std::max(0.0, press_offset + (press_y - y));
  glutPostRedisplay();
}

void help_window_passive_motion(int x, int y) {
  // Converts to the layout's centred coordinates: in a window of 600 by 400 the point (300, 370)
  // becomes (0, -170), which is inside the button's height.
  const double cx = x - layout.width / 2.0, cy = layout.height / 2.0 - y;
  const int was_hovered = hovered, was_warning = warning;
  hovered = layout.box_x0 < cx && cx < layout.box_x1 && layout.box_y0 < cy && cy < layout.box_y1;
  // Squared distance from the top left corner. The frame shows within about 132 pixels of it, and
  // only while the pointer is coming closer.
  const long d = static_cast<long>(x) * x + static_cast<long>(y) * y;
  warning = d < 17432 && d < previous_distance;
  previous_distance = d;
  if (hovered != was_hovered || warning != was_warning) glutPostRedisplay();
  // The gadget closes only this window here (see the close callback), so there is nothing to
  // warn of: the warning frame alone shows where the pointer is heading.
}

// With the handoff on, F1 has no meaning of its own here. Otherwise the message is printed only
// after the file was really written.
void help_window_special_key(int key, int x, int y) {
  if (help_handoff) {
    special_key_callback(key, x, y);
    return;
  }
  if (key != GLUT_KEY_F1 || !whats_new_mode || preferences_folder.empty()) return;
  if (!write_whole_file_on_path(preferences_folder + "/whatsnew.dat", "10\n", false)) return;
  print_message("\n\nNot showing `What's New' upon next startup.\n\n");
}

void restore_close_action(int) { glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS); }

// The window manager's close gadget on the help window: that window goes, the program stays.
// freeglut looks at the close action after this callback, so it is set to continue for this
// one close and put back at once from the main loop.
void help_window_closed() {
  // Cleared here because the window is already going; close_help_window must not destroy it a
  // second time.
  help_window_id = 0;
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutTimerFunc(0, restore_close_action, 0);
}

// Takes the number of lines and the widest one in pixels. Any earlier help window is closed first.
void open_help_window(int n, int v) {
  close_help_window();
  const HelpWindowSize size =
      help_window_size(n, v, close_label_width(), glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
  // glutCreateWindow makes the new window current, so the previous one is remembered and put back
  // at the end; otherwise the caller's next GL calls would land in the help window.
  const int current = glutGetWindow();
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
  glutInitWindowSize(size.width, size.height);
  glutInitWindowPosition((glutGet(GLUT_SCREEN_WIDTH) - size.width) / 2, (glutGet(GLUT_SCREEN_HEIGHT) - size.height) / 2);
  // The callbacks and the depth test below apply to the current window and context, so they must
  // follow this call.
  help_window_id = glutCreateWindow("Skeinora Help");
  glutDisplayFunc(display_help_window);
  glutReshapeFunc(reshape_help_window);
  glutMouseFunc(help_window_mouse);
  glutMotionFunc(help_window_motion);
  glutPassiveMotionFunc(help_window_passive_motion);
  glutSpecialFunc(help_window_special_key);
  glutCloseFunc(help_window_closed);
  glEnable(GL_DEPTH_TEST);
  // The pointer and scroll state is shared by successive windows, so each one has to start it
  // afresh.
  hovered = warning = 0;
  scroll_offset = 0;
  previous_distance = 1L << 40;
  if (current > 0) glutSetWindow(current);
}

bool begins(const char* line, const char* prefix) { return std::strncmp(line, prefix, std::strlen(prefix)) == 0; }

void help_command(CommandArgs& a) {
  const bool panel = a.argc >= 1 && match_option_nocase(a.words[1], "panel");
  // help panel PAGE SUB FILE is the longest form; the subpanel is a number.
  int sub = 0;
  // The subpanel is checked only in the four word form. Its range 0 to 30 is what run_help_command
  // can shift into an int bit mask.
  if ((a.argc >= 1 && !panel && !no_more_arguments(a, 3, "help NAME, help panel [PAGE [SUB]] FILE or help popup FILE [handoff]")) ||
      (panel && (!no_more_arguments(a, 4, "help panel [PAGE [SUB]] FILE") ||
                 (a.argc == 4 && !integer_argument(a, 2, 0, 30, "a subpanel number", &sub)))))
    return;
  run_help_command(a.words[1], a.words[2], a.words[3], a.words[4], a.argc);
}
}  // namespace

// Walks the lines with one flag, shown, that marker lines switch; the markers themselves are never
// kept. Plain files start visible, Lua files hidden until BEGIN HELP.
HelpText read_help_text(std::FILE* in, bool is_lua) {
  HelpText text;
  bool shown = !is_lua, after_close = false;
  char buffer[kHelpLineLimit + 1];
  while (std::fgets(buffer, sizeof buffer, in)) {
    const char* line = buffer;
    bool show_this;
    if (after_close) shown = true;
    after_close = false;
    if (begins(line, "/*")) {
      shown = false;
      show_this = false;
    } else if (begins(line, "*/")) {
      show_this = false;
      after_close = true;
    } else if (begins(line, "%`+")) {
      show_this = false;
      shown = true;
    } else if (begins(line, "%`-")) {
      show_this = false;
      shown = false;
    } else if (is_lua && trim_chars(line, " \n\r\t") == "BEGIN HELP") {
      // The Lua markers must be the whole line apart from surrounding white space, whereas the
      // others need only begin it, in the first column.
      show_this = false;
      shown = true;
    } else if (is_lua && trim_chars(line, " \n\r\t") == "END HELP") {
      show_this = false;
      shown = false;
    } else {
      show_this = shown;
    }
    if (!show_this) continue;
    std::string kept;
    for (const char* p = line; *p; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      // The newline is below 32, so this also strips the line end. A tab cuts the line too, and an
      // empty line stays as an empty entry, which keeps the blank lines of the text.
      if (c < 32 || c > 127) break;
      kept += static_cast<char>(c);
    }
    // Each character is 9 pixels wide, so 60 characters count as 540.
    text.widest = std::max(text.widest, 9 * static_cast<int>(kept.size()));
    text.lines.push_back(std::move(kept));
  }
  return text;
}

// With 30 lines, 540 pixels of text and a label of 100 on a screen of 1920 by 1080, the result is
// 550 by 467, the height being 27 * 17.31 cut to an integer.
HelpWindowSize help_window_size(int n, int v, int label_width, int sw, int sh) {
  HelpWindowSize s;
  s.width = std::max(label_width + 20, v + 10);
  if (s.width > sw - 10) s.width = sw - 10;
  // Applied after the screen limit, so 487 wins even on a narrower screen. The height does the
  // reverse: its minimum of 122 gives way to the screen limit.
  s.width = std::max(s.width, 487);
  s.height = static_cast<int>(std::max((n - 3) * kLineStep, 122.0));
  if (s.height > sh - 110) s.height = sh - 110;
  return s;
}

bool show_help_file(const std::string& path) {
  FILE* f = nullptr;
  try_home_once = 1;
  if (!open_on_path(path, "r", &f)) return false;
  const bool is_lua = path.size() >= 4 && match_option_nocase(path.substr(path.size() - 4), ".lua");
  HelpText text = read_help_text(f, is_lua);
  std::fclose(f);
  help_lines = std::move(text.lines);
  // A file with no visible line still counts as shown: the result is true, but no window opens.
  if (!help_lines.empty() && graphics_on) open_help_window(static_cast<int>(help_lines.size()), text.widest);
  return true;
}

void close_help_window() {
  if (!help_window_id || !graphics_on) return;
  const int id = help_window_id;
  // Cleared before the window is destroyed, so a repeated call returns at the first test.
  help_window_id = 0;
  glutCloseFunc(nullptr);
  glutDestroyWindow(id);
}

void show_command_help_file(const std::string& name) {
  const std::string path = "help/" + name + ".txt";
  // A command without a help file of its own still has the text that `NAME ?' prints.
  if (graphics_on && exists_on_path(path))
    show_help_file(path);
  else if (command_is_registered(name))
    show_command_help(name);
  else
    complain_with_string("!`%s' is not a command: `help' lists them all", name.c_str());
}

void show_cpanel_help() {
  if (!graphics_on) return;
  whats_new_mode = 0;
  // Emptied before the script runs, so a page for which it chooses nothing cannot show the file of
  // an earlier page.
  cpanel_help_file.clear();
  run_own_script("cpanel_help.sks");
  FILE* f = nullptr;
  // This opening only tests that the file is there; show_help_file opens it again for reading. A
  // name of fewer than two characters counts as none.
  if (cpanel_help_file.size() < 2 || !open_on_path_quietly(own_file(cpanel_help_file), "r", &f)) {
    complain("!no help file available");
    return;
  }
  std::fclose(f);
  show_help_file(cpanel_help_file);
}

void run_help_command(const std::string& w1, const std::string& w2, const std::string& w3, const std::string& w4,
                      int argc) {
  if (argc == 0) {
    show_help_overview();
    return;
  }
  if (argc == 1) {
    show_command_help_file(w1);
    return;
  }
  const bool panel = match_option_nocase(w1, "panel"), popup = match_option_nocase(w1, "popup");
  if (!panel && !popup) {
    complain_with_string("!`%s' is not an option of help: help NAME, help panel [PAGE [SUB]] FILE or help popup "
                         "FILE [handoff]",
                         w1.c_str());
    return;
  }
  if (!windows_needed(panel ? "help panel" : "help popup")) return;
  if (panel) {
    auto page_of = [](const std::string& word) {
      const int page = cpanel_page_number(word);
      return page < 0 ? 0 : page;  // a word that names no page counts as page 0, once reported
    };
    // The file is the last word in each form: FILE, PAGE FILE or PAGE SUB FILE.
    const std::string file = argc == 2 ? w2 : argc == 3 ? w3 : w4;
    // The current page is held as one bit, so page 3 matches 8. A line for another page returns
    // silently, which lets a script list one line per page; the last match stands.
    if (argc >= 3 && current_cpanel_page != 1 << page_of(w2)) return;
    if (argc >= 4 && current_cpanel_subpanel != 1 << std::clamp(std::atoi(w3.c_str()), 0, 30)) return;
    cpanel_help_file = file.substr(0, 31);
  } else {
    if (match_option_nocase(w2, "close")) {
      // `help popup close handoff` leaves the window open.
      if (w3 != "handoff") close_help_window();
      return;
    }
    // Set anew by each popup, so one without the word ends an earlier handoff.
    help_handoff = argc >= 3 && w3 == "handoff";
    show_help_file(w2);
  }
}

void register_help_commands() {
  add_reset_step(ResetPlace::kWindowCallbacks, [] { help_handoff = 0; });
  register_command("help", help_command);
}
