// The grid the page builders lay their widgets on: rows of 8 panel units from the top of a
// page (below the two tab rows and the navigation row), buttons one unit lower than a row,
// sliders across the panel's width.
#pragma once
#include "shell/panel_widgets.h"

constexpr double kPageRow = 8, kPageSliderHeight = 7;
constexpr unsigned kPageLogSlider = kSliderHorizontal | kSliderLog, kPageLinearSlider = kSliderHorizontal | kSliderLinear;

// The top of a page's own widgets: the row below the navigation row.
double cpanel_page_top();
PanelWidget* add_page_button(int page, int sub, void (*action)(int), int id, const char* label, double x, double y,
                             double w);
void add_page_label(int page, int sub, const char* text, double y, double x = 2, double w = 156);
// A slider across the panel at y; y moves down one row.
PanelWidget* add_page_slider(int page, int sub, unsigned flags, double* d, int* i, const char* text, void (*cb)(),
                             double& y, double min, double max);
