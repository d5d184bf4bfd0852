// The Constructions page of the control panel. Here: its braid block, whose generator buttons
// and sliders build a braid one step at a time.
#pragma once

// Adds the braid block to the pages of the mask, from y downwards.
void build_braids_panel(int page_mask, double y);
// Builds the page at its first entry.
void build_constructions_panel();
// Forgets the page (tests start from an empty panel).
void forget_constructions_panel();
