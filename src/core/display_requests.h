// What the floors below drawing ask of the windows: a redraw posted for later, a frame of the
// view drawn at once, a change of interaction mode, a timer of the window system. The drawing
// and shell floors install the window side at start-up; until they do (and in a run without
// windows) a redraw request only marks the view dirty and the rest do nothing.
#pragma once

struct DisplayHooks {
  void (*redisplay_window)(int slot) = nullptr;  // slot 0 is the view
  void (*show_view_frame)() = nullptr;  // draws a frame of the view and shows it
  void (*set_interaction_mode)(int mode) = nullptr;
  // The view's own redraw, without marking the link dirty.
  void (*post_view_redisplay)() = nullptr;
  bool (*view_window_open)() = nullptr;
  // Makes the view the current window; false when it is not open.
  bool (*make_view_current)() = nullptr;
  // Calls fn(value) once, after ms milliseconds, from the window system's loop.
  void (*start_timer)(unsigned ms, void (*fn)(int), int value) = nullptr;
  // GLUT's idle callback at once; and the current interaction mode's own idle work put back.
  void (*set_idle_callback)(void (*fn)()) = nullptr;
  void (*restore_mode_idle)() = nullptr;
  // Handles what the windows have waiting (keys, clicks, redraws, timers) and returns at once:
  // a loop that runs long inside one command lets the user in between its rounds.
  void (*answer_window_events)() = nullptr;
};
extern DisplayHooks display_hooks;
// Frames of the view shown since start-up (swapped in or flushed); the display callback counts them.
extern long long view_frames_shown;

// Frames counted by the monitor line's frame-rate read-out since it last restarted; every
// interaction of the user (a key, a drag, a press in the panel, a function key) and `reset`
// set it to 0, so the read-out averages afresh ("stabilizing" for the first 58 frames).
extern int fps_frame_count;

// Posts a redraw of a window slot; with graphics on, the view's slot also marks it dirty.
void request_window_redisplay(int slot);
inline void request_view_redisplay() { request_window_redisplay(0); }
// Draws one frame of the view at once.
void draw_view_now();
void request_interaction_mode(int mode);
bool view_window_is_open();
bool make_view_window_current();

// A new link entered the store: a construction, a file loaded, a catalogue pick. Once the
// outermost command that made it has finished (settle_new_link), the view is fitted to it
// through the hook, unless that command set the view scale itself. Drawing code that shows
// something else than the arena (the zoo's cells) forgets the notice.
void note_new_link();
void settle_new_link();
void forget_new_link();
extern void (*fit_view_to_new_link_hook)();
