// The tangle solver's GUI preferences: zoo size and mode, the view scale and tube radius that
// a zoo pick restores, and the distance graph's layout; kept as "guipref Ravelix" lines.
#pragma once
#include <cstdio>
#include <string>

// 1 " 2D", 2 " 3D".
extern int dist_graph_mode;

// Only the values that differ from their initial ones are written.
void write_ravelix_guiprefs(std::FILE* file);
// key: a case-insensitive prefix of "zoo" (i, j), "tube" (x, y) or "3drpath" (i); values
// outside their ranges and other keys are ignored, since the lines are data.
void set_ravelix_guipref(const std::string& key, int i, int j, double x, double y);
