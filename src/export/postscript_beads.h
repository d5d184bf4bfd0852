// `psout` of a link drawn with beads or cylinders: every bead a disc and every segment a
// cylinder cut into short pieces, each piece a fragment of its own depth, so that beads and
// cylinders cover each other in painter's order. The drawing procedures come from the prolog
// "ps/balls-n-sticks.ps" (or one copy of "ps/beads-n-cyls.ps" per component with ccmode 4).
#pragma once
#include <string>

// value is the subdivision limit pssdl when argc is above 1.
void write_beads_and_cylinders_eps(std::string& name, int argc, double value);
