// Cutting: `cut` removes chosen edges (by index, length, spacing, runs, geometric zones under
// a cut mode, or the neighbourhoods of projection crossings) from a copy of the link and
// installs the copy; closed components open and open ones fall apart. The mouse tools open a
// component at one bead through cut_component_at_bead.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

// Which edges of a zone count: 0 both ends inside, 1 both outside, 2 exactly one inside,
// 3 at least one inside, 4 at least one outside.
extern int cut_mode;
const char* cut_mode_names(int mode);
// Whether an edge with ends inside (a, b) counts under the mode.
bool edge_counts_under_mode(int mode, bool a_inside, bool b_inside);

// The crossing points `cut xings` found, handed on for the automatic placement of tangle
// holders. Filled by the tangle floor; until then the last list is kept here.
struct CutCrossingPoint {
  Vec3 position{};
  double angle = 0.0;
  int type = 0;
};
extern void (*cut_crossing_points_hook)(const std::vector<CutCrossingPoint>& points);
extern std::vector<CutCrossingPoint> last_cut_crossing_points;

// Opens the component of bead after that bead; nargs < 1 complains.
void cut_component_at_bead(int bead, int nargs);

void register_cutting_commands();
