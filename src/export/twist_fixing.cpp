#include "export/twist_fixing.h"

#include "core/messages.h"
#include "core/parameters.h"

void (*fix_component_twists_hook)(int given, double twist) = nullptr;

void fix_twist_for_export(int fixed_offset) {
  const int saved_atw = par::atw;
  if (par::smart && fix_component_twists_hook) {
    print_message("Fixing the twist (set `smart = false' if you don't want this).\n");
    if (fixed_offset) par::atw = 1;
    fix_component_twists_hook(0, 0.0);
  }
  par::atw = saved_atw;
}
