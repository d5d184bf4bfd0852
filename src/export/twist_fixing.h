// Straightening the frame twist of closed tubes before an exporter samples the tube
// surface, so that the surface lines of a closed tube meet themselves where the ring closes.
#pragma once

// The measuring of every closed component's frame twist (given, twist), provided by the
// tube twist feature; while it is missing there is nothing to straighten.
extern void (*fix_component_twists_hook)(int given, double twist);

// With `smart` on: says so, sets `atw` for the duration when fixed_offset is non-zero, and
// straightens the twists; `atw` always ends as it was.
void fix_twist_for_export(int fixed_offset);
