// The discs of the last template placement (`placed_tangles`, kept by the tangle geometry):
// the PostScript writers draw them as holder discs. Empty until a template is placed.
#pragma once

#include "tangle/tangle_geometry.h"

// Only with SKEINORA_TEST_FIXTURES set: `testtangles R X Y ...` places discs by hand, so that
// their output can be tested without placing a template.
void register_placed_tangle_commands();
