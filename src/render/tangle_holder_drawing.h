// The tangle holders in the view (the special display "tholders"): each holder's glyph in its
// own frame, a ring with an L-shaped slab that shows its hand, and its label H0, H1, ...
#pragma once

// The label is written from the raster position (0.6, 0, 0) of the holder's frame by the
// given text routine, which must not set the position again.
void draw_tangle_holders(void (*write_label)(const char* text));
// The glyph in the holder's frame of unit radius.
void draw_tangle_holder_glyph();
