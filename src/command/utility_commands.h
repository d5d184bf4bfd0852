// Small commands of general use (directories, pause, dates, text splitting, temporary
// files, finding files) and the helpers they share with other features.
#pragma once
#include <deque>
#include <string>

// Filled by `pushd` at its back, emptied by `popd` from its back.
extern std::deque<std::string> directory_stack;

// With graphics, waits on the program clock for the given seconds; returns at once without.
void busy_wait_seconds(double seconds);
void pause_seconds(double seconds);
// Runs "pwd", then prints the top of the directory stack or "empty".
void print_directory_stack_top();
// The root of the summed squared distances of the beads of a two-component link's first
// component from the corresponding beads of its second (the work of `rmsd`).
void print_component_rmsd();
void register_utility_commands();
// The name of the last knot file loaded (`util last`); the knot loader points it at its own
// record when it registers.
extern const std::string* last_loaded_file_name;
