/*
 * Copies the parameters that make up a view into one value, writes them back, and serves the view
 * command, which does both through a stack. The command checks its option and word count before it
 * changes anything, so a mistyped line leaves view and stack as they were. Capture and restore
 * must name the same fields: one added to a single side would be lost or reset by a pop.
 */
#include "render/view_stack.h"

#include <cmath>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "render/camera.h"
#include "render/view_rotation.h"

std::deque<ViewState> view_stack;

ViewState current_view_state() {
  ViewState s;
  s.vscale = par::vscale;
  s.sradius = par::sradius;
  s.cradius = par::cradius;
  s.bradius = par::bradius;
  s.trx = par::trx;
  s.try_ = par::try_;
  s.trz = par::trz;
  s.knot_drawing_mode = knot_drawing_mode;
  s.view_matrix = view_matrix;
  return s;
}

void restore_view_state(const ViewState& s) {
  par::vscale = s.vscale;
  par::sradius = s.sradius;
  par::cradius = s.cradius;
  par::bradius = s.bradius;
  par::trx = s.trx;
  par::try_ = s.try_;
  par::trz = s.trz;
  knot_drawing_mode = s.knot_drawing_mode;
  view_matrix = s.view_matrix;
  // Nothing is redrawn here; the flags tell later code that the view changed and that the picking
  // matrices belong to the old one.
  par::dirty = 1;
  pick_matrices_stale = 1;
}

namespace {
bool zero_row(const double r[3]) { return std::fabs(r[0]) < 1e-5 && std::fabs(r[1]) < 1e-5 && std::fabs(r[2]) < 1e-5; }

constexpr const char* kViewForms = "view push | pop | matrix X1 Y1 Z1 X2 Y2 Z2";

void view_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  if (!argument_given(a, 0, format_text("push, pop or matrix: %s", kViewForms).c_str())) return;
  if (w1 == "matrix") {
    if (a.argc < 7) {
      complain(format_text("!view matrix needs six numbers: %s", kViewForms));
      return;
    }
    if (!number_arguments(a, 1, kViewForms) || !no_more_arguments(a, 7, kViewForms)) return;
  } else if (w1 == "push" || w1 == "pop") {
    if (!no_more_arguments(a, 1, kViewForms)) return;
  } else {
    unknown_option(a, 0, kViewForms);
    return;
  }
  if (w1 == "push") {
    view_stack.push_back(current_view_state());
  } else if (w1 == "pop") {
    if (view_stack.empty()) {
      complain("!no view to pop");
      return;
    }
    // Restore first: back() is a reference into the deque, and pop_back ends the life of what it
    // refers to.
    restore_view_state(view_stack.back());
    view_stack.pop_back();
  } else if (w1 == "matrix" && a.argc == 7) {
    double v[6];
    // The option word takes index 0, so the six numbers sit at 1 to 6: X1 lands in v[0] and Z2 in
    // v[5].
    for (int k = 0; k < 6; ++k) v[k] = a.doubles[static_cast<std::size_t>(k + 1)];
    // A zero row or two parallel rows leave no third row: the view would collapse.
    if (zero_row(v) || zero_row(v + 3)) {
      complain("!one of the vectors is a zero vector");
      return;
    }
    const double c[3] = {v[1] * v[5] - v[2] * v[4], v[2] * v[3] - v[0] * v[5], v[0] * v[4] - v[1] * v[3]};
    const double lu = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const double lv = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]);
    // The length of c is lu * lv * sin(angle), so this tests the angle alone, whatever the
    // lengths: (1,0,0) with (2,0,0) gives 0 < 2e-5 and is refused.
    if (std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) < 1e-5 * lu * lv) {
      complain("!vectors u and v are parallel");
      return;
    }
    viewmatrix_body("", 6, v);
    par::dirty = 1;
    pick_matrices_stale = 1;
  }
}
}  // namespace

void register_view_stack_commands() { register_command("view", view_command); }
