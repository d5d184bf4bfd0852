// A named plug-in for the tests whose init never names a callback.
#include "command/plugin_interface.h"

extern "C" int init(int, const char*, PluginSetCallback, PluginLookup) { return 0; }
