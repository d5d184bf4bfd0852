// Knot paths: `pdxf` and `kpath` write one line along the tube surface of a one-component
// knot: the point at one fixed position around every ring (or every SKIP-th ring), as the
// vertices of a DXF 3-D polyline or as plain "x y z" lines.
#pragma once
#include <string>

struct KnotPathState {
  int quad_counter = 0;
  int start = 0;  // position around the ring, 0 .. nsegments - 1
  int ring_counter = 0;
  int skip = 1;
};
extern KnotPathState knot_path_state;

// The sinks of the "path" and "rawpath" draw methods.
void write_path_vertex_dxf();
void write_path_vertex_raw();
// kind "dxf" or "raw"; argc counts FILE, START and SKIP as given.
void write_knot_path(const std::string& kind, const std::string& file, int start, const std::string& skip_word,
                     int skip, int argc);

void register_knot_path_commands();
