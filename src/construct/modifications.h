// Typed modifications of the whole link. Here: `alternate`, which flattens the link into the
// x-y plane and lifts every edge that crosses another in that projection to height +1 or -1,
// so that seen from above the crossings alternate along the walk (or follow a given
// over/under sequence).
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

void register_modify_commands();
