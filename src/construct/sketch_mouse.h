// Sketch mode's mouse: plain strokes place beads over or under the drawing plane, and drags
// with held modifiers pan or zoom the view, or move or stretch the whole drawing. The view's
// parameters trx, try and vscale are what the pan and zoom change.
#pragma once
#include "core/vectors.h"

extern int sketch_over;       // the level flag handed to the bead placer
extern int sketch_threshold;  // pixels between the points of a stroke

// What sketching needs of the shell: the texts and the panel in the view see a press first.
struct SketchWindowHooks {
  bool (*text_press)(int button, int state, int x, int y) = nullptr;
  void (*drag_panel)(int x, int y) = nullptr;
  void (*refresh_panel)() = nullptr;
};
extern SketchWindowHooks sketch_window_hooks;

// The point of the mouse ray through the window point at depth z.
Vec3 unproject_to_sketch_depth(int x, int y, double z);
// The beads themselves are placed by add_sketch_bead (sketching.h).

// Buttons 0 left, 1 middle, 2 right; state 0 press, 1 release; modifiers from edit_modifiers.
void sketch_mouse(int button, int state, int x, int y);
void sketch_motion(int x, int y);
void sketch_pan_press(int x, int y);
void sketch_pan_motion(int x, int y);
void sketch_zoom_press(int x, int y);
void sketch_zoom_motion(int x, int y);
void sketch_move_all_press(int x, int y);
void sketch_move_all_motion(int x, int y);
void sketch_scale_press(int x, int y);
void sketch_scale_motion(int x, int y);
void reset_sketch_mouse();
void register_sketch_mouse_commands();
