// A fresh store for tests that build links: default parameters, quiet, room for 2000 beads in
// 20 components, nothing in it, the circular torus cross-section.
#pragma once
#include "construct/torus_knots.h"
#include "core/knot_store.h"
#include "core/parameters.h"

inline void start_with_fresh_store() {
  initialize_parameters();
  par::verbose = 0;
  allocate_beads(2000, 1);
  allocate_components(20, 1);
  delete_component(0, "all", 1);
  set_torus_functions(0);
}
