// The 4-D workspace as a test starts from it: the fresh global state (../fresh_state.h), the
// default rotation planes, perspective, zero angles, the plain draw style and the usual spin
// settings, an empty store.
#pragma once
#include <gtest/gtest.h>

#include "../fresh_state.h"
#include "../link_builders.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/output_functions.h"
#include "workspace/four_d.h"
#include "workspace/four_d_projection.h"
#include "workspace/spin_plane.h"

inline void reset_4d_workspace_for_test() {
  reset_global_state();
  fill_gl_primitives();
  set_draw_method("nothing");
  add_knot_changed_hook(forget_spin_plane);
  testing::internal::CaptureStdout();
  set_4d_rotation_planes(0, 0, 3, 3);
  set_4d_rotation_planes(1, 1, 2, 3);
  set_4d_rotation_planes(2, 2, 3, 3);
  set_4d_projection(2, "", 1);
  testing::internal::GetCapturedStdout();
  draw_style_4d = 1;
  curve_hue_map_on = 0;
  for (double& t : rotation_theta) t = 0;
  make_rotation_4d();
  par::p4deye = 40.0;
  par::p4dss = 30;
  par::p4dw = 10.0;
  par::p4dspangle = 0;
  par::p4dsm = 1;
  par::p4dscm = 2;
  par::p4dvalue = 0;
  par::p4dsl = 0;
  surface_loaded_from_file = 0;
  link_builders::empty_store(2000);
}
