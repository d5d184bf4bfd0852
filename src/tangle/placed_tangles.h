// Where the last template placement put its tangles: one disc per tangle, its radius (the
// holder's radius times the tangle's scale), its centre and its frame. The PostScript writers
// draw these as holder discs. Empty until a template is placed.
#pragma once
#include <vector>

#include "core/vectors.h"

struct PlacedTangle {
  double radius = 0.0;
  Vec3 centre{}, u{}, v{}, w{};
  int count = 0;
};
extern std::vector<PlacedTangle> placed_tangles;

// Only with SKEINORA_TEST_FIXTURES set: `testtangles R X Y ...` places discs by hand, so that
// their output can be tested before templates exist.
void register_placed_tangle_commands();
