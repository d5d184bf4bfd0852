// Scripted sub-tests of `test`: the number-formatting table, the script guard, the separation
// recorder and the spending counter.
#pragma once
#include <string>

// "%.0f" of v with a "," between every group of three digits from the right.
std::string format_with_commas(double v);

void format_table_test();
// Ends the program ("exit f") when a component has fewer than four beads.
void script_guard_test();
// With two components in fewer than 12 beads: counts and records the state when their
// bounding spheres do not overlap; the store is left holding component 1.
void separation_recorder_test();
void spending_counter_test(const std::string& word, int value);
