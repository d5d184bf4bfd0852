// Small commands and services beside the relaxation: distances between whole components
// (`hausdorff`), the lengths at one bead and the ends of a string (`edge`), the largest force
// (`fmax`), swapping whole bead arrays (`bswap`), the component separation test, and `triv`.
#pragma once
#include <string>

// The largest |F| over all beads: "Maximum force of %f on bead %d", and with a word that is a
// prefix of "set" the value also goes into the parameter fmax. Returns the value (-1 for an
// empty store).
double report_max_force(const std::string& word);
// 1 when no two components' bounding spheres (centre the mean bead, radius the farthest bead)
// overlap; 1 with fewer than two components.
int components_are_separated();
// The larger of the two directed bead-to-bead Hausdorff distances of components a and b.
double hausdorff_distance(int a, int b);
// The arrays named by the two letters (l, v, a, s) exchanged whole; false after the complaint.
bool swap_bead_arrays(const std::string& first, const std::string& second);

void register_hausdorff_commands();     // hausdorff
void register_edge_commands();          // edge
void register_relaxation_utility_commands();  // bswap, fmax (beside the relaxation commands)
void register_triv_commands();          // triv, trivalent
