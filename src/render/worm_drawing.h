// The worms in the view (the special display "worms"): at the first bead of every segment the
// segment's own frame as three unit lines, in the colours of the x, y and z axes.
#pragma once
#include "core/parameters.h"

// Draws every worm of the list as its last embedding left it, in the current GL state.
void draw_worms(PackedColour x_colour, PackedColour y_colour, PackedColour z_colour);
