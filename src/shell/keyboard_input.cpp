/*
 * Turns GLUT key events into edits of one input line, runs the line on Return, and hands the view
 * window's keys to the mouse editor or to Lua. Arrow keys are re-sent to the editor under private
 * codes, so characters and arrows meet in one switch. Editing steps change one shared state of
 * line, cursor and history, then show it. Binding a key puts another pair of callbacks on the
 * view, which stays until the normal ones are installed again. After an entered line or a handled
 * special key, the dirt check runs first and its flags then decide on a redraw.
 */
#include "shell/keyboard_input.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "command/line_executor.h"
#include "command/lua_command.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/command_registry.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/version.h"
#include "knotio/knot_memory.h"
#include "render/view_rotation.h"
#include "render/window_table.h"
#include "shell/clipboard.h"
#include "shell/console.h"
#include "shell/window_commands.h"
#include "shell/zoo_grid.h"
#include "shell/interaction_modes.h"

void (*check_for_dirt_hook)() = nullptr;
void (*refresh_cpanel_hook)() = nullptr;
void (*run_function_key_hook)(int shift, int control, int key) = nullptr;
void (*edit_mode_key_hook)(unsigned char key, int down, int x, int y) = nullptr;

namespace {
constexpr unsigned char kEscape = 27;
constexpr int kBoundKeys = 128;

struct LineEditor {
  std::string line;  // never longer than kInputLineLimit
  // A byte offset into the line, kept from 0 to the line's length. The insert and erase calls
  // depend on that range, because std::string throws for a position past the end.
  int cursor = 0;
  // A ring of entered lines. memory_line is the slot written next, and memory_line_offset tells
  // how many entries back the user is browsing, 0 meaning not at all.
  std::array<std::string, kHistoryLines> history;
  int memory_line = 0;
  int memory_line_offset = 0;
} editor;

// One owned command per key code below 128, made at the first bindkey.
std::unique_ptr<std::array<std::string, kBoundKeys>> key_bindings;

struct FullscreenState {
  bool on = false;
  int width = 800, height = 800, x = 20, y = 20;
  bool report = false;
} fullscreen_state;
// Set at the first End press and not cleared again: that press leaves full screen, and later ones
// toggle it through the `full` command.
bool end_key_pressed = false;

int line_length() { return static_cast<int>(editor.line.size()); }
void show() { show_input_line(editor.line, editor.cursor); }

void insert_key(unsigned char key) {
  // With 99 characters in the line a further key is dropped, even when the cursor stands in the
  // middle.
  if (editor.cursor > kInputLineLimit - 1 || line_length() >= kInputLineLimit) return;
  editor.line.insert(static_cast<std::size_t>(editor.cursor), 1, static_cast<char>(key));
  ++editor.cursor;
  show();
}

void recall_history_slot() {
  // Adding the ring's size keeps the index from going negative. With memory_line 2 and an offset
  // of 3, (2 - 3 + 54) % 54 gives slot 53.
  int slot = (editor.memory_line - editor.memory_line_offset + kHistoryLines) % kHistoryLines;
  editor.line = editor.history[static_cast<std::size_t>(slot)];
  editor.cursor = line_length();
}

void older_line() {
  // The offset stops at 53. One step more would come round to memory_line itself, the slot the
  // next entered line overwrites. Slots not yet used are empty strings, so browsing past the first
  // entry shows a blank line.
  editor.memory_line_offset = std::min(editor.memory_line_offset, kHistoryLines - 2) + 1;
  recall_history_slot();
  show();
}

void newer_line() {
  int was = editor.memory_line_offset;
  editor.memory_line_offset = std::max(was - 1, 0);
  // From offset 1 or 0 there is no newer entry to show, so the line becomes empty. From offset 3
  // the offset drops to 2 and that slot is recalled.
  if (was < 2) {
    editor.line.clear();
    editor.cursor = 0;
  } else {
    recall_history_slot();
  }
  show();
}

void redraw_after_line() {
  if (par::Debug >= 4) print_message("Checking for dirt ... ");
  if (check_for_dirt_hook) check_for_dirt_hook();
  if (par::Debug >= 4) print_message(par::dirty ? "found some.\n" : "still clean.\n");
  // The view is made current only when something is dirty, and before the redisplay request,
  // because glutPostRedisplay marks whichever window is current.
  if (graphics_on && (par::dirty || par::locdirty) && make_view_current()) glutPostRedisplay();
  if (refresh_cpanel_hook) refresh_cpanel_hook();
}

void enter_line() {
  // The line runs from a copy: the history and the editor stay as they are while it runs.
  const std::string line = editor.line;
  // A secret word of the line (a password) is shown, and kept in the history, as stars.
  const std::string shown = masked_command_line(line);
  print_message(format_text("%s%s\n", prompt_string.c_str(), shown.c_str()));
  // A line entered with Return is one user action: its first change leaves an undo snapshot.
  undo_armed = 1;
  int result;
  {
    // In secure mode what is typed is untrusted too.
    UntrustedOrigin origin(UntrustedOrigin::kSecureInput, secure_mode != 0);
    result = execute_typed_line(line);
  }
  // A result of 0 from the executor means that the program should end; other results carry on to
  // the history.
  if (result == 0) exit_program(0);
  editor.memory_line_offset = 0;
  if (!line.empty()) {
    // The masked form is stored, so recalling a line that held a password brings back stars and
    // not the word. An empty line takes no slot, though it still ends browsing.
    editor.history[static_cast<std::size_t>(editor.memory_line)] = shown;
    editor.memory_line = (editor.memory_line + 1) % kHistoryLines;
  }
  editor.line.clear();
  editor.cursor = 0;
  show();
  redraw_after_line();
}

void delete_before_cursor() {
  if (editor.line.empty()) return;
  // At the end of the line the last byte goes; in the middle, the byte before the cursor goes and
  // the cursor follows it. At position 0 of a line with text nothing changes.
  if (editor.cursor >= line_length()) {
    editor.line.pop_back();
    editor.cursor = line_length();
  } else if (editor.cursor > 0) {
    editor.line.erase(static_cast<std::size_t>(editor.cursor - 1), 1);
    --editor.cursor;
  }
}

void empty_key_down(unsigned char, int, int) {}

void resize_view(int x, int y, int width, int height) { resize_window(0, width, height, x, y, 4); }
}  // namespace

