// Random knots (`random`): beads uniformly in a box or its inscribed ellipsoid, a freely
// jointed chain, a self-avoiding walk with Gaussian steps, a random braid word and a random
// tangle-calculator string. Every draw comes from the shared generator in a fixed order, so a
// seeded run repeats.
#pragma once
#include <functional>
#include <string>

// Evaluates a tangle-calculator string into the store; the tangle floor fills it at start-up.
extern std::function<void(const std::string&)> random_tangle_evaluator;

// The text of a random braid command for s strings and g generators ("braid -str S ...");
// empty when s < 2 or g < 1 (nothing to build) and after a complaint.
std::string random_braid_line(int strings, int generators);
// A random tangle-calculator string: six rounds of digits and operators, ending in "c".
std::string random_tangle_string();

void register_random_knot_commands();
