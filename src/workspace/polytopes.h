// 4-D polytopes in the 4-D scene: a wire frame of cylinders read from "%dcell.ascii" (the
// vertex count, one "x y z w" line a vertex, the edge count, one "a b" line an edge with
// vertices counted from 0), rotated and projected like the rest of the scene.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/vectors.h"

struct Polytope4d {
  std::vector<Vec4> vertices;
  std::vector<std::pair<int, int>> edges;
};

extern int loaded_polytope_number;  // -1 before the first is asked for
extern bool polytope_loaded;
extern Polytope4d polytope_4d;

// Reads the text of a polytope file. False after a complaint when a count is not a number,
// is negative, or does not fit the lines that follow, when a line is too long or a vertex or
// edge line holds anything but its numbers; out is then untouched. An edge end outside the
// vertices is complained about and replaced by 0.
bool parse_polytope_text(const std::string& text, const std::string& name, Polytope4d& out);
// Polytope n (0 to 7) from "%dcell.ascii" along the read path, when n is not the number
// loaded already. A file that cannot be opened or read leaves the polytope read earlier.
void load_polytope(int n);
// Loads polytope n and draws its edges as cylinders of radius cradius.
void draw_polytope(int n);
