// Renumbering without reshaping: the component order (`swap`), the start of closed rings
// (`shift`), the bead direction (`revbeads`), resampling a single knot (`nbeads`) and a
// nearest-neighbour tour over all beads (`tsp`). Every bead permutation here carries the
// bead's reciprocal mass, glue cluster and velocity along with its position, so a fixed or
// glued bead stays the same physical point under its new number.
#pragma once
#include <string>
#include <vector>

// Moves bead old_of_new[k] to place k for the first n beads (positions, velocities,
// reciprocal masses, clusters).
void permute_beads(const std::vector<int>& old_of_new);

// Rotates the bead numbering of closed components by n places; kind is the argument's kind
// (kWordReal reads fraction instead of n); component is used when argc is 2.
void shift_beads(int n, int kind, int component, const std::string& word, int argc, double fraction);
void shift_component_beads(int n, int component, const std::string& word, int argc);
// Reverses the bead order of one component (in place, records unchanged).
void reverse_component_beads(int component);
// "random" (prefix) or argc 0: every component (each with probability one half for random);
// otherwise only component index.
void reverse_beads(const std::string& word, int index, int argc);
// Resamples the single component to N beads (a word "+K"/"-K" is relative); false when refused.
bool resample_knot(const std::string& word, int n);

void register_bead_order_commands();
