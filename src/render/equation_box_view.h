// The tangle solver's equation box in the view (interaction mode 18): the four knots of a
// solution in the four quarters of the window, with a white ring around the tangle ball of
// the two left-hand knots.
#pragma once

// The scene function of mode 18 (in place of the knot scene while the mode lasts).
void draw_equation_box_scene();
