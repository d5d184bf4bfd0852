// The strip chart: a small line chart over the view, in window coordinates, of the last N
// values of a quantity with the newest at the right. The lattice front end feeds it one value
// per move batch; the `plot` command sizes and places it. The drawing side lives with the
// text overlay, which draws the chart after its text objects while it is on.
#pragma once

#include <vector>

struct StripChart {
  bool on = false;
  std::vector<double> plot_values;  // the ring buffer; empty until `plot numvalues`
  int numvalues = 0;
  int pushed = 0;  // values pushed since the last reset
  int start = 0;   // index offset of the oldest value once the buffer is full
  double origin[2] = {25.0, 25.0};
  double scale = 1.0;
  bool points = false;  // draw points rather than a line strip
};
extern StripChart strip_chart;

// The width of the view window in pixels (0 when there is none); installed by the drawing side.
extern int (*plot_view_width_hook)();

// Stores |v| at the next place of the ring; nothing without a buffer.
void plot_push_value(double v);
// The value shown at chart column k (0 the oldest), 0 for entries never written.
double plot_value_at(int k);
// Off, nothing pushed; the buffer and its size stay.
void reset_plot();
// The buffer size numvalues takes for a requested N outside 40 .. 10000: the view width less
// the origin and a margin, at least 40 (a view without width gives no empty chart).
int plot_size_from_width(int width);
void register_plot_commands();
