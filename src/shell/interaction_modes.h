// Interaction modes: the view window takes its input and background work from one set of
// GLUT callbacks at a time, and set_interaction_mode is the one place that installs a set.
// Also the idle command of the resting mode and the `idle` command that sets it.
#pragma once
#include <string>

using InteractionMode = int;
// The modes that install callbacks of their own; every other number installs only the display
// and reshape callbacks (3 is mouse editing, whose callbacks the editor installs itself).
enum : InteractionMode {
  kModeNormal = 0,
  kModeRelax = 1,
  kModeSketch = 2,
  kModeMouseEdit = 3,
  kModeTangleCalculator = 4,
  kModeZooLoad = 8,
  kModeZooPick = 11,
  kModeTholderPick = 12,
  kModeRelaxLimited = 13,
  kModeCeltic = 17,
  kModeEquationBox = 18,
  kModeReactionTree = 20,
  kModeSketch2 = 21,
};

extern InteractionMode interaction_mode;
// A redisplay follows each idle-command run that left the view dirty while this is on.
extern int idle_redraw;
// Set by the modes that install their own passive-motion callback; mode 0 removes it.
extern int passive_motion_installed;
// Set by the reaction-tree mode: the next mode change reshapes the view, resets the camera.
extern int reshape_on_mode_change;
extern int camera_reset_on_mode_change;

void set_interaction_mode(InteractionMode mode);
// Sets (a text), keeps ("-noredraw" alone) or clears (argc < 1, a prefix of "none", "null" or
// "NULL") the idle command; always ends in mode 0. Nothing without graphics.
void set_idle_command(const std::string& text, int argc);
bool idle_command_is_set();
const std::string& idle_command_text();
void run_idle_command();
// GLUT's idle callback at once, outside the mode scheme; the next mode change replaces it.
void set_idle_callback(void (*fn)());
// The Lua passive-motion hook: the handler sees y growing upwards.
void set_passive_motion_handler(void (*fn)(int x, int y));
void call_passive_motion_handler(int x, int y);
// The view's passive-motion callback is shared: Lua's hook, autohide of the texts, the
// exhibit's interrupt and the clip plane's hover each have a slot, and GLUT's callback is
// installed while any is set.
// These listeners see GLUT's window coordinates.
enum PassiveMotionSlot { kPassiveAutohide = 0, kPassiveExhibit = 1, kPassiveClipPlane = 2, kPassiveSlots = 3 };
void set_passive_motion_listener(PassiveMotionSlot slot, void (*fn)(int x, int y));
// Mode 0's mouse: every event goes to the text buttons (and the panel in the view) first.
void default_view_mouse(int button, int state, int x, int y);
void default_view_motion(int x, int y);
void empty_display_function();
// The view window's height in pixels; 0 without graphics.
int view_window_height();

// Connects picking, mouse editing and sketching to the view window.
void install_edit_window_hooks();

void register_idle_commands();
