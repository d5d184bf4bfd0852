#include "shell/panel_page_layout.h"

#include "render/window_table.h"

double cpanel_page_top() {
  // Below the two tab rows (each a seventh of the width by 0.4375 of that) and the
  // navigation row under them, with the gap the Main page leaves.
  const double tab_height = window_table[1].xmax / 7 * 0.875 * 0.5;
  return window_table[1].ymax - 2 * tab_height - 2 * kPageRow - 2;
}

PanelWidget* add_page_button(int page, int sub, void (*action)(int), int id, const char* label, double x, double y,
                             double w) {
  return add_button_in_subpanel(nullptr, action, id, label, label, default_button_colour, default_button_colour, page,
                                sub, x, y, w, kPageRow - 1);
}

void add_page_label(int page, int sub, const char* text, double y, double x, double w) {
  add_panel_label_in_subpanel(text, page, sub, x, y, w, kPageRow - 1);
}

PanelWidget* add_page_slider(int page, int sub, unsigned flags, double* d, int* i, const char* text, void (*cb)(),
                             double& y, double min, double max) {
  PanelWidget* w = add_slider_in_subpanel(flags, d, i, text, cb, page, sub, 2, y, kPageSliderHeight, 156, min, max);
  y -= kPageRow;
  return w;
}
