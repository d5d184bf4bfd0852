// The tangle solver's pages of the control panel: Ravelix-R (two knots, two moves, filters,
// solve, step through solutions, zoos) and Ravelix-X (one knot, its distance-1 zoo, reaction
// paths, an optional second knot), built together at their first need with Ravelix-Dyna
// (relaxing a knot fetched from the equation box inside or outside the tangle ball).
#pragma once

void build_ravelix_pages();
// Entering sub-page 2 (Dyna), 4 (R) or 8 (X) of the solver page.
void enter_ravelix_page(int subpanel);
// The step, zoo and memo buttons follow the solver's state; called before each panel frame.
void sync_ravelix_pages();
// The Dyna page's relaxation: 0 inside the utility sphere, 1 outside it, 2 stop, 3 all.
void set_ravelix_relaxation(int action);
void install_ravelix_pages();
