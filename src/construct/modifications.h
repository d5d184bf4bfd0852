// Typed modifications of the whole link. Here: `alternate`, which flattens the link into the
// x-y plane and lifts each strand at each crossing of that shadow, one a unit over the plane and
// the other a unit under (on a short level piece of its own), so that seen from above the
// crossings alternate along the walk (or follow a given over/under sequence) and the link meets
// itself nowhere; and
// `diagram`, which rebuilds a knot from its Dowker code (typed as
// numbers or letters, or the current knot's) through the diagram constructor program.
#pragma once
#include <string>
#include <vector>

// The body of `alternate`: sequence holds one letter per crossing met for the first time
// along the walk ("o": the strand met there goes over, any other letter under); the
// alternation goes on from the last of them. Without a sequence every component alternates,
// and the passes of every crossing go one over and one under wherever the shadow allows it.
// A shadow that is no diagram is read with the link turned a sixteenth of a degree about an
// axis in the x-y plane (said); refused, with the link as it was, when no such turn mends it.
void make_alternating(const std::string& sequence);
// Two edges whose x-y shadows cross, and where along each (0 to 1).
struct ShadowCrossing {
  int edge_a, edge_b;
  double along_a, along_b;
};
// The crossings of the x-y shadow of the present link. *generic (when asked) is false when the
// shadow is no diagram: edges meeting at or near a bead, running along one line, folding back
// at a bead, or seen end on. Above about a hundred edges the candidate pairs come from the
// crossing engine's grid; the answer is that of testing every pair.
std::vector<ShadowCrossing> shadow_crossings(bool* generic);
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
// The words of the construct call for a numeric code (the code's words as typed), the
// command's name first.
std::vector<std::string> diagram_construct_words(const std::vector<std::string>& code);

void register_modify_commands();
