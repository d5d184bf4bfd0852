// The one place that wires the subsystems together: it registers every command in the
// fixed order and installs the hooks that lower floors offer to the upper ones.
#pragma once

void register_all_commands();
