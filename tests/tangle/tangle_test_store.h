// The knot store and the tangle stack as the tangle tests start them, and the loading of a
// shipped resource file with its tangle holders.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "knotio/native_knot_file.h"
#include "tangle/tangle_geometry.h"
#include "tangle/tangle_holders.h"

inline void fresh_tangle_store(int components = 400) {
  static bool registered = false;  // the holders' section of the knot file
  if (!registered) register_tholder_commands(), registered = true;
  reset_global_state();
  par::verbose = 0;
  allocate_beads(20000, 1);
  allocate_components(components, 1);
}

// The file of resources/basic as the current link, with its holders; false when it cannot
// be read.
inline bool load_shipped_knot(const std::string& file) {
  std::ifstream in(std::string(SKEINORA_TEST_DATA) + "/../resources/basic/" + file, std::ios::binary);
  if (!in) return false;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  LoadedKnot knot;
  return read_native_knot_file(bytes.data(), bytes.size(), 0, knot) && install_loaded_knot(knot, false);
}
