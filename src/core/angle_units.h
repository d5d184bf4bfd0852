// The unit in which typed angles are read: the knot turns of `about` and the view turns of
// `rotate` share it, and both set it through the one `inunits` routine below.
#pragma once
#include <string>

extern double angle_unit;  // degrees per user angle unit; 1 at start and after `reset`

// A word of the form P/Q as a fraction of a whole turn, in degrees; false after a complaint.
bool parse_turn_fraction(const std::string& text, double* degrees);
// The inunits option: an empty word shows the unit; a number followed by d, h, r or t (or no
// letter: degrees) sets it; a single character prints the examples. False after a complaint
// or when only the examples were printed.
bool set_angle_unit(const std::string& word);
