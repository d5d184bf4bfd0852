// Where the last template placement put its tangles: one disc per tangle, its radius (the
// holder's radius times the tangle's scale), its centre and its frame. The PostScript writers
// draw these as holder discs. Empty until a template is placed.
#pragma once
#include <array>
#include <vector>

#include "core/vectors.h"

struct PlacedTangle {
  double radius = 0;
  Vec3 centre{};
  std::array<Vec3, 3> axes{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  // Beads that fell into the disc when the placement was moved (their mean is the centre).
  int count = 0;
};
extern std::vector<PlacedTangle> placed_tangles;

// Only with SKEINORA_TEST_FIXTURES set: `testtangles R X Y ...` places discs by hand, so that
// their output can be tested before templates exist.
void register_placed_tangle_commands();
