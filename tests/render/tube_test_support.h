// The tube generator in a known state for the tests that record its quads: the fresh global
// state (no graphics, the default parameters, an empty store, 40 segments, smooth tubes), and
// a surface table that ignores every primitive but the quad, which goes to the test's recorder.
#pragma once

#include "../fresh_state.h"
#include "../link_builders.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/bead_primitives.h"
#include "render/knot_drawing_mode.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/tube_radius.h"

namespace tube_test {
inline void ignore() {}
inline void ignore_point(const double*) {}

inline void start_recording_tubes(void (*record_quad)()) {
  reset_global_state();
  surface_primitives =
      PrimitiveTable{ignore_point, ignore_point, ignore, ignore, ignore, record_quad, ignore, ignore, ignore, ignore};
}
}  // namespace tube_test