const std::string& console_input_line() { return editor.line; }
int console_cursor_position() { return editor.cursor; }
int history_slot_in_use() { return editor.memory_line; }
int history_browse_offset() { return editor.memory_line_offset; }
const std::string& history_line(int slot) {
  // The double remainder accepts negative slots as well: -1 gives (-1 + 54) % 54, which is slot
  // 53.
  return editor.history[static_cast<std::size_t>(((slot % kHistoryLines) + kHistoryLines) % kHistoryLines)];
}
bool fullscreen_is_on() { return fullscreen_state.on; }
void reset_line_editor() { editor = LineEditor{}; }

void console_insert_text(const std::string& text) {
  // A pasted text is typed up to its first line end; control characters are left out.
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\n' || c == '\r') break;
    if (c < 32 || c == 127) continue;
    // Goes straight to insert_key and not through console_keyboard, so that pasted bytes 200 to
    // 203 enter the line as characters and do not act as arrows.
    insert_key(c);
  }
  show();
}

void console_keyboard(unsigned char key, int, int) {
  fps_frame_count = 0;
  // A key for the input line shows the input line again.
  if (console_scroll != 0) scroll_console(-console_scroll);
  // The key that abandons the loading is not swallowed; it goes on to the switch below and edits
  // the line as usual.
  if (interaction_mode == kModeZooLoad) abandon_zoo_loading();
  switch (key) {
    case 1:  // Ctrl-A
      editor.cursor = 0;
      show();
      break;
    case 5:  // Ctrl-E
      editor.cursor = line_length();
      show();
      break;
    case 4:  // Ctrl-D
      if (editor.cursor < line_length()) editor.line.erase(static_cast<std::size_t>(editor.cursor), 1);
      show();
      break;
    case 8:
    case 127:
      delete_before_cursor();
      show();
      break;
    case 11:  // Ctrl-K
      if (editor.cursor < line_length()) editor.line.resize(static_cast<std::size_t>(editor.cursor));
      show();
      break;
    case 21:  // Ctrl-U
      editor.line.clear();
      editor.cursor = 0;
      show();
      break;
    case 3:  // Ctrl-C copies the line
      copy_to_clipboard(2);
      break;
    case 24:  // Ctrl-X cuts it
      // The line is emptied only if the copy succeeded, so a failed cut loses no text.
      if (copy_to_clipboard(2)) {
        editor.line.clear();
        editor.cursor = 0;
        show();
      }
      break;
    case 22:  // Ctrl-V
      paste_from_clipboard(2);
      break;
    case kEscape:
      execute_command_line("exit force");
      break;
    case 13:
      enter_line();
      break;
    case kKeyUp:
      older_line();
      break;
    case kKeyRight:
      editor.cursor = std::min(editor.cursor + 1, line_length());
      show();
      break;
    case kKeyDown:
      newer_line();
      break;
    case kKeyLeft:
      editor.cursor = std::max(editor.cursor - 1, 0);
      show();
      break;
    default:
      insert_key(key);
  }
}

