// The knot test bed: single-letter actions (`copy`) that try the knot-object operations on a
// private knot, the arena knot, and grow a medial axis of a planar outline in the arena
// filament; also the builder behind the scripting layer's component calls.
#pragma once
#include <string>

#include "knotio/knot_objects.h"

extern Knot arena_knot;
extern Filament arena_filament;
extern Knot builder_knot;
extern int builder_knot_counter;
extern int arena_trace_flag;

void run_arena_action(const std::string& word);
void medial_axis_init();
// One axis step from the start or the end of the arena filament; 1 when a step was taken.
int extend_axis(const Filament& outline, bool atEnd, bool checkTurn);
void trace_axis_short(const Filament& outline);
// Steps at the end, then at the start, until a step is refused (or the step bound is met).
int trace_axis(const Filament& outline);
// flags 1 begins a knot (the store's components first), flags with bit 2 ends it (bit 3 closes
// the last filament) and installs it, any other flags add the point.
void build_knot_from_script(double x, double y, double z, unsigned flags);

void register_copy_commands();
