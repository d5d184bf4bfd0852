// Changing the number of beads of components in place: splitting edges, collapsing straight
// runs, refining by smooth curves or by resampling.
#pragma once
#include <string>
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"

// The bead the mouse editor holds (-1 for none); renumbered when beads are reordered.
extern int picked_bead;
// The relaxation's count of refused moves in its last step; "split stuck" and "split
// smaxaccel" read it. Without a relaxation installed there are never stuck moves.
extern int (*stuck_move_count_hook)();

// The body of `split`: word, the second and third arguments' integers, the argument count
// and the first argument's real.
void split_edges(const std::string& word, int n, int k, int argc, double length);
// Every edge into n equal pieces.
void split_every_edge(int n);
// Puts m new beads on the edge a-b, numbered at .. at + m - 1 (ring links only).
void insert_split_beads(int a, int b, int m, int at);
// Renumbers the beads so that each component is contiguous in ring order again. False, after
// a complaint and with the store untouched, when the rings do not cover the beads in use.
bool montonize();
// The body of `delete collapse [ANGLE]` (argc counts the words after `delete`).
void collapse_edges(int argc, double angle);
// Removes the beads with a nonzero mark (one entry per bead in use) and compacts the store.
bool remove_marked_beads(const std::vector<int>& marks);
// Whether the link may move from `from` (its components, one list each, with points added on
// their edges, so the same polygons) to `to` (as many points) without passing through itself.
// The deformations fill it at start-up; while it is missing (this floor on its own) a
// refinement is made unchecked.
using PolygonMoveCheck = bool (*)(const std::vector<std::vector<Vec3>>& from, const std::vector<std::vector<Vec3>>& to);
extern PolygonMoveCheck polygon_move_check_hook;
// Every bead of every component replaced by n points of a smooth curve; refused, with the link
// as it was, when the curve would not be reached without the link passing through itself.
void refine_bezier(int n, int explicit_count);
void refine_command(CommandArgs& args);
void split_command(CommandArgs& args);
void rsplit_command(CommandArgs& args);
