// Sketch mode: drawing a link with the mouse in the view. Clicks and strokes append beads
// where the pointer is, crossing existing strands over or under by 1.1 close; the arrow keys
// draw lattice steps; the Sketch page completes components ("open", "closed"), deletes and
// finishes. The mouse handlers (sketch_mouse.h) call add_sketch_bead.
#pragma once

struct SketchState {
  int active = 0;
  int component_beads = 0;  // beads of the component being drawn; 0 starts a new one
  int last_x = -1022, last_y = -1022;
  int view_reset_pending = 0;
  int saved_panic = 0;
};
extern SketchState sketch_state;
extern double sketch_z_factor;
extern int sketch_placement_flags;  // bit 2: every bead placed by its neighbourhood
extern int sketch_auto_split;

// What sketching needs of the drawing and the panel; unset hooks are skipped.
struct SketchModeHooks {
  int (*current_mode)() = nullptr;
  // Saves the drawing state and shows the plain beads-and-cylinders sketching view.
  void (*enter_view)() = nullptr;
  // Puts the drawing state back; the view rotation goes home again when asked.
  void (*leave_view)(int home_rotation) = nullptr;
  void (*alert)(const char* message) = nullptr;
  // Colours the components by hue (with auto-colour off).
  void (*recolour)() = nullptr;
};
extern SketchModeHooks sketch_mode_hooks;

void start_sketch_mode();
// Appends a bead at the window point (10.2 pixels from the last at least) and places it;
// returns the over (1) / under (0) choice for the next bead.
int add_sketch_bead(int over, int x, int y);
int place_bead(int over, int x, int y);
void complete_sketch_component(int closed);
void finish_sketch();
void sketch_delete_all();
void sketch_delete_last();
void sketch_hide_toggle();
// Key and special-key release callbacks of the sketch modes.
void sketch_key(unsigned char key, int x, int y);
void sketch_nudge(int key, int x, int y);
void sketch_check(const char* label);
void reset_sketch();
void register_sketch_commands();
