// The strip chart on the screen: drawn in window coordinates by the text overlay pass.
#pragma once

// Axes and the chart's values, in white, at the chart's origin and scale.
void draw_plot();
// The view window's width in pixels (0 when it is not open).
int view_window_width();
