/*
 * Runs the `button` command and the buttons it makes. A command line passes from argument checks
 * to run_button_command, which changes a layout setting or adds a button; the short forms are
 * rewritten as full-form values, so add_full_button serves both. That step takes a position from
 * place_user_button, hands the widget to the panel through the hooks and records the command under
 * a number, by which press_user_button later finds and runs it. The layout state carries over from
 * one command to the next, so the order of a script's `button` lines decides where things land.
 */
#include "command/user_buttons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/string_utilities.h"
#include "core/version.h"

std::list<UserButton> user_buttons;
ButtonLayout button_layout;
UserButtonHooks user_button_hooks;

namespace {
// The small excess over 160 absorbs rounding. With the defaults a standard width is (160 - 5 * 5)
// / 4 = 33.75, and four of these with five gaps come to exactly 160, so the fourth button must
// still pass the wrap test.
constexpr double kPanelWidth = 160.0001;
// A section's label: the row it opens is this high.
constexpr double kSectionHeight = 10;

void to_stderr(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// The full form: PAGE LABEL COMMAND X Y W H [FLAGS [SUBPANEL]].
void add_full_button(const std::string& page_word, std::string label, const std::string& command, const double* v,
                     int argc) {
  const int flags = argc >= 8 ? static_cast<int>(v[7]) : 0;
  const int subpanel = argc >= 9 ? static_cast<int>(v[8]) : 0;
  // Uniqueness goes by the command alone: the same command under another label or on another page
  // also counts as a repeat. The test comes before the placing, so an ignored button takes up no
  // room in its row.
  if (flags & kUserButtonUnique)
    for (const UserButton& b : user_buttons)
      if (b.command == command) {
        if (par::Debug) to_stderr("Ignoring this button addition.\n");
        return;
      }
  // Placing advances the layout position at once, so a button turned down below for its page or
  // subpanel still leaves its gap in the row.
  ButtonBox box = place_user_button(v[3], v[4], v[5], v[6]);
  if (!user_button_hooks.page_number) return;
  const int page = user_button_hooks.page_number(page_word);
  if (page < 0) return;
  // A row that the layout starts moves down past what the page holds there already.
  if (v[3] < 0 && box.x == button_layout.hspace && user_button_hooks.clear_row_y) {
    box.y = user_button_hooks.clear_row_y(page, box.y, box.h);
    // The rest of the row takes its height from next_y, so it must follow the first button to the
    // lowered place.
    button_layout.next_y = box.y;
  }
  if (subpanel < 0 || subpanel > 30) {
    complain_with_int("!Ignoring subpanel of %d.", subpanel);
    return;
  }
  // A label is only drawn: it takes no number from the counter and gets no record, so it cannot be
  // pressed.
  if (flags & kUserButtonLabel) {
    user_button_hooks.add_label(page, subpanel, label, box.x, box.y, box.w, box.h);
  } else {
    // With the default blank character the label my_knot is shown as "my knot".
    for (char& c : label)
      if (c == button_layout.blank) c = ' ';
    const int number = button_layout.counter++;
    void* widget = user_button_hooks.add_button(page, subpanel, label, number, box.x, box.y, box.w, box.h);
    register_user_button(command, flags, number, widget);
  }
  if (user_button_hooks.page_shown(page)) user_button_hooks.reopen_page();
}

void short_form(const std::string& w1, const std::string& w2, const std::string& w3, int argc) {
  ButtonLayout& l = button_layout;
  double v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (w1 == "panel") {
    l.page = w2;
    l.row_y = 275;
    // The first row holds a section's label or buttons: whichever is higher must fit.
    const int page = user_button_hooks.clear_row_y && user_button_hooks.page_number
                         ? user_button_hooks.page_number(w2)
                         : -1;
    if (page >= 0)
      l.row_y = static_cast<int>(
          std::floor(user_button_hooks.clear_row_y(page, l.row_y, std::max(kSectionHeight, l.height))));
    return;
  }
  // A section writes its title at the left margin and sets new_row, so that the next short-form
  // button opens a row beneath it. Setting row_y to -1 afterwards makes later heights follow from
  // next_y instead of the panel's starting row.
  if (w1 == "section") {
    l.new_row = 1;
    v[3] = -2, v[4] = l.row_y, v[5] = 102, v[6] = kSectionHeight, v[7] = kUserButtonLabel;
    add_full_button(l.page, w2, "nop", v, 8);
    l.row_y = -1;
    return;
  }
  v[3] = l.new_row ? -2 : -1;
  l.new_row = 0;
  v[4] = l.row_y;
  // The width word is one digit and an x. For 2x the width becomes -2, which place_user_button
  // turns into two standard widths and the gap between them, 2 * 33.75 + 5 = 72.5 with the
  // defaults. Without such a word it is 0, one standard width.
  v[5] = argc == 3 && w3.size() >= 2 && w3[1] == 'x' && w3[0] >= '0' && w3[0] <= '9' ? -(w3[0] - '0') : 0;
  v[6] = 0;
  add_full_button(l.page, w1, w2, v, 7);
}

void button_command(CommandArgs& a) {
  constexpr const char* kForms =
      "button PAGE LABEL COMMAND X Y W H [FLAGS [SUBPANEL]], button LABEL COMMAND [Nx], button panel PAGE, "
      "button section TITLE, button vspace|hspace|Nbuttons|height|pos N, button blank C, button push|pop";
  const std::string& w1 = a.words[1];
  const bool layout = w1 == "vspace" || w1 == "hspace" || w1 == "Nbuttons" || w1 == "height" || w1 == "pos";
  if (a.argc >= 2 && layout && !number_arguments(a, 1, kForms)) return;
  if ((layout || w1 == "blank") && !no_more_arguments(a, 2, kForms)) return;
  // The geometry, flags and subpanel of the full form are numbers.
  if (a.argc >= 4 && !number_arguments(a, 3, kForms)) return;
  if (!no_more_arguments(a, 9, kForms)) return;
  // Words count from 1 but numbers from 0: values[k] belongs to words[k + 1]. So values[1] is N in
  // `button vspace N`, and values[3] is X in the full form.
  double values[9] = {};
  for (int k = 0; k < 9; ++k) values[k] = a.doubles[static_cast<std::size_t>(k)];
  run_button_command(a.words[1], a.words[2], a.words[3], values, a.argc);
}
}  // namespace

// An x of -2 starts a row at the left margin, another negative x continues the current row, and a
// negative y asks for a computed height. Since y grows upward, a new row lies at next_y - vspace -
// h.
ButtonBox place_user_button(double x, double y, double w, double h) {
  ButtonLayout& l = button_layout;
  const double sw = l.standard_width();
  if (w <= 0) {
    const int n = std::max(1, static_cast<int>(std::lround(-w)));
    w = n * sw + (n - 1) * l.hspace;
  }
  if (h < 0.0001) h = l.height;
  if (x == -2) {
    x = l.hspace;
    if (y < 0) y = l.next_y - l.vspace - h;
  } else if (x < 0) {
    x = l.next_x;
    // A button that would cross the right edge wraps to a new row, and then even a y given by the
    // caller gives way to the computed one.
    if (x + w + l.hspace > kPanelWidth) {
      x = l.hspace;
      y = l.next_y - l.vspace - h;
    } else if (y < 0) {
      y = l.next_y;
    }
  } else if (y < 0) {
    y = l.next_y - l.vspace - h;
  }
  l.next_x = x + w + l.hspace;
  l.next_y = y;
  return {x, y, w, h};
}

void register_user_button(const std::string& command, int flags, int number, void* widget) {
  UserButton b;
  b.number = static_cast<short>(number);
  b.flags = static_cast<short>(flags);
  b.command = command;
  b.widget = widget;
  user_buttons.push_back(std::move(b));
}

void press_user_button(int number) {
  // Looks the button up by number, because the command run below may add or remove buttons and
  // leave an earlier iterator invalid.
  auto find = [number] {
    for (auto it = user_buttons.begin(); it != user_buttons.end(); ++it)
      if (it->number == number) return it;
    return user_buttons.end();
  };
  auto it = find();
  if (it == user_buttons.end()) return;
  if (it->enabled) {
    const std::string command = it->command;  // the line may change the list
    execute_command_line(command);
    print_message(prompt_string);
    if (par::Debug) to_stderr(format_text("Button #%d.\n", number));
    it = find();
    if (it == user_buttons.end()) return;
  }
  if (it->flags & kUserButtonOneShot) it->enabled = 0;
  if (it->flags & (kUserButtonRemoveRefresh | kUserButtonRemove)) {
    // The flag is read before the erase, which destroys the record.
    const bool refresh = it->flags & kUserButtonRemoveRefresh;
    if (user_button_hooks.retire_widget) user_button_hooks.retire_widget(it->widget);
    user_buttons.erase(it);
    if (refresh && user_button_hooks.reopen_page) user_button_hooks.reopen_page();
  }
}

void run_button_command(const std::string& w1, const std::string& w2, const std::string& w3, const double* values,
                        int argc) {
  ButtonLayout& l = button_layout;
  // A command starting with < reads a file. When that file is not on the path the button is left
  // out, with a message only in debug mode.
  if (!w3.empty() && w3[0] == '<') {
    const std::string file = trim_chars(w3.substr(1), " \t");
    if (!exists_on_path(file)) {
      if (par::Debug) to_stderr(format_text("file `%s' not found\n", file.c_str()));
      return;
    }
  }
  if (w2.rfind("BFACF ", 0) == 0) {
    to_stderr(format_text(" *** Ignoring button with label `%s'\n", w2.c_str()));
    return;
  }
  if (argc <= 1) {
    if (argc == 1 && match_option(w1, "push")) {
      // There is one saved position, not a stack: a second push overwrites the first, and pop can
      // be repeated.
      l.saved_x = l.next_x, l.saved_y = l.next_y;
    } else if (argc == 1 && match_option(w1, "pop")) {
      l.next_x = l.saved_x, l.next_y = l.saved_y;
    } else {
      print_message("not enough arguments\n");
    }
    return;
  }
  if (w1 == "vspace") {
    l.vspace = values[1];
  } else if (w1 == "hspace") {
    l.hspace = values[1];
  } else if (w1 == "Nbuttons") {
    // No row of less than one button: the standard width would divide by zero or go negative.
    if (values[1] >= 1) l.per_row = values[1];
  } else if (w1 == "height") {
    l.height = values[1];
  } else if (w1 == "pos") {
    // Columns count from 0. With the defaults, pos 2 gives 2 * (33.75 + 5) + 5 = 82.5, the left
    // edge of the third button in a row.
    l.next_x = values[1] * (l.standard_width() + l.hspace) + l.hspace;
  } else if (w1 == "blank") {
    if (!w2.empty()) l.blank = w2[0];
  } else if (argc <= 3) {
    short_form(w1, w2, w3, argc);
  } else {
    add_full_button(w1, w2, w3, values, argc);
  }
}

void clear_user_buttons() {
  user_buttons.clear();
  button_layout = ButtonLayout{};
}

void register_user_button_commands() { register_command("button", button_command); }
