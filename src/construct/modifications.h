// Typed modifications of the whole link. Here: `alternate`, which flattens the link into the
// x-y plane and lifts every edge that crosses another in that projection to height +1 or -1,
// so that seen from above the crossings alternate along the walk (or follow a given
// over/under sequence); and `diagram`, which rebuilds a knot from its Dowker code (typed as
// numbers or letters, or the current knot's) through the diagram constructor program.
#pragma once
#include <string>
#include <vector>

// The body of `alternate`: sequence holds one letter per crossing edge met ("o" over, any
// other letter under); the alternation goes on from the last of them.
void make_alternating(const std::string& sequence);
// Per bead: 1 when the edge from it to its next bead crosses another edge in the x-y
// projection of the present positions. Above about a hundred edges the candidate pairs come
// from the crossing engine's grid; the marks are those of testing every pair.
std::vector<unsigned char> mark_crossing_edges();
// The panel's alternate button: runs the command line "alter".
void run_alternate_command();

// The settings handed to the diagram constructor: beads per arc (at least 2), relaxing and
// aligning after the load.
extern int diagram_refine_level;
extern int diagram_relax;
extern int diagram_align;
extern int diagram_credit_shown;
// The number by which the constructor knows that we started it; `diagram check N` sets it
// (for a constructor built with another number), `diagram check` shows it.
extern int diagram_check_number;
// The construct line for a numeric code (the words as typed).
std::string diagram_construct_line(const std::vector<std::string>& code);

void register_modify_commands();
