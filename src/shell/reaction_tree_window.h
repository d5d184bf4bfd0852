// The reaction-path tree in the view window (interaction mode 20): a radial drawing of the
// knots' labelled boxes joined by lines; a drag pans it, pointing at a line selects a
// crossing change and a click solves it as N(A/B) -> N(Z/V).
#pragma once
#include "tangle/reaction_paths.h"

extern int tree_node_count;

// Places a subtree: the children on a circle of radius 102.2 fanned over spread around
// direction.
void layout_reaction_tree(ReactionNode* node, double x, double y, double direction, double spread);
void reshape_reaction_tree(int w, int h);
void display_reaction_tree();
// The tree's frame, drawn into the current buffer and not shown: what imgout reads in this mode.
bool draw_reaction_tree_frame();
void reaction_tree_mouse(int button, int state, int x, int y);
void reaction_tree_motion(int x, int y);
void reaction_tree_passive_motion(int x, int y);
