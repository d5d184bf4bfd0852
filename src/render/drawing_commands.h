// The small drawing commands: single or double buffering, drawing a frame on demand with a
// frame-rate limit, which buffers a frame clears, one saved copy of the drawing settings,
// per-component tube radii, drawing only the head of each component, and non-proportional
// scaling of the view.
#pragma once
#include <string>

// Frame timing of `disp`: at most one frame every frame_interval_limit seconds (< 0: no limit).
extern double frame_interval_limit;

void set_double_buffering(int on);
void display_now(const std::string& word, int n, double x, int argc);
// The Celtic designer's display function, set by the designer (which stands beside this
// floor, not below it); `disp celtic` draws one frame of it.
extern void (*celtic_display_hook)();
void set_clear_buffers(int n, const std::string& word, int argc);
// 0 saves the drawing settings, 1 restores them (refused before anything was saved).
void save_restore_draw_parameters(int which);
void set_component_radii(const std::string& word, int a, int b, int argc, double r2, double r3);
// n < 1 prints the scale, otherwise sets the factors.
void set_nonprop_scale(int n, double x, double y, double z);

void register_draw_commands();
