// Measures of the lattice knot while the engine runs: the quantity pushed into the strip chart
// after every batch, the sliding window of edge counts, and the `clk` options that print move
// counts, edge classes and shape ratios.
#pragma once

#include "core/command_args.h"

// The value of a plot quantity (2 length, 4 R of G, 8 ACN, 16 space writhe, 32 entropy,
// 64 stick to step ratio, 128 volume to step ratio); false for 1 (nothing) or another value.
bool plot_quantity_value(int quantity, double* value);
double bfacf_entropy();
// Edges in use over corners (0 without an engine or a corner).
double stick_to_step_ratio();
// 100 edges in use over the lattice edges of the knot's bounding box (0 without an engine).
double volume_to_step_ratio();
// The panel's plot radio group and the tail of `clk plot`: reports and switches the chart.
void plot_quantity_changed();

// The batch's edge count into the length window, when there is one.
void push_length_window();
// The plot quantity's value into the strip chart, unless the quantity is nothing.
void push_plot_quantity();
// The length window's size, 0 when there is none (for the panel and tests).
int length_window_size();

void bfacf_plot_option(CommandArgs& a);
void length_window_command(CommandArgs& a);
void bfacf_moves_option(CommandArgs& a);
void bfacf_stos_option(CommandArgs& a);
void bfacf_vtos_option(CommandArgs& a);
void bfacf_nsticks_option(CommandArgs& a);
void bfacf_statistics_option(CommandArgs& a);
