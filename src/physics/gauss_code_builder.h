// Extended Gauss codes of any set of closed polylines, not only the current link: the builder
// keeps a small store and diagram of its own and never touches the knot store, the engine's
// crossing list or the parameters.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

// Each polyline becomes one closed component (its points the beads, in order); the text is the
// sequence of passes of each component ("a" over, "b" under, the crossing's number, its sign),
// components separated by "|".
void compute_gauss_code(std::string& out, const std::vector<std::vector<Vec3>>& polylines);
// A small accumulator for callers that build polylines point by point.
void clear_gauss_polylines();
void add_gauss_polyline_point(double x, double y, double z);
void finish_gauss_polyline();
void get_gauss_code(std::string& out);

// Makes the builder the one that the liz command uses.
void install_gauss_code_builder();
