// Knot energies: one number that says how well spread out, smooth or regular the current link
// is, chosen among some twenty models by `energy`, and the smallest distance between two
// non-adjacent edges (`distance`). The energies read the bead arrays only.
#pragma once
#include <string>

// The model in force (initially the MD energy), and the format every value is printed with.
extern double (*energy_model_fn)();
extern std::string energy_format;
// K1..K4 of the combined models angMD and lengthMD.
extern double energy_coefficients[4];
// The turn model announces its change of bangle only once.
extern int turn_notice_given;
// The edges (their first beads) of the last minimum distance found; -1 while none was.
extern int min_distance_pair[2];

// The current model's value.
double energy_function();
// Sum over non-adjacent edge pairs of |e_i| |e_j| / d(e_i, e_j)^2.
double md_energy();
// The smallest distance between two non-adjacent edges; 1e18 when there is no such pair.
double min_cylinder_distance();
// min_cylinder_distance when that is below `limit` (the same value, and the same pair kept);
// otherwise some value of at least `limit`. It looks only at pairs near each other, through
// the safe-move grid, so that a long link is measured in time linear in its length.
double nearest_edge_distance_below(double limit);
// The MD value of the regular n-gon that MDnorm subtracts.
double regular_polygon_md(int n);
// The symmetric energy: the kernel's value summed over ordered pairs of distinct beads.
double symmetric_energy();

// Chooses a model by name (prefix, the first in the fixed order wins); false after the
// complaint when nothing matches, the model unchanged. coefficients (4 values) and count are
// those of angMD and lengthMD.
bool choose_energy_model(const std::string& name, const double* coefficients, int count);

// energy; distance, dist.
void register_energy_commands();
