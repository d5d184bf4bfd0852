// The view window's frame: the display callback, the start state of its GL context, the
// redraw check after commands, and the GL error report.
#pragma once

extern int gl_error_count;
extern int frame_locdirty;
extern int force_full_clear;
extern int fly_active;
// What a frame clears (GL buffer bits; 0 leaves trails) and whether it swaps or flushes.
extern unsigned int clear_mask;
extern int double_buffered;
// The scene of one frame; the knot scene installs itself here.
extern void (*scene_draw_function)();
// Drawn into every frame of the view after the scene, inside the model transform, in the
// order added (pictures of features that belong to the screen only); added again, kept once.
void add_view_scene_drawer(void (*drawer)());
// Drawn after the scene in every frame of the view (the texts and buttons over it, the panel
// inside it); the shell installs it.
extern void (*view_overlay_function)();
// The special displays: draw_specials runs inside the model transform after the scene and
// answers whether it pushed the lighting attributes; draw_monitor runs after the transform
// is popped and pops them when told they were pushed. The shell installs both.
struct ViewDecorationHooks {
  bool (*draw_specials)() = nullptr;
  void (*draw_monitor)(bool lighting_pushed) = nullptr;
};
extern ViewDecorationHooks view_decoration_hooks;
// The frame drawer of the display function in force: draw_composed_view_frame, or the
// glowing frame of `dfunc`.
extern bool (*view_frame_drawer)();

// The display callback: draws the composed frame and shows it.
void display_view_window();
// The start of every frame of the view: false when there is nothing to draw into (drawing
// is off, no graphics, the view is not open); without graphics the scene still feeds the
// file writers. The view is current afterwards.
bool begin_view_frame();
// The composed frame: clear, model transform, scene, decorations, overlays; false when
// nothing was drawn (drawing is off, no graphics, the view is not open).
bool draw_composed_view_frame();
// One pass of the scene inside the model transform, with its decorations, then the monitor
// and the overlays: the mono frame draws it once, the stereo frames once for each eye.
void draw_view_scene_pass();
// Shows the frame just drawn: swapped in, or flushed in a single-buffered view.
void show_drawn_view_frame();
// Draws the view's frame into its back buffer (the only buffer of a single-buffered view)
// exactly as the installed display callback does, without showing it; false when nothing was
// drawn. Reads of the view use it.
bool draw_view_frame();
void init_graphics();
void check_gl_error(const char* label);
// Runs after each command: posts a redraw of the view when a command file or "-stdin" changed it.
void check_redraw_after_command();
// The clear colour from a packed colour (bytes R, G, B, A in memory).
void set_clear_colour_packed(unsigned int colour);
