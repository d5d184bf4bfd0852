// The stack of saved views: `view push` keeps the scale, radii, translation, drawing mode and
// rotation, `view pop` brings the last one back; `view matrix` sets the rotation from rows.
#pragma once
#include <cstdint>
#include <deque>

#include "core/view_math.h"

struct ViewState {
  double vscale = 1, sradius = 0, cradius = 0, bradius = 0, trx = 0, try_ = 0, trz = 0;
  std::uint32_t knot_drawing_mode = 0;
  Mat4 view_matrix{};
};
extern std::deque<ViewState> view_stack;

ViewState current_view_state();
void restore_view_state(const ViewState& s);
void register_view_stack_commands();