void special_key_callback(int key, int x, int y) {
  // glutGetModifiers is meant to be called inside a GLUT input callback, so without graphics it is
  // skipped and no modifier is assumed.
  int modifiers = graphics_on ? glutGetModifiers() : 0;
  if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F12) {
    if (run_function_key_hook)
      run_function_key_hook((modifiers & GLUT_ACTIVE_SHIFT) != 0, (modifiers & GLUT_ACTIVE_CTRL) != 0,
                            key - GLUT_KEY_F1);
  } else if (key == GLUT_KEY_LEFT) {
    console_keyboard(kKeyLeft, x, y);
  } else if (key == GLUT_KEY_RIGHT) {
    console_keyboard(kKeyRight, x, y);
  } else if ((key == GLUT_KEY_UP || key == GLUT_KEY_DOWN) && (modifiers & GLUT_ACTIVE_SHIFT)) {
    // Shift with an arrow moves the Command Window's text by a row; the arrows alone browse
    // the history.
    scroll_console(key == GLUT_KEY_UP ? 1 : -1);
  } else if (key == GLUT_KEY_UP) {
    console_keyboard(kKeyUp, x, y);
  } else if (key == GLUT_KEY_DOWN) {
    console_keyboard(kKeyDown, x, y);
  } else if (key == GLUT_KEY_PAGE_UP) {
    // The page keys page through the Command Window's text, unless the side-by-side layout
    // has given them to its text window.
    if (sidebyside_keys) {
      execute_command_line("txt subw toggle");
      execute_command_line("accbuff clear");
    } else {
      scroll_console_pages(1);
    }
  } else if (key == GLUT_KEY_PAGE_DOWN && !sidebyside_keys) {
    scroll_console_pages(-1);
  } else if (key == GLUT_KEY_PAGE_DOWN || key == GLUT_KEY_INSERT) {
    // Page Down gets here only in the side-by-side layout, since the branch above took it
    // otherwise. Insert gets here in both cases and does nothing outside that layout.
    if (sidebyside_keys) {
      execute_command_line("reset all");
      execute_command_line("txt subw on");
    }
  } else if (key == GLUT_KEY_HOME) {
    par::trx = par::try_ = par::trz = 0;
    rotate_view("identity", 0, 0);
  } else if (key == GLUT_KEY_END) {
    if (!end_key_pressed) {
      leave_fullscreen();
      end_key_pressed = true;
    } else {
      execute_command_line("full");
    }
  } else {
    // A key with no meaning here also skips the dirt check and the redraw below.
    return;
  }
  if (check_for_dirt_hook) check_for_dirt_hook();
  if (make_view_current() && par::dirty) glutPostRedisplay();
}

void view_key_down(unsigned char key, int x, int y) {
  if (key == kEscape) {
    console_keyboard(key, x, y);
  } else if (edit_mode_key_hook) {
    edit_mode_key_hook(key, 1, x, y);
  } else {
    lua_keyboard_callback(key, 1, x, y);
  }
}

void view_key_up(unsigned char key, int x, int y) {
  // Escape already acted on the press in view_key_down, so its release must not reach the editor
  // hook or Lua.
  if (key == kEscape) return;
  if (edit_mode_key_hook)
    edit_mode_key_hook(key, 0, x, y);
  else
    lua_keyboard_callback(key, 0, x, y);
}

void install_view_key_callbacks() {
  if (!graphics_on) return;
  glutKeyboardFunc(view_key_down);
  glutKeyboardUpFunc(view_key_up);
  glutSpecialFunc(special_key_callback);
}

