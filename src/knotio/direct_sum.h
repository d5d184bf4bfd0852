// The connected sum of a component of the current link and a component of a knot file: each
// summand is cut open at an edge on its outside, both are turned so that the cut ends face
// each other across the plane x = 0, and the two arcs are joined into one closed component.
// Named knot memory keeps the first link (".L"), so any failure puts it back.
#pragma once
#include <string>

// count is the number of words after "sum" (the file, then up to two component numbers a and
// b). 1 when the sum was made.
int direct_sum(const std::string& file, int a, int b, int count);
// Cuts closed component c open on side 0 (left, the cut at the edge of greatest x) or 1
// (right, least x) and turns the whole link into the summing frame; 0 after a complaint.
int open_summand(int component, int side);

// Installs the sum into the loader's `load sum`.
void register_direct_sum();
