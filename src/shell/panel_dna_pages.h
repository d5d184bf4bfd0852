// The control panel's two DNA looping pages on the Constructions page: the search page
// (subpanel 2: the search limits, the search itself, fetching and completing the solutions,
// browsing numbered solution files) and the display page (subpanel 4: what of the model is
// drawn and how). The "DNA Looping" menu entry opens the search page.
#pragma once
#include <string>

constexpr int kDnaPage = 1 << 19, kDnaSearchSubpanel = 2, kDnaDisplaySubpanel = 4;

// Each builds its page once, and only with graphics.
void build_dna_search_panel();
void build_dna_display_panel();
// The pages' buttons: 1 and 2 switch to the display and the search page; 3, 4, 5 run the
// parameter scripts; 102 starts a search, 107 stops it; 103 pre, 104 post, 110 Holliday
// junction; 105 and 106 fetch the inverse and direct knots; 108 prints the ACN; 109 remakes.
void dna_panel_action(int code);
// Browsing numbered solutions: step 0 reloads, -1 and +1 go back and on, modulo the count.
void dna_browse_step(int step);
// The " load" slider: loads its number when it names a solution, else wraps it round.
void dna_browse_slider_changed();
// The " format" slider: reports the names now browsed.
void dna_browse_digits_changed();
// The name of solution k: k in decimal, zero-padded to the browse digits.
std::string dna_solution_name(int k);
// The display page's " bgvalue" slider: a grey background of that brightness.
void dna_background_changed();
// The "Show:" check list: the knot drawn as the arcs bit says, the label and the view refreshed.
void dna_draw_mode_changed(int old_value, int* target);
// Lets the pages be built again (tests start from an empty panel).
void forget_dna_panels();
