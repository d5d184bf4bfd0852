// The redraw-needed check: drawing settings that a plain assignment may change (a parameter,
// a script, a slider) without anyone marking the picture out of date are compared with a
// snapshot of the last difference found.
#pragma once
#include <cstdint>

// The special displays' mask is one of the compared settings.
#include "render/special_modes.h"

// Sets dirty when any compared setting differs from the snapshot (and refreshes the
// snapshot); returns dirty.
int check_for_dirt();
