// The braid block of the Constructions page: generator buttons and sliders that build a braid
// one step at a time.
#pragma once

// Adds the braid block to the pages of the mask, from y downwards; returns the y below it.
double build_braids_panel(int page_mask, double y);
