// The control panel written as Encapsulated PostScript: the widgets of the page shown, in
// panel units scaled by 2.2 points, drawn by the operators of the prologue
// "control_panel_header" in the resource folder.
#pragma once
#include <cstdio>
#include <string>

#include "shell/panel_widgets.h"

constexpr double kEpsPanelScale = 2.2;
constexpr double kEpsPanelOrigin = 30;
extern double eps_font_factor;

// n counts the words given: the name, then Y0, then Y1. Without a name the file is
// cpanel.eps; Y0 and Y1 default to the panel's bottom and top. Nothing without a panel.
void write_cpanel_eps(const std::string& name, int y0, int y1, int n);
// What follows the header and the prologue for the given range: the scale, the frame and the
// widgets whose box starts inside it.
std::string cpanel_eps_body(double y0, double y1);
// The bounding box of the range: llx, lly, urx, ury.
void cpanel_eps_bounding_box(double y0, double y1, int box[4]);
int eps_font_index(double box_height);
std::string eps_slider_value_text(double v);
