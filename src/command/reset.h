// `reset`: the whole program back to its start-up state without a restart. The fixed order
// of the reset lives here: the command language resets its own state in place, and the
// subsystems above it add their reset steps at named places of the sequence.
#pragma once
#include <cstddef>
#include <string>

#include "core/parameters.h"

// Set by "reset keepview", never cleared: later resets keep the viewport and the camera.
extern int keep_view_on_reset;
// The background in force when start-up ended; a full reset restores it.
extern PackedColour startup_background;

// The places in the sequence where the subsystems above the command language reset, in the
// order they run. A step added to a place runs there, after the steps added before it.
enum class ResetPlace {
  kAlways,           // before the option is read, for keepview too: the crossing-code writer's mode
  kSession,          // with `reset sliders` too: knot memory, panel idle drawing, camera flight,
                     // the tangle padding
  kSlidersEnd,       // the end of `reset sliders`: the control panel's sliders follow their variables
  kViewBasics,       // the angle unit, GL options, the crossing engine's projection and arrays
  kLinkName,         // after the link is deleted: its name
  kPanelOn,          // with graphics: the control panel's input and drawing back on
  kDrawing,          // the view rotation, the knot drawing mode, the colour mode
  kShapes,           // the torus functions, the knot fraction, mouse editing, the selection, movies
  kWindowCallbacks,  // with graphics: the view's passive-motion and idle callbacks, silhouettes
  kViewport,         // with graphics: lighting, no scissor, the viewport map and the viewport
  kDrawMethod,       // the draw method: the screen's with graphics, none without
  kGlState,          // with graphics: blending, culling, depth test, materials
  kSpecials,         // the special displays' mask
  kIdleCommand,      // the idle command
  kDynamics,         // the relaxation's settings
  kFourD,            // the 4-D projection, rotation planes and spinning
  kDecorations,      // the 3-D options, the arrow settings, the screen strings
  kViewScale,        // the view's non-proportional scale from its permanent value
  kShading,          // the shade model
  kClearColour,      // with graphics: the clear colour of the parameters' background
  kTubes,            // the tube generator's circle tables for the default resolution
  kTexts,            // the texts and buttons over the view and their settings
  kPanelPages,       // settings that follow the control panel's page, after the parameters' defaults
  kView,             // with graphics: the clear colour, the camera unless kept, the lights
  kClean,            // clean and dclean only: the redraw test, before dirty is cleared
  kRelaxation,       // the relaxation stops
  kEnd,              // before the user's reset alias: the control panel's sliders refreshed
  kCount
};
void add_reset_step(ResetPlace place, void (*step)());
// The steps added to a place so far.
std::size_t reset_step_count(ResetPlace place);

// Registering a function twice keeps one entry; hooks run first, in no defined order.
void add_reset_hook(void (*hook)(), const char* name);
void run_reset_hooks();
// The word is the first argument: keepview, sliders, all, dclean, clean, or a plain reset.
void perform_reset(const std::string& word);

void register_reset_commands();
