// Which segments of the spun surface are shown: latitude bands along the spun arc (it runs
// from one pole, -90 degrees, to the other, +90) and slices counted in edges from the poles.
// Segments are stored edge after edge along the arc, so a latitude maps linearly onto the index.
#pragma once

// The segment range first ... last - 1 of the latitudes lo and hi (in either order).
void latitude_segment_range(double a, double b, int count, int& first, int& last);
// spactivate START STOP [VALUE [QUIET]].
void activate_spun_latitudes(int value, int quiet, int argc, double start, double stop);
// spslice POLE SLICE GAP.
void slice_spun_surface(int pole, int slice, int gap);

void register_spun_slicing_commands();
