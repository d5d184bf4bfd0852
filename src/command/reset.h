// `reset`: the whole program back to its start-up state without a restart. The fixed order
// of the reset lives here: the command language resets its own state in place, and the
// subsystems above it add their reset steps at named places of the sequence.
#pragma once
#include <string>

#include "core/parameters.h"

// Set by "reset keepview", never cleared: later resets keep the viewport and the camera.
extern int keep_view_on_reset;
// The background in force when start-up ended; a full reset restores it.
extern PackedColour startup_background;

// The places in the sequence where the subsystems above the command language reset, in the
// order they run. A step added to a place runs there, after the steps added before it.
enum class ResetPlace {
  kSession,          // with `reset sliders` too: knot memory, panel idle drawing, camera flight
  kSlidersEnd,       // the end of `reset sliders`: the control panel's sliders follow their variables
  kViewBasics,       // the angle unit, GL options
  kLinkName,         // after the link is deleted: its name
  kPanelOn,          // with graphics: the control panel's input and drawing back on
  kDrawing,          // the view rotation, the knot drawing mode, the colour mode
  kShapes,           // the torus functions, the knot fraction, mouse editing, the selection, movies
  kWindowCallbacks,  // with graphics: the view's passive-motion and idle callbacks
  kGlState,          // with graphics: blending, culling, depth test, materials
  kSpecials,         // the special displays' mask
  kIdleCommand,      // the idle command
  kDynamics,         // the relaxation's settings
  kFourD,            // the 4-D projection, rotation planes and spinning
  kDecorations,      // the 3-D options, the arrow settings, the screen strings
  kViewScale,        // the view's non-proportional scale from its permanent value
  kShading,          // the shade model
  kClearColour,      // with graphics: the clear colour of the parameters' background
  kTexts,            // the texts and buttons over the view and their settings
  kView,             // with graphics: the clear colour, the camera unless kept, the lights
  kEnd,              // before the user's reset alias: the control panel's sliders refreshed
  kCount
};
void add_reset_step(ResetPlace place, void (*step)());

// Registering a function twice keeps one entry; hooks run first, in no defined order.
void add_reset_hook(void (*hook)(), const char* name);
void run_reset_hooks();
// The word is the first argument: keepview, sliders, all, dclean, clean, or a plain reset.
void perform_reset(const std::string& word);

void register_reset_commands();
