// The host functions: the Lua globals ending in "SK" through which scripts act on the program.
#pragma once
#include <string>

#include "core/clock.h"

struct lua_State;

// Forwarding of view-window events to the Lua functions of the default VM.
extern int lua_mouse_enabled;
extern int lua_motion_enabled;
extern int lua_passive_motion_enabled;
extern int lua_keyboard_enabled;
// Read by timeSK; restarted at start-up and by every `lua run'.
extern Stopwatch lua_stopwatch;

// Installed by the scenery feature: builds a mesh object from its text and appends it.
extern void (*scenery_from_text_hook)(const std::string& text);
// Installed by the interaction modes: puts a passive-motion handler on the view window
// (a null handler removes it).
extern void (*passive_motion_handler_hook)(void (*handler)(int x, int y));

// Installed by the hand-tracker entry points: writes up to five fingertips of a hand (x, y, z
// each) into xyz and returns how many; unset, there are none.
extern int (*fingertip_source_hook)(int hand, double* xyz);

// Registers the 20 host functions as globals of the state, in their fixed order.
void register_lua_host_functions(lua_State* L);
