// The 3-D decorations of the special displays, drawn once per frame inside the model
// transform after the scene in a fixed order: the centre-of-mass marker, the frame axes, the
// attitude arrows, then with lighting off the bead labels, the axes, the worms, the grid, the
// tangle holders, the panel's widgets, the orientation arrows and the rotors. The mask and its words are the special modes'.
#pragma once

// Draws what the mask asks for; true when it pushed the lighting attributes, which the
// monitor pass of the same frame pops (nothing is drawn or pushed without graphics or with
// an empty mask).
bool draw_specials();
// An arrow from the centroid of the component's beads along their principal axis.
void draw_attitude_arrow(int component);

// The commands of the special displays: string, special, show, nstring and 3dop.
void register_specials_commands();
