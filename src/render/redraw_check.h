// The redraw-needed check: drawing settings that a plain assignment may change (a parameter,
// a script, a slider) without anyone marking the picture out of date are compared with a
// snapshot of the last difference found.
#pragma once
#include <cstdint>

// Settings of the special displays and of the 4-D view that the check compares; they belong
// to those features and live here until they exist.
extern std::uint32_t special_mode;
extern int projection_4d;
extern int drawing_mode_4d;

// Sets dirty when any compared setting differs from the snapshot (and refreshes the
// snapshot); returns dirty.
int check_for_dirt();
