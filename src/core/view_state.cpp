/*
 * Holds the shared view state and its start values, and passes refresh and projection requests to
 * the installed hooks; without a refresh hook the request does nothing.
 */
#include "core/view_state.h"

Mat4 view_matrix = mat_identity();
Mat4 home_view_matrix = mat_identity();
std::uint32_t knot_drawing_mode = drawing_bits::kSmoothTubes;
ViewProjectionHooks view_projection;
int projection_4d = 2;
int drawing_mode_4d = 1;

void refresh_view_projection() {
  if (view_projection.refresh) view_projection.refresh();
}

void project_to_view_window(double window[3], const double object[3]) {
  if (view_projection.project) {
    view_projection.project(window, object);
    return;
  }
  for (int k = 0; k < 3; ++k) window[k] = object[k];
}
