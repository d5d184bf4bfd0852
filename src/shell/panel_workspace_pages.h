// The control panel's workspace pages: Sketch (drawing a link bead by bead), Surface (the
// colouring and geometry of the drawn tubes) and 4D (spinning a knot into a surface).
#pragma once

void build_sketch_panel();
void sketch_transform_button(int k);
void build_surface_panel();
// The Surface page's camera settings block (FOV, distance, their coupling, the projection), once.
void build_camera_panel();
void select_surface_subpanel(int k);
void cpanel_no_action(int k);
void build_4d_panel();
void build_celtic_panel();
void forget_workspace_pages();
