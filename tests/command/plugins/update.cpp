// The update library for the tests: update shifts every bead by 0.25 along x, paste keeps a
// copy of the beads and copy writes that copy back. A triangle is spoiled on purpose: update
// writes an infinite coordinate into it, which the host must refuse.
#include <limits>
#include <vector>

#include "command/plugin_interface.h"

namespace {
std::vector<double> kept;
}

extern "C" int update(PluginUpdateBlock* block) {
  if (block->bead_count == 3) {
    block->positions[0] = std::numeric_limits<double>::infinity();
    return 0;
  }
  for (int b = 0; b < block->bead_count; ++b) block->positions[3 * b] += 0.25;
  return 1;
}

extern "C" int paste(PluginUpdateBlock* block) {
  kept.assign(block->positions, block->positions + 3 * block->bead_count);
  return 1;
}

extern "C" int copy(PluginUpdateBlock* block) {
  const int n = static_cast<int>(kept.size() / 3) < block->bead_count ? static_cast<int>(kept.size() / 3)
                                                                       : block->bead_count;
  for (int k = 0; k < 3 * n; ++k) block->positions[k] = kept[static_cast<std::size_t>(k)];
  return 1;
}
