// The command `sphere`: shows, shapes, moves and colours the utility sphere.
#pragma once
#include <string>

// w1 and w2 are words 1 and 2; values and ints the numbers of arguments 1 to 4; count the
// number of arguments.
void set_utility_sphere(const std::string& w1, const std::string& w2, const double values[4], const int ints[4],
                        int count);
void register_sphere_commands();