void bound_key_up(unsigned char key, int x, int y) {
  // While bindings are installed the press callback is empty, so Escape has to work on the release
  // or it would stop working in the view.
  if (key == kEscape) {
    console_keyboard(key, x, y);
    return;
  }
  if (key >= kBoundKeys || !key_bindings) return;
  // A copy, because the command may itself be a bindkey that changes this entry while it runs.
  const std::string command = (*key_bindings)[key];
  if (command.empty()) return;
  execute_command_line(command);
  if (graphics_on && glutGetWindow()) glutPostRedisplay();
}

void leave_fullscreen() {
  for (int slot = kWindowSlots - 1; slot >= 0; --slot) redisplay_window(slot);
  // Uses a fixed place and size, not the geometry saved by set_fullscreen, and clears the flag so
  // that the next toggle enters full screen again.
  resize_view(5, 5, 827, 827);
  fullscreen_state.on = false;
}

void set_fullscreen(const std::string& word) {
  if (!graphics_on) return;
  FullscreenState& f = fullscreen_state;
  if (word == "d") {
    // The word `d` only turns on the report of later toggles; it does not toggle anything itself.
    f.report = true;
    return;
  }
  if (!make_view_current()) return;
  if (f.on) {
    resize_view(f.x, f.y, f.width, f.height);
    if (resize_hook) resize_hook(f.width, f.height);
  } else {
    // The geometry must be read before glutFullScreen, since the other branch restores the window
    // from these values.
    f.width = glutGet(GLUT_WINDOW_WIDTH);
    f.height = glutGet(GLUT_WINDOW_HEIGHT);
    f.x = glutGet(GLUT_WINDOW_X);
    f.y = glutGet(GLUT_WINDOW_Y);
    glutFullScreen();
  }
  f.on = !f.on;
  if (f.report) print_message(std::string("fullscreen is ") + (f.on ? "on\n" : "off\n"));
}

void bind_key(const std::string& key_word, const std::string& command, int argc) {
  if (!graphics_on || !make_view_current()) return;
  const unsigned char key = static_cast<unsigned char>(key_word.empty() ? 0 : key_word[0]);
  // Replaces the callbacks for the whole view window, so keys without a binding no longer reach
  // Lua or the mouse editor. This happens even when bindings are merely listed.
  glutKeyboardFunc(empty_key_down);
  glutKeyboardUpFunc(bound_key_up);
  if (!key_bindings) key_bindings = std::make_unique<std::array<std::string, kBoundKeys>>();
  if (argc >= 1) {
    if (key >= kBoundKeys) return;
    // A key alone takes its binding away.
    (*key_bindings)[key] = argc >= 2 ? command : std::string();
    return;
  }
  for (int k = 0; k < kBoundKeys; ++k) {
    // With no key given, the bindings are listed with their secret words masked, as in the
    // history.
    const std::string& c = (*key_bindings)[static_cast<std::size_t>(k)];
    if (!c.empty()) print_message_string(format_text("%c --> %s\n", k, masked_command_line(c).c_str()));
  }
}

namespace {
// fullscreen [d]: the view fills the screen, or returns to where it was.
void fullscreen_command(CommandArgs& a) {
  if (!windows_needed("fullscreen") || !no_more_arguments(a, 1, "fullscreen [d]")) return;
  if (a.argc >= 1 && a.words[1] != "d") {
    unknown_option(a, 0, "d (say when the view goes fullscreen and back)");
    return;
  }
  set_fullscreen(a.argc >= 1 ? a.words[1] : std::string());
}

// bindkey KEY COMMAND: a key of the view window runs a command when released.
void bindkey_command(CommandArgs& a) {
  if (!windows_needed("bindkey") || !no_more_arguments(a, 2, "bindkey [KEY [\"COMMAND LINE\"]]")) return;
  // One character means one byte here, so a character that takes several bytes in UTF-8 is
  // refused.
  if (a.argc >= 1 && a.words[1].size() != 1) {
    complain(format_text("!`%s' is not a key: bindkey takes one character", a.words[1].c_str()));
    return;
  }
  bind_key(a.words[1], a.words[2], a.argc);
}
}  // namespace

void register_keyboard_commands() {
  register_command("fullscreen,full", fullscreen_command);
  register_command("bindkey,bind", bindkey_command);
}
