// A named plug-in for the tests that names a callback it does not export.
#include "command/plugin_interface.h"

extern "C" int init(int, const char*, PluginSetCallback set_callback, PluginLookup) {
  set_callback("not_exported_anywhere");
  return 0;
}
