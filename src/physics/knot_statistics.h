// Two spatial statistics of the link about the origin: how often it passes through a sphere
// (`stats pierce`, the piercing points optionally written to a file) and how its beads spread
// over the eight octants (`stats octant`).
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

// The passages of the link through the sphere of the radius about the origin; with a file
// name (count 3) the piercing points are written to it. Prints the count.
int count_sphere_piercings(const std::string& file_name, int count, double radius);
// The piercing points of the edge a..b found by bisection, appended to out.
void locate_sphere_piercing(const Vec3& a, const Vec3& b, double radius_squared, std::vector<Vec3>& out);
// The beads at least radius from the origin, counted by octant (k = 4 [x < 0] + 2 [y < 0] + [z < 0]).
void show_octant_counts(int count, double radius);

// stats.
void register_stats_commands();
