// Scripted sub-tests of `test`: the number-formatting table, the script guard, the separation
// recorder and the spending counter.
#pragma once
#include <string>

#include "core/command_args.h"

// "%.0f" of v with a "," between every group of three digits from the right.
std::string format_with_commas(double v);

void format_table_test();
// Ends the program ("exit f") when a component has fewer than four beads.
void script_guard_test();
// With two components in fewer than 12 beads: counts and records the state when their
// bounding spheres do not overlap; the store is left holding component 1.
void separation_recorder_test();
void spending_counter_test(const std::string& word, int value);

// "data": with no words the trial parameters; one word closes (a prefix of "close") or opens
// WORD.csv; "run" N does N trials; three numbers set segments, radius and views.
void sphere_trials_test(const CommandArgs& a);
// Steps BFACF until components 0 and 1 both have N - 4 to N + 4 beads, or gives up after a
// bounded number of tries.
void bfacf_size_search(int target);
// Force timings and the fall-off exponents of the pair laws: "elec", "falloff", "pelec",
// "pmech", "amech".
void elec_timing_test();
void falloff_test();
void force_law_test(const std::string& law);

// Installs (a function) or removes (null) the idle callback that steps a diagram check; the
// shell fills it at start-up.
extern void (*test_idle_callback_hook)(void (*step)());
// The digits and minus signs of a code with single separators: leading blanks skipped, any
// other character kept only before a digit (a blank also before a "-").
std::string extract_code(const std::string& text);
// Rebuilds the knot of every line of a code file ("A B CODE") with the diagram builder, one
// line per idle call, and counts passes and fails. Graphics only.
void start_diagram_check(const std::string& name);
void diagram_check_step();
