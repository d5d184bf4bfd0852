// The redraw-needed check: drawing settings that a plain assignment may change (a parameter,
// a script, a slider) without anyone marking the picture out of date are compared with a
// snapshot of the last difference found.
#pragma once
#include <cstdint>

// The special displays' mask that the check compares; it belongs to the special displays and
// lives here until they exist.
extern std::uint32_t special_mode;
constexpr unsigned int kSpecialSpinPlane = 0x20000;  // special display "spin"
constexpr unsigned int kSpecialLabels = 0x1;

// Sets dirty when any compared setting differs from the snapshot (and refreshes the
// snapshot); returns dirty.
int check_for_dirt();
