// `reset`: the whole program back to its start-up state without a restart. The fixed order
// of every subsystem's reset routine lives here; modules with state of their own add hooks.
#pragma once
#include <string>

#include "core/parameters.h"

// Set by "reset keepview", never cleared: later resets keep the viewport and the camera.
extern int keep_view_on_reset;
// The background in force when start-up ended; a full reset restores it.
extern PackedColour startup_background;

// Registering a function twice keeps one entry; hooks run first, in no defined order.
void add_reset_hook(void (*hook)(), const char* name);
void run_reset_hooks();
// The word is the first argument: keepview, sliders, all, dclean, clean, or a plain reset.
void perform_reset(const std::string& word);

void register_reset_commands();
