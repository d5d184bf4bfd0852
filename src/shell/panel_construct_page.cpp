/*
 * Builds the widgets for making a braid by hand and links them to the braid constructor.
 * build_braids_panel lays out rows from y downwards; the small functions above it adapt the title,
 * letter and delete buttons to the one-integer callback that a button takes. The sliders write the
 * constructor's own variables and then call braid_panel_sliders.
 */
#include "shell/panel_construct_page.h"

#include "command/line_executor.h"
#include "shell/panel_widgets.h"
#include "tangle/braid_constructor.h"

namespace {
constexpr double kRow = 8, kSliderHeight = 7, kWidth = 156;

// Both states get the same label and colour, so a press leaves no mark.
PanelWidget* button(int page, void (*action)(int), int id, const char* label, double x, double y, double w) {
  return add_button(nullptr, action, id, label, label, default_button_colour, default_button_colour, page, x, y, w,
                    kRow - 1);
}

void braids_title(int) { execute_command_line("braid"); }
void generator_button(int letter) { braid_panel_generator(letter); }
// A letter code is positive, so -1 can mean delete.
void delete_button(int) { braid_panel_generator(-1); }

}  // namespace

double build_braids_panel(int page, double y) {
  button(page, braids_title, 0, "Braids", 2, y, kWidth);
  y -= kRow;
  const char* const row[] = {"reset", "cheapo", "luxo", "close", "delete"};
  void (*const actions[])(int) = {braid_panel_reset, braid_panel_style, braid_panel_style, braid_panel_close,
                                  delete_button};
  // Runs parallel to the labels and actions; cheapo and luxo share one action and differ by 0 and
  // 1.
  const int ids[] = {0, 0, 1, 0, 0};
  // 156 / 5 = 31.2, so button 1 starts at 33.7 and is 30.2 wide.
  const double w = kWidth / 5;
  for (int k = 0; k < 5; ++k) button(page, actions[k], ids[k], row[k], 2 + k * w + 0.5, y, w - 1);
  y -= kRow;
  const double g = kWidth / 11;
  for (int k = 0; k < 11; ++k) {
    const char lower[2] = {static_cast<char>('a' + k), '\0'}, upper[2] = {static_cast<char>('A' + k), '\0'};
    button(page, generator_button, 'a' + k, lower, 2 + k * g + 0.5, y, g - 1);
    button(page, generator_button, 'A' + k, upper, 2 + k * g + 0.5, y - kRow, g - 1);
  }
  y -= 2 * kRow;
  const unsigned linear = kSliderHorizontal | kSliderLinear;
  add_slider(linear, nullptr, &braid_panel_ngens, " ngens", braid_panel_sliders, page, 2, y, kSliderHeight, kWidth, 1,
             kPanelBraidLetters);
  y -= kRow;
  add_slider(linear, nullptr, &braid_panel_nstrings, " nstrings", braid_panel_sliders, page, 2, y, kSliderHeight,
             kWidth, 2, 12);
  // Six rows of 8 were used, 48 units in all.
  return y - kRow;
}
