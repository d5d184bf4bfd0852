// Knot identification: `identify` names the knot type of the current link by the scripts of
// the "ktools" Lua state, which look its HOMFLY-PT polynomial up in the knot table.
#pragma once

void register_identify_commands();
