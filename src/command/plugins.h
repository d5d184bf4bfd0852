// Plug-ins: shared libraries that extend the program without a rebuild. Named plug-ins with a
// callback, the update library that is the relaxation's external force, and the polygon
// generator, all driven by `plugin`.
#pragma once
#include <string>

// The bead count announced by the last start_component of a plug-in.
extern int component_size_for_plugin;

// 1 when the plug-in NAME (a plain name) was loaded into a slot, 0 after a complaint.
int load_plugin(const std::string& name);
// 1 when the update library is open (or already was), 0 after a complaint.
int open_update_plugin(const std::string& file);
// The relaxation's external force while `extforce` is on: the update library's `update`
// on the current beads. The library is opened at most once per switch-on of the force.
int external_force_update();
// The force was switched on again: one more attempt to open the library is allowed.
void external_force_switched_on();
void run_genhh(const std::string& word, int n);

void register_plugin_commands();
